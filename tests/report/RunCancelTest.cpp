// A run in the viewer whose summary waits for a statement on the engine
// (one that would run for hours): "Cancelar" stops the statement there,
// and so does a viewer closed meanwhile; the pages made stay, and the
// connection goes on. On each engine.

#include "db/MiniHost.h"
#include "platform/db/Query.h"
#include "platform/report/QueryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"
#include "support/LongStatement.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace orvex::report;
using orvex::db::Query;
using namespace orvex::db::test;

namespace {

// 80 lines (a page of 53, then 27 on the page the summary, read from its
// own statement, ends).
const char* const Layout = R"({"name": "rel", "page": {"paper": "A4", "margins": 10}, "pipeline": "dados",
  "bands": [
    {"type": "detail", "name": "det", "height": 5, "components": [
      {"type": "dbText", "name": "n", "field": "n", "width": 30, "height": 4}]},
    {"type": "summary", "name": "sum", "height": 5, "components": [
      {"type": "subReport", "name": "sub", "report": {"pipeline": "resumo", "bands": [
        {"type": "detail", "name": "subDet", "height": 5, "components": [
          {"type": "dbText", "name": "t", "field": "n", "width": 30, "height": 4}]}]}}]}]})";

class RunCancel : public OnEachBackend {
protected:
    void SetUp() override
    {
        OnEachBackend::SetUp();
        if (IsSkipped())
            return;
        for (int i = 1; i <= 80; ++i)
            rows.addRow({QVariant(qlonglong(i))});
        longa.SQL().Add(orvex::test::LongStatement(QStringLiteral("count(*) n")));
        resumo.setOpener([this] { longa.Open(); });
        report = Report::fromJson(QByteArray(Layout), QStringLiteral("run"));
        report->setPipeline(QStringLiteral("dados"), &rows);
        report->setPipeline(QStringLiteral("resumo"), &resumo);
        report->Interrupt = host->conn->interrupter();
    }

    MemoryRowSource rows{QStringList{QStringLiteral("N")}};
    Query longa{QStringLiteral("Data_Base")};
    QueryRowSource resumo{longa};
    std::unique_ptr<Report> report;
};

TEST_P(RunCancel, TheSummarysStatementStopsOnCancelarAndWhenTheViewerCloses)
{
    const int companies = CountCompanies();
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closed" : "Cancelar");
        report->ResetCancel();
        auto viewer = std::make_unique<Viewer>();
        viewer->SetReport(report.get());
        viewer->GenerateReport();
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->GenerationProgress().Statement; }, 10000));
        EXPECT_EQ(viewer->PageCount(), 1); // the second waits for the summary
        if (closes) {
            viewer.reset(); // waits for the statement it stopped
        } else {
            viewer->CancelGeneration();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->Generating(); }, 5000));
            // The page finished stays; the one the summary would end does not.
            EXPECT_FALSE(viewer->document()->Complete);
            EXPECT_EQ(viewer->PageCount(), 1);
        }
        EXPECT_FALSE(longa.Active());
        EXPECT_EQ(CountCompanies(), companies);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RunCancel, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), BackendTestName);

} // namespace
