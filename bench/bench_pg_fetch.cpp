// Fetching 1M rows x 10 columns (4 integers, 4 doubles, 2 short texts) from
// PostgreSQL: through the engine's Query (typed field reads, as report code
// reads them), through its driver alone (PgStatement, rows as they come),
// and through bare libpq loops over the same statement, one in single-row
// mode as the driver reads, one holding the whole result (PQexec). The
// database is the one ORVEX_BENCH_PG names (a libpq URI); the rows are
// made there once, in table fetch_rows (with the engine's Oracle runtime).
// Also: how soon a running statement stops on the connection's interrupt.
//
//   scripts/pg-cluster.sh start /tmp/c   # prints a URI
//   ORVEX_BENCH_PG=<URI> ./bench/bench_pg_fetch --benchmark_counters_tabular=true

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/postgresql/PgDriver.h"
#include "platform/db/postgresql/PostgresEngine.h"

#include <benchmark/benchmark.h>

#include <libpq-fe.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

using namespace orvex::db;

namespace {

const char* const kSelect = "select c0, c1, c2, c3, c4, c5, c6, c7, c8, c9 from fetch_rows";

PGconn* Connection()
{
    static std::unique_ptr<PGconn, decltype(&PQfinish)> conn = [] {
        const char* uri = std::getenv("ORVEX_BENCH_PG");
        std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(uri ? uri : ""), &PQfinish);
        if (!uri || PQstatus(c.get()) != CONNECTION_OK) {
            std::fprintf(stderr, "bench_pg_fetch: set ORVEX_BENCH_PG to a libpq URI (%s)\n", PQerrorMessage(c.get()));
            std::exit(2);
        }
        PQsetClientEncoding(c.get(), "UTF8");
        PQclear(PQexec(c.get(),
                       "create table if not exists fetch_rows (c0 integer, c1 bigint, c2 integer, c3 bigint, c4 float8,"
                       " c5 float8, c6 float8, c7 float8, c8 text, c9 text);"
                       "insert into fetch_rows select i, i * 7, i % 1000, -i, i / 3.0, i * 0.25, i % 97 + 0.5, 1e6 / i,"
                       " 'agente ' || (i % 5000), to_char(i, 'FM00000000') from generate_series(1, 1000000) i"
                       " where not exists (select 1 from fetch_rows); analyze fetch_rows"));
        // The engine's Oracle runtime, which Query's connection checks for.
        try {
            pg::CheckOracleRuntime(c.get());
        } catch (const DatabaseError&) {
            const QByteArray runtime = "create schema if not exists orvex;\n" + pg::OracleRuntimeSql().toUtf8();
            PQclear(PQexec(c.get(), runtime.constData()));
        }
        return c;
    }();
    return conn.get();
}

struct Sums {
    long long ints = 0;
    double reals = 0;
    std::size_t chars = 0;
    long long rows = 0;
};

void Report(benchmark::State& state, const Sums& s)
{
    benchmark::DoNotOptimize(s.ints);
    benchmark::DoNotOptimize(s.reals);
    benchmark::DoNotOptimize(s.chars);
    state.counters["rows"] = double(s.rows);
}

// Reads one row of a text-format result as the engine's fields would
// (numbers with from_chars, the quickest locale-free reading).
void ReadRow(const PGresult* r, int row, Sums& s)
{
    for (int i = 0; i < 4; ++i) {
        const char* v = PQgetvalue(r, row, i);
        long long n = 0;
        std::from_chars(v, v + PQgetlength(r, row, i), n);
        s.ints += n;
    }
    for (int i = 4; i < 8; ++i) {
        const char* v = PQgetvalue(r, row, i);
        double d = 0;
        std::from_chars(v, v + PQgetlength(r, row, i), d);
        s.reals += d;
    }
    for (int i = 8; i < 10; ++i)
        s.chars += QString::fromUtf8(PQgetvalue(r, row, i), PQgetlength(r, row, i)).size();
    ++s.rows;
}

