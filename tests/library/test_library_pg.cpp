// The report library loaded as a host loads it, lent a PostgreSQL
// connection (on the test cluster that ctest starts): DBSync takes the
// hand-over rows of the host's session, the library's statements run on
// the host's connection, and the library never closes it.

#include "host/app/HostConnection.h"
#include "host/db/PgHostSchema.h"
#include "library/LoadedLibrary.h"
#include "pg/PgCluster.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>

using orvex::test::LoadedLibrary;
using orvex::test::pgExec;

namespace {

// One value read with the host's own libpq connection.
QString scalar(PGconn* conn, const char* sql)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn, sql), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1)
        throw std::runtime_error(std::string(sql) + ": " + PQresultErrorMessage(r.get()));
    return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
}

class LibraryOnPostgresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvex::test::PgConnection admin = pgDb.connect();
        orvex::host::pg::createHostSchema(admin.get());
        for (const char* user : {"MARCIA", "JOAO"}) // each logs in as himself
            orvex::host::pg::createLoginRole(admin.get(), QString::fromLatin1(user));
        host = orvex::host::openHostDatabase(pgDb.uri(), QStringLiteral("MARCIA"));
        lib = std::make_unique<LoadedLibrary>(VEN111_TESTHOOKS_LIBRARY);
        ASSERT_NE(lib->hooks, nullptr);
    }
    void TearDown() override
    {
        if (lib)
            lib->LibExit();
        lib.reset();
    }
    PGconn* native() const { return host.postgres.get(); }
    void sync()
    {
        const orvex::host::LentHandle handle(*host.connection);
        lib->DBSync(0, handle.get(), 0);
    }
    QStringList params() const
    {
        return QString::fromUtf8(lib->hooks->ConnectionParams()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    orvex::test::PgTestDatabase pgDb;
    orvex::host::OpenedHostDatabase host;
    std::unique_ptr<LoadedLibrary> lib;
};

TEST_F(LibraryOnPostgresTest, DBSyncTakesTheSessionsHandOverAndRunsOnTheHostsConnection)
{
    // Another session's rows are not this session's parameters.
    auto other = orvex::host::openHostDatabase(pgDb.uri(), QStringLiteral("JOAO"));
    orvex::host::writeHandOver(*other.connection, {{QStringLiteral("LANGUAGE"), QStringLiteral("3")}});
    orvex::host::writeHandOver(*host.connection,
                               {{QStringLiteral("LANGUAGE"), QStringLiteral("2")},
                                {QStringLiteral("SERVER NAME"), QStringLiteral("servidor")},
                                {QStringLiteral("USER NAME"), QStringLiteral("MARCIA")}});
    sync();

    EXPECT_EQ(params(),
              (QStringList{QStringLiteral("LANGUAGE=2"), QStringLiteral("SERVER NAME=servidor"),
                           QStringLiteral("USER NAME=MARCIA")}));
    EXPECT_EQ(lib->hooks->ActiveLanguage(), 2);
    EXPECT_EQ(lib->hooks->Handle(), native());
    EXPECT_EQ(scalar(native(), "SELECT count(*) FROM orvex.orvex_session"), QStringLiteral("0"))
        << "the rows are consumed";
    EXPECT_EQ(scalar(other.postgres.get(), "SELECT count(*) FROM orvex.orvex_session"), QStringLiteral("1"))
        << "another session's rows stay";
    // The library's statements run in the host's session, in the dialect
    // the host described (USER is the session's user).
    EXPECT_STREQ(lib->hooks->FieldDisplayText("select user || '@' || nvl(null, 'pg') from dual", "", ',', '.'),
                 "MARCIA@pg");

    // A second DBSync without rows: an empty list and language 1.
    sync();
    EXPECT_TRUE(params().isEmpty());
    EXPECT_EQ(lib->hooks->ActiveLanguage(), 1);

    // Unloaded, the library has closed nothing of the host's.
    lib->LibExit();
    EXPECT_EQ(lib->unload(), 0);
    lib.reset();
    EXPECT_EQ(PQstatus(native()), CONNECTION_OK);
    EXPECT_EQ(scalar(native(), "SELECT orvex.usuario()"), QStringLiteral("MARCIA"));
}

// The report window of the loaded library on PostgreSQL: it opens on the
// session's company, as the host asked, and shows the company's name.
TEST_F(LibraryOnPostgresTest, TheReportWindowOpensOnTheSessionsCompany)
{
    QFile fixture(QStringLiteral(ORVEX_FIXTURES_DIR "/ven111.sql"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    orvex::test::PgConnection admin = pgDb.connect();
    orvex::host::pg::runScript(admin.get(), orvex::host::pg::schemaQualified(QString::fromUtf8(fixture.readAll())));
    orvex::host::pg::createLoginRoles(admin.get());
    auto gerente =
        orvex::host::openHostSession(pgDb.uri(), QStringLiteral("GERENTE"), QStringLiteral("1"), QStringLiteral("2"));
    const orvex::host::LentHandle handle(*gerente.connection);
    lib->DBSync(0, handle.get(), 0);
    lib->Ex_F_RComissoesFaturamentoLiquidacao(0, 0);

    auto* janela = qobject_cast<QWidget*>(lib->hooks->ReportWindow());
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("VEN111 - Relatório Análise Comissões Faturamento x Liquidação"));
    auto* empresa = janela->findChild<QComboBox*>(QStringLiteral("cmbEmpresa"));
    ASSERT_NE(empresa, nullptr);
    EXPECT_EQ(empresa->currentText(), QStringLiteral("( 02) Outra Empresa S.A."));
    janela->close();
    QApplication::processEvents();
}

TEST_F(LibraryOnPostgresTest, AConnectionTheLibraryCannotUseIsRefusedAndNothingChanges)
{
    orvex::host::writeHandOver(*host.connection, {{QStringLiteral("LANGUAGE"), QStringLiteral("3")}});
    sync();
    ASSERT_EQ(lib->hooks->ActiveLanguage(), 3);

    // A connection that failed, one that talks LATIN1 and one on a database
    // the engine cannot run on.
    const std::unique_ptr<PGconn, decltype(&PQfinish)> failed(
        PQconnectdb((pgDb.uri() + QStringLiteral("&dbname=no_such_database")).toUtf8().constData()), &PQfinish);
    ASSERT_NE(PQstatus(failed.get()), CONNECTION_OK);
    orvex::test::PgConnection latin1 = pgDb.connect();
    ASSERT_EQ(PQsetClientEncoding(latin1.get(), "LATIN1"), 0);
    // A database the host set up without the engine's Oracle runtime.
    orvex::test::PgTestDatabase bare;
    orvex::test::PgConnection withoutRuntime = bare.connect();
    const struct {
        const char* what;
        PGconn* conn;
        const char* message;
    } cases[] = {
        {"a failed connection", failed.get(), "ORA-03114"},
        {"another client encoding", latin1.get(), "UTF8"},
        {"a database without the Oracle runtime", withoutRuntime.get(), "no Oracle runtime"},
    };
    for (const auto& c : cases) {
        orvex::host::writeHandOver(*host.connection, {{QStringLiteral("LANGUAGE"), QStringLiteral("2")}});
        const OrvexDbHandle handle{sizeof(OrvexDbHandle), ORVEX_DB_HANDLE_VERSION, ORVEX_DB_POSTGRESQL, c.conn,
                                   nullptr};
        try {
            lib->DBSync(0, &handle, 0);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("PostgreSQL"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(lib->hooks->Handle(), native()) << c.what;
        EXPECT_EQ(lib->hooks->ActiveLanguage(), 3) << c.what;
        EXPECT_EQ(scalar(native(), "SELECT count(*) FROM orvex.orvex_session"), QStringLiteral("1")) << c.what;
        pgExec(native(), "DELETE FROM orvex.orvex_session");
    }
    EXPECT_EQ(PQstatus(latin1.get()), CONNECTION_OK) << "a refused connection is not closed either";
}

} // namespace
