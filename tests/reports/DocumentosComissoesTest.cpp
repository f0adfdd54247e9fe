// The "Documentos" window behind a VEN111 line on the fixture database:
// both lists with their totals, the column-title sort and the export of
// the list that had the focus.

#include "host/HostFixture.h"
#include "library/Library.h"
#include "platform/format/Format.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/grid/DBGrid.h"
#include "platform/grid/DateEdit.h"
#include "platform/report/Viewer.h"
#include "reports/U_DocumentosComissoes.h"
#include "reports/U_RComissoesFaturamentoLiquidacao.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using orvex::reports::LinhaComissoes;
using orvex::reports::NivelLinha;

// Each test starts with the report already run for May 2024 and a documents window that has no
// line yet; the test picks a line with Linha and hands it to Abrir together with the report's
// parameters.
class DocumentosComissoesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings belong to the whole process; starting from the defaults keeps what an
        // earlier test left there out of the texts compared below.
        orvex::format::ProcessSettings() = orvex::format::Settings{};
        m_host = std::make_unique<orvex::host::OpenedHostDatabase>(orvex::host::openHostSession(
            m_file.path(), QStringLiteral("GERENTE"), QStringLiteral("1"), QStringLiteral("1")));
        orvex::library::CarregarBiblioteca();
        m_handle = std::make_unique<orvex::host::LentHandle>(*m_host->connection);
        orvex::library::DBSync(m_handle->get());
        janela = orvex::forms::Application().CreateForm<TF_RComissoesFaturamentoLiquidacao>();
        janela->Show();
        janela->edtDataFatIni->SetDate(QDate(2024, 5, 1));
        janela->edtDataFatFim->SetDate(QDate(2024, 5, 31));
        janela->AbrirRelatorio();
        documentos = orvex::forms::Application().CreateForm<TF_DocumentosComissoes>(janela);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed SetUp, so either window may still be null.
        // The rest is undone in the reverse of SetUp: windows, library, lent handle, then the host
        // whose connection the handle was made from.
        if (documentos)
            documentos->Free();
        if (janela)
            janela->Free();
        orvex::library::LibExit();
        m_handle.reset();
        m_host.reset();
    }

    // Puts the report's detail query on the line of team, agent and table.
    LinhaComissoes Linha(const QString& equipe, double agente, double tabela, orvex::reports::NivelLinha nivel)
    {
        // A reference to the report's own query, not a copy: the search moves its cursor and
        // leaves it on the row found, which DaLinhaAtual then reads. The level plays no part in
        // the search, so the same row can stand for one line or for its whole team.
        orvex::db::Query& q = janela->Relatorio.Q_Relatorio;
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName(QStringLiteral("codigo_equipe_venda")).AsString() == equipe
                && q.FieldByName(QStringLiteral("codigo_representante")).AsFloat() == agente
                && q.FieldByName(QStringLiteral("sequencial_tabela_preco")).AsFloat() == tabela)
                return LinhaComissoes::DaLinhaAtual(q, nivel);
        // ADD_FAILURE marks the test as failed but lets it run on, so the caller goes on with an
        // empty line.
        ADD_FAILURE() << "no such line";
        return {};
    }

    // Clicks the middle of a column's title, as a user would. The event goes to the header's
    // viewport, where Qt's item views take their mouse input, and the position is relative to it:
    // a section starting at 120 and 80 wide is clicked at x = 160.
    static void ClickTitle(orvex::grid::TDBGrid* grid, int column)
    {
        QHeaderView* h = grid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }

    orvex::test::HostFile m_file{"ven111.sql"};
    std::unique_ptr<orvex::host::OpenedHostDatabase> m_host;
    std::unique_ptr<orvex::host::LentHandle> m_handle;
    // Plain pointers, released through Free in TearDown and not by the fixture's destructor.
    TF_RComissoesFaturamentoLiquidacao* janela = nullptr;
    TF_DocumentosComissoes* documentos = nullptr;
};

TEST_F(DocumentosComissoesTest, ListsTheLinesDocumentsWithTotalsSortsAndExports)
{
    // P1: one invoice item; a credit of 200 and a reversal of 50.
    documentos->Abrir(janela->Relatorio.Parametros(), Linha(QStringLiteral("12"), 25, 1, NivelLinha::Linha));
    documentos->Show();
    EXPECT_EQ(documentos->Caption(), QStringLiteral("Documentos"));
    EXPECT_EQ(documentos->grdFaturados->RowCount(), 1);
    EXPECT_EQ(documentos->grdFaturados->CellText(0, 0), QStringLiteral("5001"));
    EXPECT_EQ(documentos->grdLiquidados->RowCount(), 2);
    EXPECT_EQ(documentos->grdLiquidados->CellText(0, 5), QStringLiteral("200,00"));
    // The reversal is listed with a minus sign, so the total received below is 200,00 - 50,00 =
    // 150,00.
    EXPECT_EQ(documentos->grdLiquidados->CellText(1, 5), QStringLiteral("-50,00"));
    EXPECT_TRUE(documentos->lbTotalFaturado->text().contains(QStringLiteral("Valor: 200,00")))
        << documentos->lbTotalFaturado->text().toStdString();
    EXPECT_TRUE(documentos->lbTotalLiquidado->text().contains(QStringLiteral("Recebido: 150,00")));
    EXPECT_TRUE(documentos->lbTotalLiquidado->text().contains(QStringLiteral("Comissão: 4,50")));

    // A title click sorts the list by that column.
    ClickTitle(documentos->grdLiquidados, 5);
    // The credit of 200,00 was on this row before the click, so finding the reversal here shows
    // that the order changed.
    EXPECT_EQ(documentos->grdLiquidados->CellText(0, 5), QStringLiteral("-50,00"));

    // The movements had the focus last: they go to the workbook.
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("liquidacoes.xlsx"));
    documentos->grdLiquidados->setFocus();
    // Replaces the file dialog, which would otherwise wait for a user. The lambda holds arquivo by
    // reference, so it may be called only while this test runs.
    documentos->SaveDialog1->Exec = [&](const orvex::forms::TSaveDialog&) { return arquivo; };
    orvex::forms::TMessageBoxLog mensagens;
    // The answer has to be in place before the click, because the question comes up while the
    // export is still running; exactly one message is expected.
    mensagens.Answer(orvex::forms::mrNo); // no spreadsheet program to open it
    documentos->b_imprime->Click();
    EXPECT_EQ(mensagens.Texts().size(), 1);
    QFile xlsx(arquivo);
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    // An xlsx file is a ZIP archive, and those begin with the letters PK; the contents of the
    // sheet are not checked here.
    EXPECT_TRUE(xlsx.read(2) == "PK");
}

