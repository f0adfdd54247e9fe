#pragma once
// Small SQLite tables read through real queries, and readable views of the
// generated pages (texts grouped into printed lines).

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/DisplayList.h"
#include "platform/report/QueryRowSource.h"
#include "platform/report/Report.h"
#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace orvex::report::test {

class ReportFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    void exec(const QString& sql);
    // An open query on the fixture database, as a pipeline's source.
    QueryRowSource& open(const QString& sql);
    std::unique_ptr<Report> layout(const QString& json);

    std::unique_ptr<orvex::db::Connection> m_conn;
    std::unique_ptr<orvex::db::Database> m_db;
    std::vector<std::unique_ptr<orvex::db::Query>> m_queries;
    std::vector<std::unique_ptr<QueryRowSource>> m_sources;
};

// The texts of a page as printed lines: texts whose tops agree, left to
// right, joined by " | ".
QStringList Lines(const Document& doc, int page);
// Every page's lines, each page introduced by "== page N".
QStringList AllLines(const Document& doc);
// The top (mm) of the first text equal to text on page, -1 when none.
double TopOf(const Document& doc, int page, const QString& text);

} // namespace orvex::report::test
