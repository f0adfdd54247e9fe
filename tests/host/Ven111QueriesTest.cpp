// Both VEN111 statements, run through the engine on the fixture database
// (tests/fixtures/ven111.sql), against rows worked out by hand.

#include "HostFixture.h"

#include "platform/db/Connection.h"

#include "platform/db/DateTime.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "reports/ComissoesSql.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

using orvex::db::Query;
using orvex::test::HostFile;
using orvex::test::HostSessionDb;

namespace {

struct Filters {
    double empresa = 1;
    double agente = 0;
    QDate inicio{2024, 5, 1};
    QDate fim{2024, 5, 31};
    int filtrarEquipe = 0;
};

double dayCount(const QDate& d) { return orvex::db::DateTimeFromQDateTime(QDateTime(d, QTime(0, 0))); }

void load(Query& q, const QStringList& lines, const Filters& f)
{
    for (const QString& line : lines)
        q.SQL().Add(line);
    q.ParamByName(QStringLiteral("codigo_empresa")).setAsFloat(f.empresa);
    q.ParamByName(QStringLiteral("codigo_representante")).setAsFloat(f.agente);
    q.ParamByName(QStringLiteral("data_inicial")).setAsDate(dayCount(f.inicio));
    q.ParamByName(QStringLiteral("data_final")).setAsDate(dayCount(f.fim));
    q.ParamByName(QStringLiteral("filtrar_equipe")).setAsInteger(f.filtrarEquipe);
}

// One row of Q_Relatorio.
struct Detail {
    QString team;
    QString teamName;
    int agent;
    double rate;
    int tableSeq;
    int table;
    double qf, pf, vf, qr, pr, vr, vc;
    int rates;
};

const QString kEquipe12 = QStringLiteral("Equipe Capital");
const QString kEquipe7 = QStringLiteral("Equipe Interior");

QString agentText(int agent)
{
    switch (agent) {
    case 25:
        return QStringLiteral("25 Álvaro Conceição Representações Ltda.");
    case 31:
        return QStringLiteral("31 Bárbara Gonçalves");
    case 40:
        return QStringLiteral("40 Cássio Magalhães Comércio Ltda.");
    }
    return {};
}

// The rows GERENTE (sees every order of teams 12 and 7) gets for May 2024,
// company 1, all agents, all teams.
const std::vector<Detail> kGerenteMay = {
    // P4 invoiced in April at rate 2, settled on the end date; P3 invoiced
    // on the end date at rate 3: two rates, two rows.
    {"7", kEquipe7, 40, 2.0, 1, 10, 0, 0, 0, 5, 25, 110, 2.2, 2},
    {"7", kEquipe7, 40, 3.0, 1, 10, 1, 12.25, 490, 0, 0, 0, 0, 2},
    // P1 invoiced and settled (credit 200/6 less debit 50/1.5): one row;
    // the refused P9, the cancelled P8, P10 of company 2 and P11 without a
    // team add nothing.
    {"12", kEquipe12, 25, 3.0, 1, 10, 10, 50, 200, 10, 50, 150, 4.5, 2},
    // P2: the item's own table 30.
    {"12", kEquipe12, 25, 3.0, 3, 30, 2, 30.5, 305, 0, 0, 0, 0, 2},
    // P12 invoiced and settled.
    {"12", kEquipe12, 31, 2.5, 1, 10, 2, 18, 720, 2, 18, 720, 18, 2},
    // P5 on the end date, one item invoiced without a price; P6 (June) and
    // P7 (April, settled outside the period) add nothing.
    {"12", kEquipe12, 31, 2.5, 2, 20, 9, 55, 90, 0, 0, 0, 0, 2},
};

std::vector<Detail> only(const std::vector<Detail>& rows, const std::function<bool(const Detail&)>& keep)
{
    std::vector<Detail> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out), keep);
    return out;
}

auto sortKey(const Detail& d) { return std::make_tuple(d.team.toInt(), d.agent, d.table, d.rate); }

// One row of QResumo.
struct Summary {
    int table;
    double qf, pf, vf, qr, pr, vr, vc, rate;
};

