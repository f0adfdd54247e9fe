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

TEST_F(RelatorioComissoesTest, PagesPrintingAndExportsRunEachStatementOnce)
{
    m_session = std::make_unique<orvex::test::HostSessionDb>(file_->path(), QStringLiteral("GERENTE"),
                                                             QStringLiteral("Data_Base"));
    Execucoes execucoes;
    sqlite3* banco = orvex::db::sqlite::Handle(*m_session->opened.connection);
    sqlite3_trace_v2(banco, SQLITE_TRACE_STMT, ContarExecucao, &execucoes);
    struct Desligar {
        sqlite3* banco;
        ~Desligar() { sqlite3_trace_v2(banco, 0, nullptr, nullptr); }
    } desligar{banco};

    RelatorioComissoes r;
    r.ppRelatorio->PrintDateTime = QDateTime(QDate(2024, 6, 3), QTime(8, 5, 9));
    r.Abrir(Maio);
    const auto visualizado = r.ppRelatorio->generate();
    // An export after the preview reads every row from the first again.
    auto linhas = [](orvex::db::Query& q) {
        QStringList lidas;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList campos;
            for (int c = 0; c < q.FieldCount(); ++c)
                campos << q.Fields(c).AsString();
            lidas << campos.join(u'|');
        }
        return lidas;
    };
    const QStringList detalhe = linhas(r.Q_Relatorio);
    const QStringList resumo = linhas(r.QResumo);
    // Printing after the preview generates the pages again.
    const auto impresso = r.ppRelatorio->generate();
    EXPECT_EQ(execucoes.detalhe, 1);
    EXPECT_EQ(execucoes.resumo, 1);

    // The rows read back are the rows of a new run, and so are the pages.
    EXPECT_EQ(Lines(*impresso, 0), Lines(*visualizado, 0));
    r.Abrir(Maio);
    EXPECT_EQ(execucoes.detalhe, 2);
    // The summary's statement waits until something reads it.
    EXPECT_EQ(execucoes.resumo, 1);
    EXPECT_EQ(linhas(r.Q_Relatorio), detalhe);
    r.AbrirResumo();
    EXPECT_EQ(execucoes.resumo, 2);
    EXPECT_EQ(linhas(r.QResumo), resumo);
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
    // The summary's statement runs when pages reach it: here never.
    EXPECT_FALSE(r.QResumo.Active());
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
