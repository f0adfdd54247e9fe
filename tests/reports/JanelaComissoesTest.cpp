// The VEN111 window on the fixture database (tests/fixtures/ven111.sql),
// driven with real keys and clicks: what it shows, the checks of its
// filters with their messages, the teams written to the scratch table, the
// agent's validation and the report it opens.

#include "controls/NumEdit.h"
#include "host/HostFixture.h"
#include "library/Library.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "platform/db/Query.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/format/Format.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/grid/DateEdit.h"
#include "platform/report/Devices.h"
#include "platform/report/QueryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"
#include "report/ReportFixture.h"
#include "reports/U_RComissoesFaturamentoLiquidacao.h"
#include "support/LongStatement.h"
#include "support/WhenReady.h"
#include "support/Xlsx.h"
#include "templates/U_Preview.h"
#include "templates/U_RelatorioExportar.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>

using orvex::forms::TMessageBoxLog;

namespace {

// A statement with the report's parameters that runs far longer than
// anyone waits (10^18 rows).
QString InstrucaoSemFim()
{
    return QStringLiteral("select count(*) from (%1) a, (%2) b"
                          " where :codigo_empresa + :codigo_representante + :filtrar_equipe >= 0"
                          "   and :data_inicial <= :data_final")
        .arg(orvex::test::LongStatement(QStringLiteral("t0.n")), orvex::test::LongStatement(QStringLiteral("t1.n")));
}

// The preview is shown and its pages are all there.
bool PreviewPronto()
{
    return F_Preview && F_Preview->isVisible() && F_Preview->ppViewer1->document()
        && !F_Preview->ppViewer1->Generating();
}

class JanelaComissoesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { file_ = new orvex::test::HostFile("ven111.sql"); }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }

    // The library's set-up and DBSync as the host does them, then the window.
    void Abrir(const QString& usuario = QStringLiteral("GERENTE"), const QString& empresa = QStringLiteral("1"),
               const QString& banco = QString())
    {
        orvex::format::ProcessSettings() = orvex::format::Settings{};
        m_host = std::make_unique<orvex::host::OpenedHostDatabase>(orvex::host::openHostSession(
            banco.isEmpty() ? file_->path() : banco, usuario, QStringLiteral("1"), empresa));
        orvex::library::CarregarBiblioteca();
        m_handle = std::make_unique<orvex::host::LentHandle>(*m_host->connection);
        orvex::library::DBSync(m_handle->get());
        janela = orvex::forms::Application().CreateForm<TF_RComissoesFaturamentoLiquidacao>();
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
    }

    void TearDown() override { Fechar(); }

    // The window freed and the library unloaded, as the host does it.
    void Fechar()
    {
        if (janela)
            janela->Free();
        janela = nullptr;
        orvex::library::LibExit();
        m_handle.reset();
        m_host.reset();
    }

    // Types text into a control that has been given the focus with a click.
    static void Digitar(QWidget* w, const QString& texto)
    {
        QTest::mouseClick(w, Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, texto);
    }

    // The period of the fixture's data.
    void Maio()
    {
        Digitar(janela->edtDataFatIni, QStringLiteral("01052024"));
        Digitar(janela->edtDataFatFim, QStringLiteral("31052024"));
    }

    QStringList Clausulas()
    {
        orvex::db::Query q(QStringLiteral("Data_Base"));
        q.SQL().Add(QStringLiteral("select caracter from orvex.clausula_in where chave = 10 order by rowid"));
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields(0).AsString();
        return out;
    }

    static orvex::test::HostFile* file_;
    std::unique_ptr<orvex::test::HostFile> m_outroBanco; // a test's own database, when it needs other rows
    std::unique_ptr<orvex::host::OpenedHostDatabase> m_host;
    std::unique_ptr<orvex::host::LentHandle> m_handle;
    TF_RComissoesFaturamentoLiquidacao* janela = nullptr;
};

orvex::test::HostFile* JanelaComissoesTest::file_ = nullptr;

