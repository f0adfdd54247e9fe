// The host database on PostgreSQL: the same fixture and the same host
// functions and views answer as on SQLite, row for row; each session's
// hand-over, filter-value and inconsistency rows are its own, and one
// session's long report does not hold up another.

#include "PgCluster.h"
#include "Ven111Rows.h"
#include "host/HostCalls.h"
#include "host/HostFixture.h"
#include "host/db/PgHostSchema.h"
#include "host/demo/DemoData.h"
#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "reports/ComissoesSql.h"

#include <QTemporaryDir>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

using orvex::test::PgConnection;
using orvex::test::pgExec;
using orvex::test::PgTestDatabase;
namespace pg = orvex::host::pg;
using orvex::test::normalizedValue;
using orvex::test::Ven111Filters;
using orvex::test::ven111Rows;

namespace {

QStringList sqliteRows(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql.toStdString() + ": " + sqlite3_errmsg(db));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
    QStringList rows;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        QStringList fields;
        for (int i = 0; i < sqlite3_column_count(raw); ++i)
            fields << normalizedValue(reinterpret_cast<const char*>(sqlite3_column_text(raw, i)),
                                      sqlite3_column_type(raw, i) == SQLITE_NULL);
        rows << fields.join(QLatin1Char('|'));
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sql.toStdString() + ": " + sqlite3_errmsg(db));
    return rows;
}

QStringList pgRows(PGconn* conn, const QString& sql)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn, sql.toUtf8().constData()), &PQclear);
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK && PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(sql.toStdString() + ": " + PQresultErrorMessage(r.get()));
    QStringList rows;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        QStringList fields;
        for (int i = 0; i < PQnfields(r.get()); ++i)
            fields << normalizedValue(PQgetvalue(r.get(), row, i), PQgetisnull(r.get(), row, i));
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

QString fixture(const char* name)
{
    QFile file(orvex::test::fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + file.fileName().toStdString());
    return QString::fromUtf8(file.readAll());
}

// The VEN111 fixture in a SQLite host file and in a PostgreSQL database.
class BothBackendsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PgConnection conn = pgDb.connect();
        pg::createHostSchema(conn.get());
        pg::runScript(conn.get(), pg::schemaQualified(fixture("ven111.sql")));
    }

    // A session of user on each engine, prepared as the host prepares it.
    struct Sessions {
        orvex::host::OpenedHostDatabase sqlite;
        PgConnection pg;
    };
    Sessions& session(const QString& user)
    {
        auto it = sessions.find(user);
        if (it == sessions.end()) {
            PgConnection conn = pgDb.connect();
            pg::prepareSession(conn.get(), user);
            it = sessions.insert(user,
                                 std::make_shared<Sessions>(
                                     Sessions{orvex::host::openHostDatabase(file.path(), user), std::move(conn)}));
        }
        return **it;
    }

    orvex::test::HostFile file{"ven111.sql"};
    PgTestDatabase pgDb;
    QMap<QString, std::shared_ptr<Sessions>> sessions;
};

TEST_F(BothBackendsTest, ViewsAndTablesGiveTheSameRowsOnBothEngines)
{
    // Statements in the SQLite host's flattened names; on PostgreSQL they
    // run with the schema names: whatever SQLite gives, as long as it gives
    // rows. (The host functions: PgHostCallsTest.)
    const char* const statements[] = {
        "SELECT codigo_empresa, codigo_equipe_venda, codigo_representante, comissao, count(*),"
        " sum(quantidade_faturado), sum(peso_faturado), min(data_faturamento), max(data_faturamento)"
        "  FROM orvex_ven__v_pedidos_faturados GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4",
        "SELECT id_entidade, nome FROM orvex_ven__v_entidade ORDER BY 1",
        "SELECT sequencial_nota_saida, situacao, data_emissao FROM orvex_mat__nota_saida"
        " WHERE data_emissao BETWEEN '2024-05-01 00:00:00' AND '2024-05-31 00:00:00' ORDER BY 1",
        "SELECT r.codigo_representante, sum(c.valor_base), sum(c.valor) FROM orvex_fin__conta_corrente_agente c"
        " JOIN orvex_fin__representante r ON r.codigo_representante = c.codigo_representante"
        " JOIN orvex_fin__especie_comissao e ON e.sequencial_especie_comissao = c.sequencial_especie_comissao"
        " GROUP BY 1 ORDER BY 1",
    };
    Sessions& s = session(QStringLiteral("GERENTE"));
    for (const char* statement : statements) {
        const QString sql = QString::fromUtf8(statement);
        const QStringList onSqlite = sqliteRows(s.sqlite.connection->native(), sql);
        EXPECT_FALSE(onSqlite.isEmpty()) << statement;
        EXPECT_EQ(pgRows(s.pg.get(), pg::schemaQualified(sql)), onSqlite) << statement;
    }
}