class Ven111QueriesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { file_ = new HostFile("ven111.sql"); }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }

    // On the suite's database, or the one at path.
    std::vector<Detail> detail(const QString& user, const Filters& f, const QString& path = {})
    {
        HostSessionDb session(path.isEmpty() ? file_->path() : path, user, QStringLiteral("Ven111Test"));
        writeTeams();
        Query q(QStringLiteral("Ven111Test"));
        load(q, orvex::reports::ComissoesRelatorioSql(), f);
        q.Open();
        const QStringList expectedColumns = {
            "CODIGO_EQUIPE_VENDA", "ID_EQUIPE_VENDA",         "EQUIPE",        "CODIGO_REPRESENTANTE", "AGENTE",
            "ALIQUOTA_COMISSAO",   "SEQUENCIAL_TABELA_PRECO", "NUMERO_TABELA", "QUANTIDADE_FATURADO",  "PESO_FATURADO",
            "VALOR_FATURADO",      "QUANTIDADE_RECEBIDO",     "PESO_RECEBIDO", "VALOR_RECEBIDO",       "VALOR_COMISSAO",
            "QUANTIDADE_ALIQUOTAS"};
        EXPECT_EQ(q.FieldNames().join(',').toUpper(), expectedColumns.join(','));
        std::vector<Detail> rows;
        for (; !q.Eof(); q.Next()) {
            auto num = [&](const char* name) { return q.FieldByName(QLatin1String(name)).AsFloat(); };
            const int agent = q.FieldByName(QStringLiteral("codigo_representante")).AsInteger();
            EXPECT_EQ(q.FieldByName(QStringLiteral("agente")).AsString(), agentText(agent));
            EXPECT_EQ(q.FieldByName(QStringLiteral("id_equipe_venda")).AsString(),
                      q.FieldByName(QStringLiteral("codigo_equipe_venda")).AsString());
            rows.push_back({q.FieldByName(QStringLiteral("codigo_equipe_venda")).AsString(),
                            q.FieldByName(QStringLiteral("equipe")).AsString(), agent, num("aliquota_comissao"),
                            q.FieldByName(QStringLiteral("sequencial_tabela_preco")).AsInteger(),
                            q.FieldByName(QStringLiteral("numero_tabela")).AsInteger(), num("quantidade_faturado"),
                            num("peso_faturado"), num("valor_faturado"), num("quantidade_recebido"),
                            num("peso_recebido"), num("valor_recebido"), num("valor_comissao"),
                            q.FieldByName(QStringLiteral("quantidade_aliquotas")).AsInteger()});
        }
        return rows;
    }

    std::vector<Summary> summary(const QString& user)
    {
        HostSessionDb session(file_->path(), user, QStringLiteral("Ven111Test"));
        Query q(QStringLiteral("Ven111Test"));
        load(q, orvex::reports::ComissoesResumoSql(), Filters{});
        q.Open();
        EXPECT_EQ(q.FieldNames().join(',').toUpper(),
                  QStringLiteral("NUMERO_TABELA,QUANTIDADE_FATURADO,PESO_FATURADO,VALOR_FATURADO,QUANTIDADE_RECEBIDO,"
                                 "PESO_RECEBIDO,VALOR_RECEBIDO,VALOR_COMISSAO,ALIQUOTA_COMISSAO"));
        std::vector<Summary> rows;
        for (; !q.Eof(); q.Next()) {
            auto num = [&](const char* name) { return q.FieldByName(QLatin1String(name)).AsFloat(); };
            rows.push_back({q.FieldByName(QStringLiteral("numero_tabela")).AsInteger(), num("quantidade_faturado"),
                            num("peso_faturado"), num("valor_faturado"), num("quantidade_recebido"),
                            num("peso_recebido"), num("valor_recebido"), num("valor_comissao"),
                            num("aliquota_comissao")});
        }
        return rows;
    }

    // The sales-team memo as the report window writes it: key 10, as text.
    // Rows under another key must not count.
    void writeTeams()
    {
        for (const auto& [key, code] : teams_) {
            Query insert(QStringLiteral("Ven111Test"));
            insert.SQL().Add(QStringLiteral("INSERT INTO ORVEX.CLAUSULA_IN ( CHAVE , "));
            insert.SQL().Add(QStringLiteral("CARACTER ) "));
            insert.SQL().Add(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
            insert.ParamByName(QStringLiteral("CHAVE")).setAsInteger(key);
            insert.ParamByName(QStringLiteral("DADOS")).setAsString(code);
            insert.ExecSQL();
        }
    }

    static void expectRows(std::vector<Detail> actual, std::vector<Detail> expected)
    {
        // Ordered by team code as a number, agent, table number; rows that
        // differ only in the rate come in the database's order.
        EXPECT_TRUE(std::is_sorted(actual.begin(), actual.end(), [](const Detail& a, const Detail& b) {
            return std::make_tuple(a.team.toInt(), a.agent, a.table)
                < std::make_tuple(b.team.toInt(), b.agent, b.table);
        })) << "rows out of order";
        auto bySortKey = [](const Detail& a, const Detail& b) { return sortKey(a) < sortKey(b); };
        std::sort(actual.begin(), actual.end(), bySortKey);
        std::sort(expected.begin(), expected.end(), bySortKey);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            const Detail& a = actual[i];
            const Detail& e = expected[i];
            SCOPED_TRACE(testing::Message() << "row of team " << e.team.toStdString() << ", agent " << e.agent
                                            << ", rate " << e.rate << ", table " << e.table);
            EXPECT_EQ(a.team, e.team);
            EXPECT_EQ(a.teamName, e.teamName);
            EXPECT_EQ(a.agent, e.agent);
            EXPECT_DOUBLE_EQ(a.rate, e.rate);
            EXPECT_EQ(a.tableSeq, e.tableSeq);
            EXPECT_EQ(a.table, e.table);
            EXPECT_NEAR(a.qf, e.qf, 1e-9);
            EXPECT_NEAR(a.pf, e.pf, 1e-9);
            EXPECT_NEAR(a.vf, e.vf, 1e-9);
            EXPECT_NEAR(a.qr, e.qr, 1e-9);
            EXPECT_NEAR(a.pr, e.pr, 1e-9);
            EXPECT_NEAR(a.vr, e.vr, 1e-9);
            EXPECT_NEAR(a.vc, e.vc, 1e-9);
            EXPECT_EQ(a.rates, e.rates);
        }
    }

    std::vector<std::pair<int, QString>> teams_;
    static HostFile* file_;
};