TEST_F(JanelaComissoesTest, ShowsTheSessionsCompanyTodayAndAllTeamsAndAgents)
{
    Abrir();
    EXPECT_EQ(janela->Caption(), QStringLiteral("VEN111 - Relatório Análise Comissões Faturamento x Liquidação"));
    EXPECT_EQ(janela->cmbEmpresa->count(), 2); // GERENTE may see companies 1 and 2
    EXPECT_EQ(janela->cmbEmpresa->Text(), QStringLiteral("( 01) Frigorífico Teste Ltda."));
    EXPECT_EQ(janela->CodigoEmpresa(), 1.0);
    EXPECT_EQ(janela->edtDataFatIni->Date(), QDate::currentDate());
    EXPECT_EQ(janela->edtDataFatFim->Date(), QDate::currentDate());
    EXPECT_EQ(janela->lnlEquipeVenda->Caption(), QStringLiteral("< Todas >"));
    EXPECT_EQ(janela->lblRep->Caption(), QStringLiteral("< Todos >"));
    // Tab order: company, teams, agent, start, end.
    EXPECT_EQ(QApplication::focusWidget(), janela->cmbEmpresa);
    for (QWidget* next : std::initializer_list<QWidget*>{janela->mmEquipe, janela->edtRep, janela->edtDataFatIni,
                                                         janela->edtDataFatFim}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
}

TEST_F(JanelaComissoesTest, ACompanyTheUserMayNotSeeIsAskedFor)
{
    Abrir(QStringLiteral("GERENTE"), QStringLiteral("105"));
    EXPECT_EQ(janela->cmbEmpresa->currentIndex(), -1);
    TMessageBoxLog log;
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(log.Texts(), QStringList{QStringLiteral("Informe a Empresa!")});
    EXPECT_FALSE(janela->Relatorio.Q_Relatorio.Active());
}

TEST_F(JanelaComissoesTest, ACompanyCodeAboveTwoDigitsShowsHashesAndStillRuns)
{
    // GERENTE may also see company 105, which has one team and one order
    // invoiced in May (4 units at 20).
    m_outroBanco = std::make_unique<orvex::test::HostFile>("ven111.sql");
    {
        auto conn = orvex::db::sqlite::Open(m_outroBanco->path());
        orvex::db::Connection::TrustedSetUp trusted(*conn);
        orvex::host::execScript(orvex::db::sqlite::Handle(*conn), R"(
            INSERT INTO orvex__usuario_empresa VALUES ('GERENTE', 105);
            INSERT INTO orvex_ven__equipe_venda VALUES (4, 105, '21', 'Equipe Litoral');
            INSERT INTO orvex_ven__equipe_venda_membro VALUES (4, 25);
            INSERT INTO orvex_ven__equipe_venda_usuario VALUES (4, 'GERENTE', 1, 4);
            INSERT INTO orvex_ven__tabela_preco VALUES (5, 105, 10, 'Varejo SC');
            INSERT INTO orvex_ven__pedido VALUES
             (13, 113, 9, 105, 25, 1, 4, 1, 5, 'GERENTE', '2024-05-09 00:00:00', '2024-05-10 00:00:00');
            INSERT INTO orvex_ven__item_pedido VALUES (14, 13, 1, NULL, 3, 4, 20, 20);
            INSERT INTO orvex_mat__nota_saida VALUES (13, 8001, 105, 13, 1, 'E', '2024-05-10 00:00:00');
            INSERT INTO orvex_ven__item_saida_produto VALUES (14, 13, 1, 'U', 4, 20, 20);
        )");
    }
    Abrir(QStringLiteral("GERENTE"), QStringLiteral("105"), m_outroBanco->path());

    // The code does not fit Oracle's "09": "#" in each of its three places.
    QStringList empresas;
    for (int i = 0; i < janela->cmbEmpresa->count(); ++i)
        empresas << janela->cmbEmpresa->itemText(i);
    EXPECT_EQ(empresas,
              (QStringList{QStringLiteral("( 01) Frigorífico Teste Ltda."), QStringLiteral("( 02) Outra Empresa S.A."),
                           QStringLiteral("(###) Empresa Cento e Cinco")}));
    EXPECT_EQ(janela->cmbEmpresa->Text(), QStringLiteral("(###) Empresa Cento e Cinco"));
    EXPECT_EQ(janela->CodigoEmpresa(), 105.0);

    // The agent is checked against that company's orders.
    Digitar(janela->edtRep, QStringLiteral("25"));
    QTest::keyClick(janela->edtRep, Qt::Key_Tab);
    EXPECT_EQ(janela->lblRep->Caption(), QStringLiteral("Álvaro Conceição Representações Ltda."));

    Maio();
    bool visto = false;
    const orvex::test::WhenReady preview(PreviewPronto, [&] {
        visto = F_Preview->isVisible();
        QTest::mouseClick(F_Preview->B_Sair, Qt::LeftButton);
    });
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    EXPECT_TRUE(visto);
    const orvex::report::Document* doc = janela->ppRelatorio->document().get();
    ASSERT_NE(doc, nullptr);
    const QStringList linhas = orvex::report::test::Lines(*doc, 0);
    // Its one order: team 21, agent 25, table 10 at 3 %, 4 units worth 80.
    for (const QString& linha :
         {QStringLiteral("Empresa: | (###) Empresa Cento e Cinco"),
          QStringLiteral("Agente: | 25 Álvaro Conceição Representações Ltda."),
          QStringLiteral("Equipe Litoral | 25 Álvaro Conceição Representações Ltda. | 4,000 | 20,00 | 80,00 | 0,000 | "
                         "0,00 | 0,00 | 10 | 3,00 | 0,00"),
          QStringLiteral("Total Geral: | 4,000 | 20,00 | 80,00 | 0,000 | 0,00 | 0,00 | 0,00 | 0,00")})
        EXPECT_TRUE(linhas.contains(linha)) << linha.toStdString() << "\n" << linhas.join(u'\n').toStdString();
}

TEST_F(JanelaComissoesTest, PeriodChecksAndNoDataEachShowTheirMessageAndStop)
{
    Abrir();
    struct Caso {
        QString inicio, fim, mensagem;
    };
    const Caso casos[] = {
        {QString(), QStringLiteral("31/05/2024"), QStringLiteral("Informe a Data do Faturamento!")},
        {QStringLiteral("31/02/2024"), QStringLiteral("31/05/2024"), QStringLiteral("Data inválida!")},
        {QStringLiteral("01/05/2024"), QStringLiteral("1_/5_/2024"), QStringLiteral("Data inválida!")},
        {QStringLiteral("10/05/2024"), QStringLiteral("09/05/2024"),
         QStringLiteral("Data Inicial do Faturamento não pode ser maior que a final!")},
        {QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"), QStringLiteral("Não Existe Dados para Exibição")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem.toStdString());
        {
            // The editors leave the focus as they may (one with no date
            // keeps it, with its message).
            TMessageBoxLog antes;
            janela->edtDataFatIni->setText(c.inicio);
            janela->edtDataFatFim->setText(c.fim);
            janela->cmbEmpresa->setFocus();
        }
        TMessageBoxLog log;
        QTest::mouseClick(janela->B_Imprime, Qt::LeftButton);
        EXPECT_EQ(log.Texts(), QStringList{c.mensagem});
        EXPECT_TRUE(janela->isVisible());
        // The filters' checks stop before the queries are opened.
        if (c.mensagem != QStringLiteral("Não Existe Dados para Exibição")) {
            EXPECT_FALSE(janela->Relatorio.Q_Relatorio.Active());
        }
    }
}

// A date editor left with a text that is no date says so and keeps the
// focus; an empty one or a date lets it go.
TEST_F(JanelaComissoesTest, ADateEditorLeftWithNoDateSaysSoAndKeepsTheFocus)
{
    Abrir();
    struct Caso {
        const char* teclas;
        bool recusada;
    };
    const Caso casos[] = {{"31022024", true}, {"1", true}, {"0105", true}, {"29022024", false}, {"", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.teclas);
        janela->edtDataFatIni->setFocus();
        QTest::keyClick(janela->edtDataFatIni, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(janela->edtDataFatIni, Qt::Key_Delete);
        QTest::keyClicks(janela->edtDataFatIni, QString::fromLatin1(c.teclas));
        TMessageBoxLog log;
        QTest::keyClick(janela->edtDataFatIni, Qt::Key_Tab);
        EXPECT_EQ(log.Texts(), c.recusada ? QStringList{QStringLiteral("Data inválida!")} : QStringList{});
        EXPECT_EQ(QApplication::focusWidget(), c.recusada ? janela->edtDataFatIni : janela->edtDataFatFim);
    }
}

TEST_F(JanelaComissoesTest, TeamsGoToTheScratchTableAndTheHeader)
{
    Abrir();
    janela->mmEquipe->setFocus();
    QTest::keyClicks(janela->mmEquipe, QStringLiteral("12"));
    QTest::keyClick(janela->mmEquipe, Qt::Key_Return); // Enter starts a new line here
    QTest::keyClick(janela->mmEquipe, Qt::Key_Return);
    QTest::keyClicks(janela->mmEquipe, QStringLiteral("  7 "));
    EXPECT_EQ(QApplication::focusWidget(), janela->mmEquipe);
    QTest::keyClick(janela->mmEquipe, Qt::Key_Tab);
    EXPECT_EQ(janela->lnlEquipeVenda->Caption(), QString());

    janela->CarregarEquipes();
    EXPECT_EQ(Clausulas(), (QStringList{QStringLiteral("12"), QStringLiteral("7")}));
    EXPECT_EQ(janela->v_equipes_cabecalho, QStringLiteral("12, 7"));

    janela->mmEquipe->SetText(QStringLiteral("  \n"));
    janela->CarregarEquipes();
    EXPECT_TRUE(Clausulas().isEmpty());
    EXPECT_EQ(janela->v_equipes_cabecalho, QStringLiteral("< Todas >"));
}

// A typed agent code passes when the agent lookup would offer the agent:
// a member of one of the user's teams, any member for a user who sees the
// whole team's orders, only himself for the others.
TEST_F(JanelaComissoesTest, ATypedAgentIsCheckedAsTheLookupOffersAgents)
{
    const QString invalido =
        QStringLiteral("Representante Inválido! Não Cadastrado no Sistema ou não pertence a esta equipe!");
    struct Caso {
        const char* usuario;
        const char* agente;
        QString nome; // empty: refused
    };
    const Caso casos[] = {
        {"GERENTE", "25", QStringLiteral("Álvaro Conceição Representações Ltda.")},
        {"GERENTE", "40", QStringLiteral("Cássio Magalhães Comércio Ltda.")},
        {"GERENTE", "99", QString()}, // no such agent
        // VENDEDOR sees only his own orders in team 12: himself (31), not
        // his team mate 25, nor 40 of team 7.
        {"VENDEDOR", "31", QStringLiteral("Bárbara Gonçalves")},
        {"VENDEDOR", "25", QString()},
        {"VENDEDOR", "40", QString()},
        // SUPERVISOR sees the whole of team 7 only.
        {"SUPERVISOR", "40", QStringLiteral("Cássio Magalhães Comércio Ltda.")},
        {"SUPERVISOR", "25", QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.usuario) + " typing " + c.agente);
        Abrir(QString::fromLatin1(c.usuario));
        TMessageBoxLog log;
        Digitar(janela->edtRep, QString::fromLatin1(c.agente));
        QTest::keyClick(janela->edtRep, Qt::Key_Tab);
        if (c.nome.isEmpty()) {
            EXPECT_EQ(log.Texts(), QStringList{invalido});
            EXPECT_EQ(double(janela->edtRep->Value()), 0.0);
            EXPECT_EQ(janela->lblRep->Caption(), QString());
            EXPECT_EQ(QApplication::focusWidget(), janela->edtRep);
        } else {
            EXPECT_TRUE(log.Texts().isEmpty()) << log.Texts().join(u'\n').toStdString();
            EXPECT_EQ(janela->lblRep->Caption(), c.nome);
            EXPECT_EQ(QString::number(double(janela->edtRep->Value())), QString::fromLatin1(c.agente));
        }
        Fechar();
    }
}

TEST_F(JanelaComissoesTest, F3LooksUpTeamsInTheMemoAndAgentsInTheAgentField)
{
    Abrir();
    // Answers the next lookup dialog: OK on its current row, or cancel.
    QString sql;
    auto responder = [&sql](bool aceitar) {
        QTimer::singleShot(0, [&sql, aceitar] {
            auto* dialogo = qobject_cast<TF_PesquisaGlobal5*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogo, nullptr);
            sql = dialogo->Query.SQL().Text();
            QTest::mouseClick(aceitar ? dialogo->B_OK : dialogo->B_Cancela, Qt::LeftButton);
        });
    };

    // F3 in the memo: the team lookup; cancelled, the memo stays as it was.
    janela->mmEquipe->setFocus();
    responder(false);
    QTest::keyClick(janela->mmEquipe, Qt::Key_F3);
    EXPECT_TRUE(sql.contains(QStringLiteral("/*PRG #347*/"))) << sql.toStdString();
    EXPECT_EQ(janela->mmEquipe->Text(), QString());
    // Accepted: the first of GERENTE's teams in code order (3, 7, 12)
    // becomes a line.
    responder(true);
    QTest::keyClick(janela->mmEquipe, Qt::Key_F3);
    EXPECT_EQ(janela->mmEquipe->Text(), QStringLiteral("3"));
    EXPECT_EQ(janela->lnlEquipeVenda->Caption(), QString());

    // F3 in the agent field: the agents of the typed team (only 25 in team 3).
    janela->edtRep->setFocus();
    sql.clear();
    responder(true);
    QTest::keyClick(janela->edtRep, Qt::Key_F3);
    EXPECT_TRUE(sql.contains(QStringLiteral("NOME_FANTASIA")) && sql.contains(QStringLiteral("clausula_in")))
        << sql.toStdString();
    EXPECT_EQ(double(janela->edtRep->Value()), 25.0);
    EXPECT_EQ(janela->lblRep->Caption(), QStringLiteral("Álvaro Conceição Representações Ltda."));

    // F3 elsewhere opens nothing.
    sql.clear();
    janela->edtDataFatIni->setFocus();
    QTest::keyClick(janela->edtDataFatIni, Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(sql.isEmpty());
}

TEST_F(JanelaComissoesTest, TheReportPrintsTheFiltersAsTheEditorsShowThem)
{
    Abrir();
    Maio();
    janela->mmEquipe->SetText(QStringLiteral("12\n7"));
    janela->AbrirRelatorio();
    EXPECT_EQ(Clausulas(), (QStringList{QStringLiteral("12"), QStringLiteral("7")}));
    const auto doc = janela->ppRelatorio->generate();
    const QStringList linhas = orvex::report::test::Lines(*doc, 0);
    EXPECT_EQ(
        linhas.mid(1, 4),
        (QStringList{QStringLiteral("Empresa: | ( 01) Frigorífico Teste Ltda."), QStringLiteral("Agente: |  < Todos >"),
                     QStringLiteral("Período: | 01/05/2024 a 31/05/2024"), QStringLiteral("Equipes: | 12, 7")}));
    // The scratch rows stay after the run.
    EXPECT_EQ(Clausulas().size(), 2);
}

TEST_F(JanelaComissoesTest, VisualizaShowsThePreviewAndPagesThroughIt)
{
    Abrir();
    Maio();
    bool visto = false;
    const orvex::test::WhenReady preview(PreviewPronto, [&] {
        visto = F_Preview->isVisible();
        QTest::keyClick(F_Preview->NumEdit1, Qt::Key_Escape);
    });
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    EXPECT_TRUE(visto);
    EXPECT_EQ(F_Preview, nullptr);
    EXPECT_TRUE(janela->Relatorio.Q_Relatorio.Active());
}

// While the report's statements run the window shows that it works and
// answers "Cancelar", Esc and "&Sair" (or its close button) only: each
// stops the statement at once, the action ends without a word and the
// window comes back as it was ("&Sair" and the close button then close it).
TEST_F(JanelaComissoesTest, TheReportsStatementsStopOnCancelarEscOrSair)
{
    Abrir();
    Maio();
    const struct {
        const char* como;
        std::function<void()> parar;
    } casos[] = {
        {"Cancelar", [this] { QTest::mouseClick(janela->B_Cancelar, Qt::LeftButton); }},
        {"Esc", [this] { QTest::keyClick(janela, Qt::Key_Escape); }},
        {"Sair", [this] { QTest::mouseClick(janela->B_Sair, Qt::LeftButton); }},
        {"the window's close button", [this] { janela->close(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        if (!janela->isVisible()) { // closed by the case before
            janela->show();
            janela->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
        }
        bool ocupada = false;
        const orvex::test::WhenReady consultando([this] { return janela->B_Cancelar->isVisible(); },
                                                 [&] {
                                                     const QCursor* cursor = QApplication::overrideCursor();
                                                     ocupada = janela->PB_Consultas->isVisible()
                                                         && !janela->B_Visualiza->isEnabled()
                                                         && !janela->cmbEmpresa->isEnabled()
                                                         && janela->B_Sair->isEnabled() && cursor
                                                         && cursor->shape() == Qt::BusyCursor;
                                                     c.parar();
                                                 });
        bool calada = false;
        try {
            janela->ExecutarConsultas(janela->ppRelatorio, [] {
                orvex::db::Query q(QStringLiteral("Data_Base"));
                q.SQL().Add(orvex::test::LongStatement(QStringLiteral("count(*)")));
                q.Open();
            });
        } catch (const orvex::forms::EAbort&) {
            calada = true;
        }
        EXPECT_TRUE(consultando.Ran());
        EXPECT_TRUE(ocupada);
        EXPECT_TRUE(calada);
        EXPECT_FALSE(janela->B_Cancelar->isVisible());
        EXPECT_FALSE(janela->PB_Consultas->isVisible());
        EXPECT_TRUE(janela->B_Visualiza->isEnabled());
        EXPECT_TRUE(janela->cmbEmpresa->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (QString::fromLatin1(c.como) != QLatin1String("Cancelar")
            && QString::fromLatin1(c.como) != QLatin1String("Esc")) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !janela->isVisible(); }, 5000));
        } else {
            // The connection goes on: the report's own statements run.
            EXPECT_TRUE(janela->isVisible());
            janela->AbrirRelatorio();
            EXPECT_TRUE(janela->Relatorio.TemDados());
        }
    }
}

// "&Imprime" has no preview to wait in: both statements run aside (busy
// bar, "Cancelar") before the first line is laid out, beside each other
// or in turn (a transaction open on the session's connection: no second
// one); "&Visualiza" in turn runs the summary's when the pages reach it.
TEST_F(JanelaComissoesTest, ImprimeRunsTheSummarysStatementAsideBeforePrinting)
{
    Abrir();
    Maio();
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("impresso.pdf"));
    orvex::report::SetPrinterProvider([&] {
        auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
        impressora->setOutputFormat(QPrinter::PdfFormat);
        impressora->setOutputFileName(arquivo);
        return impressora;
    });
    orvex::report::SetPrintDialog([](QPrinter&, int, QWidget*) { return true; });
    struct Restaurar {
        ~Restaurar()
        {
            orvex::report::SetPrinterProvider({});
            orvex::report::SetPrintDialog({});
        }
    } restaurar;
    const struct {
        const char* botao;
        bool aoLado; // a second connection is to be had
        bool resumoAntes; // the summary's statement ran before the first line
    } casos[] = {
        {"Visualiza", false, false},
        {"Imprime", false, true},
        {"Imprime", true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.botao) + (c.aoLado ? " beside" : " in turn"));
        const bool imprime = QLatin1String(c.botao) == QLatin1String("Imprime");
        QFile::remove(arquivo);
        janela->Relatorio.QResumo.Close();
        struct Transacao {
            orvex::db::Connection* conexao;
            ~Transacao()
            {
                if (conexao)
                    conexao->executeScript(QStringLiteral("ROLLBACK"));
            }
        } transacao{c.aoLado ? nullptr : m_host->connection.get()};
        if (transacao.conexao)
            transacao.conexao->executeScript(QStringLiteral("BEGIN"));
        std::optional<bool> resumoAberto;
        auto chave = janela->ppRelatorio->RegionKey;
        janela->ppRelatorio->RegionKey = [&, chave](orvex::report::Band& b) {
            if (!resumoAberto)
                resumoAberto = janela->Relatorio.QResumo.Active();
            return chave(b);
        };
        const orvex::test::WhenReady preview([imprime] { return imprime || PreviewPronto(); },
                                             [imprime] {
                                                 if (!imprime)
                                                     QTest::mouseClick(F_Preview->B_Sair, Qt::LeftButton);
                                             });
        TMessageBoxLog mensagens;
        QTest::mouseClick(imprime ? janela->B_Imprime : janela->B_Visualiza, Qt::LeftButton);
        janela->ppRelatorio->RegionKey = chave;
        EXPECT_EQ(mensagens.Texts(), QStringList());
        ASSERT_TRUE(resumoAberto.has_value());
        EXPECT_EQ(*resumoAberto, c.resumoAntes);
        EXPECT_EQ(janela->Relatorio.ConexaoDoResumo().expired(), !c.aoLado);
        EXPECT_EQ(QFile::exists(arquivo), imprime);
    }
}

