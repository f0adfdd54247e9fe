// The VEN111 report on the fixture database (tests/fixtures/ven111.sql,
// rows worked out in tests/host/Ven111QueriesTest.cpp), asserted on the
// generated pages.

#include "reports/RelatorioComissoes.h"
#include "host/HostFixture.h"
#include "platform/db/DateTime.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/format/Format.h"
#include "platform/report/Formatting.h"
#include "report/ReportFixture.h"

#include <QBuffer>
#include <QDate>
#include <QImage>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using orvex::report::test::Lines;
using orvex::reports::ParametrosComissoes;
using orvex::reports::RelatorioComissoes;

namespace {

double dia(int y, int m, int d) { return orvex::db::DateTimeFromQDateTime(QDateTime(QDate(y, m, d), QTime(0, 0))); }

class RelatorioComissoesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { file_ = new orvex::test::HostFile("ven111.sql"); }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }
    void SetUp() override { orvex::format::ProcessSettings() = orvex::format::Settings{}; }

    // The page's lines below the header's caption block.
    static QStringList Corpo(const orvex::report::Document& doc, int page)
    {
        const QStringList all = Lines(doc, page);
        return all.mid(
            all.indexOf(QStringLiteral("Equipe | Agente | Qtde | Peso | Valor | Qtde | Peso | Valor | % | Valor")) + 1);
    }

    std::shared_ptr<orvex::report::Document> Gerar(const QString& usuario, ParametrosComissoes p)
    {
        m_session = std::make_unique<orvex::test::HostSessionDb>(file_->path(), usuario, QStringLiteral("Data_Base"));
        m_relatorio = std::make_unique<RelatorioComissoes>();
        m_relatorio->Cabecalho = {QStringLiteral(" (01) Frigorífico Teste Ltda."), QStringLiteral(" < Todos >"),
                                  QStringLiteral("01/05/2024 a 31/05/2024"), QStringLiteral("< Todas >")};
        m_relatorio->ppRelatorio->PrintDateTime = QDateTime(QDate(2024, 6, 3), QTime(8, 5, 9));
        m_relatorio->Abrir(p);
        EXPECT_TRUE(m_relatorio->TemDados());
        return m_relatorio->ppRelatorio->generate();
    }

    void TearDown() override
    {
        m_relatorio.reset();
        m_session.reset();
    }

    std::unique_ptr<orvex::test::HostSessionDb> m_session;
    std::unique_ptr<RelatorioComissoes> m_relatorio;
    static orvex::test::HostFile* file_;
};

orvex::test::HostFile* RelatorioComissoesTest::file_ = nullptr;

const ParametrosComissoes Maio{1, 0, dia(2024, 5, 1), dia(2024, 5, 31), 0};

