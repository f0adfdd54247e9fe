// Fetching 1M rows x 10 columns (4 integers, 4 reals, 2 short texts):
// through the engine's Query (fields by index and by name), and through a
// bare sqlite3_step loop over the same statement. The report is the ratio
// of the times. Also: binding many named parameters.
//
//   ./bench/bench_db_fetch --benchmark_counters_tabular=true

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

using namespace orvex::db;

namespace {

constexpr int kRows = 1000000;

const char* const kSelect = "select c0, c1, c2, c3, c4, c5, c6, c7, c8, c9 from fetch_rows";

// One in-memory database with the rows, shared by every benchmark.
Connection& Rows()
{
    static std::unique_ptr<Connection> conn = [] {
        auto c = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
        c->executeScript(QStringLiteral(
            "create table fetch_rows (c0 integer, c1 integer, c2 integer, c3 integer, c4 real, c5 real, c6 real, "
            "c7 real, c8 varchar2(20), c9 varchar2(20))"));
        sqlite3_exec(
            orvex::db::sqlite::Handle(*c),
            "insert into fetch_rows with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000) "
            "select i, i * 7, i % 1000, -i, i / 3.0, i * 0.25, i % 97 + 0.5, 1e6 / i, 'agente ' || (i % 5000), "
            "printf('%08d', i) from n",
            nullptr, nullptr, nullptr);
        return c;
    }();
    return *conn;
}

// decodeTexts: make the texts into QString as any Qt caller needs them, to
// show the share of the cost that is text decoding.
template <bool decodeTexts>
void BM_BareSqliteStep(benchmark::State& state)
{
    sqlite3* db = orvex::db::sqlite::Handle(Rows());
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, kSelect, -1, &stmt, nullptr);
        std::int64_t ints = 0;
        double reals = 0;
        std::size_t chars = 0;
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < 4; ++i)
                ints += sqlite3_column_int64(stmt, i);
            for (int i = 4; i < 8; ++i)
                reals += sqlite3_column_double(stmt, i);
            for (int i = 8; i < 10; ++i) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                const int bytes = sqlite3_column_bytes(stmt, i);
                if constexpr (decodeTexts)
                    chars += std::size_t(QString::fromUtf8(p, bytes).size());
                else
                    chars += std::size_t(bytes) + (p ? 0 : 1);
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(ints);
        benchmark::DoNotOptimize(reals);
        benchmark::DoNotOptimize(chars);
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The engine as report code reads it: fields looked up once, then typed
// reads per row (texts as QString).
void BM_EngineQuery(benchmark::State& state)
{
    Database db(QStringLiteral("Bench"));
    db.SetHandle(&Rows());
    for (auto _ : state) {
        Query q(QStringLiteral("Bench"));
        q.SQL().Add(QString::fromLatin1(kSelect));
        q.Open();
        Field* f[10];
        for (int i = 0; i < 10; ++i)
            f[i] = &q.Fields(i);
        std::int64_t ints = 0;
        double reals = 0;
        std::size_t chars = 0;
        int rows = 0;
        while (!q.Eof()) {
            for (int i = 0; i < 4; ++i)
                ints += f[i]->AsLargeInt();
            for (int i = 4; i < 8; ++i)
                reals += f[i]->AsFloat();
            for (int i = 8; i < 10; ++i)
                chars += std::size_t(f[i]->AsString().size());
            ++rows;
            q.Next();
        }
        benchmark::DoNotOptimize(ints);
        benchmark::DoNotOptimize(reals);
        benchmark::DoNotOptimize(chars);
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same reads, finding each field by name on every row, as windows and
// report pipelines do. The goal: at most 1.2x BM_EngineQuery.
void BM_EngineQueryFieldByName(benchmark::State& state)
{
    Database db(QStringLiteral("Bench"));
    db.SetHandle(&Rows());
    const QString names[10] = {QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3"),
                               QStringLiteral("c4"), QStringLiteral("c5"), QStringLiteral("c6"), QStringLiteral("c7"),
                               QStringLiteral("c8"), QStringLiteral("c9")};
    for (auto _ : state) {
        Query q(QStringLiteral("Bench"));
        q.SQL().Add(QString::fromLatin1(kSelect));
        q.Open();
        std::int64_t ints = 0;
        double reals = 0;
        std::size_t chars = 0;
        int rows = 0;
        while (!q.Eof()) {
            for (int i = 0; i < 4; ++i)
                ints += q.FieldByName(names[i]).AsLargeInt();
            for (int i = 4; i < 8; ++i)
                reals += q.FieldByName(names[i]).AsFloat();
            for (int i = 8; i < 10; ++i)
                chars += std::size_t(q.FieldByName(names[i]).AsString().size());
            ++rows;
            q.Next();
        }
        benchmark::DoNotOptimize(ints);
        benchmark::DoNotOptimize(reals);
        benchmark::DoNotOptimize(chars);
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A statement with n distinct named parameters: each bound by name, then
// the statement opened (translation, binding of every slot). Linear in n.
void BM_ManyNamedParameters(benchmark::State& state)
{
    Database db(QStringLiteral("Bench"));
    db.SetHandle(&Rows());
    const int n = int(state.range(0));
    QStringList names, placeholders;
    for (int i = 0; i < n; ++i) {
        names << QStringLiteral("p%1").arg(i);
        placeholders << QLatin1Char(':') + names.back();
    }
    const QString text = QStringLiteral("select count(*) from dual where 'X' in (")
        + placeholders.join(QLatin1Char(',')) + QLatin1Char(')');
    for (auto _ : state) {
        Rows().clearTranslations();
        Query q(QStringLiteral("Bench"));
        q.SQL().Add(text);
        for (int i = 0; i < n; ++i)
            q.ParamByName(names[i]).setAsInteger(i);
        q.Open();
        benchmark::DoNotOptimize(q.Fields(0).AsInteger());
    }
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK_TEMPLATE(BM_BareSqliteStep, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_BareSqliteStep, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineQuery)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineQueryFieldByName)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ManyNamedParameters)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