// The preview left while the summary's statement runs on the engine (a
// statement that would run for hours stands in for it): the statement is
// stopped and freed, the window answers as before and runs the report
// again whole. Esc stops the run and keeps the pages; "&Sair" closes.
TEST_F(JanelaComissoesTest, ThePreviewLeftDuringTheSummarysStatementStopsIt)
{
    Abrir();
    Maio();
    const struct {
        const char* como;
        bool fecha;
    } casos[] = {{"Esc", false}, {"Sair", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        orvex::db::Query longa(QStringLiteral("Data_Base"));
        longa.SQL().Add(orvex::test::LongStatement(QStringLiteral("count(*)")));
        orvex::report::QueryRowSource resumo(longa);
        resumo.setOpener([&longa] { longa.Open(); });
        janela->ppRelatorio->setPipeline(QStringLiteral("ppBDEPipelineResumo"), &resumo);
        const orvex::test::WhenReady consultando(
            [] { return F_Preview && F_Preview->ppViewer1->GenerationProgress().Statement; },
            [&] {
                orvex::report::Viewer& v = *F_Preview->ppViewer1;
                QTest::keyClick(F_Preview->NumEdit1, Qt::Key_Escape);
                if (!c.fecha) {
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !v.Generating(); }, 5000));
                    EXPECT_TRUE(F_Preview->isVisible());
                    EXPECT_FALSE(v.document()->Complete);
                    EXPECT_TRUE(F_Preview->L_Status->Caption().endsWith(
                        QStringLiteral("relatório incompleto (geração interrompida)")));
                    QTest::keyClick(F_Preview->NumEdit1, Qt::Key_Escape);
                } else {
                    QTest::mouseClick(F_Preview->B_Sair, Qt::LeftButton);
                }
            });
        QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
        EXPECT_TRUE(consultando.Ran());
        EXPECT_EQ(F_Preview, nullptr);
        EXPECT_FALSE(longa.Active());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(janela->B_Visualiza->isEnabled());

        // The report's own summary again: the connection goes on.
        orvex::report::QueryRowSource proprio(janela->Relatorio.QResumo);
        proprio.setOpener([this] { janela->Relatorio.AbrirResumo(); });
        janela->ppRelatorio->setPipeline(QStringLiteral("ppBDEPipelineResumo"), &proprio);
        bool inteiro = false;
        const orvex::test::WhenReady pronto(PreviewPronto, [&] {
            inteiro = F_Preview->ppViewer1->document()->Complete;
            QTest::mouseClick(F_Preview->B_Sair, Qt::LeftButton);
        });
        QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
        EXPECT_TRUE(inteiro);
        janela->ppRelatorio->setPipeline(QStringLiteral("ppBDEPipelineResumo"), nullptr);
    }
}