// The library's calls of the host functions and session objects through
// the engine: the same table and rows as on a host file (host_tests).
TEST(PgHostCallsTest, TheLibrarysCallsGiveTheSameRowsAsOnAHostFile)
{
    PgTestDatabase pgDb;
    PgConnection admin = pgDb.connect();
    pg::createHostSchema(admin.get());
    pg::runScript(admin.get(), pg::schemaQualified(fixture("ven111.sql")));
    orvex::test::runHostCalls({
        .where = pgDb.uri(),
        .runScript = [&admin](const QString& script) { pg::runScript(admin.get(), pg::schemaQualified(script)); },
        .setRolePassword = [&admin](const QString& password) { pg::setRolePassword(admin.get(), password); },
    });
}

// The VEN111 statements on the fixture: the library's own texts through
// the engine, on a host file and on the PostgreSQL database, give the same
// rows.
TEST_F(BothBackendsTest, Ven111StatementsGiveTheSameRowsOnBothEngines)
{
    const struct {
        const char* user;
        int agente;
        QDate inicio, fim;
        QStringList equipes; // empty: no team filter
    } cases[] = {
        {"GERENTE", 0, {2024, 5, 1}, {2024, 5, 31}, {}},
        {"GERENTE", 0, {2024, 4, 1}, {2024, 5, 31}, {}},
        {"GERENTE", 40, {2024, 5, 1}, {2024, 5, 31}, {}},
        {"GERENTE", 0, {2024, 5, 1}, {2024, 5, 31}, {QStringLiteral("7")}},
        // Users who see only their own orders, or the whole of one team:
        // settlements too only of the orders they may see.
        {"VENDEDOR", 0, {2024, 5, 1}, {2024, 5, 31}, {}},
        {"VENDEDOR", 0, {2024, 4, 1}, {2024, 6, 30}, {}},
        {"SUPERVISOR", 0, {2024, 4, 1}, {2024, 6, 30}, {}},
    };
    int rowsSeen = 0;
    for (const auto& c : cases) {
        const QString user = QString::fromUtf8(c.user);
        QMap<QString, QStringList> rowsOn; // by engine and statement
        for (const QString& where : {file.path(), pgDb.uri()}) {
            const QString engine = where == file.path() ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
            orvex::test::HostSessionDb session(where, user, QStringLiteral("Ven111OnBoth"));
            for (const QString& team : c.equipes) {
                orvex::db::Query insert(QStringLiteral("Ven111OnBoth"));
                insert.SQL().Add(QStringLiteral("insert into orvex.clausula_in (chave, caracter) values (10, :t)"));
                insert.ParamByName(QStringLiteral("t")).setAsString(team);
                insert.ExecSQL();
            }
            for (const char* statement : {"detail", "summary"})
                rowsOn[engine + QLatin1Char(' ') + QLatin1String(statement)] = ven111Rows(
                    QStringLiteral("Ven111OnBoth"), statement, {c.agente, c.inicio, c.fim, !c.equipes.isEmpty()});
        }
        for (const char* statement : {"detail", "summary"}) {
            const QStringList& expected = rowsOn[QStringLiteral("sqlite ") + QLatin1String(statement)];
            EXPECT_EQ(rowsOn[QStringLiteral("postgresql ") + QLatin1String(statement)].join(u'\n').toStdString(),
                      expected.join(u'\n').toStdString())
                << c.user << " " << statement << " agent " << c.agente;
            rowsSeen += int(expected.size());
        }
    }
    EXPECT_GT(rowsSeen, 10) << "the fixture gave (almost) no rows to compare";
}