TEST_F(RelatorioComissoesTest, TeamsAgentsSubtotalsTotalsAndSummary)
{
    const auto doc = Gerar(QStringLiteral("GERENTE"), Maio);
    // The summary's chart goes to a page of its own (below).
    ASSERT_EQ(doc->pageCount(), 2);
    const QStringList linhas = Lines(*doc, 0);
    // The header prints the texts it was given, as given.
    EXPECT_EQ(
        linhas.mid(0, 7),
        (QStringList{QStringLiteral("Relatório Análise Comissões Faturamento x Liquidação"),
                     QStringLiteral("Empresa: |  (01) Frigorífico Teste Ltda."), QStringLiteral("Agente: |  < Todos >"),
                     QStringLiteral("Período: | 01/05/2024 a 31/05/2024"), QStringLiteral("Equipes: | < Todas >"),
                     QStringLiteral("VEN111"), QStringLiteral("Faturado | Recebido | Comissão")}));
    EXPECT_EQ(Corpo(*doc, 0),
              (QStringList{
                  // Team 7 before team 12 (codes as numbers); agent 40 has two
                  // rates: both lines, his subtotal, then the team total.
                  QStringLiteral("Equipe Interior | 40 Cássio Magalhães Comércio Ltda. | 0,000 | 0,00 | 0,00 | 5,000 | "
                                 "25,00 | 110,00 | 10 | 2,00 | 2,20"),
                  QStringLiteral("1,000 | 12,25 | 490,00 | 0,000 | 0,00 | 0,00 | 10 | 3,00 | 0,00"),
                  QStringLiteral("1,000 | 12,25 | 490,00 | 5,000 | 25,00 | 110,00 | 2,20"),
                  QStringLiteral("1,000 | 12,25 | 490,00 | 5,000 | 25,00 | 110,00 | 2,20"),
                  // The team's name only on its first line, not again for its second agent.
                  QStringLiteral("Equipe Capital | 25 Álvaro Conceição Representações Ltda. | 10,000 | 50,00 | 200,00 "
                                 "| 10,000 | 50,00 | 150,00 | 10 | 3,00 | 4,50"),
                  QStringLiteral("2,000 | 30,50 | 305,00 | 0,000 | 0,00 | 0,00 | 30 | 3,00 | 0,00"),
                  QStringLiteral("12,000 | 80,50 | 505,00 | 10,000 | 50,00 | 150,00 | 4,50"),
                  QStringLiteral(
                      "31 Bárbara Gonçalves | 2,000 | 18,00 | 720,00 | 2,000 | 18,00 | 720,00 | 10 | 2,50 | 18,00"),
                  QStringLiteral("9,000 | 55,00 | 90,00 | 0,000 | 0,00 | 0,00 | 20 | 2,50 | 0,00"),
                  QStringLiteral("11,000 | 73,00 | 810,00 | 2,000 | 18,00 | 720,00 | 18,00"),
                  QStringLiteral("23,000 | 153,50 | 1.315,00 | 12,000 | 68,00 | 870,00 | 22,50"),
                  // Summary per price table, largest received value first;
                  // the overall rate is 24,70 / 980,00.
                  QStringLiteral("Resumo"),
                  QStringLiteral("13,000 | 80,25 | 1.410,00 | 17,000 | 93,00 | 980,00 | 10 | 2,52 | 24,70"),
                  QStringLiteral("2,000 | 30,50 | 305,00 | 0,000 | 0,00 | 0,00 | 30 | 0,00 | 0,00"),
                  QStringLiteral("9,000 | 55,00 | 90,00 | 0,000 | 0,00 | 0,00 | 20 | 0,00 | 0,00"),
                  QStringLiteral("Total Geral: | 24,000 | 165,75 | 1.805,00 | 17,000 | 93,00 | 980,00 | 2,52 | 24,70"),
                  QStringLiteral("VANTORIS - Software | Usuário: | GERENTE | 03/06/2024 08:05:09 | Página 1 de 2"),
              }));
}

TEST_F(RelatorioComissoesTest, TheSummaryChartShowsThePriceTablesAsTheSummaryPrintsThem)
{
    const auto doc = Gerar(QStringLiteral("GERENTE"), Maio);
    ASSERT_EQ(doc->pageCount(), 2);
    // The summary's lines on the first page: invoiced value, received
    // value, table and commission of each, and the overall rate.
    const QStringList corpo = Corpo(*doc, 0);
    const qsizetype resumo = corpo.indexOf(QStringLiteral("Resumo"));
    ASSERT_GE(resumo, 0);
    QStringList tabelas, faturado, recebido, comissao;
    QString aliquota;
    for (const QString& linha : corpo.mid(resumo + 1)) {
        const QStringList campos = linha.split(QStringLiteral(" | "));
        if (campos.first() == QStringLiteral("Total Geral:")) {
            aliquota = campos.at(7);
            break;
        }
        ASSERT_EQ(campos.size(), 9) << linha.toStdString();
        faturado << campos[2];
        recebido << campos[5];
        tabelas << campos[6];
        comissao << campos[8];
    }
    // The fixture's three tables, largest received value first.
    EXPECT_EQ(tabelas, (QStringList{QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("20")}));
    EXPECT_EQ(aliquota, QStringLiteral("2,52"));

    // The chart drew the same rows: one group of bars per table, in the
    // same order, with the same figures.
    const orvex::report::ChartData& grafico = m_relatorio->ppRelatorio->chart(QStringLiteral("ppChartResumo")).Data();
    EXPECT_EQ(grafico.Categories, tabelas);
    ASSERT_EQ(grafico.Values.size(), 3u);
    const QStringList* colunas[] = {&faturado, &recebido, &comissao};
    for (std::size_t serie = 0; serie < 3; ++serie) {
        QStringList figuras;
        for (double v : grafico.Values[serie])
            figuras << orvex::report::FormatNumber(QStringLiteral("#,0.00;-#,0.00"), v);
        EXPECT_EQ(figuras, *colunas[serie]) << serie;
    }

    // On its own page, right under the page header: the title with the
    // overall rate, the legend.
    const QStringList pagina = Corpo(*doc, 1);
    ASSERT_GE(pagina.size(), 2);
    EXPECT_EQ(pagina[0], QStringLiteral("Resumo por tabela de preço - Alíquota geral de comissão: 2,52%"));
    EXPECT_EQ(pagina[1], QStringLiteral("Faturado | Recebido | Comissão"));
}

