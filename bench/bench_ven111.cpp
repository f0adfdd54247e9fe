// Both VEN111 statements (detail and summary) through the engine on demo
// data of 1,000,000 invoice items and about 200,000 current-account
// movements (orvex-demo-data --scale 250 --seed 1). The database is built
// once, at $ORVEX_BENCH_VEN111_DB or ven111_bench.db in the working folder,
// and reused while it exists.
//
// Two periods for company 1 (45% of the orders), user ORVEX (whole-team
// visibility on every team), all agents, no team filter:
//   Month: May 2024, a usual run of the report;
//   Year:  all of 2024, the largest run the demo data allows (about 440,000
//          invoice items and 90,000 movements enter the sums).
// Each iteration prepares, binds, opens and reads every field of every row,
// as the report's pipelines do.
//
// The demo database carries no planner statistics (no ANALYZE); the
// "_Analysed" runs use a copy after ANALYZE, opened as the host opens it
// (the host drops the statistics of the small code tables on every open:
// trimPlannerStatistics). $ORVEX_BENCH_VEN111_SETUP, when set, runs on the
// connection after the host's own set-up (settings to try). Both plans, where the time goes and the figures
// are in bench/README.md ("VEN111 statements").

#include "Ven111Floor.h"
#include "host/app/HostConnection.h"
#include "host/db/HostSchema.h"
#include "host/demo/DemoData.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "reports/ComissoesSql.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

namespace {

QString databasePath()
{
    const QByteArray fromEnvironment = qgetenv("ORVEX_BENCH_VEN111_DB");
    return fromEnvironment.isEmpty() ? QStringLiteral("ven111_bench.db") : QString::fromLocal8Bit(fromEnvironment);
}

// The benchmark database as the demo builds it (no planner statistics), or
// a copy of it after ANALYZE (".analysed"), each opened as the host opens it.
struct Fixture {
    explicit Fixture(bool analysed)
    {
        QString path = databasePath();
        postgres = orvex::host::pg::isConnectionUri(path);
        if (!postgres && !QFile::exists(path)) {
            std::fprintf(stderr, "building %s (scale 250)...\n", path.toLocal8Bit().constData());
            orvex::host::DemoDataOptions options;
            options.scale = 250;
            options.seed = 1;
            orvex::host::writeDemoDatabase(path, options, false);
        }
        if (analysed && !postgres) {
            const QString copy = path + QStringLiteral(".analysed");
            if (!QFile::exists(copy)) {
                // On a plain SQLite connection: the engine's connections
                // refuse ANALYZE, and a copy left without statistics would be
                // measured as the analysed one.
                const QString partial = copy + QStringLiteral(".part");
                QFile::remove(partial);
                QFile::copy(path, partial);
                sqlite3* raw = nullptr;
                const int rc = sqlite3_open(partial.toUtf8().constData(), &raw);
                {
                    struct Close {
                        sqlite3* db;
                        ~Close() { sqlite3_close(db); }
                    } close{raw};
                    orvex::host::check(raw, rc, "opening the copy");
                    orvex::host::execScript(raw, "ANALYZE");
                }
                QFile::rename(partial, copy);
            }
            path = copy;
        }
        opened = orvex::host::openHostDatabase(path, QStringLiteral("ORVEX"));
        // Settings to try on top of the host's (trusted set-up text, e.g.
        // "PRAGMA threads = 2"): levers measured without a rebuild.
        if (const QByteArray extra = qgetenv("ORVEX_BENCH_VEN111_SETUP"); !extra.isEmpty()) {
            orvex::db::Connection::TrustedSetUp trusted(*opened.connection);
            opened.connection->executeScript(QString::fromLocal8Bit(extra));
        }
        alias = analysed ? QStringLiteral("Ven111BenchAnalysed") : QStringLiteral("Ven111Bench");
        database = std::make_unique<orvex::db::Database>(alias);
        database->SetHandle(opened.connection.get());
    }
    ~Fixture() { database->SetHandle(nullptr); }

