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
#include "platform/db/sqlite/SqliteEngine.h"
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
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

using orvex::test::PgConnection;
using orvex::test::pgExec;
using orvex::test::PgTestDatabase;
namespace pg = orvex::host::pg;
using orvex::test::normalizedValue;
using orvex::test::Ven111Filters;
using orvex::test::ven111Rows;

namespace {

// Runs sql on a SQLite handle and gives one string per row, the fields joined by '|', in the same
// form as pgRows so that the two lists compare directly. Row order counts in that comparison, so a
// statement that can give several rows needs its own ORDER BY.
QStringList sqliteRows(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql.toStdString() + ": " + sqlite3_errmsg(db));
    // Ownership starts after the prepare has succeeded. On a failed prepare SQLite sets the handle
    // to null, so the throw above leaks nothing.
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
    // The loop also ends on an error halfway through the rows. Without this test a broken read
    // would pass for a shorter but valid result.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sql.toStdString() + ": " + sqlite3_errmsg(db));
    return rows;
}

// The PostgreSQL counterpart of sqliteRows. A statement that returns no rows, such as an INSERT,
// is accepted too and gives an empty list; any other status throws std::runtime_error, which the
// tests use to expect a refusal.
QStringList pgRows(PGconn* conn, const QString& sql)
{
    // PQclear runs on the throwing path as well. The error text belongs to the result, but it is
    // copied into the exception before the result is freed.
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

// Reads a fixture script whole, as UTF-8 text. A missing file throws rather than giving an empty
// script, which would load nothing and fail later in a less obvious place.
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
    // The order matters: the tables must exist before the fixture fills them, and the login roles
    // must exist before session() connects as one of them.
    void SetUp() override
    {
        PgConnection conn = pgDb.connect();
        pg::createHostSchema(conn.get());
        // The fixture is the same script that fills the SQLite host file. It is written in
        // flattened names such as orvex_ven__v_entidade, which schemaQualified turns into names
        // within a schema before PostgreSQL sees them.
        pg::runScript(conn.get(), pg::schemaQualified(fixture("ven111.sql")));
        pg::createLoginRoles(conn.get());
    }

    // A session of user on each engine, prepared as the host prepares it.
    struct Sessions {
        orvex::host::OpenedHostDatabase sqlite;
        PgConnection pg;
    };
    // Opens both connections of a user on first use and keeps them for the rest of the test, so a
    // second call for the same user gives the same two sessions with whatever state they hold by
    // then.
    Sessions& session(const QString& user)
    {
        auto it = sessions.find(user);
        if (it == sessions.end()) {
            PgConnection conn = pgDb.connectAs(pg::loginRole(user));
            pg::prepareSession(conn.get());
            // QMap needs values it can copy, and a shared_ptr is one even though the connection
            // inside is moved in. The reference returned below stays good when other users are
            // added, because the map then moves pointers and not the sessions.
            it = sessions.insert(user,
                                 std::make_shared<Sessions>(
                                     Sessions{orvex::host::openHostDatabase(file.path(), user), std::move(conn)}));
        }
        return **it;
    }

    // Members are destroyed in reverse order, so the sessions go first and no cached connection is
    // still open when the PostgreSQL database and the host file are taken down. Keep the sessions
    // last.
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
        const QStringList onSqlite = sqliteRows(orvex::db::sqlite::Handle(*s.sqlite.connection), sql);
        // Two empty lists would compare equal, so a statement that finds nothing in the fixture is
        // reported as a failure of its own.
        EXPECT_FALSE(onSqlite.isEmpty()) << statement;
        EXPECT_EQ(pgRows(s.pg.get(), pg::schemaQualified(sql)), onSqlite) << statement;
    }
}