TEST_F(DocumentosComissoesTest, ATeamsDocumentsAddUpToItsTotal)
{
    // Team 12 in May: invoiced 200 + 305 + 720 + 90, received 150 + 720.
    documentos->Abrir(janela->Relatorio.Parametros(), Linha(QStringLiteral("12"), 25, 1, NivelLinha::Equipe));
    // The agent and table passed above only locate a row of team 12; at team level the lists cover
    // the whole team, hence five invoiced rows where the line alone has one.
    EXPECT_EQ(documentos->grdFaturados->RowCount(), 5);
    EXPECT_TRUE(documentos->lbTotalFaturado->text().contains(QStringLiteral("Valor: 1.315,00")))
        << documentos->lbTotalFaturado->text().toStdString();
    EXPECT_TRUE(documentos->lbTotalLiquidado->text().contains(QStringLiteral("Recebido: 870,00")))
        << documentos->lbTotalLiquidado->text().toStdString();
}

// The preview names its lines: a double click on a detail line opens the
// documents behind it; the agents' subtotals and the teams' totals are
// named too.
TEST_F(DocumentosComissoesTest, ADoubleClickOnAPreviewLineOpensItsDocuments)
{
    orvex::report::Viewer viewer;
    viewer.resize(1000, 800);
    viewer.SetReport(janela->Relatorio.ppRelatorio.get());
    viewer.GenerateReport();
    viewer.show();
    // Waiting here keeps the event loop turning until the generation ends; the regions read below
    // are then those of the complete document.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.Generating(); }, 10000));
    const orvex::report::Document* doc = viewer.document();
    ASSERT_NE(doc, nullptr);
    const orvex::report::Region* p1 = nullptr;
    QSet<int> niveis;
    for (const orvex::report::Region& r : doc->regions()) {
        // Each region's key has to decode back into a report line; one that does not ends the test
        // and prints the key.
        const auto linha = LinhaComissoes::DaChave(r.Key);
        ASSERT_TRUE(linha) << r.Key.toStdString();
        niveis.insert(int(linha->Nivel));
        if (linha->Nivel == NivelLinha::Linha && linha->CodigoEquipe == QStringLiteral("12")
            && linha->CodigoRepresentante == 25 && linha->SequencialTabelaPreco == 1)
            p1 = &r;
    }
    // A set, so it tells that all three levels occur and no other, whatever the number of lines of
    // each.
    EXPECT_EQ(niveis, (QSet<int>{1, 2, 3}));
    ASSERT_NE(p1, nullptr);

    // No list can have -1 rows, so these values surviving to the end mean that the window was
    // never seen.
    int faturados = -1, liquidados = -1;
    // The window is modal: looked for and closed from the event loop.
    QTimer fechar;
    // While the window is open the double click below does not return, so the checking is done
    // from this timer. A tick that finds no visible window does nothing and the next one looks
    // again; Close ends the modal wait and lets the test go on.
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TF_DocumentosComissoes*>(w); d && d->isVisible()) {
                faturados = d->grdFaturados->RowCount();
                liquidados = d->grdLiquidados->RowCount();
                d->Close();
            }
    });
    // Has to be started before the double click, as nothing after that call runs until the window
    // closes.
    fechar.start(20);
    // Regions count pages from 0 and GotoPage from 1.
    viewer.GotoPage(p1->Page + 1);
    // Qt puts a scroll bar in a container inside the scroll area, so two parents up is the area
    // itself; its viewport, found by the object name Qt gives it, is the widget that takes the
    // mouse.
    QWidget* area = viewer.VerticalScrollBar()->parentWidget()->parentWidget()->findChild<QWidget*>(
        QStringLiteral("qt_scrollarea_viewport"));
    ASSERT_NE(area, nullptr);
    // Aims at half the line's height, clear of its neighbours: a region with top 40 and height 5
    // is hit at 42.5.
    QTest::mouseDClick(area, Qt::LeftButton, {}, viewer.PagePointToArea(QPointF(80, p1->Top + p1->Height / 2)));
    // The same counts as when the first test opens this line directly, so the region's key led to
    // the same documents.
    EXPECT_EQ(faturados, 1);
    EXPECT_EQ(liquidados, 2);
    // Outside every line: nothing.
    EXPECT_FALSE(viewer.ActivateRegionAt(QPointF(80, 1)));
}

} // namespace