HostFile* Ven111QueriesTest::file_ = nullptr;

TEST_F(Ven111QueriesTest, BothStatementsTakeTheFiveNamedParameters)
{
    for (const QStringList& lines : {orvex::reports::ComissoesRelatorioSql(), orvex::reports::ComissoesResumoSql()}) {
        Query q(QStringLiteral("Unused"));
        for (const QString& line : lines)
            q.SQL().Add(line);
        QStringList names;
        for (int i = 0; i < q.Params().Count(); ++i)
            names << q.Params()[i].Name();
        EXPECT_EQ(
            names,
            QStringList({"codigo_empresa", "codigo_representante", "data_inicial", "data_final", "filtrar_equipe"}));
    }
}

// Invoiced and settled alike, a user gets the orders of his own teams, all
// of them when he sees the whole team's orders, otherwise those he keyed in
// himself: GERENTE (every team, whole team) gets them all.
struct Visibility {
    const char* user;
    std::function<bool(const Detail&)> maySee;
};
const Visibility kVisibility[] = {
    {"gerente", [](const Detail&) { return true; }},
    // Team 12 only, his own orders: P5 and P12 (invoiced and settled), not
    // the settlements of P1 (team 12, keyed by GERENTE) or P4 (team 7).
    {"VENDEDOR", [](const Detail& d) { return d.team == "12" && d.agent == 31; }},
    // Every order of team 7, nothing of team 12's settlements.
    {"SUPERVISOR", [](const Detail& d) { return d.team == "7"; }},
};

TEST_F(Ven111QueriesTest, DetailHoldsTheOrdersTheUserMaySee)
{
    for (const Visibility& v : kVisibility) {
        SCOPED_TRACE(v.user);
        std::vector<Detail> expected = only(kGerenteMay, v.maySee);
        // The rates of an agent are counted among the rows the user sees.
        for (Detail& d : expected)
            d.rates = int(std::count_if(expected.begin(), expected.end(),
                                        [&](const Detail& o) { return o.team == d.team && o.agent == d.agent; }));
        expectRows(detail(QString::fromLatin1(v.user), Filters{}), expected);
    }
}