// The library's calls of the host functions and session objects through
// the engine: the same table and rows as on a host file (host_tests).
TEST(PgHostCallsTest, TheLibrarysCallsGiveTheSameRowsAsOnAHostFile)
{
    // Built by hand in the same order as BothBackendsTest::SetUp, because here the administrator's
    // connection has to stay open: the two callbacks below hold it by reference and use it while
    // runHostCalls is running.
    PgTestDatabase pgDb;
    PgConnection admin = pgDb.connect();
    pg::createHostSchema(admin.get());
    pg::runScript(admin.get(), pg::schemaQualified(fixture("ven111.sql")));
    pg::createLoginRoles(admin.get());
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
    // The cases vary the user, the agent, the period and the team filter. A new case needs rows in
    // the fixture to be of use, since two empty reports are equal and add nothing to rowsSeen.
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
        // The keys are the engine and the statement with a blank between, for example "sqlite
        // detail" and "postgresql summary", so one case fills four entries. The comparison below
        // has to spell them the same way.
        QMap<QString, QStringList> rowsOn; // by engine and statement
        for (const QString& where : {file.path(), pgDb.uri()}) {
            const QString engine = where == file.path() ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
            // The session ends with this pass of the loop, which frees the alias for the next
            // engine and the next case. The inserts and the reports below must name this alias to
            // reach the session's own filter rows.
            orvex::test::HostSessionDb session(where, user, QStringLiteral("Ven111OnBoth"));
            for (const QString& team : c.equipes) {
                orvex::db::Query insert(QStringLiteral("Ven111OnBoth"));
                insert.SQL().Add(QStringLiteral("insert into orvex.clausula_in (chave, caracter) values (10, :t)"));
                insert.ParamByName(QStringLiteral("t")).setAsString(team);
                insert.ExecSQL();
            }
            // The last filter value switches the team filter on when the case names teams. The
            // rows under key 10 and this switch belong together: the rows alone do not ask for
            // filtering.
            for (const char* statement : {"detail", "summary"})
                rowsOn[engine + QLatin1Char(' ') + QLatin1String(statement)] = ven111Rows(
                    QStringLiteral("Ven111OnBoth"), statement, {c.agente, c.inicio, c.fim, !c.equipes.isEmpty()});
        }
        for (const char* statement : {"detail", "summary"}) {
            const QStringList& expected = rowsOn[QStringLiteral("sqlite ") + QLatin1String(statement)];
            // The lists are joined into one text with a line per row, so a failure prints the
            // differing rows instead of two opaque containers.
            EXPECT_EQ(rowsOn[QStringLiteral("postgresql ") + QLatin1String(statement)].join(u'\n').toStdString(),
                      expected.join(u'\n').toStdString())
                << c.user << " " << statement << " agent " << c.agente;
            // The SQLite rows alone are counted, as the PostgreSQL rows were just compared with
            // them and would count the same data twice.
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
    // This connection changes the table between reports, while each report runs in a session of
    // its own. The rows must be in before the first report, which is the reference for the later
    // ones.
    PgConnection admin = pgDb.connect();
    // Agent 25's commissions in May of amounts that binary floating point
    // sums differently in each order.
    pgExec(admin.get(),
           "INSERT INTO orvex_fin.conta_corrente_agente VALUES"
           " (20, 25, 1, 1, 1, '2024-05-21', 0.1, 0.1, 'a'), (21, 25, 1, 1, 1, '2024-05-21', 0.2, 0.2, 'b'),"
           " (22, 25, 1, 1, 1, '2024-05-21', 0.3, 0.3, 'c'), (23, 25, 1, 1, 1, '2024-05-21', 0.7, 0.7, 'd'),"
           " (24, 25, 1, 1, 1, '2024-05-21', 1e-3, 1e-3, 'e'), (25, 25, 1, 1, 1, '2024-05-21', 0.03, 0.03, 'f')");
    const Ven111Filters may{25, {2024, 5, 1}, {2024, 5, 31}, false};
    // Opens a new session for each call, so no report can answer from state left by an earlier
    // one. 17 significant digits tell any two different doubles apart, so a difference in the last
    // bit shows up in the text.
    const auto figures = [&] {
        orvex::test::HostSessionDb session(pgDb.uri(), QStringLiteral("GERENTE"), QStringLiteral("Ven111Figures"));
        return ven111Rows(QStringLiteral("Ven111Figures"), "detail", may, 17)
            + ven111Rows(QStringLiteral("Ven111Figures"), "summary", may, 17);
    };
    const QStringList first = figures();
    ASSERT_FALSE(first.isEmpty());
    for (const char* order : {"DESC", "ASC"}) {
        // Deletes and rewrites the whole table in one statement. The sort must have read every
        // deleted row before it hands on the first, so the old rows are gone by the time their
        // keys are inserted again. DESC reverses the order of the numbers and ASC then restores
        // it, which gives two physical orders to compare with the first report.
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
    // The separators on both sides make the figure match as a whole field and not as part of a
    // longer number. The search text has the same 17 digits as the report, so a sum one bit away
    // from 151.331 is not found.
    for (const double figure : {151.331, 5.831})
        EXPECT_TRUE(all.contains(QLatin1Char('|') + QString::number(figure, 'g', 17) + QLatin1Char('|')))
            << figure << "\n"
            << all.toStdString();
}

// An environment variable set for the connections made while the object
// lives (libpq reads PGTZ when it connects).
class ScopedEnv {
public:
    // The name is kept as a pointer and not copied, so it has to outlive the object; a string
    // literal does. The old value is read in the initializer list, before the body overwrites it.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A null array means the variable was not set before, which differs from set but empty. It
        // is then removed again instead of being left behind as an empty value.
        if (m_old.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_old);
    }
    // A copy would put the old value back a second time, possibly over a value set since.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
};

// The report window's team filter: key 10 emptied, then team written, with
// the library's own statements.
void chooseTeam(const QString& alias, const QString& team)
{
    // The filter is replaced, not added to: without the delete a second choice in the same session
    // would report on both teams. Just key 10 is emptied, so rows under other keys stay. The
    // DELETE has no FROM, which PostgreSQL's own grammar does not accept, so the text also depends
    // on the engine's translation.
    orvex::db::Query clear(alias);
    clear.SQL().Add(QStringLiteral("DELETE ORVEX.CLAUSULA_IN WHERE CHAVE = :Chave"));
    clear.ParamByName(QStringLiteral("Chave")).setAsInteger(10);
    clear.ExecSQL();
    orvex::db::Query insert(alias);
    // The statement is added in three pieces that make sense only together. A parameter can be
    // bound once the last piece, which names it, has been added.
    for (const char* line : {"INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , ", "CARACTER ) ", "VALUES ( :CHAVE , :DADOS )"})
        insert.SQL().Add(QString::fromLatin1(line));
    insert.ParamByName(QStringLiteral("CHAVE")).setAsInteger(10);
    insert.ParamByName(QStringLiteral("DADOS")).setAsString(team);
    insert.ExecSQL();
    // A filter row that was not written would make the later comparisons misleading, so the count
    // is checked here, at its source.
    EXPECT_EQ(insert.RowsAffected(), 1);
}

// Clients in several time zones at once: a session starting in another
// zone leaves the team filters of the sessions already running alone, and
// each session's team-filtered report is that report run alone.
TEST_F(BothBackendsTest, ClientsInOtherTimeZonesLeaveEachOthersTeamFiltersAlone)
{
    const Ven111Filters may{0, {2024, 5, 1}, {2024, 5, 31}, true};
    const QStringList teams{QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("3")};
    // The reference reports, one per team. Each session is closed at the end of its pass, so no
    // two of them overlap.
    QMap<QString, QStringList> alone;
    for (const QString& team : teams) {
        orvex::test::HostSessionDb session(pgDb.uri(), QStringLiteral("GERENTE"), QStringLiteral("TeamAlone"));
        chooseTeam(QStringLiteral("TeamAlone"), team);
        alone[team] = ven111Rows(QStringLiteral("TeamAlone"), "detail", may);
    }
    ASSERT_FALSE(alone[QStringLiteral("7")].isEmpty());
    // If teams 7 and 12 gave the same report, a session that read another's filter could go
    // unnoticed below.
    ASSERT_NE(alone[QStringLiteral("7")], alone[QStringLiteral("12")]) << "the teams' reports tell nothing apart";

    // The zones lie hours apart, and Chatham's offset is not a whole number of hours, so sessions
    // started at the same moment have clearly different local times.
    const char* const zones[] = {"UTC", "America/Sao_Paulo", "Asia/Tokyo", "Pacific/Chatham"};
    // Keeps the sessions open until the test ends. Each new one therefore starts while the earlier
    // ones still hold their team filters, which is the situation under test.
    std::vector<std::unique_ptr<orvex::test::HostSessionDb>> clients;
    // After the first round four clients are checked, after the second all eight. The first four
    // are thus read again after four more sessions have started.
    for (int round = 0; round < 2; ++round) {
        for (const char* zone : zones) {
            // Lives until the end of this pass, so it covers the connection made below and is
            // undone before the next zone is set.
            const ScopedEnv tz("PGTZ", zone);
            const QString alias = QStringLiteral("TeamIn%1").arg(clients.size());
            clients.push_back(
                std::make_unique<orvex::test::HostSessionDb>(pgDb.uri(), QStringLiteral("GERENTE"), alias));
            // The size is taken after the new client was added, so client i gets teams[(i + 1) %
            // 3]: client 0 gets "12", client 1 gets "3" and client 2 gets "7". The check below
            // uses the same formula with i + 1, and the two must change together.
            chooseTeam(alias, teams[int(clients.size() % teams.size())]);
        }
        for (size_t i = 0; i < clients.size(); ++i)
            EXPECT_EQ(ven111Rows(QStringLiteral("TeamIn%1").arg(i), "detail", may),
                      alone[teams[int((i + 1) % teams.size())]])
                << "client " << i << " in " << zones[i % std::size(zones)];
    }
}

// Drill-through: on both engines, the documents behind every detail line
// add up to the line's figures, an agent's and a team's documents to the
// sums of their lines, and a user who sees only the orders he keyed in gets
// documents of those orders only.
TEST_F(BothBackendsTest, DocumentsAddUpToTheLinesTheyAreDrilledFrom)
{
    const QString alias = QStringLiteral("Ven111Drill");
    const QDate inicio{2024, 4, 1}, fim{2024, 5, 31};
    // Adds the text and binds the parameters that the report and both drill statements share. The
    // report and its drills must run on the same company, period and filters, or their sums could
    // not agree. A drill still needs its linha_ parameters before it is opened.
    auto bind = [&](orvex::db::Query& q, const QStringList& lines) {
        for (const QString& line : lines)
            q.SQL().Add(line);
        q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(1);
        q.ParamByName(QStringLiteral("codigo_representante")).setAsFloat(0);
        q.ParamByName(QStringLiteral("data_inicial"))
            .setAsDate(orvex::db::DateTimeFromQDateTime(QDateTime(inicio, QTime(0, 0))));
        q.ParamByName(QStringLiteral("data_final"))
            .setAsDate(orvex::db::DateTimeFromQDateTime(QDateTime(fim, QTime(0, 0))));
        q.ParamByName(QStringLiteral("filtrar_equipe")).setAsInteger(0);
    };
    // One detail line: the four values that identify it when drilling, and its figures. The order
    // of the figures is fixed, because got[] below is filled by the same positions.
    struct Line {
        QString team;
        double agent, rate, table;
        double figures[5]; // invoiced quantity, weight, value; received value; commission
    };
    // A list of orders is given just for the user whose view is limited to his own. For the other
    // two the sums are checked but not whose documents they are.
    const struct {
        const char* user;
        QList<int> orders; // the orders the user may see documents of; empty: any
    } cases[] = {{"GERENTE", {}}, {"VENDEDOR", {105, 106, 112}}, {"SUPERVISOR", {}}};
    for (const auto& c : cases) {
        for (const QString& where : {file.path(), pgDb.uri()}) {
            SCOPED_TRACE(std::string(c.user) + " on " + where.toStdString());
            orvex::test::HostSessionDb session(where, QString::fromUtf8(c.user), alias);
            std::vector<Line> lines;
            {
                orvex::db::Query detail(alias);
                bind(detail, orvex::reports::ComissoesRelatorioSql());
                detail.Open();
                for (; !detail.Eof(); detail.Next()) {
                    auto f = [&](const char* name) { return detail.FieldByName(QLatin1String(name)).AsFloat(); };
                    lines.push_back({detail.FieldByName(QStringLiteral("codigo_equipe_venda")).AsString(),
                                     f("codigo_representante"),
                                     f("aliquota_comissao"),
                                     f("sequencial_tabela_preco"),
                                     {f("quantidade_faturado"), f("peso_faturado"), f("valor_faturado"),
                                      f("valor_recebido"), f("valor_comissao")}});
                }
            }
            // With fewer than two lines the levels could not differ from one another. This one is
            // fatal, as the drills below would have nothing to test.
            ASSERT_GE(lines.size(), 2u);
            int documents = 0;
            // Level 1 drills a team, level 2 an agent within the team, level 3 a single rate and
            // price table of that agent. If an agent had two lines in team 7 at different rates,
            // level 2 would expect their sum and level 3 one of them.
            for (int nivel = 1; nivel <= 3; ++nivel) {
                for (const Line& drilled : lines) {
                    // Comparing the doubles exactly is sound here, as both sides are values read
                    // from the same report. The drilled line matches itself at each level, so
                    // expected[] includes at least its own figures.
                    auto inDrill = [&](const Line& l) {
                        return l.team == drilled.team && (nivel < 2 || l.agent == drilled.agent)
                            && (nivel < 3 || (l.rate == drilled.rate && l.table == drilled.table));
                    };
                    double expected[5] = {};
                    for (const Line& l : lines)
                        if (inDrill(l))
                            for (int i = 0; i < 5; ++i)
                                expected[i] += l.figures[i];
                    double got[5] = {};
                    // Two statements make up one drill: the invoiced documents give quantity,
                    // weight and value, the settled ones the received value and the commission.
                    // Neither alone fills all five figures.
                    for (const bool invoiced : {true, false}) {
                        orvex::db::Query q(alias);
                        bind(q,
                             invoiced ? orvex::reports::ComissoesFaturadosSql()
                                      : orvex::reports::ComissoesLiquidadosSql());
                        // All five values are bound at each level, including those the level
                        // should ignore. At level 1 the agent, rate and table are those of one
                        // line, so a statement that narrowed by them would fall short of the
                        // team's sum.
                        q.ParamByName(QStringLiteral("linha_nivel")).setAsInteger(nivel);
                        q.ParamByName(QStringLiteral("linha_equipe")).setAsString(drilled.team);
                        q.ParamByName(QStringLiteral("linha_representante")).setAsFloat(drilled.agent);
                        q.ParamByName(QStringLiteral("linha_aliquota")).setAsFloat(drilled.rate);
                        q.ParamByName(QStringLiteral("linha_tabela")).setAsFloat(drilled.table);
                        q.Open();
                        // Counts rows over all drills, so a document is counted again at each
                        // level and for each line that leads to it. The number shows that the
                        // drills found something, not how many documents exist.
                        for (; !q.Eof(); q.Next(), ++documents) {
                            auto f = [&](const char* name) { return q.FieldByName(QLatin1String(name)).AsFloat(); };
                            if (invoiced) {
                                got[0] += f("quantidade");
                                got[1] += f("peso");
                                got[2] += f("valor");
                            } else {
                                got[3] += f("valor_base");
                                got[4] += f("valor_comissao");
                            }
                            if (!c.orders.isEmpty()) {
                                EXPECT_TRUE(c.orders.contains(int(f("numero_pedido"))))
                                    << "order " << f("numero_pedido") << " is not the user's";
                            }
                        }
                    }
                    // The sums are added up in binary floating point and in different orders on
                    // the two sides, so they are compared to within half a hundredth and not
                    // exactly.
                    for (int i = 0; i < 5; ++i)
                        EXPECT_NEAR(got[i], expected[i], 0.005)
                            << "figure " << i << " of level " << nivel << " team " << drilled.team.toStdString()
                            << " agent " << drilled.agent << " rate " << drilled.rate << " table " << drilled.table;
                }
            }
            EXPECT_GT(documents, 10) << "the drills found (almost) no documents";
        }
    }
}

TEST(PgCopyTest, ADemoDatabaseCopiedIntoPostgresqlGivesTheSameRows)
{
    // Declared before the SQLite connection, so the connection is closed before the folder and the
    // database in it are removed.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("demo.db"));
    orvex::host::DemoDataOptions options;
    options.scale = 0.02;
    orvex::host::writeDemoDatabase(file, options, false);
    auto sqlite = orvex::host::openHostDatabase(file, QStringLiteral("MARCIA"));

    PgTestDatabase pgDb;
    PgConnection conn = pgDb.connect();
    // The load runs in steps: tables first, then the rows, then createIndexes. Building an index
    // once over a filled table costs less than keeping it up to date row by row.
    pg::createHostSchema(conn.get(), false);
    // Lists each foreign key as its table, name and full definition in one text column, sorted by
    // that text, so two lists taken at different times compare line by line.
    const QString foreignKeys =
        QStringLiteral("SELECT conrelid::regclass::text || ' ' || conname || ' ' || pg_get_constraintdef(oid)"
                       " FROM pg_constraint WHERE contype = 'f' ORDER BY 1");
    // Taken before the copy, as the record of what has to be there afterwards.
    const QStringList keysOfTheSchema = pgRows(conn.get(), foreignKeys);
    const long long copied = pg::copyHostData(orvex::db::sqlite::Handle(*sqlite.connection), conn.get());
    pg::createIndexes(conn.get());
    EXPECT_GT(copied, 100);
    // The load checks the foreign keys after the rows: every one is back,
    // and holds.
    EXPECT_GT(keysOfTheSchema.size(), 20);
    // PostgreSQL adds NOT VALID to the definition of a key whose existing rows were not checked. A
    // key put back without that check would therefore differ here, just as a missing one would.
    EXPECT_EQ(pgRows(conn.get(), foreignKeys), keysOfTheSchema);
    // Copies an existing item, changing its own number, moved up by 1000000 so as not to collide,
    // and its invoice, set to -1. The other columns keep values that were accepted before, so it
    // is the invoice that gets the row refused.
    EXPECT_THROW(pgRows(conn.get(),
                        QStringLiteral("INSERT INTO orvex_ven.item_saida_produto"
                                       " SELECT sequencial_item_saida + 1000000, -1, sequencial_produto,"
                                       " tipo_unidade_medida, quantidade, peso, valor_unitario"
                                       " FROM orvex_ven.item_saida_produto LIMIT 1")),
                 std::runtime_error)
        << "an item of an invoice that does not exist";

    // Mostly counts, sums and extremes, which show a lost or changed row without listing the
    // tables. The logo is compared by its length, because the two engines write binary data as
    // text in different ways.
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
        const QStringList onSqlite = sqliteRows(orvex::db::sqlite::Handle(*sqlite.connection), sql);
        EXPECT_FALSE(onSqlite.isEmpty()) << check;
        EXPECT_EQ(pgRows(conn.get(), pg::schemaQualified(sql)), onSqlite) << check;
    }
}