    // The server's CPU time so far for this connection (PostgreSQL on this
    // machine), 0 elsewhere: its backend's, plus what the server's parallel
    // workers used (children of the postmaster, counted there once they end;
    // so is any other session that ends meanwhile).
    double serverCpuSeconds() const
    {
        if (!postgres)
            return 0;
        // The fields after the command's closing parenthesis: the parent's
        // pid is the 4th of /proc/PID/stat, utime and stime the 14th and
        // 15th, cutime and cstime the 16th and 17th.
        auto fields = [](qint64 pid) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return QList<QByteArray>();
            const QByteArray text = stat.readAll();
            return text.mid(text.lastIndexOf(')') + 2).split(' ');
        };
        const QList<QByteArray> backend = fields(PQbackendPID(opened.postgres.get()));
        if (backend.size() < 13)
            return 0;
        const QList<QByteArray> postmaster = fields(backend[1].toLongLong());
        double ticks = backend[11].toDouble() + backend[12].toDouble();
        if (postmaster.size() > 14)
            ticks += postmaster[13].toDouble() + postmaster[14].toDouble();
        return ticks / double(sysconf(_SC_CLK_TCK));
    }

    bool postgres = false;
    orvex::host::OpenedHostDatabase opened;
    QString alias;
    std::unique_ptr<orvex::db::Database> database;
};

Fixture& fixture(bool analysed)
{
    static Fixture plain(false);
    if (!analysed)
        return plain;
    static Fixture withStatistics(true);
    return withStatistics;
}

double day(int y, int m, int d) { return orvex::db::DateTimeFromQDateTime(QDateTime(QDate(y, m, d), QTime(0, 0))); }

// The statement's text and parameters: company 1, all agents, no team
// filter, May or all of 2024.
void load(orvex::db::Query& q, const QStringList& lines, bool wholeYear)
{
    for (const QString& line : lines)
        q.SQL().Add(line);
    // A statement of the benchmark's file may lack some of them.
    auto param = [&](const char* name) -> orvex::db::Param* { return q.Params().FindParam(QString::fromLatin1(name)); };
    if (auto* p = param("codigo_empresa"))
        p->setAsFloat(1);
    if (auto* p = param("codigo_representante"))
        p->setAsFloat(0);
    if (auto* p = param("data_inicial"))
        p->setAsDate(wholeYear ? day(2024, 1, 1) : day(2024, 5, 1));
    if (auto* p = param("data_final"))
        p->setAsDate(wholeYear ? day(2024, 12, 31) : day(2024, 5, 31));
    if (auto* p = param("filtrar_equipe"))
        p->setAsInteger(0);
}