TEST_F(RelatorioComissoesTest, AgentsWithOneLineGetNoSubtotal)
{
    // From the 20th of May: agent 25 keeps only P1's settlement, one line
    // and no subtotal; agents 40 and 31 have two lines and a subtotal each.
    const auto doc = Gerar(QStringLiteral("GERENTE"), {1, 0, dia(2024, 5, 20), dia(2024, 5, 31), 0});
    EXPECT_EQ(
        Corpo(*doc, 0).mid(0, 9),
        (QStringList{
            QStringLiteral("Equipe Interior | 40 Cássio Magalhães Comércio Ltda. | 0,000 | 0,00 | 0,00 | 5,000 | 25,00 "
                           "| 110,00 | 10 | 2,00 | 2,20"),
            QStringLiteral("1,000 | 12,25 | 490,00 | 0,000 | 0,00 | 0,00 | 10 | 3,00 | 0,00"),
            QStringLiteral("1,000 | 12,25 | 490,00 | 5,000 | 25,00 | 110,00 | 2,20"),
            QStringLiteral("1,000 | 12,25 | 490,00 | 5,000 | 25,00 | 110,00 | 2,20"),
            QStringLiteral("Equipe Capital | 25 Álvaro Conceição Representações Ltda. | 0,000 | 0,00 | 0,00 | 10,000 | "
                           "50,00 | 150,00 | 10 | 3,00 | 4,50"),
            QStringLiteral(
                "31 Bárbara Gonçalves | 2,000 | 18,00 | 720,00 | 2,000 | 18,00 | 720,00 | 10 | 2,50 | 18,00"),
            QStringLiteral("9,000 | 55,00 | 90,00 | 0,000 | 0,00 | 0,00 | 20 | 2,50 | 0,00"),
            QStringLiteral("11,000 | 73,00 | 810,00 | 2,000 | 18,00 | 720,00 | 18,00"),
            QStringLiteral("11,000 | 73,00 | 810,00 | 12,000 | 68,00 | 870,00 | 22,50"),
        }));
}

