/*
 * Gives report tests a private in-memory SQLite database and turns generated pages back into plain
 * strings they can compare. SetUp has to run before exec or open. Each query opened, and the row
 * source reading it, stays in the fixture until TearDown, so the reference open returns holds for
 * the whole test.
 */
#include "report/ReportFixture.h"

#include "platform/db/sqlite/SqliteEngine.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace orvex::report::test {

void ReportFixture::SetUp()
{
    m_conn = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
    m_db = std::make_unique<orvex::db::Database>(QStringLiteral("Report_Test"));
    m_db->SetHandle(m_conn.get());
}

void ReportFixture::TearDown()
{
    // Users go before what they use: a row source is built on a query, and the database holds only
    // a raw pointer to the connection, so the connection goes last.
    m_sources.clear();
    m_queries.clear();
    m_db.reset();
    m_conn.reset();
}

void ReportFixture::exec(const QString& sql)
{
    // Fixture tables and rows: SQLite's own text, on the trusted path.
    m_conn->executeScript(sql);
}

QueryRowSource& ReportFixture::open(const QString& sql)
{
    auto q = std::make_unique<orvex::db::Query>(QStringLiteral("Report_Test"));
    q->SQL().Add(sql);
    q->Open();
    m_sources.push_back(std::make_unique<QueryRowSource>(*q));
    m_queries.push_back(std::move(q));
    return *m_sources.back();
}

std::unique_ptr<Report> ReportFixture::layout(const QString& json)
{
    return Report::fromJson(json.toUtf8(), QStringLiteral("test"));
}

QStringList Lines(const Document& doc, int page)
{
    // Keyed by top in hundredths, so 10.001 and 10.004 both become 1000 and share a line; the
    // map's order gives the lines from top to bottom.
    std::map<long, std::vector<TextRun>> byTop;
    for (TextRun& t : doc.texts(page))
        byTop[std::lround(t.Top * 100)].push_back(std::move(t));
    QStringList out;
    for (auto& [top, runs] : byTop) {
        std::stable_sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) { return a.Left < b.Left; });
        QStringList parts;
        for (const TextRun& r : runs)
            parts << r.Text;
        out << parts.join(QStringLiteral(" | "));
    }
    return out;
}

QStringList AllLines(const Document& doc)
{
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p) {
        out << QStringLiteral("== page %1").arg(p + 1);
        out << Lines(doc, p);
    }
    return out;
}

double TopOf(const Document& doc, int page, const QString& text)
{
    for (const TextRun& t : doc.texts(page))
        if (t.Text == text)
            return t.Top;
    return -1;
}

} // namespace orvex::report::test
