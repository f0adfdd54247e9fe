// The host database's functions and session objects, called through the
// engine with the statements the library sends.

#include "HostCalls.h"
#include "HostFixture.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QFile>

#include <gtest/gtest.h>

using orvex::db::DatabaseError;
using orvex::db::Query;
using orvex::test::HostFile;
using orvex::test::HostSessionDb;

namespace {

const QString kAlias = QStringLiteral("HostFunctionsTest");
const QString kOther = QStringLiteral("HostFunctionsOther");

void exec(const QString& alias, const QString& sql)
{
    Query q(alias);
    q.SQL().Add(sql);
    q.ExecSQL();
}

class HostFunctionsTest : public ::testing::Test {
protected:
    HostFile file{"ven111.sql"};
};

// The library's calls of the host functions and session objects (the same
// table runs on PostgreSQL in pg_host_tests).
TEST_F(HostFunctionsTest, TheLibrarysCallsGiveTheirRows)
{
    orvex::test::runHostCalls({
        .where = file.path(),
        .runScript =
            [this](const QString& script) {
                auto conn = orvex::db::sqlite::Open(file.path());
                orvex::db::Connection::TrustedSetUp trusted(*conn);
                orvex::host::execScript(orvex::db::sqlite::Handle(*conn), script.toUtf8().constData());
            },
        .setRolePassword = [](const QString& password) { qputenv("ORVEX_ROLE_PASSWORD", password.toUtf8()); },
    });
}

class RolePasswordTest : public HostFunctionsTest {
protected:
    // The error text of SET ROLE, empty when it succeeded.
    QString setRole(const QString& statement)
    {
        try {
            exec(kAlias, statement);
            return {};
        } catch (const DatabaseError& e) {
            return e.message();
        }
    }

    orvex::test::NoRolePasswordSet installation;
};

TEST_F(RolePasswordTest, PasswordFromTheSettingsFile)
{
    QFile ini(installation.settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[roles]\nORVEX_USER=Frigorifico\n");
    ini.close();
    HostSessionDb db(file.path(), QStringLiteral("GERENTE"), kAlias);
    EXPECT_TRUE(setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY frigorifico"))
                    .startsWith(QStringLiteral("ORA-01979")));
    EXPECT_FALSE(db.opened.session->roleEnabled());
    EXPECT_TRUE(setRole(QStringLiteral("SET ROLE ORVEX_USER IDENTIFIED BY \"Frigorifico\"")).isEmpty());
    EXPECT_TRUE(db.opened.session->roleEnabled());
}

// What the host keeps of SET_NLS_PARAMETERS is the calling session's.
TEST_F(HostFunctionsTest, NlsStateBelongsToTheSession)
{
    HostSessionDb first(file.path(), QStringLiteral("GERENTE"), kAlias);
    HostSessionDb second(file.path(), QStringLiteral("GERENTE"), kOther);
    exec(kAlias, QStringLiteral("BEGIN ORVEX.SET_NLS_PARAMETERS; END;"));
    EXPECT_TRUE(first.opened.session->nlsParametersSet());
    EXPECT_FALSE(second.opened.session->nlsParametersSet());
}

} // namespace
