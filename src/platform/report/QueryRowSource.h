#pragma once
// A pipeline's rows read from a database query. The query is the caller's:
// the source moves it only while a report is being generated, and opens it
// only through the opener the caller gave (see RowSource::opensOnDemand).

#include "platform/report/RowSource.h"

#include <functional>

namespace orvex::db {
class Query;
}

namespace orvex::report {

class QueryRowSource : public RowSource {
public:
    explicit QueryRowSource(orvex::db::Query& query)
        : m_query(query)
    {
    }
    orvex::db::Query& query() const { return m_query; }

    bool isOpen() const override;
    QStringList fieldNames() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    // Numbers as double or 64-bit integers, date-times as QDateTime, texts
    // as QString, null as QVariant().
    QVariant value(int field) const override;
    // Known once the query was read to its end (or counted).
    int rowCount() const override;

    // How the query opens when a report first reads it while it is closed;
    // called on the thread the report's viewer chooses, while no other
    // thread uses the database.
    void setOpener(std::function<void()> opener) { m_opener = std::move(opener); }
    bool opensOnDemand() const override;
    void open() override;

private:
    orvex::db::Query& m_query;
    std::function<void()> m_opener;
};

} // namespace orvex::report