TEST_F(Ven111QueriesTest, SummaryHoldsTheOrdersTheUserMaySee)
{
    for (const Visibility& v : kVisibility) {
        SCOPED_TRACE(v.user);
        std::map<int, std::array<double, 7>> expected; // by table: qf, pf, vf, qr, pr, vr, vc
        for (const Detail& d : only(kGerenteMay, v.maySee)) {
            std::array<double, 7>& t = expected[d.table];
            const double add[] = {d.qf, d.pf, d.vf, d.qr, d.pr, d.vr, d.vc};
            for (size_t i = 0; i < t.size(); ++i)
                t[i] += add[i];
        }
        std::map<int, std::array<double, 7>> actual;
        for (const Summary& s : summary(QString::fromLatin1(v.user)))
            actual[s.table] = {s.qf, s.pf, s.vf, s.qr, s.pr, s.vr, s.vc};
        ASSERT_EQ(actual.size(), expected.size());
        for (const auto& [table, sums] : expected) {
            SCOPED_TRACE(testing::Message() << "table " << table);
            ASSERT_TRUE(actual.count(table));
            for (size_t i = 0; i < sums.size(); ++i)
                EXPECT_NEAR(actual[table][i], sums[i], 1e-9) << "measure " << i;
        }
    }
}

TEST_F(Ven111QueriesTest, OneAgentAtEveryOccurrenceOfTheParameter)
{
    Filters f;
    f.agente = 40;
    expectRows(detail(QStringLiteral("GERENTE"), f), only(kGerenteMay, [](const Detail& d) { return d.agent == 40; }));
}

TEST_F(Ven111QueriesTest, TeamsListedUnderKey10)
{
    Filters f;
    f.filtrarEquipe = 1;
    teams_ = {{10, QStringLiteral("7")}, {11, QStringLiteral("12")}};
    expectRows(detail(QStringLiteral("GERENTE"), f), only(kGerenteMay, [](const Detail& d) { return d.team == "7"; }));

    teams_ = {{10, QStringLiteral("12")}};
    expectRows(detail(QStringLiteral("GERENTE"), f), only(kGerenteMay, [](const Detail& d) { return d.team == "12"; }));

    // With the flag at 0 the listed teams do not matter.
    f.filtrarEquipe = 0;
    expectRows(detail(QStringLiteral("GERENTE"), f), kGerenteMay);
}

TEST_F(Ven111QueriesTest, PeriodBoundsAreDays)
{
    // The first of June alone: P6 invoiced that day and P7's second
    // settlement, booked that day, meet in one row.
    Filters f;
    f.inicio = QDate(2024, 6, 1);
    f.fim = QDate(2024, 6, 1);
    expectRows(detail(QStringLiteral("GERENTE"), f), {{"12", kEquipe12, 31, 2.5, 1, 10, 1, 5, 30, 1, 10, 400, 10, 1}});
}

TEST_F(Ven111QueriesTest, SameRowsAfterAnalyzeWithoutTheCodeTablesStatistics)
{
    // ANALYZE on the host database: the next session drops the statistics
    // of the code tables (they made SQLite cross them before the orders)
    // and keeps those of the large tables; the rows stay the same.
    HostFile analysed("ven111.sql");
    {
        auto conn = orvex::db::sqlite::Open(analysed.path());
        orvex::db::Connection::TrustedSetUp trusted(*conn);
        orvex::host::execScript(orvex::db::sqlite::Handle(*conn), "ANALYZE");
    }
    HostSessionDb session(analysed.path(), QStringLiteral("GERENTE"), QStringLiteral("Ven111Analysed"));
    QStringList tables;
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(orvex::db::sqlite::Handle(*session.opened.connection),
                                 "SELECT DISTINCT tbl FROM sqlite_stat1 ORDER BY 1", -1, &stmt, nullptr),
              SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    EXPECT_TRUE(tables.contains(QStringLiteral("orvex_ven__pedido")));
    for (const char* code : {"orvex_fis__empresa", "orvex_fin__regiao_venda", "orvex_ven__tabela_preco",
                             "orvex_ven__produto", "orvex_fin__especie_comissao"})
        EXPECT_FALSE(tables.contains(QString::fromLatin1(code))) << code;

    Query q(QStringLiteral("Ven111Analysed"));
    load(q, orvex::reports::ComissoesRelatorioSql(), Filters{});
    int rows = 0;
    for (q.Open(); !q.Eof(); q.Next())
        ++rows;
    EXPECT_EQ(rows, int(kGerenteMay.size()));
}