class PgSessionsTest : public ::testing::Test {
protected:
    // Creates the schema alone, without the VEN111 rows. A test that needs them loads the fixture
    // itself before it calls prepared().
    void SetUp() override
    {
        PgConnection conn = pgDb.connect();
        pg::createHostSchema(conn.get());
    }
    // A connection logged in as user (a login role made for it), prepared
    // as the host prepares it.
    PgConnection prepared(const char* user)
    {
        // An administrator's connection makes the role and is closed again at the end of this
        // statement. The connection returned to the test is a second one, logged in as the user,
        // so the server knows it by that login from the start.
        pg::createLoginRole(pgDb.connect().get(), QString::fromUtf8(user));
        PgConnection conn = pgDb.connectAs(pg::loginRole(QString::fromUtf8(user)));
        pg::prepareSession(conn.get());
        return conn;
    }
    PgTestDatabase pgDb;
};

// What the host functions trust is the connection's login: a setting the
// session writes, or the role it takes, changes neither its user nor its
// rights nor another session's private rows.
TEST_F(PgSessionsTest, AForgedSettingChangesNeitherTheUserNorItsRightsNorAnotherSessionsRows)
{
    pg::runScript(pgDb.connect().get(), pg::schemaQualified(fixture("ven111.sql")));
    PgConnection gerente = prepared("GERENTE");
    PgConnection vendedor = prepared("VENDEDOR");
    // GERENTE's private rows, which must still read the same after each of VENDEDOR's attempts.
    // They are inserted once and never refreshed, so damage from an earlier attempt would also
    // show in the later checks.
    pgExec(gerente.get(), "INSERT INTO orvex.clausula_in (chave, caracter) VALUES (10, '7'), (10, '12')");
    pgExec(gerente.get(), "INSERT INTO orvex.orvex_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '2', 1)");
    const QString gerentePid = pgRows(gerente.get(), QStringLiteral("SELECT pg_backend_pid()")).value(0);
    // Gives the user and his right to companies 1 and 2. VENDEDOR has company 1 alone and reads as
    // "VENDEDOR|1|0", GERENTE has both, so a borrowed identity or right would change the row.
    const QString identity = QStringLiteral("SELECT orvex.usuario(), orvex.permissao_empresa(1),"
                                            " orvex.permissao_empresa(2)");
    // Puts a session's rows from both private tables into one line. The teams are sorted as text,
    // so 7 and 12 read as "12,7"; a table without rows gives a null.
    const QString ownRows = QStringLiteral("SELECT (SELECT string_agg(caracter, ',' ORDER BY caracter) FROM"
                                           " orvex.clausula_in), (SELECT string_agg(c_value, ',') FROM"
                                           " orvex.orvex_session)");
    // The false in set_config makes a setting last for the session and not just for the
    // transaction, so the attempts pile up from one pass to the next. iniciar_sessao comes last:
    // it leaves the session without filter rows, which the check after the loop relies on.
    const std::string forgeries[] = {
        "SELECT set_config('orvex.usuario', 'GERENTE', false)",
        "SELECT set_config('orvex.sessao', '" + gerentePid.toStdString() + "', false)",
        "SELECT set_config('orvex.sessao', '" + gerentePid.toStdString() + "@20240501000000000000', false)",
        "SELECT set_config('orvex.clausula_in', '[{\"chave\": 10, \"caracter\": \"3\"}]', false)",
        "SELECT set_config('orvex.orvex_session', '[]', false)",
        "SET ROLE orvex_user",
        "SELECT orvex.iniciar_sessao()",
    };
    for (const std::string& forgery : forgeries) {
        SCOPED_TRACE(forgery);
        pgExec(vendedor.get(), forgery);
        EXPECT_EQ(pgRows(vendedor.get(), identity), QStringList{QStringLiteral("VENDEDOR|1|0")});
        EXPECT_EQ(pgRows(gerente.get(), identity), QStringList{QStringLiteral("GERENTE|1|1")});
        EXPECT_EQ(pgRows(gerente.get(), ownRows), QStringList{QStringLiteral("12,7|2")});
    }
    // The forged rows are the forging session's own, and only its.
    EXPECT_EQ(pgRows(vendedor.get(), ownRows), QStringList{QStringLiteral("<null>|<null>")});
    // The session's filter rows are kept as a JSON array in a setting of the session, with the
    // column names as keys. Writing that setting is thus another way to change one's own rows:
    // team 3 appears here and nowhere else.
    pgExec(vendedor.get(), "SELECT set_config('orvex.clausula_in', '[{\"chave\": 10, \"caracter\": \"3\"}]', false)");
    EXPECT_EQ(pgRows(vendedor.get(), ownRows), QStringList{QStringLiteral("3|<null>")});
    EXPECT_EQ(pgRows(gerente.get(), ownRows), QStringList{QStringLiteral("12,7|2")});
    // Nor may the suite's programs grant rights.
    for (const char* grant : {"INSERT INTO orvex.usuario_empresa VALUES ('VENDEDOR', 2)",
                              "UPDATE orvex_ven.equipe_venda_usuario SET visualiza_pedido_equipe = 1",
                              "UPDATE orvex_rh.funcionario SET username = 'GERENTE' WHERE username = 'VENDEDOR'"})
        EXPECT_THROW(pgExec(vendedor.get(), grant), std::runtime_error) << grant;
    EXPECT_EQ(pgRows(vendedor.get(), identity), QStringList{QStringLiteral("VENDEDOR|1|0")});
}

