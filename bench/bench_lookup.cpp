// The general lookup dialog over a statement of 1,000,000 rows: the time
// from Open to the first painted rows of its grid, against opening the same
// statement through the engine and reading its first 100 rows; and a search
// that matches one row of the million (the dialog closes with it). Peak
// memory (VmHWM) is reported per run; run each benchmark in its own process
// (--benchmark_filter) to compare them.
//
// The rows: a synthetic table of 1,000,000 items (code, name, city) in a
// SQLite file at $ORVEX_BENCH_LOOKUP_DB or lookup_bench.db in the working
// folder, built once and reused.

#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/DialogosPesquisa.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/forms/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int Rows = 1000000;
const QString Statement = QStringLiteral("select codigo \"Código\", nome \"Nome\", cidade \"Cidade\" from item");

QString databasePath()
{
    const QByteArray env = qgetenv("ORVEX_BENCH_LOOKUP_DB");
    return env.isEmpty() ? QStringLiteral("lookup_bench.db") : QString::fromLocal8Bit(env);
}

long peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

struct Fixture {
    std::unique_ptr<orvex::db::Connection> conn;
    std::unique_ptr<orvex::db::Database> database;
    Fixture()
    {
        const bool exists = QFile::exists(databasePath());
        conn = orvex::db::Connection::open(databasePath());
        if (!exists)
            conn->execute(
                QStringLiteral(
                    "create table item as with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                    "select i codigo, 'Item ' || i nome, 'Cidade ' || mod(i, 500) cidade from n")
                    .arg(Rows));
        database = std::make_unique<orvex::db::Database>(QStringLiteral("Data_Base"));
        database->SetHandle(conn.get());
        CriarDialogosPesquisa(&orvex::forms::Application());
    }
    ~Fixture()
    {
        LiberarDialogosPesquisa();
        database.reset();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_PlainSelectFirst100(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        orvex::db::Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(Statement);
        q.Open();
        int n = 0;
        for (; n < 100 && !q.Eof(); ++n, q.Next())
            for (int f = 0; f < q.FieldCount(); ++f)
                benchmark::DoNotOptimize(q.Fields(f).DisplayText());
        if (n != 100)
            state.SkipWithError("fewer than 100 rows");
    }
    state.counters["peak_kb"] = double(peakKb());
}
BENCHMARK(BM_PlainSelectFirst100)->Unit(benchmark::kMillisecond);

// Paints of the grid's viewport once it has rows.
class FirstPaint : public QObject {
public:
    bool painted = false;
    orvex::grid::TDBGrid* grid = nullptr;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && grid->RowCount() > 0)
            painted = true;
        return false;
    }
};

void BM_LookupFirstPaintedRows(benchmark::State& state)
{
    fixture();
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    FirstPaint watcher;
    watcher.grid = f->DBGrid1;
    f->DBGrid1->viewport()->installEventFilter(&watcher);
    int fetched = 0;
    for (auto _ : state) {
        watcher.painted = false;
        QElapsedTimer timer;
        double seconds = 0;
        QTimer::singleShot(0, f, [&] {
            while (!watcher.painted)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            seconds = double(timer.nsecsElapsed()) / 1e9;
            fetched = f->DBGrid1->RowCount();
            f->SetModalResult(orvex::forms::mrCancel);
        });
        timer.start();
        f->Open(Statement, 1, 2, 3, pgWordSearch, QString());
        state.SetIterationTime(seconds);
    }
    f->DBGrid1->viewport()->removeEventFilter(&watcher);
    state.counters["rows_read"] = fetched;
    state.counters["peak_kb"] = double(peakKb());
}
BENCHMARK(BM_LookupFirstPaintedRows)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LookupSearchMatchingOneRow(benchmark::State& state)
{
    fixture();
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    for (auto _ : state) {
        QElapsedTimer timer;
        double seconds = 0;
        QTimer::singleShot(0, f, [&] {
            f->Word_Search->setText(QStringLiteral("item 777777"));
            timer.start();
            f->B_Localiza->Click(); // one row: the dialog closes with it
            seconds = double(timer.nsecsElapsed()) / 1e9;
        });
        const orvex::db::Value v = f->Open(Statement, 1, 2, 4 /* = */, pgWordSearch, QString());
        if (v.isClear() || v.toInt() != 777777)
            state.SkipWithError("the search did not close the dialog with the row");
        state.SetIterationTime(seconds);
    }
    state.counters["peak_kb"] = double(peakKb());
}
BENCHMARK(BM_LookupSearchMatchingOneRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