TEST_F(RelatorioComissoesTest, TheLogoIsReadOnceAndPrintedOnEveryPage)
{
    // Company 1 with a logo and 80 more orders of agent 25, each at its own
    // rate: 80 more lines, over several pages.
    QImage logo(8, 4, QImage::Format_RGB32);
    logo.fill(Qt::darkRed);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(logo.save(&buffer, "BMP"));
    orvex::test::HostFile banco("ven111.sql");
    {
        auto conn = orvex::db::sqlite::Open(banco.path());
        orvex::db::Connection::TrustedSetUp trusted(*conn);
        orvex::host::execScript(
            orvex::db::sqlite::Handle(*conn),
            ("UPDATE orvex_fis__empresa SET logotipo = X'" + bmp.toHex() + "' WHERE codigo_empresa = 1;" + R"(
            WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 80)
            INSERT INTO orvex_ven__pedido SELECT 100 + i, 1000 + i, 9, 1, 25, 1, 1, 1, 1, 'GERENTE',
                '2024-05-09 00:00:00', '2024-05-10 00:00:00' FROM n;
            INSERT INTO orvex_ven__item_pedido SELECT sequencial_pedido, sequencial_pedido, 1, NULL,
                3 + (sequencial_pedido - 100) / 100.0, 1, 1, 10 FROM orvex_ven__pedido WHERE sequencial_pedido > 100;
            INSERT INTO orvex_mat__nota_saida SELECT sequencial_pedido, 9000 + sequencial_pedido, 1, sequencial_pedido,
                1, 'E', '2024-05-10 00:00:00' FROM orvex_ven__pedido WHERE sequencial_pedido > 100;
            INSERT INTO orvex_ven__item_saida_produto SELECT sequencial_pedido, sequencial_pedido, 1, 'U', 1, 1, 10
                FROM orvex_ven__pedido WHERE sequencial_pedido > 100;
        )")
                .constData());
    }
    m_session = std::make_unique<orvex::test::HostSessionDb>(banco.path(), QStringLiteral("GERENTE"),
                                                             QStringLiteral("Data_Base"));
    m_session->opened.session->setEmpresa(1);
    int leituras = 0;
    sqlite3_trace_v2(
        orvex::db::sqlite::Handle(*m_session->opened.connection), SQLITE_TRACE_STMT,
        [](unsigned, void* contador, void*, void* sql) {
            if (QByteArray(static_cast<const char*>(sql)).toUpper().contains("SELECT LOGOTIPO"))
                ++*static_cast<int*>(contador);
            return 0;
        },
        &leituras);

    RelatorioComissoes r;
    r.Abrir(Maio);
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        const auto doc = r.ppRelatorio->generate();
        ASSERT_GE(doc->pageCount(), 3);
        EXPECT_EQ(leituras, 1);
        for (int p = 0; p < doc->pageCount(); ++p) {
            const auto& itens = doc->page(p).items();
            const auto imagem = std::find_if(itens.begin(), itens.end(), [](const orvex::report::DisplayItem& i) {
                return i.kind == orvex::report::ItemKind::Image;
            });
            ASSERT_NE(imagem, itens.end()) << "page " << p + 1;
            EXPECT_EQ(doc->image(int(imagem->ref)).pixel(0, 0), QColor(Qt::darkRed).rgb());
        }
    }
    // A new run reads it again.
    r.Abrir(Maio);
    r.ppRelatorio->generate();
    EXPECT_EQ(leituras, 2);
    sqlite3_trace_v2(orvex::db::sqlite::Handle(*m_session->opened.connection), 0, nullptr, nullptr);
}

// Runs of the detail and summary statements, as the connection starts them.
struct Execucoes {
    int detalhe = 0;
    int resumo = 0;
};

int ContarExecucao(unsigned, void* contador, void*, void* sql)
{
    const QByteArray texto = QByteArray(static_cast<const char*>(sql)).toUpper().simplified();
    auto* execucoes = static_cast<Execucoes*>(contador);
    if (texto.contains("QUANTIDADE_ALIQUOTAS"))
        ++execucoes->detalhe;
    else if (texto.contains("GROUP BY Z.NUMERO_TABELA"))
        ++execucoes->resumo;
    return 0;
}

// The rows of a query from its first, one text a row.
QStringList Linhas(orvex::db::Query& q)
{
    QStringList lidas;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList campos;
        for (int c = 0; c < q.FieldCount(); ++c)
            campos << q.Fields(c).AsString();
        lidas << campos.join(u'|');
    }
    return lidas;
}

// Every page's lines.
QStringList Paginas(const orvex::report::Document& doc)
{
    QStringList linhas;
    for (int p = 0; p < doc.pageCount(); ++p)
        linhas << Lines(doc, p);
    return linhas;
}

// Counts the report's statements as conn starts them, while it lives.
class ContarExecucoes {
public:
    explicit ContarExecucoes(sqlite3* conn)
        : m_conn(conn)
    {
        sqlite3_trace_v2(m_conn, SQLITE_TRACE_STMT, ContarExecucao, &execucoes);
    }
    ~ContarExecucoes() { sqlite3_trace_v2(m_conn, 0, nullptr, nullptr); }
    ContarExecucoes(const ContarExecucoes&) = delete;
    ContarExecucoes& operator=(const ContarExecucoes&) = delete;
    Execucoes execucoes;

private:
    sqlite3* m_conn;
};