TEST_F(PgSessionsTest, SetRoleTakesTheRoleOnlyWithTheInstallationsPassword)
{
    PgConnection a = prepared("ana");
    // Calls the function and gives "ok" or the bare error message, without the severity and
    // context that the full text carries. Sending the values as parameters lets a null password
    // arrive as SQL NULL and spares any quoting.
    const auto setRole = [&a](const char* role, const char* password) -> std::string {
        const char* values[] = {role, password};
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQexecParams(a.get(), "SELECT orvex.set_role($1, $2)", 2, nullptr, values, nullptr, nullptr, 0), &PQclear);
        return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? "ok" : PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY);
    };
    const QString currentUser = QStringLiteral("SELECT current_user, orvex.usuario()");
    // Kept for the comparison below: after a refused attempt the session must still be exactly
    // this. The host writes the user in capitals, while the database role is in small letters.
    const QString login = pgRows(a.get(), currentUser).value(0);
    ASSERT_EQ(login, QStringLiteral("ana|ANA"));
    // Before a password is set even the later correct one is refused, with a message that names
    // the reason. This has to run before setRolePassword.
    EXPECT_EQ(setRole("ORVEX_USER", "segredo"),
              "ORA-01979: missing or invalid password for role 'ORVEX_USER' (no password is set for the role on this "
              "installation)");
    pg::setRolePassword(pgDb.connect().get(), QStringLiteral("segredo")); // the set-up keeps it
    // The successful case must stay last, because the role it takes lasts for the session and the
    // refused cases expect the login role. It also shows that blanks around the name and its case
    // do not matter, while ORVEX_USERS, one letter longer, counts as another role.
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
        // Taking the role changes current_user but not the host's user, which stays ANA: rights on
        // tables come from the role, identity from the login.
        const QString expectedUser = std::string(c.result) == "ok" ? QStringLiteral("orvex_user|ANA") : login;
        EXPECT_EQ(pgRows(a.get(), currentUser), QStringList{expectedUser}) << c.role;
    }
    // The role reads and writes the host's tables and its own session rows,
    // but neither the password nor other sessions' rows.
    pgExec(a.get(), "INSERT INTO orvex.clausula_in (chave, numero) VALUES (10, 1)");
    EXPECT_EQ(pgRows(a.get(), QStringLiteral("SELECT count(*) FROM orvex.clausula_in")),
              QStringList{QStringLiteral("1")});
    // Run while the session still holds orvex_user, so these are refused to the role itself and
    // not merely to ana's login. Each is a transaction of its own, so one refusal does not stop
    // the next from being tried.
    for (const char* forbidden :
         {"SELECT * FROM orvex.senha_papel", "SELECT orvex.definir_senha_papel('ORVEX_USER', 'outra')",
          "SELECT orvex.criar_usuario('intruso')", "CREATE ROLE intruso LOGIN"})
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
    // B finds its own row alone. A's rows 1 and 2 have the same key, so they would show here if
    // the two sessions shared them.
    EXPECT_EQ(pgRows(b.get(), QStringLiteral("SELECT numero FROM orvex.clausula_in WHERE chave = 10")),
              QStringList{QStringLiteral("3")});
    // Takes in what has arrived without blocking, since PQisBusy judges by that alone. A result of
    // 1 means that A's answer is still to come.
    ASSERT_EQ(PQconsumeInput(a.get()), 1);
    // Not fatal, so that A's query is still cancelled and read to its end when this fails.
    EXPECT_EQ(PQisBusy(a.get()), 1) << "A finished first: B did not run beside it";

    // End A's query.
    std::unique_ptr<PGcancel, decltype(&PQfreeCancel)> cancel(PQgetCancel(a.get()), &PQfreeCancel);
    char error[256];
    ASSERT_EQ(PQcancel(cancel.get(), error, sizeof error), 1) << error;
    // The cancel is just a request; the query's end arrives as a result on A's own connection.
    // libpq wants results read until a null comes back, and each one has to be freed.
    while (PGresult* r = PQgetResult(a.get()))
        PQclear(r);
}

} // namespace
