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
// Query plan (EXPLAIN QUERY PLAN of the engine's translation of the detail
// statement on the benchmark database; the summary differs only in its
// outer level):
//   CO-ROUTINE Z / CO-ROUTINE X / COMPOUND QUERY
//   invoiced branch:
//     SEARCH PD USING INDEX orvex_ven__pedido_emp_fat (codigo_empresa=? AND data_faturamento>? AND data_faturamento<?)
//     SEARCH EVU USING PRIMARY KEY (id_equipe_venda=? AND username=?)
//     SEARCH E USING INTEGER PRIMARY KEY (rowid=?)
//     LIST SUBQUERY 2: SEARCH C USING INDEX orvex__clausula_in_chave (chave=?)
//     SEARCH RP, RV, RE USING INTEGER PRIMARY KEY (rowid=?)
//     SEARCH F USING COVERING INDEX sqlite_autoindex_orvex_rh__funcionario_1 (username=?)
//     SEARCH NS USING INDEX orvex_mat__nota_saida_ped (sequencial_pedido=?)
//     SEARCH C, EMP USING INTEGER PRIMARY KEY (rowid=?)
//     SEARCH ISP USING INDEX orvex_ven__item_saida_nota (sequencial_nota_saida=?)
//     SEARCH IP USING INDEX sqlite_autoindex_orvex_ven__item_pedido_1 (sequencial_pedido=? AND sequencial_produto=?)
//     SEARCH PR, TP USING INTEGER PRIMARY KEY (rowid=?)
//   settled branch (UNION ALL):
//     SEARCH C USING INDEX orvex_fin__cca_data (data>? AND data<?)
//     SEARCH pd, tr, ns, ev USING INTEGER PRIMARY KEY (rowid=?)   (the view, flattened)
//     LIST SUBQUERY 4: SEARCH C USING INDEX orvex__clausula_in_chave (chave=?)
//     SEARCH re, EC, T USING INTEGER PRIMARY KEY (rowid=?)
//     USE TEMP B-TREE FOR GROUP BY
//   SCAN X, USE TEMP B-TREE FOR GROUP BY (level Z); SCAN Z, USE TEMP B-TREE
//   FOR ORDER BY (the window); SCAN (subquery-9), USE TEMP B-TREE FOR ORDER BY
// The demo database carries no planner statistics (no ANALYZE). With raw
// statistics SQLite 3.40 starts from the small company, region, price-table
// and product tables and crosses them before reaching the orders (more than
// ten minutes at this size). The host therefore drops the statistics of
// those code tables when it opens a database (trimPlannerStatistics); the
// "_Analysed" runs use a copy after ANALYZE and get the plan above, with the
// same rows, in the same time (month, 15/12/2026: 331 ms CPU both ways).
//
// Measured on 15/12/2026 (RelWithDebInfo; the 2-core machine shared with
// other builds, load average about 9, so wall times are about three times
// the CPU times):
//   Month: detail 367-376 ms CPU (0.9-1.1 s wall, 4,349 rows),
//          summary 283-377 ms CPU
//   Year:  detail 4.1-5.2 s CPU (12-13 s wall, 5,709 rows),
//          summary 4.4-5.3 s CPU
// (ranges over three runs; covering indexes on the invoice items and the
// movements made no measurable difference and were left out.)
// About 1.4 s of the year's CPU time is level Z's GROUP BY (a sort of the
// 460,000 rows of X by seven keys, two of them texts); the union X itself
// about 2.6 s, two thirds of it the invoiced branch.

#include "host/app/HostConnection.h"
#include "host/db/HostSchema.h"
#include "host/demo/DemoData.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "reports/ComissoesSql.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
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
        if (!QFile::exists(path)) {
            std::fprintf(stderr, "building %s (scale 250)...\n", path.toLocal8Bit().constData());
            orvex::host::DemoDataOptions options;
            options.scale = 250;
            options.seed = 1;
            orvex::host::writeDemoDatabase(path, options, false);
        }
        if (analysed) {
            const QString copy = path + QStringLiteral(".analysed");
            if (!QFile::exists(copy)) {
                QFile::copy(path, copy);
                auto conn = orvex::db::Connection::open(copy);
                orvex::host::execScript(conn->native(), "ANALYZE");
            }
            path = copy;
        }
        opened = orvex::host::openHostDatabase(path, QStringLiteral("ORVEX"));
        alias = analysed ? QStringLiteral("Ven111BenchAnalysed") : QStringLiteral("Ven111Bench");
        database = std::make_unique<orvex::db::Database>(alias);
        database->SetHandle(opened.connection.get());
    }
    ~Fixture() { database->SetHandle(nullptr); }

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

void run(benchmark::State& state, const QStringList& lines, bool wholeYear, bool analysed = false)
{
    const QString alias = fixture(analysed).alias;
    qint64 rows = 0;
    for (auto _ : state) {
        orvex::db::Query q(alias);
        for (const QString& line : lines)
            q.SQL().Add(line);
        q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(1);
        q.ParamByName(QStringLiteral("codigo_representante")).setAsFloat(0);
        q.ParamByName(QStringLiteral("data_inicial")).setAsDate(wholeYear ? day(2024, 1, 1) : day(2024, 5, 1));
        q.ParamByName(QStringLiteral("data_final")).setAsDate(wholeYear ? day(2024, 12, 31) : day(2024, 5, 31));
        q.ParamByName(QStringLiteral("filtrar_equipe")).setAsInteger(0);
        rows = 0;
        double sum = 0;
        for (q.Open(); !q.Eof(); q.Next()) {
            for (int c = 0; c < q.FieldCount(); ++c)
                benchmark::DoNotOptimize(q.Fields(c).AsString());
            sum += q.FieldByName(QStringLiteral("valor_faturado")).AsFloat();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(rows);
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

} // namespace

BENCHMARK(BM_Ven111Detail_Month)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ven111Summary_Month)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ven111Detail_Year)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ven111Summary_Year)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Ven111Detail_Month_Analysed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ven111Summary_Month_Analysed)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ven111Detail_Year_Analysed)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