// Amounts are exact: the report's sums are the same to the last digit
// whatever order the rows reach them in (here the current account's rows
// written back in the opposite order, as a table's rows move when they are
// updated), and they are the decimal sums.
TEST_F(BothBackendsTest, TheSameReportGivesTheSameFiguresWhateverTheRowOrder)
{
    PgConnection admin = pgDb.connect();
    // Agent 25's commissions in May of amounts that binary floating point
    // sums differently in each order.
    pgExec(admin.get(),
           "INSERT INTO orvex_fin.conta_corrente_agente VALUES"
           " (20, 25, 1, 1, 1, '2024-05-21', 0.1, 0.1, 'a'), (21, 25, 1, 1, 1, '2024-05-21', 0.2, 0.2, 'b'),"
           " (22, 25, 1, 1, 1, '2024-05-21', 0.3, 0.3, 'c'), (23, 25, 1, 1, 1, '2024-05-21', 0.7, 0.7, 'd'),"
           " (24, 25, 1, 1, 1, '2024-05-21', 1e-3, 1e-3, 'e'), (25, 25, 1, 1, 1, '2024-05-21', 0.03, 0.03, 'f')");
    const Ven111Filters may{25, {2024, 5, 1}, {2024, 5, 31}, false};
    const auto figures = [&] {
        orvex::test::HostSessionDb session(pgDb.uri(), QStringLiteral("GERENTE"), QStringLiteral("Ven111Figures"));
        return ven111Rows(QStringLiteral("Ven111Figures"), "detail", may, 17)
            + ven111Rows(QStringLiteral("Ven111Figures"), "summary", may, 17);
    };
    const QStringList first = figures();
    ASSERT_FALSE(first.isEmpty());
    for (const char* order : {"DESC", "ASC"}) {
        pgExec(admin.get(),
               std::string("WITH d AS (DELETE FROM orvex_fin.conta_corrente_agente RETURNING *)"
                           " INSERT INTO orvex_fin.conta_corrente_agente SELECT * FROM d"
                           " ORDER BY sequencial_conta_corrente ")
                   + order);
        EXPECT_EQ(figures().join(u'\n').toStdString(), first.join(u'\n').toStdString()) << order;
    }
    // P1's received base and commission, each the number nearest its
    // decimal sum: 200 - 50 + 0.1 + 0.2 + 0.3 + 0.7 + 0.001 + 0.03, and 6 -
    // 1.5 + the same.
    const QString all = first.join(u'\n');
    for (const double figure : {151.331, 5.831})
        EXPECT_TRUE(all.contains(QLatin1Char('|') + QString::number(figure, 'g', 17) + QLatin1Char('|')))
            << figure << "\n"
            << all.toStdString();
}

TEST(PgCopyTest, ADemoDatabaseCopiedIntoPostgresqlGivesTheSameRows)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("demo.db"));
    orvex::host::DemoDataOptions options;
    options.scale = 0.02;
    orvex::host::writeDemoDatabase(file, options, false);
    auto sqlite = orvex::host::openHostDatabase(file, QStringLiteral("MARCIA"));

    PgTestDatabase pgDb;
    PgConnection conn = pgDb.connect();
    pg::createHostSchema(conn.get(), false);
    const long long copied = pg::copyHostData(sqlite.connection->native(), conn.get());
    pg::createIndexes(conn.get());
    EXPECT_GT(copied, 100);

    const char* const checks[] = {
        "SELECT codigo_empresa, razao_social, length(logotipo), uf FROM orvex_fis__empresa ORDER BY 1",
        "SELECT count(*), sum(quantidade), sum(peso), sum(valor_unitario), min(sequencial_item_saida)"
        "  FROM orvex_ven__item_saida_produto",
        "SELECT count(*), sum(valor_base), sum(valor), max(data), count(historico) FROM "
        "orvex_fin__conta_corrente_agente",
        "SELECT codigo_empresa, count(*), sum(peso_faturado), max(data_faturamento) FROM orvex_ven__v_pedidos_faturados"
        " GROUP BY 1 ORDER BY 1",
        "SELECT count(*) FROM orvex__mensagem_erro",
    };
    for (const char* check : checks) {
        const QString sql = QString::fromUtf8(check);
        const QStringList onSqlite = sqliteRows(sqlite.connection->native(), sql);
        EXPECT_FALSE(onSqlite.isEmpty()) << check;
        EXPECT_EQ(pgRows(conn.get(), pg::schemaQualified(sql)), onSqlite) << check;
    }
}

class PgSessionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PgConnection conn = pgDb.connect();
        pg::createHostSchema(conn.get());
    }
    PgConnection prepared(const char* user)
    {
        PgConnection conn = pgDb.connect();
        pg::prepareSession(conn.get(), QString::fromUtf8(user));
        return conn;
    }
    PgTestDatabase pgDb;
};

TEST_F(PgSessionsTest, RowsOfASessionThatEndedGoWhenTheNextStarts)
{
    PgConnection a = prepared("ana");
    PgConnection b = prepared("bruno");
    for (auto [conn, name] : {std::pair{a.get(), "A"}, std::pair{b.get(), "B"}}) {
        pgExec(conn,
               std::string("INSERT INTO orvex.orvex_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '") + name
                   + "', 1)");
        pgExec(conn,
               std::string("INSERT INTO orvex.clausula_in (chave, numero, caracter) VALUES (10, 7, '") + name
                   + "'), (11, 8, '" + name + "')");
    }
    // (What each live session sees and deletes: PgHostCallsTest.)
    b.reset();
    PgConnection c = prepared("carla");
    const QString left = QStringLiteral("SELECT (SELECT string_agg(caracter, ',') FROM orvex.sessao_clausula_in),"
                                        " (SELECT string_agg(c_value, ',') FROM orvex.sessao_orvex_session)");
    const QStringList onlyA{QStringLiteral("A,A|A")};
    for (int i = 0; i < 100 && pgRows(c.get(), left) != onlyA; ++i) {
        // The server notices the closed connection a moment later.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pg::prepareSession(c.get(), QStringLiteral("carla"));
    }
    EXPECT_EQ(pgRows(c.get(), left), onlyA) << "only A's rows are left";
    EXPECT_TRUE(pgRows(c.get(), QStringLiteral("SELECT * FROM orvex.clausula_in")).isEmpty());
}

