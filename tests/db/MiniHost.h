#pragma once
// A tiny host database for the engine's tests: the tables and views that
// the library's statements read, with only the columns they use, a few
// rows, and stand-ins for the host's functions (session user, current
// company, role, error messages, accounting inconsistencies).

#include "pg/PgCluster.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString in test failure messages.

namespace orvex::db::test {

struct MiniHostState {
    QString user = QStringLiteral("ANA");
    double empresa = 0;
    bool empresaSet = false;
    QString role;
    QString rolePassword;
    int nlsCalls = 0;
};

// An in-memory connection with the schema words, pseudo-columns and host
// functions registered, and the rows of the fixture inserted.
std::unique_ptr<Connection> OpenMiniHost(MiniHostState& state);

// The engine a test runs on.
enum class Backend { SQLite, PostgreSQL };
const char* BackendName(Backend backend);
inline void PrintTo(Backend backend, std::ostream* os) { *os << BackendName(backend); }
inline std::string BackendTestName(const ::testing::TestParamInfo<Backend>& info) { return BackendName(info.param); }
// For PostgreSQL: whether the test cluster is there (ctest's pg_cluster
// fixture sets ORVEX_PG_CLUSTER); a test on it is skipped otherwise.
bool BackendAvailable(Backend backend);

// The same mini host on a fresh database of the PostgreSQL test cluster:
// the tables in real schemas (double precision for NUMBER, timestamp(0)
// for DATE), the host's dialect functions, and the host functions as
// PL/pgSQL stand-ins answering as the SQLite ones do (the session state
// lives in the server: the state of MiniHostState is not kept there).
class PgMiniHost {
public:
    explicit PgMiniHost(const MiniHostState& state);
    PGconn* native() const { return m_conn.get(); }
    // A setting of the session ("mini.papel", "mini.nls"); empty when unset.
    QString setting(const char* name) const;

private:
    orvex::test::PgTestDatabase m_db;
    orvex::test::PgConnection m_conn;
};

// The mini host lent to a database under an alias for the length of a
// test, as a host program lends its connection.
struct MiniHostSession {
    explicit MiniHostSession(const QString& alias = QStringLiteral("Data_Base"));
    explicit MiniHostSession(Backend backend, const QString& alias = QStringLiteral("Data_Base"));
    ~MiniHostSession();
    MiniHostState state;
    std::unique_ptr<PgMiniHost> pg;
    std::unique_ptr<Connection> conn;
    Database db;
};

// A test on each engine, the mini host lent under "Data_Base" for each
// case; on PostgreSQL skipped without the test cluster:
//   INSTANTIATE_TEST_SUITE_P(Engines, X, ::testing::Values(Backend::SQLite,
//                            Backend::PostgreSQL), BackendTestName);
class OnEachBackend : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (!BackendAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL test cluster (ctest's pg_cluster fixture)";
        host = std::make_unique<MiniHostSession>(GetParam());
    }
    std::unique_ptr<MiniHostSession> host;
};

// The lines of a statement text.
QStringList Lines(const QString& text);

// Every row of an open query from the current one on, fields joined by
// "|" (AsString; null as "<null>").
QStringList ReadRows(class Query& q);

// The companies of the mini host on "Data_Base": a statement that shows
// the connection still works.
int CountCompanies();

} // namespace orvex::db::test