void run(benchmark::State& state, const QStringList& lines, bool wholeYear, bool analysed = false)
{
    Fixture& f = fixture(analysed);
    if (analysed && f.postgres) {
        state.SkipWithError("PostgreSQL: the database is analysed when loaded");
        return;
    }
    const QString alias = f.alias;
    qint64 rows = 0;
    const double server = f.serverCpuSeconds();
    for (auto _ : state) {
        orvex::db::Query q(alias);
        load(q, lines, wholeYear);
        rows = 0;
        double sum = 0;
        for (q.Open(); !q.Eof(); q.Next()) {
            for (int c = 0; c < q.FieldCount(); ++c)
                benchmark::DoNotOptimize(q.Fields(c).AsString());
            if (const orvex::db::Field* value = q.FindField(QStringLiteral("valor_faturado")))
                sum += value->AsFloat();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
    if (f.postgres)
        state.counters["server_cpu_ms"] = (f.serverCpuSeconds() - server) * 1000.0 / double(state.iterations());
}

void BM_Ven111Detail_Month(benchmark::State& s) { run(s, orvex::reports::ComissoesRelatorioSql(), false); }
void BM_Ven111Summary_Month(benchmark::State& s) { run(s, orvex::reports::ComissoesResumoSql(), false); }
void BM_Ven111Detail_Year(benchmark::State& s) { run(s, orvex::reports::ComissoesRelatorioSql(), true); }
void BM_Ven111Summary_Year(benchmark::State& s) { run(s, orvex::reports::ComissoesResumoSql(), true); }
// The same after ANALYZE.
void BM_Ven111Detail_Month_Analysed(benchmark::State& s)
{
    run(s, orvex::reports::ComissoesRelatorioSql(), false, true);
}
void BM_Ven111Summary_Month_Analysed(benchmark::State& s) { run(s, orvex::reports::ComissoesResumoSql(), false, true); }
void BM_Ven111Detail_Year_Analysed(benchmark::State& s) { run(s, orvex::reports::ComissoesRelatorioSql(), true, true); }
void BM_Ven111Summary_Year_Analysed(benchmark::State& s) { run(s, orvex::reports::ComissoesResumoSql(), true, true); }

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The floor: the detail's joins and sums as a plain loop (Ven111Floor.h),
// each iteration reading the tables through SQLite again. The counters
// split the CPU time: scan_ms, SQLite stepping through every row of the
// tables involved, the columns read and dropped (the engine's own scan of
// them); read_ms, the same rows kept in memory; join_ms, the hash joins
// and sums. The loop's rows are checked against the report's.
void floorLoop(benchmark::State& state, bool wholeYear)
{
    namespace fl = orvex::bench::ven111floor;
    Fixture& f = fixture(false);
    if (f.postgres) {
        state.SkipWithError("the loop reads a SQLite file");
        return;
    }
    std::map<fl::Key, fl::Sums> report;
    {
        orvex::db::Query q(f.alias);
        load(q, orvex::reports::ComissoesRelatorioSql(), wholeYear);
        auto num = [&](const char* name) { return q.FieldByName(QLatin1String(name)).AsFloat(); };
        for (q.Open(); !q.Eof(); q.Next())
            report[fl::Key{q.FieldByName(QStringLiteral("codigo_equipe_venda")).AsString().toStdString(),
                           q.FieldByName(QStringLiteral("codigo_representante")).AsInteger(), num("aliquota_comissao"),
                           q.FieldByName(QStringLiteral("sequencial_tabela_preco")).AsInteger()}] = {
                num("quantidade_faturado"), num("peso_faturado"),  num("valor_faturado"), num("quantidade_recebido"),
                num("peso_recebido"),       num("valor_recebido"), num("valor_comissao")};
    }
    sqlite3* db = orvex::db::sqlite::Handle(*f.opened.connection);
    const int from = wholeYear ? 20240101 : 20240501;
    const int to = wholeYear ? 20241231 : 20240531;
    std::map<fl::Key, fl::Sums> rows;
    double scanning = 0, reading = 0, joining = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        benchmark::DoNotOptimize(fl::scan(db));
        const double start = processCpuSeconds();
        scanning += start - before;
        const fl::Tables tables = fl::read(db);
        const double read = processCpuSeconds();
        rows = fl::detail(tables, "ORVEX", 1, from, to);
        reading += read - start;
        joining += processCpuSeconds() - read;
    }
    state.counters["rows"] = double(rows.size());
    state.counters["scan_ms"] = scanning * 1000.0 / double(state.iterations());
    state.counters["read_ms"] = reading * 1000.0 / double(state.iterations());
    state.counters["join_ms"] = joining * 1000.0 / double(state.iterations());
    // The same rows with the same sums, but for the order of the additions.
    auto same = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
    bool equal = rows.size() == report.size();
    for (auto r = rows.begin(), e = report.begin(); equal && r != rows.end(); ++r, ++e) {
        const fl::Sums& a = r->second;
        const fl::Sums& b = e->second;
        equal = r->first == e->first && same(a.invoicedQuantity, b.invoicedQuantity)
            && same(a.invoicedWeight, b.invoicedWeight) && same(a.invoicedValue, b.invoicedValue)
            && same(a.settledQuantity, b.settledQuantity) && same(a.settledWeight, b.settledWeight)
            && same(a.settledValue, b.settledValue) && same(a.commission, b.commission);
    }
    if (!equal)
        state.SkipWithError("the loop's rows differ from the report's");
}
void BM_Ven111Floor_Month(benchmark::State& s) { floorLoop(s, false); }
void BM_Ven111Floor_Year(benchmark::State& s) { floorLoop(s, true); }

// The statement of the file $ORVEX_BENCH_VEN111_SQL (server dialect, any of
// the five parameters), read as the report's are: parts of the report's
// statements and the engine's own scans of their tables, for comparison.
QStringList fileStatement()
{
    QFile file(QString::fromLocal8Bit(qgetenv("ORVEX_BENCH_VEN111_SQL")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}
void BM_Ven111File_Month(benchmark::State& s) { run(s, fileStatement(), false); }
void BM_Ven111File_Year(benchmark::State& s) { run(s, fileStatement(), true); }

} // namespace

BENCHMARK(BM_Ven111Detail_Month)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_Ven111Summary_Month)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_Ven111Detail_Year)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Ven111Summary_Year)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Ven111Detail_Month_Analysed)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_Ven111Summary_Month_Analysed)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
BENCHMARK(BM_Ven111Detail_Year_Analysed)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Ven111Summary_Year_Analysed)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