// The preview left at its first page, before the report reaches its
// summary: the summary's statement, still running beside, stops with it.
TEST_F(JanelaComissoesTest, ThePreviewLeftBeforeTheSummaryStopsItsStatement)
{
    Abrir();
    Maio();
    janela->Relatorio.QResumo.SQL().Add(InstrucaoSemFim());
    std::weak_ptr<orvex::db::Connection> aoLado;
    bool corria = false;
    const orvex::test::WhenReady mostrado([] { return F_Preview && F_Preview->isVisible(); },
                                          [&] {
                                              aoLado = janela->Relatorio.ConexaoDoResumo();
                                              corria = !aoLado.expired();
                                              QTest::mouseClick(F_Preview->B_Sair, Qt::LeftButton);
                                          });
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    EXPECT_TRUE(mostrado.Ran());
    EXPECT_TRUE(corria);
    EXPECT_EQ(F_Preview, nullptr);
    EXPECT_TRUE(aoLado.expired());
    EXPECT_FALSE(janela->Relatorio.QResumo.Active());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The report's two statements run side by side: "Cancelar" stops both,
// also the summary's alone once the detail's has run (printing waits for
// it under the busy bar), and the summary's own connection is closed when
// the window answers again.
TEST_F(JanelaComissoesTest, CancelarStopsBothStatementsSideBySide)
{
    const QString longa = InstrucaoSemFim();
    const struct {
        const char* caso;
        bool detalheLongo;
        bool comResumo; // as "&Imprime" runs them
    } casos[] = {{"both long", true, false}, {"the summary long", false, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Abrir();
        Maio();
        if (c.detalheLongo)
            janela->Relatorio.Q_Relatorio.SQL().Add(longa);
        janela->Relatorio.QResumo.SQL().Add(longa);
        std::weak_ptr<orvex::db::Connection> aoLado;
        const orvex::test::WhenReady consultando(
            [this] { return janela->B_Cancelar->isVisible() && !janela->Relatorio.ConexaoDoResumo().expired(); },
            [&] {
                aoLado = janela->Relatorio.ConexaoDoResumo();
                QTest::mouseClick(janela->B_Cancelar, Qt::LeftButton);
            });
        EXPECT_THROW(janela->AbrirRelatorio(c.comResumo), orvex::forms::EAbort);
        EXPECT_TRUE(consultando.Ran());
        EXPECT_TRUE(aoLado.expired());
        EXPECT_FALSE(janela->Relatorio.QResumo.Active());
        EXPECT_FALSE(janela->B_Cancelar->isVisible());
        Fechar();
    }
}

// The report on screen exports from its preview: Ctrl+E opens the export
// dialog on the report's own rows, which the workbook then holds.
TEST_F(JanelaComissoesTest, ThePreviewExportsTheReportShown)
{
    Abrir();
    Maio();
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("comissoes.xlsx"));
    TMessageBoxLog mensagens;
    bool exportou = false;
    // Once the export dialog shows modally (creating it runs pending events).
    QTimer espera;
    espera.setInterval(10);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        TF_RelatorioExportar* d = F_RelatorioExportar;
        if (!d || !d->Modal() || exportou)
            return;
        exportou = true;
        espera.stop();
        EXPECT_EQ(d->Q_Registro, &janela->Relatorio.Q_Relatorio);
        EXPECT_EQ(d->ppRelatorio, janela->ppRelatorio);
        d->caminho->setFocus();
        QTest::keyClicks(d->caminho, arquivo);
        QTest::mouseClick(d->B_Localiza, Qt::LeftButton);
        QTest::keyClick(d->caminho, Qt::Key_Escape);
    });
    const orvex::test::WhenReady preview(PreviewPronto, [&] {
        EXPECT_TRUE(F_Preview->B_Exportar->isVisible());
        espera.start();
        QTest::keyClick(F_Preview->NumEdit1, Qt::Key_E, Qt::ControlModifier);
        espera.stop();
        QTest::mouseClick(F_Preview->B_Sair, Qt::LeftButton);
    });
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    ASSERT_TRUE(exportou);
    EXPECT_EQ(mensagens.Texts(),
              QStringList{QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?")});
    const auto folhas = orvex::test::ReadXlsx(arquivo);
    ASSERT_EQ(folhas.size(), 1u);
    // A header row with the report's captions, then one row per detail row
    // of the report, figures in the report's formats.
    const auto& linhas = folhas[0].Rows;
    ASSERT_EQ(int(linhas.size()), janela->Relatorio.Q_Relatorio.RecordCount() + 1);
    QStringList cabecalho;
    for (const auto& celula : linhas[0])
        cabecalho << celula.Value.toString();
    EXPECT_EQ(cabecalho.mid(2, 3),
              (QStringList{QStringLiteral("Equipe"), QStringLiteral("Código Agente"), QStringLiteral("Agente")}));
    EXPECT_EQ(
        cabecalho.mid(8, 7),
        (QStringList{QStringLiteral("Faturado Qtde"), QStringLiteral("Faturado Peso"), QStringLiteral("Faturado Valor"),
                     QStringLiteral("Recebido Qtde"), QStringLiteral("Recebido Peso"), QStringLiteral("Recebido Valor"),
                     QStringLiteral("Comissão Valor")}));
    EXPECT_EQ(linhas[1][8].Format, QStringLiteral("#,0.000;-#,0.000"));
    EXPECT_EQ(linhas[1][10].Format, QStringLiteral("#,0.00;-#,0.00"));
    EXPECT_EQ(linhas[1][10].Type, QStringLiteral("n"));
}

} // namespace