TEST_F(RelatorioComissoesTest, PagesPrintingAndExportsRunEachStatementOnce)
{
    m_session = std::make_unique<orvex::test::HostSessionDb>(file_->path(), QStringLiteral("GERENTE"),
                                                             QStringLiteral("Data_Base"));
    ContarExecucoes sessao(orvex::db::sqlite::Handle(*m_session->opened.connection));

    RelatorioComissoes r;
    r.ppRelatorio->PrintDateTime = QDateTime(QDate(2024, 6, 3), QTime(8, 5, 9));
    r.Abrir(Maio);
    // The summary runs beside the detail, on a connection of its own:
    // nothing runs it again there either once it has run.
    const std::shared_ptr<orvex::db::Connection> aoLado = r.ConexaoDoResumo().lock();
    ASSERT_TRUE(aoLado);
    r.AbrirResumo();
    EXPECT_TRUE(r.QResumo.Active());
    std::optional<ContarExecucoes> resumoAoLado(std::in_place, orvex::db::sqlite::Handle(*aoLado));
    const auto visualizado = r.ppRelatorio->generate();
    // An export after the preview reads every row from the first again.
    const QStringList detalhe = Linhas(r.Q_Relatorio);
    const QStringList resumo = Linhas(r.QResumo);
    // Printing after the preview generates the pages again.
    const auto impresso = r.ppRelatorio->generate();
    EXPECT_EQ(sessao.execucoes.detalhe, 1);
    EXPECT_EQ(sessao.execucoes.resumo, 0);
    EXPECT_EQ(resumoAoLado->execucoes.resumo, 0);
    EXPECT_EQ(resumoAoLado->execucoes.detalhe, 0);
    // Its connection closes with the next Abrir: counted no longer.
    resumoAoLado.reset();

    // The rows read back are the rows of a new run, and so are the pages.
    EXPECT_EQ(Lines(*impresso, 0), Lines(*visualizado, 0));
    r.Abrir(Maio);
    EXPECT_EQ(sessao.execucoes.detalhe, 2);
    EXPECT_EQ(Linhas(r.Q_Relatorio), detalhe);
    r.AbrirResumo();
    EXPECT_EQ(Linhas(r.QResumo), resumo);
    EXPECT_EQ(detalhe.size(), 6);
    EXPECT_EQ(resumo.size(), 3);
}

TEST_F(RelatorioComissoesTest, NoRowsForAnotherPeriod)
{
    m_session = std::make_unique<orvex::test::HostSessionDb>(file_->path(), QStringLiteral("GERENTE"),
                                                             QStringLiteral("Data_Base"));
    RelatorioComissoes r;
    r.Abrir(ParametrosComissoes{1, 0, dia(2023, 1, 1), dia(2023, 1, 31), 0});
    EXPECT_FALSE(r.TemDados());
    // Without a report the summary's statement is stopped at once.
    EXPECT_TRUE(r.ConexaoDoResumo().expired());
    EXPECT_FALSE(r.QResumo.Active());
}

// Runs the summary in turn: a transaction open on the session's connection
// holds rows that a second connection would not see.
struct TransacaoAberta {
    explicit TransacaoAberta(orvex::db::Connection& c)
        : conexao(c)
    {
        conexao.executeScript(QStringLiteral("BEGIN"));
    }
    ~TransacaoAberta() { conexao.executeScript(QStringLiteral("ROLLBACK")); }
    orvex::db::Connection& conexao;
};