TEST_F(PgSessionsTest, SetRoleTakesTheRoleOnlyWithTheInstallationsPassword)
{
    PgConnection a = prepared("ana");
    const auto setRole = [&a](const char* role, const char* password) -> std::string {
        const char* values[] = {role, password};
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexecParams(a.get(), "SELECT orvex.set_role($1, $2)", 2, nullptr, values, nullptr, nullptr, 0), &PQclear);
        return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? "ok" : PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
    };
    const QString currentUser = QStringLiteral("SELECT current_user");
    const QString superuser = pgRows(a.get(), currentUser).value(0);
    EXPECT_EQ(setRole("ORVEX_USER", "segredo"),
              "ORA-01979: missing or invalid password for role 'ORVEX_USER' (no password is set for the role on this "
              "installation)");
    pg::setRolePassword(a.get(), QStringLiteral("segredo"));
    const struct {
        const char* role;
        const char* password;
        const char* result;
    } cases[] = {
        {"ORVEX_USER", "errada", "ORA-01979: missing or invalid password for role 'ORVEX_USER'"},
        {"ORVEX_USER", "", "ORA-01979: missing or invalid password for role 'ORVEX_USER'"},
        {"ORVEX_USER", nullptr, "ORA-01979: missing or invalid password for role 'ORVEX_USER'"},
        {"ORVEX_USERS", "segredo", "ORA-01919: role 'ORVEX_USERS' does not exist"},
        {" orvex_user ", "segredo", "ok"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(setRole(c.role, c.password), c.result) << c.role << " / " << (c.password ? c.password : "null");
        const QString expectedUser = std::string(c.result) == "ok" ? QStringLiteral("orvex_user") : superuser;
        EXPECT_EQ(pgRows(a.get(), currentUser), QStringList{expectedUser}) << c.role;
    }
    // The role reads and writes the host's tables and its own session rows,
    // but neither the password nor other sessions' rows.
    pgExec(a.get(), "INSERT INTO orvex.clausula_in (chave, numero) VALUES (10, 1)");
    EXPECT_EQ(pgRows(a.get(), QStringLiteral("SELECT count(*) FROM orvex.clausula_in")),
              QStringList{QStringLiteral("1")});
    for (const char* forbidden : {"SELECT * FROM orvex.senha_papel", "SELECT * FROM orvex.sessao_clausula_in",
                                  "SELECT orvex.definir_senha_papel('ORVEX_USER', 'outra')"})
        EXPECT_THROW(pgExec(a.get(), forbidden), std::runtime_error) << forbidden;
}

TEST_F(PgSessionsTest, ALongReportInOneSessionDoesNotHoldUpAnother)
{
    PgConnection a = prepared("ana");
    PgConnection b = prepared("bruno");
    // A: the report's filter rows written in an open transaction, then a
    // long query that holds them.
    ASSERT_EQ(PQsendQuery(a.get(),
                          "BEGIN; INSERT INTO orvex.clausula_in (chave, numero) VALUES (10, 1), (10, 2);"
                          " SELECT pg_sleep(60) FROM orvex.clausula_in WHERE chave = 10"),
              1)
        << PQerrorMessage(a.get());
    // B runs the same report steps meanwhile; waiting for A would be an error.
    pgExec(b.get(), "SET lock_timeout = '10s'");
    pgExec(b.get(), "DELETE FROM orvex.clausula_in WHERE chave = 10");
    pgExec(b.get(), "INSERT INTO orvex.clausula_in (chave, numero) VALUES (10, 3)");
    EXPECT_EQ(pgRows(b.get(), QStringLiteral("SELECT numero FROM orvex.clausula_in WHERE chave = 10")),
              QStringList{QStringLiteral("3")});
    ASSERT_EQ(PQconsumeInput(a.get()), 1);
    EXPECT_EQ(PQisBusy(a.get()), 1) << "A finished first: B did not run beside it";

    // End A's query.
    std::unique_ptr<PGcancel, decltype(&PQfreeCancel)> cancel(PQgetCancel(a.get()), &PQfreeCancel);
    char error[256];
    ASSERT_EQ(PQcancel(cancel.get(), error, sizeof error), 1) << error;
    while (PGresult* r = PQgetResult(a.get()))
        PQclear(r);
}

} // namespace