void BM_BareLibpqSingleRow(benchmark::State& state)
{
    PGconn* conn = Connection();
    for (auto _ : state) {
        Sums s;
        PQsendQueryParams(conn, kSelect, 0, nullptr, nullptr, nullptr, nullptr, 0);
        PQsetSingleRowMode(conn);
        while (PGresult* r = PQgetResult(conn)) {
            if (PQresultStatus(r) == PGRES_SINGLE_TUPLE)
                ReadRow(r, 0, s);
            PQclear(r);
        }
        Report(state, s);
    }
}

void BM_BareLibpqWholeResult(benchmark::State& state)
{
    PGconn* conn = Connection();
    for (auto _ : state) {
        Sums s;
        PGresult* r = PQexec(conn, kSelect);
        for (int row = 0; row < PQntuples(r); ++row)
            ReadRow(r, row, s);
        PQclear(r);
        Report(state, s);
    }
}

void BM_EngineDriver(benchmark::State& state)
{
    const auto driver = std::make_shared<pg::PgDriver>(Connection());
    for (auto _ : state) {
        Sums s;
        pg::PgStatement st(driver, QString::fromLatin1(kSelect));
        st.execute();
        while (st.next()) {
            for (int i = 0; i < 4; ++i)
                s.ints += st.cell(i).integer;
            for (int i = 4; i < 8; ++i)
                s.reals += st.cell(i).real;
            for (int i = 8; i < 10; ++i) {
                const Cell c = st.cell(i);
                s.chars += QString::fromUtf8(c.text, c.bytes).size();
            }
            ++s.rows;
        }
        Report(state, s);
    }
}

// Fields looked up once, then typed reads per row (texts as QString).
void BM_EngineQuery(benchmark::State& state)
{
    const auto conn = orvex::db::pg::Adopt(Connection());
    Database db(QStringLiteral("Bench"));
    db.SetHandle(conn.get());
    for (auto _ : state) {
        Sums s;
        Query q(QStringLiteral("Bench"));
        q.SQL().Add(QString::fromLatin1(kSelect));
        q.Open();
        Field* f[10];
        for (int i = 0; i < 10; ++i)
            f[i] = &q.Fields(i);
        for (; !q.Eof(); q.Next()) {
            for (int i = 0; i < 4; ++i)
                s.ints += f[i]->AsLargeInt();
            for (int i = 4; i < 8; ++i)
                s.reals += f[i]->AsFloat();
            for (int i = 8; i < 10; ++i)
                s.chars += std::size_t(f[i]->AsString().size());
            ++s.rows;
        }
        Report(state, s);
    }
    db.SetHandle(nullptr);
}

// A statement stopped from another thread as "Cancelar" stops it (the
// connection's interrupt, PQcancel): the time from the interrupt to the
// statement's error, 500 ms into a count that would take hours.
void BM_CancelRunning(benchmark::State& state)
{
    const auto conn = orvex::db::pg::Adopt(Connection());
    Database db(QStringLiteral("Bench"));
    db.SetHandle(conn.get());
    const std::function<void()> interrupt = conn->interrupter();
    for (auto _ : state) {
        Query q(QStringLiteral("Bench"));
        q.SQL().Add(QStringLiteral("select count(*) from fetch_rows a, fetch_rows b"));
        std::chrono::steady_clock::time_point asked;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            asked = std::chrono::steady_clock::now();
            interrupt();
        });
        bool cancelled = false;
        try {
            q.Open();
        } catch (const DatabaseError& e) {
            cancelled = e.cancelled();
        }
        const auto stopped = std::chrono::steady_clock::now();
        stopper.join();
        if (!cancelled) {
            state.SkipWithError("the statement was not cancelled");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(stopped - asked).count());
    }
    db.SetHandle(nullptr);
}

} // namespace

BENCHMARK(BM_CancelRunning)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_BareLibpqSingleRow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLibpqWholeResult)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineDriver)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