// Side by side, the second connection answers as the session's own: its
// user (what he may see), the teams chosen in its scratch table. Each
// report's rows and pages are those of the same report run in turn; the
// connection closes with the report.
TEST_F(RelatorioComissoesTest, TheSummaryBesideTheDetailGivesTheRowsOfARunInTurn)
{
    const struct {
        const char* usuario;
        QStringList equipes;
    } casos[] = {
        {"GERENTE", {}},
        {"GERENTE", {QStringLiteral("7")}},
        {"VENDEDOR", {}},
        {"SUPERVISOR", {QStringLiteral("7"), QStringLiteral("3")}},
    };
    QList<QStringList> resumos;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.usuario + (QStringLiteral(" ") + c.equipes.join(u',')).toStdString());
        m_session.reset();
        m_session = std::make_unique<orvex::test::HostSessionDb>(file_->path(), QString::fromLatin1(c.usuario),
                                                                 QStringLiteral("Data_Base"));
        for (const QString& equipe : c.equipes) {
            orvex::db::Query q(QStringLiteral("Data_Base"));
            q.SQL().Add(QStringLiteral("insert into orvex.clausula_in (chave, caracter) values (10, :equipe)"));
            q.ParamByName(QStringLiteral("equipe")).setAsString(equipe);
            q.ExecSQL();
        }
        ParametrosComissoes p = Maio;
        p.FiltrarEquipe = c.equipes.isEmpty() ? 0 : 1;
        auto abrir = [&p] {
            auto r = std::make_unique<RelatorioComissoes>();
            r->ppRelatorio->PrintDateTime = QDateTime(QDate(2024, 6, 3), QTime(8, 5, 9));
            r->Abrir(p);
            return r;
        };

        auto aoLado = abrir();
        const std::weak_ptr<orvex::db::Connection> conexao = aoLado->ConexaoDoResumo();
        ASSERT_FALSE(conexao.expired());
        const QStringList paginas = Paginas(*aoLado->ppRelatorio->generate());
        const QStringList resumo = Linhas(aoLado->QResumo);
        aoLado.reset();
        EXPECT_TRUE(conexao.expired());

        std::unique_ptr<RelatorioComissoes> emSeguida;
        {
            const TransacaoAberta transacao(*m_session->opened.connection);
            emSeguida = abrir();
            EXPECT_TRUE(emSeguida->ConexaoDoResumo().expired());
            EXPECT_EQ(paginas, Paginas(*emSeguida->ppRelatorio->generate()));
        }
        EXPECT_EQ(resumo, Linhas(emSeguida->QResumo));
        resumos << resumo;
    }
    // The cases show different rows: each one's session made a difference.
    for (qsizetype i = 1; i < resumos.size(); ++i)
        EXPECT_NE(resumos[i], resumos[0]) << i;
}

