#pragma once
// A pipeline's rows read from a database query. The query is the caller's:
// the source never opens or closes it, and moves it only while a report is
// being generated.

#include "platform/report/RowSource.h"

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

private:
    orvex::db::Query& m_query;
};

} // namespace orvex::report
