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
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/forms/Application.h"

#include "platform/grid/DBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
        conn = orvex::db::sqlite::Open(databasePath());
        if (!exists) {
            orvex::db::Connection::TrustedSetUp trusted(*conn); // the benchmark's own table
            conn->executeScript(
                QStringLiteral(
                    "create table item as with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                    "select i codigo, 'Item ' || i nome, 'Cidade ' || (i % 500) cidade from n")
                    .arg(Rows));
        }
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

// Every row of the statement read, the query keeping none or the grid's
// count of its last rows (a copy of each row as it is read): what the
// kept rows cost a grid that reads the whole result (a sorted grid).
void BM_ReadAllKeeping(benchmark::State& state)
{
    fixture();
    for (auto _ : state) {
        orvex::db::Query q(QStringLiteral("Data_Base"));
        q.SetKeptRows(int(state.range(0)));
        q.SQL().Add(Statement);
        q.Open();
        int n = 0;
        for (; !q.Eof(); q.Next(), ++n)
            for (int f = 0; f < q.FieldCount(); ++f)
                benchmark::DoNotOptimize(q.Fields(f).AsValue());
        if (n != Rows)
            state.SkipWithError("not every row");
    }
}
BENCHMARK(BM_ReadAllKeeping)->Arg(0)->Arg(orvex::grid::TDBGrid::KeptRows)->Unit(benchmark::kMillisecond)->Iterations(3);

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The end of the first paint of a view with rows: the paint of its
// viewport posts a call, which runs once the whole paint cycle of the
// window (every widget, then the flush to the window) has returned to the
// event loop; it then runs `painted`.
class FirstPaint : public QObject {
public:
    QAbstractItemView* view = nullptr;
    QElapsedTimer timer;
    double atMs = 0, cpuMs = 0, processMs = 0, cpuStart = 0, processStart = 0;
    std::function<void()> painted;
    void start()
    {
        m_painting = false;
        cpuStart = threadCpuMs();
        processStart = processCpuMs();
        timer.start();
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_painting && view->model() && view->model()->rowCount() > 0) {
            m_painting = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    atMs = double(timer.nsecsElapsed()) / 1e6;
                    cpuMs = threadCpuMs() - cpuStart;
                    processMs = processCpuMs() - processStart;
                    painted();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_painting = false;
};

// Medians of per-iteration figures, as counters.
struct Figures {
    std::map<std::string, std::vector<double>> values;
    void add(const std::string& name, double v) { values[name].push_back(v); }
    void report(benchmark::State& state)
    {
        for (auto& [name, v] : values) {
            std::sort(v.begin(), v.end());
            state.counters[name] = v[v.size() / 2];
        }
    }
};

// Wall time from the call to the end of the first paint with rows (the
// benchmark's time), with medians of: the grid filled (query open, first
// rows read, columns fitted), the window's show event, the end of the
// paint; CPU of the calling thread and of the process (Qt fills large
// areas on a thread pool) to the end of the paint. The dialog's own modal
// loop runs as it does for a user; the end of the paint closes it.
void BM_LookupFirstPaintedRows(benchmark::State& state)
{
    fixture();
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    FirstPaint watcher;
    watcher.view = f->DBGrid1;
    int fetched = 0;
    watcher.painted = [&] {
        fetched = f->DBGrid1->RowCount();
        f->SetModalResult(orvex::forms::mrCancel);
    };
    f->DBGrid1->viewport()->installEventFilter(&watcher);
    double filledMs = 0, shownMs = 0, filledCpuMs = 0, shownCpuMs = 0;
    struct ShowWatch : QObject {
        std::function<void()> shown;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                shown();
            return false;
        }
    } showWatch;
    showWatch.shown = [&] {
        shownMs = double(watcher.timer.nsecsElapsed()) / 1e6;
        shownCpuMs = threadCpuMs() - watcher.cpuStart;
    };
    f->installEventFilter(&showWatch);
    const auto filled = QObject::connect(&f->DataSource1, &orvex::grid::TDataSource::opened, [&] {
        filledMs = double(watcher.timer.nsecsElapsed()) / 1e6;
        filledCpuMs = threadCpuMs() - watcher.cpuStart;
    });
    Figures figures;
    for (auto _ : state) {
        watcher.start();
        f->Open(Statement, 1, 2, 3, pgWordSearch, QString());
        state.SetIterationTime(watcher.atMs / 1e3);
        figures.add("grid_filled_ms", filledMs);
        figures.add("shown_ms", shownMs);
        figures.add("cpu_thread_ms", watcher.cpuMs);
        figures.add("cpu_process_ms", watcher.processMs);
        figures.add("cpu_grid_filled_ms", filledCpuMs);
        figures.add("cpu_shown_ms", shownCpuMs);
    }
    QObject::disconnect(filled);
    f->removeEventFilter(&showWatch);
    f->DBGrid1->viewport()->removeEventFilter(&watcher);
    figures.report(state);
    state.counters["rows_read"] = fetched;
    state.counters["peak_kb"] = double(peakKb());
}
BENCHMARK(BM_LookupFirstPaintedRows)->UseManualTime()->Unit(benchmark::kMillisecond);

// The lookup's window with its rows hidden and shown again, no query work:
// what showing and painting this window costs by itself.
void BM_LookupShownAgain(benchmark::State& state)
{
    fixture();
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    FirstPaint watcher;
    watcher.view = f->DBGrid1;
    QEventLoop loop;
    watcher.painted = [&] { loop.quit(); };
    Figures figures;
    QTimer::singleShot(0, f, [&] {
        f->DBGrid1->viewport()->installEventFilter(&watcher);
        for (auto _ : state) {
            f->hide();
            QCoreApplication::processEvents();
            watcher.start();
            f->show();
            loop.exec();
            state.SetIterationTime(watcher.atMs / 1e3);
            figures.add("cpu_thread_ms", watcher.cpuMs);
            figures.add("cpu_process_ms", watcher.processMs);
        }
        f->DBGrid1->viewport()->removeEventFilter(&watcher);
        f->SetModalResult(orvex::forms::mrCancel);
    });
    f->Open(Statement, 1, 2, 3, pgWordSearch, QString());
    figures.report(state);
}
BENCHMARK(BM_LookupShownAgain)->UseManualTime()->Unit(benchmark::kMillisecond);

// Qt's own part: a window of the lookup's size holding only a table of the
// same 64 rows of three texts, already in memory, shown and painted. No
// query, no resources.
void BM_QtTableWindowFirstPaint(benchmark::State& state)
{
    QWidget window;
    window.resize(540, 438);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 91, 0, 0); // the lookup's tool bar and search panel
    auto* view = new QTableView(&window);
    layout->addWidget(view);
    QStandardItemModel model(0, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Cidade")});
    for (int i = 1; i <= orvex::grid::TDBGrid::FetchBatch; ++i)
        model.appendRow({new QStandardItem(QString::number(i)), new QStandardItem(QStringLiteral("Item %1").arg(i)),
                         new QStandardItem(QStringLiteral("Cidade %1").arg(i % 500))});
    view->setModel(&model);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    FirstPaint watcher;
    watcher.view = view;
    QEventLoop loop;
    watcher.painted = [&] { loop.quit(); };
    view->viewport()->installEventFilter(&watcher);
    Figures figures;
    for (auto _ : state) {
        watcher.start();
        window.show();
        loop.exec();
        state.SetIterationTime(watcher.atMs / 1e3);
        figures.add("cpu_thread_ms", watcher.cpuMs);
        figures.add("cpu_process_ms", watcher.processMs);
        window.hide();
        QCoreApplication::processEvents();
    }
    view->viewport()->removeEventFilter(&watcher);
    figures.report(state);
}
BENCHMARK(BM_QtTableWindowFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the click on "Localizar" to Open returning the row's value (the
// dialog closed by the single-match rule), with the calling thread's CPU.
void BM_LookupSearchMatchingOneRow(benchmark::State& state)
{
    fixture();
    TF_PesquisaGlobal5* f = F_PesquisaGlobal5;
    Figures figures;
    for (auto _ : state) {
        QElapsedTimer timer;
        double cpuStart = 0;
        QTimer::singleShot(0, f, [&] {
            f->Word_Search->setText(QStringLiteral("item 777777"));
            cpuStart = threadCpuMs();
            timer.start();
            f->B_Localiza->Click(); // one row: the dialog closes with it
        });
        const orvex::db::Value v = f->Open(Statement, 1, 2, 4 /* = */, pgWordSearch, QString());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        figures.add("cpu_thread_ms", threadCpuMs() - cpuStart);
        if (v.isClear() || v.toInt() != 777777)
            state.SkipWithError("the search did not close the dialog with the row");
    }
    figures.report(state);
    state.counters["peak_kb"] = double(peakKb());
}
BENCHMARK(BM_LookupSearchMatchingOneRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The least a search of one row can cost: the same statement and WHERE
// line through the engine, read to its end (one scan of the table).
void BM_PlainSearchScan(benchmark::State& state)
{
    fixture();
    Figures figures;
    for (auto _ : state) {
        const double cpuStart = threadCpuMs();
        orvex::db::Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("SELECT * FROM ("));
        q.SQL().Add(Statement);
        q.SQL().Add(QStringLiteral(")"));
        q.SQL().Add(QStringLiteral("WHERE Upper(\"Nome\") = 'ITEM 777777' "));
        q.Open();
        int n = 0;
        for (; !q.Eof(); q.Next(), ++n)
            benchmark::DoNotOptimize(q.Fields(0).AsValue());
        if (n != 1)
            state.SkipWithError("not one row");
        figures.add("cpu_thread_ms", threadCpuMs() - cpuStart);
    }
    figures.report(state);
}
BENCHMARK(BM_PlainSearchScan)->Unit(benchmark::kMillisecond)->Iterations(3);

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