// Where no second connection is to be had the summary runs in turn, when
// the pages reach it, once: a database in memory, a file that cannot be
// opened again.
TEST_F(RelatorioComissoesTest, TheSummaryRunsInTurnWhereNoSecondConnectionIsToBeHad)
{
    m_session = std::make_unique<orvex::test::HostSessionDb>(file_->path(), QStringLiteral("GERENTE"),
                                                             QStringLiteral("Data_Base"));
    QStringList paginas, resumo;
    {
        RelatorioComissoes r;
        r.ppRelatorio->PrintDateTime = QDateTime(QDate(2024, 6, 3), QTime(8, 5, 9));
        r.Abrir(Maio);
        ASSERT_FALSE(r.ConexaoDoResumo().expired());
        paginas = Paginas(*r.ppRelatorio->generate());
        resumo = Linhas(r.QResumo);
    }
    m_session.reset();

    const struct {
        const char* caso;
        // The session's connection; what it needs kept goes to manter.
        std::function<std::unique_ptr<orvex::db::Connection>(std::vector<std::shared_ptr<void>>& manter)> abrir;
    } casos[] = {
        {"in memory",
         [](std::vector<std::shared_ptr<void>>& manter) {
             QFile fixture(orvex::test::fixturePath("ven111.sql"));
             EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
             auto conn = orvex::db::sqlite::Open(QStringLiteral(":memory:"));
             {
                 orvex::db::Connection::TrustedSetUp trusted(*conn);
                 orvex::host::createHostSchema(orvex::db::sqlite::Handle(*conn));
                 orvex::host::execScript(orvex::db::sqlite::Handle(*conn), fixture.readAll().constData());
             }
             manter.push_back(orvex::host::prepareHostConnection(*conn, QStringLiteral("GERENTE")));
             return conn;
         }},
        {"file moved away",
         [](std::vector<std::shared_ptr<void>>& manter) {
             auto banco = std::make_shared<orvex::test::HostFile>("ven111.sql");
             auto opened = orvex::host::openHostDatabase(banco->path(), QStringLiteral("GERENTE"));
             EXPECT_TRUE(QFile::rename(banco->path(), banco->path() + QStringLiteral(".movido")));
             manter.push_back(banco);
             manter.push_back(opened.session);
             return std::move(opened.connection);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::vector<std::shared_ptr<void>> manter;
        const std::unique_ptr<orvex::db::Connection> conn = c.abrir(manter);
        orvex::db::Database banco(QStringLiteral("Data_Base"));
        banco.SetHandle(conn.get());
        struct Soltar {
            orvex::db::Database& banco;
            ~Soltar() { banco.SetHandle(nullptr); }
        } soltar{banco};
        ContarExecucoes contar(orvex::db::sqlite::Handle(*conn));

        RelatorioComissoes r;
        r.ppRelatorio->PrintDateTime = QDateTime(QDate(2024, 6, 3), QTime(8, 5, 9));
        r.Abrir(Maio);
        EXPECT_TRUE(r.ConexaoDoResumo().expired());
        EXPECT_FALSE(r.QResumo.Active());
        EXPECT_EQ(contar.execucoes.resumo, 0);
        EXPECT_EQ(Paginas(*r.ppRelatorio->generate()), paginas);
        EXPECT_EQ(contar.execucoes.resumo, 1);
        r.ppRelatorio->generate();
        EXPECT_EQ(contar.execucoes.resumo, 1);
        EXPECT_EQ(Linhas(r.QResumo), resumo);
    }
}

// The summary's statement failing beside the detail fails the report where
// its pages reach the summary, with the error it raises in turn; its
// connection closes then.
TEST_F(RelatorioComissoesTest, TheSummarysErrorBesideIsRaisedAtTheSummaryAsInTurn)
{
    m_session = std::make_unique<orvex::test::HostSessionDb>(file_->path(), QStringLiteral("GERENTE"),
                                                             QStringLiteral("Data_Base"));
    auto falhar = [](bool emSeguida, orvex::db::Connection& sessao) {
        RelatorioComissoes r;
        r.QResumo.SQL().Add(QStringLiteral("select to_number('x' || :codigo_empresa || :codigo_representante ||"
                                           " :data_inicial || :data_final || :filtrar_equipe) numero_tabela"
                                           "  from dual"));
        std::optional<TransacaoAberta> transacao;
        if (emSeguida)
            transacao.emplace(sessao);
        r.Abrir(Maio);
        EXPECT_TRUE(r.TemDados());
        EXPECT_EQ(r.ConexaoDoResumo().expired(), emSeguida);
        try {
            r.ppRelatorio->generate();
        } catch (const orvex::db::DatabaseError& e) {
            EXPECT_TRUE(r.ConexaoDoResumo().expired());
            return e.message();
        }
        ADD_FAILURE() << "no error";
        return QString();
    };
    const QString aoLado = falhar(false, *m_session->opened.connection);
    EXPECT_TRUE(aoLado.startsWith(QStringLiteral("ORA-01722"))) << aoLado.toStdString();
    EXPECT_EQ(aoLado, falhar(true, *m_session->opened.connection));
}

struct AliquotaCase {
    double comissao, recebido;
    const char* texto;
};

class AliquotaComissaoGeralTest : public ::testing::TestWithParam<AliquotaCase> { };

TEST_P(AliquotaComissaoGeralTest, RoundedToTheCentHalvesAwayFromZero)
{
    orvex::format::ProcessSettings() = orvex::format::Settings{};
    const AliquotaCase& c = GetParam();
    EXPECT_EQ(RelatorioComissoes::AliquotaComissaoGeral(c.comissao, c.recebido), QString::fromUtf8(c.texto));
}

INSTANTIATE_TEST_SUITE_P(Casos, AliquotaComissaoGeralTest,
                         ::testing::Values(AliquotaCase{1234.565, 100000, "1,23"},
                                           // Exactly halfway: up, although 1.005 is a little less in binary.
                                           AliquotaCase{1.005, 100, "1,01"}, AliquotaCase{0.456, 100, "0,46"},
                                           AliquotaCase{-0.456, 100, "-0,46"},
                                           // Returns exceeding credits: a negative received total.
                                           AliquotaCase{12, -400, "-3,00"}, AliquotaCase{5, 0, "0,00"},
                                           AliquotaCase{24.7, 980, "2,52"}));

} // namespace