// SQLite's plan of the detail statement on a session's connection.
QString detailPlan(HostSessionDb& session)
{
    const auto tr = session.opened.connection->translate(orvex::reports::ComissoesRelatorioSql().join(u'\n'));
    const QByteArray text = "EXPLAIN QUERY PLAN " + tr->statements.front().sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    QString plan;
    if (sqlite3_prepare_v2(orvex::db::sqlite::Handle(*session.opened.connection), text.constData(), -1, &stmt, nullptr)
        == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3))) + u'\n';
    }
    sqlite3_finalize(stmt);
    return plan;
}

TEST_F(Ven111QueriesTest, SettledBranchReadsTheMovementsOfThePeriodWithoutAnalyze)
{
    // The host's own planner statistics make the settled branch start from
    // the movements dated in the period, not from every order of the
    // company: in a database written with them, and in one written before
    // them (they are added when it is opened). The rows stay the same.
    struct Case {
        const char* name;
        const char* beforeOpening;
    };
    for (const Case& c :
         {Case{"written with them", nullptr}, Case{"written without them", "DROP TABLE sqlite_stat1"}}) {
        SCOPED_TRACE(c.name);
        HostFile file("ven111.sql");
        if (c.beforeOpening) {
            auto conn = orvex::db::sqlite::Open(file.path());
            orvex::db::Connection::TrustedSetUp trusted(*conn);
            orvex::host::execScript(orvex::db::sqlite::Handle(*conn), c.beforeOpening);
        }
        {
            HostSessionDb session(file.path(), QStringLiteral("GERENTE"), QStringLiteral("Ven111Planned"));
            const QString plan = detailPlan(session);
            EXPECT_TRUE(
                plan.contains(QStringLiteral("SEARCH C USING COVERING INDEX orvex_fin__cca_data (data>? AND data<?)")))
                << plan.toStdString();
            EXPECT_FALSE(plan.contains(QStringLiteral("orvex_fin__cca_pedido"))) << plan.toStdString();
        }
        expectRows(detail(QStringLiteral("GERENTE"), Filters{}, file.path()), kGerenteMay);
    }
}

TEST_F(Ven111QueriesTest, SummaryPerPriceTable)
{
    std::vector<Summary> rows = summary(QStringLiteral("GERENTE"));
    ASSERT_EQ(rows.size(), 3u);
    // Largest received value first; tables 20 and 30 received nothing and
    // get rate 0 rather than a division error, in the database's order.
    EXPECT_EQ(rows[0].table, 10);
    EXPECT_NEAR(rows[0].qf, 13, 1e-9);
    EXPECT_NEAR(rows[0].pf, 80.25, 1e-9);
    EXPECT_NEAR(rows[0].vf, 1410, 1e-9);
    EXPECT_NEAR(rows[0].qr, 17, 1e-9);
    EXPECT_NEAR(rows[0].pr, 93, 1e-9);
    EXPECT_NEAR(rows[0].vr, 980, 1e-9);
    EXPECT_NEAR(rows[0].vc, 24.7, 1e-9);
    EXPECT_NEAR(rows[0].rate, 24.7 / 980 * 100, 1e-9);
    std::sort(rows.begin() + 1, rows.end(), [](const Summary& a, const Summary& b) { return a.table < b.table; });
    EXPECT_EQ(rows[1].table, 20);
    EXPECT_NEAR(rows[1].vf, 90, 1e-9);
    EXPECT_NEAR(rows[1].qf, 9, 1e-9);
    EXPECT_EQ(rows[2].table, 30);
    EXPECT_NEAR(rows[2].vf, 305, 1e-9);
    EXPECT_NEAR(rows[2].pf, 30.5, 1e-9);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(rows[i].vr, 0);
        EXPECT_EQ(rows[i].vc, 0);
        EXPECT_EQ(rows[i].rate, 0);
    }
}

} // namespace