BENCHMARK(BM_Ven111Floor_Month)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
BENCHMARK(BM_Ven111Floor_Year)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

// ORVEX_BENCH_VEN111_PRINT=detail|summary|file prints the statement as the
// engine runs it on the benchmark's database, each parameter slot named in a
// comment first (bench/ven111_pg.sh runs it through psql), and runs nothing;
// with ORVEX_BENCH_VEN111_PLAN also set, SQLite's plan of it instead.
int main(int argc, char** argv)
{
    if (const QByteArray which = qgetenv("ORVEX_BENCH_VEN111_PRINT"); !which.isEmpty()) {
        const QStringList lines = which == "summary" ? orvex::reports::ComissoesResumoSql()
            : which == "file"                        ? fileStatement()
                                                     : orvex::reports::ComissoesRelatorioSql();
        const auto tr = fixture(false).opened.connection->translate(lines.join(u'\n'));
        const orvex::db::TranslatedStatement& ts = tr->statements.front();
        if (qEnvironmentVariableIsSet("ORVEX_BENCH_VEN111_PLAN")) {
            // SQLite's plan of it (EXPLAIN QUERY PLAN: id, parent, step).
            sqlite3_stmt* plan = nullptr;
            const QByteArray text = "EXPLAIN QUERY PLAN " + ts.sql.toUtf8();
            sqlite3* raw = orvex::db::sqlite::Handle(*fixture(false).opened.connection);
            if (sqlite3_prepare_v2(raw, text.constData(), -1, &plan, nullptr) != SQLITE_OK) {
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(raw));
                return 1;
            }
            while (sqlite3_step(plan) == SQLITE_ROW)
                std::printf("%d %d %s\n", sqlite3_column_int(plan, 0), sqlite3_column_int(plan, 1),
                            reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
            sqlite3_finalize(plan);
            return 0;
        }
        for (size_t slot = 0; slot < ts.parameterOfSlot.size(); ++slot)
            std::printf("-- $%zu %s\n", slot + 1, qPrintable(tr->parameters[ts.parameterOfSlot[slot]]));
        std::printf("%s\n", qPrintable(ts.sql));
        return 0;
    }
    if (qEnvironmentVariableIsSet("ORVEX_BENCH_VEN111_SQL")) {
        BENCHMARK(BM_Ven111File_Month)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();
        BENCHMARK(BM_Ven111File_Year)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
