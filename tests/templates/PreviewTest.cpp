// The preview window driven with real keys and clicks while it is shown
// modally: one generation, paging, zoom items, the scrolling keys of the
// page field, the context-menu shortcuts.

#include "controls/NumEdit.h"
#include "platform/forms/Application.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/PopupMenu.h"
#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"
#include "support/QtPrinters.h"
#include "templates/U_Preview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <utility>

using namespace orvex::report;
using orvex::forms::Application;

namespace {

// 120 lines of 5 mm on A4 portrait: three pages.
const char* const Layout = R"({"name": "rel", "page": {"paper": "A4", "margins": 10}, "pipeline": "dados",
  "beforePrint": "relatorioAntes", "output": {"thumbnails": true},
  "bands": [
    {"type": "pageHeader", "name": "cab", "height": 10, "components": [
      {"type": "systemVariable", "name": "pag", "variable": "pageNofM", "width": 60, "height": 4}]},
    {"type": "detail", "name": "det", "height": 5, "components": [
      {"type": "dbText", "name": "n", "field": "n", "width": 30, "height": 4}]}]})";

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rows = std::make_unique<MemoryRowSource>(QStringList{QStringLiteral("N")});
        for (int i = 1; i <= 120; ++i)
            rows->addRow({QVariant(qlonglong(i))});
        report = Report::fromJson(QByteArray(Layout), QStringLiteral("preview"));
        report->setPipeline(QStringLiteral("dados"), rows.get());
        report->bindHandlers({{QStringLiteral("relatorioAntes"), [this](ReportObject&) { ++generations; }}});
        F_Preview = Application().CreateForm<TF_Preview>(nullptr);
        preview = F_Preview;
    }
    void TearDown() override { preview->Free(); }

    // Shows the preview modally and runs steps inside its modal loop; the
    // steps end by closing it.
    void Run(const std::function<void()>& steps)
    {
        bool ran = false;
        QObject waiting; // its timer goes with it
        QTimer::singleShot(0, &waiting, [&] {
            // The window opens with the focus in the page field.
            EXPECT_TRUE(QTest::qWaitForWindowActive(preview));
            for (int i = 0; i < 200 && QApplication::focusWidget() != preview->NumEdit1; ++i)
                QTest::qWait(10);
            if (waitForPages) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer().Generating(); }, 10000));
            }
            steps();
            ran = true;
            if (preview->ModalResult() == orvex::forms::mrNone)
                preview->Close();
        });
        preview->Execute(report.get());
        EXPECT_TRUE(ran);
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : preview;
        QTest::keyClick(target, Qt::Key(k), m);
    }
    void type(const QString& digits)
    {
        for (QChar c : digits)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // Picks a zoom item with the keyboard, as a user does.
    // Each step through the list is a change that sends the focus back to
    // the page field, so the list is focused again (Ctrl+Z) for every step.
    void pickZoom(const QString& item)
    {
        const int target = preview->AdrockComboBox1->findText(item);
        ASSERT_GE(target, 0);
        while (preview->AdrockComboBox1->currentIndex() != target) {
            key(Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(QApplication::focusWidget(), preview->AdrockComboBox1);
            key(preview->AdrockComboBox1->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_EQ(QApplication::focusWidget(), preview->NumEdit1);
        }
    }
    Viewer& viewer() { return *preview->ppViewer1; }
    QScrollBar& vbar() { return *viewer().VerticalScrollBar(); }

    std::unique_ptr<MemoryRowSource> rows;
    std::unique_ptr<Report> report;
    TF_Preview* preview = nullptr;
    int generations = 0;
    bool waitForPages = true; // the steps begin once the pages are all there
};

TEST_F(PreviewTest, GeneratesOnceAndPagesWithTheButtonsAndThePageField)
{
    Run([&] {
        EXPECT_EQ(generations, 1);
        EXPECT_EQ(QApplication::focusWidget(), preview->NumEdit1);
        EXPECT_EQ(viewer().PageCount(), 3);
        EXPECT_EQ(preview->L_Status->Caption(), QStringLiteral("Página 1 de 3"));
        EXPECT_TRUE(viewer().ThumbnailsVisible());

        QTest::mouseClick(preview->SpeedButton5, Qt::LeftButton);
        EXPECT_EQ(viewer().AbsolutePageNo(), 2);
        EXPECT_EQ(double(preview->NumEdit1->Value()), 2.0);
        QTest::mouseClick(preview->SpeedButton6, Qt::LeftButton);
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        QTest::mouseClick(preview->SpeedButton5, Qt::LeftButton); // bounded by the viewer
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        QTest::mouseClick(preview->SpeedButton4, Qt::LeftButton);
        EXPECT_EQ(viewer().AbsolutePageNo(), 2);
        QTest::mouseClick(preview->SpeedButton3, Qt::LeftButton);
        EXPECT_EQ(viewer().AbsolutePageNo(), 1);
        EXPECT_EQ(preview->L_Status->Caption(), QStringLiteral("Página 1 de 3"));

        // Enter goes to the typed page and the focus stays in the field.
        preview->NumEdit1->selectAll();
        type(QStringLiteral("3"));
        key(Qt::Key_Return);
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        EXPECT_EQ(QApplication::focusWidget(), preview->NumEdit1);

        // A page past the last, typed on the last: the field shows the page
        // shown, not the number typed.
        preview->NumEdit1->selectAll();
        type(QStringLiteral("99"));
        key(Qt::Key_Return);
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        EXPECT_EQ(double(preview->NumEdit1->Value()), 3.0);

        // Leaving the field with Tab does the same; coming back generates nothing.
        preview->NumEdit1->selectAll();
        type(QStringLiteral("2"));
        key(Qt::Key_Tab);
        EXPECT_EQ(viewer().AbsolutePageNo(), 2);
        key(Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), preview->NumEdit1);
        EXPECT_EQ(generations, 1);

        // Esc closes through "&Sair".
        key(Qt::Key_Escape);
        EXPECT_EQ(preview->ModalResult(), orvex::forms::mrCancel);
    });
    EXPECT_FALSE(preview->isVisible());
}

TEST_F(PreviewTest, ZoomItemsAndNormalSizeEqualsHundredPercent)
{
    Run([&] {
        EXPECT_EQ(viewer().GetZoomSetting(), ZoomSetting::PageWidth);
        pickZoom(QStringLiteral("Tamanho Normal"));
        EXPECT_EQ(viewer().ZoomPercentage(), 100);
        const int normalRange = viewer().VertRange();
        pickZoom(QStringLiteral("150%"));
        EXPECT_EQ(viewer().ZoomPercentage(), 150);
        pickZoom(QStringLiteral("100%"));
        EXPECT_EQ(viewer().ZoomPercentage(), 100);
        EXPECT_EQ(viewer().VertRange(), normalRange);
        pickZoom(QStringLiteral("Página Inteira"));
        EXPECT_EQ(viewer().GetZoomSetting(), ZoomSetting::WholePage);
        EXPECT_LE(viewer().VertRange(), viewer().PageAreaHeight() + 1);
        pickZoom(QStringLiteral("10%"));
        EXPECT_EQ(viewer().ZoomPercentage(), 10);
        pickZoom(QStringLiteral("Largura da Página"));
        EXPECT_EQ(viewer().GetZoomSetting(), ZoomSetting::PageWidth);
        // The page and its dead space fill the width: no horizontal scrolling.
        EXPECT_NEAR(viewer().HorzRange(), viewer().HorizontalScrollBar()->pageStep(), 2);
        EXPECT_EQ(viewer().HorizontalScrollBar()->maximum(), 0);
    });
}

TEST_F(PreviewTest, PageKeysScrollAndTurnPagesAtTheEnds)
{
    Run([&] {
        pickZoom(QStringLiteral("150%"));
        const int bottom = viewer().VertRange() - viewer().PageAreaHeight();
        ASSERT_GT(bottom, 100) << "the page must be taller than the window";

        key(Qt::Key_Down);
        EXPECT_EQ(vbar().value(), vbar().singleStep());
        key(Qt::Key_PageDown);
        EXPECT_EQ(vbar().value(), 11 * vbar().singleStep());
        key(Qt::Key_Up);
        EXPECT_EQ(vbar().value(), 10 * vbar().singleStep());

        // Page Up at the top of the first page: previous page (none), bottom of the page.
        key(Qt::Key_Home);
        EXPECT_EQ(vbar().value(), 0);
        key(Qt::Key_PageUp);
        EXPECT_EQ(viewer().AbsolutePageNo(), 1);
        EXPECT_EQ(vbar().value(), bottom);

        // Page Down at the bottom of the last page: next page (none), then its top.
        key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        key(Qt::Key_End);
        EXPECT_EQ(vbar().value(), bottom);
        key(Qt::Key_PageDown);
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        EXPECT_EQ(vbar().value(), 0);

        // Page Down at the bottom of a page that has a next one turns the page.
        key(Qt::Key_Home, Qt::ControlModifier);
        key(Qt::Key_End);
        key(Qt::Key_PageDown);
        EXPECT_EQ(viewer().AbsolutePageNo(), 2);
        EXPECT_EQ(vbar().value(), 0);

        // Ctrl+Shift+Home is not Ctrl alone: it scrolls to the top, the page stays.
        key(Qt::Key_Down);
        key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(viewer().AbsolutePageNo(), 2);
        EXPECT_EQ(vbar().value(), 0);
        key(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(viewer().AbsolutePageNo(), 1);
    });
    EXPECT_EQ(generations, 1);
}

TEST_F(PreviewTest, RestoredItKeepsItsSizeWithTheToolbarLineAtTheBottomAndTheZoomListWhole)
{
    Run([&] {
        // Restored, it is centred on the screen (how is tested with the forms;
        // this test screen is narrower than the window).
        EXPECT_TRUE(preview->isMaximized());
        EXPECT_EQ(preview->Position, orvex::forms::TPosition::ScreenCenter);
        preview->showNormal();
        QTRY_COMPARE(preview->size(), QSize(979, 692));

        // The toolbar's edge is one line along its bottom, not one through
        // the middle of its buttons.
        const QImage bar = preview->ToolBar1->grab().toImage();
        const QColor line = preview->ToolBar1->palette().color(QPalette::Dark);
        auto darkInRow = [&](int y) {
            int n = 0;
            for (int x = 0; x < bar.width(); ++x)
                n += bar.pixelColor(x, y).rgb() == line.rgb();
            return n;
        };
        EXPECT_EQ(darkInRow(bar.height() - 2), bar.width());
        EXPECT_LT(darkInRow(bar.height() / 2), bar.width() / 4);

        // The zoom list is wide enough for its longest item in the font it shows.
        auto* zoom = preview->AdrockComboBox1;
        EXPECT_GE(zoom->width(), zoom->sizeHint().width());
        EXPECT_LE(zoom->geometry().right(), preview->Panel3->contentsRect().right());
    });
}

TEST_F(PreviewTest, PrintingWithoutAPrinterWritesTheFileTheUserChose)
{
    if (orvex::report::PrinterDevice::available())
        GTEST_SKIP() << "this machine has a printer";
    report->AllowPrintToFile = true;
    QString proposed;
    const QString file = QDir::temp().filePath(QStringLiteral("orvex_preview_print_test.pdf"));
    QFile::remove(file);
    viewer().AskPrintFileName = [&](const QString& p) {
        proposed = p;
        return file;
    };
    Run([&] { key(Qt::Key_P, Qt::ControlModifier); });
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Report.pdf"))) << proposed.toStdString();
    EXPECT_TRUE(QFile::exists(file));
    QFile::remove(file);
}

// Page Down from the top of page 1 reaches the top of page 2 in as many
// presses as Page Up takes back, at every zoom, a page that fits the window
// included.
TEST_F(PreviewTest, PageDownAndPageUpAreSymmetricAtEveryZoom)
{
    Run([&] {
        for (const char* zoom : {"Página Inteira", "10%", "Largura da Página", "150%"}) {
            SCOPED_TRACE(zoom);
            pickZoom(QString::fromUtf8(zoom));
            key(Qt::Key_Home, Qt::ControlModifier);
            ASSERT_EQ(viewer().AbsolutePageNo(), 1);
            ASSERT_EQ(vbar().value(), 0);
            int down = 0;
            while (viewer().AbsolutePageNo() == 1 && down < 100) {
                key(Qt::Key_PageDown);
                ++down;
            }
            EXPECT_EQ(viewer().AbsolutePageNo(), 2);
            EXPECT_EQ(vbar().value(), 0);
            int up = 0;
            while ((viewer().AbsolutePageNo() != 1 || vbar().value() != 0) && up < 100) {
                key(Qt::Key_PageUp);
                ++up;
            }
            EXPECT_EQ(viewer().AbsolutePageNo(), 1);
            EXPECT_EQ(up, down);
        }
    });
}

TEST_F(PreviewTest, ThumbnailsOfLandscapePagesFitTheirStrip)
{
    QByteArray landscape(Layout);
    landscape.replace("\"paper\": \"A4\"", "\"paper\": \"A4\", \"orientation\": \"landscape\"");
    report = Report::fromJson(landscape, QStringLiteral("preview"));
    report->setPipeline(QStringLiteral("dados"), rows.get());
    report->bindHandlers({{QStringLiteral("relatorioAntes"), [](ReportObject&) {}}});
    Run([&] {
        auto* strip = viewer().findChild<QListView*>();
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(viewer().ThumbnailsVisible());
        QApplication::processEvents();
        // Whole pages side by side with nothing to scroll sideways.
        EXPECT_EQ(strip->horizontalScrollBar()->maximum(), 0);
        for (int row = 0; row < strip->model()->rowCount(); ++row) {
            const QRect item = strip->visualRect(strip->model()->index(row, 0));
            EXPECT_TRUE(strip->viewport()->rect().contains(QRect(item.left(), 0, item.width(), 1)))
                << "page " << row + 1 << ": " << item.left() << "+" << item.width() << " in "
                << strip->viewport()->width();
        }
    });
}

// The page area, where pages are painted and dragged on.
QWidget* pageArea(Viewer& v)
{
    return v.VerticalScrollBar()->parentWidget()->parentWidget()->findChild<QWidget*>(
        QStringLiteral("qt_scrollarea_viewport"));
}

TEST_F(PreviewTest, SearchBarFindsAsYouTypeStepsWithF3AndClosesWithEsc)
{
    // The numbers 1 to 120 on three pages of 53 lines: "11" is 11 on the
    // first page and 110 to 119 on the third.
    Run([&] {
        pickZoom(QStringLiteral("100%"));
        EXPECT_FALSE(preview->P_Localiza->isVisible());
        key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(preview->P_Localiza->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), preview->E_Localiza);
        type(QStringLiteral("11"));
        ASSERT_EQ(viewer().SearchHitCount(), 11);
        EXPECT_EQ(viewer().CurrentSearchHit(), 0);
        EXPECT_EQ(viewer().AbsolutePageNo(), 1);
        EXPECT_EQ(preview->L_Ocorrencias->Caption(), QStringLiteral("1 de 11 ocorrências"));
        ASSERT_TRUE(viewer().SearchListVisible());
        QListView* list = viewer().SearchList();
        EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("1: 11"));
        EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("3: 110"));

        // The current hit is marked on the page in its own colour.
        QApplication::processEvents();
        const QImage shown = pageArea(viewer())->grab().toImage();
        int marked = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                marked += c.red() > 240 && c.green() > 170 && c.green() < 210 && c.blue() > 90 && c.blue() < 140;
            }
        EXPECT_GT(marked, 20);

        key(Qt::Key_F3);
        EXPECT_EQ(viewer().CurrentSearchHit(), 1);
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        EXPECT_EQ(double(preview->NumEdit1->Value()), 3.0);
        key(Qt::Key_F3, Qt::ShiftModifier);
        key(Qt::Key_F3, Qt::ShiftModifier); // round to the last
        EXPECT_EQ(viewer().CurrentSearchHit(), 10);
        EXPECT_EQ(preview->L_Ocorrencias->Caption(), QStringLiteral("11 de 11 ocorrências"));

        // A hit of the list shows its page, scrolled to the line.
        pickZoom(QStringLiteral("150%"));
        const QRect row = list->visualRect(list->model()->index(5, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        EXPECT_EQ(viewer().CurrentSearchHit(), 5);
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        const SearchHit& hit = viewer().SearchResult().hits()[5];
        const double lineTop = viewer().document()->page(2).items().at(std::size_t(hit.Item)).top();
        const int y = viewer().PagePointToArea(QPointF(0, lineTop)).y();
        EXPECT_GE(y, 0);
        EXPECT_LT(y, viewer().PageAreaHeight() / 2);

        // A text that is not there: nothing, and the bar says so.
        key(Qt::Key_F, Qt::ControlModifier);
        type(QStringLiteral("x"));
        EXPECT_EQ(viewer().SearchHitCount(), 0);
        EXPECT_EQ(preview->L_Ocorrencias->Caption(), QStringLiteral("Nenhuma ocorrência"));

        // Esc in the bar closes the bar, not the window.
        key(Qt::Key_Escape);
        EXPECT_FALSE(preview->P_Localiza->isVisible());
        EXPECT_EQ(preview->ModalResult(), orvex::forms::mrNone);
        EXPECT_EQ(QApplication::focusWidget(), preview->NumEdit1);
        EXPECT_FALSE(viewer().SearchListVisible());
    });
}

// Groups of 20 lines, each starting with a header line that names it.
const char* const GroupedLayout = R"({"name": "rel", "page": {"paper": "A4", "margins": 10}, "pipeline": "dados",
  "output": {"outline": false}, "groups": [{"name": "grupo", "field": "g"}],
  "bands": [
    {"type": "pageHeader", "name": "cab", "height": 10, "components": [
      {"type": "systemVariable", "name": "pag", "variable": "pageNofM", "width": 60, "height": 4}]},
    {"type": "groupHeader", "group": "grupo", "height": 5, "components": [
      {"type": "dbText", "field": "g", "width": 60, "height": 4}]},
    {"type": "detail", "name": "det", "height": 5, "components": [
      {"type": "dbText", "name": "n", "field": "n", "left": 10, "width": 30, "height": 4},
      {"type": "dbText", "field": "v", "format": "#,0.00", "align": "right", "left": 50, "width": 40, "height": 4}]}]})";

class GroupedPreviewTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        rows = std::make_unique<MemoryRowSource>(
            QStringList{QStringLiteral("G"), QStringLiteral("N"), QStringLiteral("V")});
        for (int i = 1; i <= 120; ++i)
            rows->addRow({QStringLiteral("Grupo %1").arg((i - 1) / 20 + 1), QVariant(qlonglong(i)), i * 1000.5});
        report = Report::fromJson(QByteArray(GroupedLayout), QStringLiteral("preview"));
        report->setPipeline(QStringLiteral("dados"), rows.get());
    }
};

TEST_F(GroupedPreviewTest, TheMapPanelShowsWhereGroupsStartAndFollowsThePages)
{
    Run([&] {
        QTreeView* tree = viewer().MapTree();
        EXPECT_FALSE(viewer().MapVisible()); // the report starts without it
        QTest::mouseClick(preview->B_Mapa, Qt::LeftButton);
        ASSERT_TRUE(viewer().MapVisible());
        EXPECT_EQ(viewer().MapCaption(), QStringLiteral("Mapa do Relatório"));
        ASSERT_EQ(tree->model()->rowCount(), 6);
        EXPECT_EQ(tree->model()->index(3, 0).data().toString(), QStringLiteral("Grupo 4"));
        EXPECT_EQ(viewer().CurrentMapNode(), 0);

        // Grupo 4 starts on the second page (47 lines and headers a page).
        QApplication::processEvents();
        const QRect node = tree->visualRect(tree->model()->index(3, 0));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, node.center());
        const OutlineEntry& start = viewer().document()->outline()[3];
        EXPECT_EQ(viewer().AbsolutePageNo(), start.Page + 1);
        EXPECT_EQ(start.Page, 1);
        const int y = viewer().PagePointToArea(QPointF(0, start.Top)).y();
        EXPECT_GE(y, 0);
        EXPECT_LT(y, viewer().PageAreaHeight() / 2);
        EXPECT_EQ(viewer().CurrentMapNode(), 3);
        EXPECT_EQ(tree->currentIndex(), tree->model()->index(3, 0));

        // Paging moves the selection to the group in force at the top:
        // Grupo 6 starts at the foot of the second page.
        key(Qt::Key_Home);
        QTest::mouseClick(preview->SpeedButton5, Qt::LeftButton);
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        EXPECT_EQ(viewer().CurrentMapNode(), 5);
        EXPECT_EQ(tree->currentIndex().data().toString(), QStringLiteral("Grupo 6"));
        key(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(viewer().CurrentMapNode(), 0);
        QTest::mouseClick(preview->B_Mapa, Qt::LeftButton);
        EXPECT_FALSE(viewer().MapVisible());
    });
}

TEST_F(GroupedPreviewTest, ADraggedRectangleIsCopiedAsRowsAndColumnsWithCtrlC)
{
    Run([&] {
        pickZoom(QStringLiteral("100%"));
        // Nothing selected: Ctrl+C is the page field's own.
        EXPECT_FALSE(preview->Copiar1->isEnabled());
        // The first group's header at 20 mm, its lines from 25 mm: take
        // the header and two lines with both columns. The header's box
        // runs over both columns; it prints over the first.
        QWidget* area = pageArea(viewer());
        const QPoint from = viewer().PagePointToArea(QPointF(5, 19));
        const QPoint to = viewer().PagePointToArea(QPointF(120, 34));
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        QTest::mouseMove(area, (from + to) / 2);
        QTest::mouseMove(area, to);
        QTest::mouseRelease(area, Qt::LeftButton, {}, to);
        ASSERT_TRUE(viewer().HasSelection());
        EXPECT_TRUE(preview->Copiar1->isEnabled());
        orvex::forms::SetClipboardText(QString());
        key(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(orvex::forms::ClipboardText(), QStringLiteral("Grupo 1\t\n1\t1.000,50\n2\t2.001,00\n"));
        EXPECT_EQ(orvex::forms::ClipboardHtml(),
                  QStringLiteral("<table><tr><td>Grupo 1</td><td></td></tr><tr><td>1</td><td>1.000,50</td></tr>"
                                 "<tr><td>2</td><td>2.001,00</td></tr></table>"));
        // A click ends the selection.
        QTest::mouseClick(area, Qt::LeftButton, {}, from);
        EXPECT_FALSE(viewer().HasSelection());
        EXPECT_FALSE(preview->Copiar1->isEnabled());
    });
}

TEST_F(PreviewTest, CtrlWheelZoomsAndTheWheelAloneScrolls)
{
    Run([&] {
        pickZoom(QStringLiteral("100%"));
        QWidget* area = pageArea(viewer());
        auto wheel = [&](int delta, Qt::KeyboardModifiers m) {
            QWheelEvent e(QPointF(50, 50), area->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          m, Qt::NoScrollPhase, false);
            QApplication::sendEvent(area, &e);
        };
        wheel(120, Qt::ControlModifier);
        EXPECT_EQ(viewer().ZoomPercentage(), 110);
        wheel(-240, Qt::ControlModifier);
        EXPECT_EQ(viewer().ZoomPercentage(), 90);
        wheel(60, Qt::ControlModifier); // half a notch: nothing yet
        EXPECT_EQ(viewer().ZoomPercentage(), 90);
        wheel(60, Qt::ControlModifier);
        EXPECT_EQ(viewer().ZoomPercentage(), 100);
        ASSERT_EQ(vbar().value(), 0);
        wheel(-120, Qt::NoModifier);
        EXPECT_GT(vbar().value(), 0);
        EXPECT_EQ(viewer().ZoomPercentage(), 100);
    });
}

// The summary's rows, as a statement run on another thread brings them:
// closed until open() returns, which waits until the test lets it, or
// raises as a stopped statement does once the report's cancel stops it.
class GatedSource : public MemoryRowSource {
public:
    using MemoryRowSource::MemoryRowSource;
    bool isOpen() const override { return m_open; }
    bool opensOnDemand() const override { return !m_open; }
    void open() override
    {
        std::unique_lock lock(m_mutex);
        m_running = true;
        m_changed.wait(lock, [this] { return m_release || m_stop; });
        m_running = false;
        if (std::exchange(m_stop, false))
            throw std::runtime_error("ORA-01013: user requested cancel of current operation");
        m_open = true;
    }
    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_release = true;
        }
        m_changed.notify_all();
    }
    // As an interrupt: nothing happens when the statement is not running.
    void stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = m_running;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_release = false, m_stop = false, m_running = false;
    std::atomic<bool> m_open{false};
};

// 120 lines (pages of 53) and a summary read from its own statement: the
// third page waits for that statement.
const char* const SummaryLayout = R"({"name": "rel", "page": {"paper": "A4", "margins": 10}, "pipeline": "dados",
  "output": {"thumbnails": true},
  "bands": [
    {"type": "pageHeader", "name": "cab", "height": 10, "components": [
      {"type": "systemVariable", "name": "pag", "variable": "pageNofM", "width": 60, "height": 4}]},
    {"type": "detail", "name": "det", "height": 5, "beforePrint": "detalheAntes", "components": [
      {"type": "dbText", "name": "n", "field": "n", "width": 30, "height": 4}]},
    {"type": "summary", "name": "sum", "height": 5, "components": [
      {"type": "subReport", "name": "sub", "report": {"pipeline": "resumo", "bands": [
        {"type": "detail", "name": "subDet", "height": 5, "components": [
          {"type": "dbText", "name": "t", "field": "t", "width": 30, "height": 4}]}]}}]}]})";

class LivePreviewTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        waitForPages = false;
        makeReport();
    }
    void makeReport()
    {
        summary = std::make_unique<GatedSource>(QStringList{QStringLiteral("T")},
                                                std::vector<std::vector<QVariant>>{{QStringLiteral("Resumo")}});
        report = Report::fromJson(QByteArray(SummaryLayout), QStringLiteral("preview"));
        report->setPipeline(QStringLiteral("dados"), rows.get());
        report->setPipeline(QStringLiteral("resumo"), summary.get());
        report->Interrupt = [this] { summary->stop(); };
        const Pipeline& dados = report->pipeline(QStringLiteral("dados"));
        report->bindHandlers({{QStringLiteral("detalheAntes"), [this, &dados](ReportObject&) {
                                   if (onRow && dados.asFloat(QStringLiteral("N")) == onRow)
                                       atRow();
                               }}});
    }
    // Another preview window and report for the next run.
    void anew()
    {
        preview->Free();
        preview = F_Preview = Application().CreateForm<TF_Preview>(nullptr);
        makeReport();
    }
    bool waitForStatement()
    {
        return QTest::qWaitFor([&] { return viewer().GenerationProgress().Statement; }, 10000);
    }
    bool waitForTheEnd()
    {
        return QTest::qWaitFor([&] { return !viewer().Generating(); }, 10000);
    }
    // The first text of each page shown: its "Página N de M".
    QStringList pageNumbers()
    {
        QStringList out;
        for (int p = 0; p < viewer().PageCount(); ++p)
            out << viewer().document()->texts(p).front().Text;
        return out;
    }
    QListView& thumbnails()
    {
        for (QListView* l : viewer().findChildren<QListView*>())
            if (l->viewMode() == QListView::IconMode)
                return *l;
        throw std::logic_error("no thumbnails");
    }

    std::unique_ptr<GatedSource> summary;
    int onRow = 0; // the row whose band calls atRow
    std::function<void()> atRow;
};

TEST_F(LivePreviewTest, PagesShowAsTheyComeAndThePreviewAnswersMeanwhile)
{
    Run([&] {
        ASSERT_TRUE(waitForStatement());
        // Two pages are there; the third waits for the summary's statement.
        EXPECT_TRUE(viewer().Generating());
        EXPECT_EQ(pageNumbers(), (QStringList{QStringLiteral("Página 1 de ?"), QStringLiteral("Página 2 de ?")}));
        EXPECT_EQ(preview->L_Status->Caption(), QStringLiteral("Página 1 de ? - executando consulta..."));
        EXPECT_TRUE(preview->B_Cancelar->isVisible());
        EXPECT_TRUE(preview->PB_Geracao->isVisible());
        EXPECT_FALSE(preview->B_Imprime->isEnabled());

        // Meanwhile it pages, zooms, shows its thumbnails and searches.
        QTest::mouseClick(preview->SpeedButton6, Qt::LeftButton);
        EXPECT_EQ(viewer().AbsolutePageNo(), 2);
        EXPECT_EQ(double(preview->NumEdit1->Value()), 2.0);
        pickZoom(QStringLiteral("50%"));
        EXPECT_EQ(viewer().ZoomPercentage(), 50);
        EXPECT_EQ(thumbnails().model()->rowCount(), 2);
        viewer().Search(QStringLiteral("60"), false);
        EXPECT_EQ(viewer().SearchHitCount(), 1);
        viewer().Search(QStringLiteral("Resumo"), false);
        EXPECT_EQ(viewer().SearchHitCount(), 0);

        // The statement ends: the last page comes, and every page says of
        // how many; the page shown stays, the search finds the new page.
        summary->release();
        ASSERT_TRUE(waitForTheEnd());
        EXPECT_EQ(pageNumbers(),
                  (QStringList{QStringLiteral("Página 1 de 3"), QStringLiteral("Página 2 de 3"),
                               QStringLiteral("Página 3 de 3")}));
        EXPECT_EQ(viewer().AbsolutePageNo(), 2);
        EXPECT_EQ(preview->L_Status->Caption(), QStringLiteral("Página 2 de 3"));
        EXPECT_EQ(thumbnails().model()->rowCount(), 3);
        EXPECT_EQ(viewer().SearchHitCount(), 1);
        EXPECT_FALSE(preview->B_Cancelar->isVisible());
        EXPECT_TRUE(preview->B_Imprime->isEnabled());
        EXPECT_TRUE(viewer().document()->Complete);
        // The pages of a run at once.
        const auto whole = report->generate();
        ASSERT_EQ(whole->pageCount(), 3);
        for (int p = 0; p < 3; ++p) {
            QStringList shown, made;
            for (const TextRun& t : viewer().document()->texts(p))
                shown << t.Text;
            for (const TextRun& t : whole->texts(p))
                made << t.Text;
            EXPECT_EQ(shown, made);
        }
    });
}

// A search typed while the pages are still coming goes on over the pages
// that come after it: their hits show in the bar and in the hit list.
TEST_F(LivePreviewTest, ASearchFindsWhatThePagesThatComeLaterHold)
{
    Run([&] {
        ASSERT_TRUE(waitForStatement());
        key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(QApplication::focusWidget(), preview->E_Localiza);
        QTest::keyClicks(preview->E_Localiza, QStringLiteral("resumo"));
        EXPECT_EQ(viewer().SearchHitCount(), 0);
        EXPECT_EQ(preview->L_Ocorrencias->Caption(), QStringLiteral("Nenhuma ocorrência"));
        EXPECT_FALSE(viewer().SearchListVisible());

        summary->release(); // the summary, on the last page
        ASSERT_TRUE(waitForTheEnd());
        ASSERT_EQ(viewer().SearchHitCount(), 1);
        EXPECT_EQ(preview->L_Ocorrencias->Caption(), QStringLiteral("1 ocorrência"));
        ASSERT_TRUE(viewer().SearchListVisible());
        EXPECT_EQ(viewer().SearchList()->model()->index(0, 0).data().toString(), QStringLiteral("3: Resumo"));
        EXPECT_EQ(viewer().AbsolutePageNo(), 1); // the page read stays

        key(Qt::Key_F3);
        EXPECT_EQ(viewer().AbsolutePageNo(), 3);
        EXPECT_EQ(preview->L_Ocorrencias->Caption(), QStringLiteral("1 de 1 ocorrências"));
    });
}

TEST_F(LivePreviewTest, ACancelKeepsThePagesMadeSaysSoAndPrintingThemAsksFirst)
{
    if (orvex::report::PrinterDevice::available())
        GTEST_SKIP() << "this machine has a printer";
    const struct {
        const char* when;
        int row; // Esc while this row prints; 0: while the statement runs
        QStringList pages;
    } cases[] = {
        {"while the summary's statement runs", 0, {QStringLiteral("Página 1 de 2"), QStringLiteral("Página 2 de 2")}},
        {"while the second page is made", 80, {QStringLiteral("Página 1 de 1")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        anew();
        report->AllowPrintToFile = true;
        viewer().SliceMs = 0; // a row a slice
        int asked = 0;
        viewer().AskPrintFileName = [&](const QString&) {
            ++asked;
            return QString();
        };
        int exported = 0;
        bool cancelledWhenExported = false;
        preview->OnExportar = [&] {
            ++exported;
            cancelledWhenExported = report->CancelRequested();
        };
        onRow = c.row;
        atRow = [&] { key(Qt::Key_Escape); };
        Run([&] {
            if (c.row == 0) {
                ASSERT_TRUE(waitForStatement());
                key(Qt::Key_Escape);
            }
            ASSERT_TRUE(waitForTheEnd());
            onRow = 0; // the runs that follow go to their end
            // Esc stopped the run, not the window.
            EXPECT_TRUE(preview->isVisible());
            EXPECT_EQ(preview->ModalResult(), orvex::forms::mrNone);
            EXPECT_EQ(pageNumbers(), c.pages);
            EXPECT_FALSE(viewer().document()->Complete);
            EXPECT_EQ(
                preview->L_Status->Caption(),
                QStringLiteral("Página 1 de %1 - relatório incompleto (geração interrompida)").arg(c.pages.size()));
            EXPECT_FALSE(summary->isOpen());

            // Printing or exporting them asks first; "No" does nothing.
            // The export makes the report whole in the preview first (its
            // statement where Cancelar stops it), then exports it: the
            // cancel is not kept.
            const struct {
                const char* what;
                Qt::Key key;
                const int& done;
                bool remakes;
            } actions[] = {{"print", Qt::Key_P, asked, false}, {"export", Qt::Key_E, exported, true}};
            for (const auto& a : actions) {
                SCOPED_TRACE(a.what);
                orvex::forms::TMessageBoxLog log;
                key(a.key, Qt::ControlModifier);
                ASSERT_EQ(log.Shown().size(), 1u);
                EXPECT_TRUE(log.Shown()[0].Text.startsWith(
                    QStringLiteral("O relatório está incompleto: a geração foi interrompida com %1 páginas.")
                        .arg(c.pages.size())));
                EXPECT_EQ(a.done, 0);
                log.Answer(orvex::forms::mrYes);
                key(a.key, Qt::ControlModifier);
                EXPECT_EQ(log.Shown().size(), 2u);
                if (a.remakes) {
                    EXPECT_EQ(a.done, 0);
                    ASSERT_TRUE(waitForStatement());
                    EXPECT_TRUE(preview->B_Cancelar->isVisible());
                    summary->release();
                    ASSERT_TRUE(waitForTheEnd());
                    EXPECT_TRUE(viewer().document()->Complete);
                    EXPECT_TRUE(QTest::qWaitFor([&] { return a.done == 1; }, 5000));
                } else {
                    EXPECT_EQ(a.done, 1);
                }
            }
            EXPECT_FALSE(cancelledWhenExported);
            // A second Esc closes.
            key(Qt::Key_Escape);
            EXPECT_EQ(preview->ModalResult(), orvex::forms::mrCancel);
        });
        onRow = 0;
    }
}

// An export of a stopped report makes it whole first; stopped again, it
// exports nothing and the pages made stay.
TEST_F(LivePreviewTest, AnExportWhoseRunIsStoppedAgainExportsNothing)
{
    int exported = 0;
    preview->OnExportar = [&] { ++exported; };
    Run([&] {
        ASSERT_TRUE(waitForStatement());
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitForTheEnd());
        orvex::forms::TMessageBoxLog log;
        log.Answer(orvex::forms::mrYes);
        key(Qt::Key_E, Qt::ControlModifier);
        ASSERT_TRUE(waitForStatement());
        key(Qt::Key_Escape);
        ASSERT_TRUE(waitForTheEnd());
        QTest::qWait(50);
        EXPECT_EQ(exported, 0);
        EXPECT_FALSE(viewer().document()->Complete);
        EXPECT_EQ(pageNumbers(), (QStringList{QStringLiteral("Página 1 de 2"), QStringLiteral("Página 2 de 2")}));
        key(Qt::Key_Escape);
        EXPECT_EQ(preview->ModalResult(), orvex::forms::mrCancel);
    });
}

// The run's part of the status line and the question before printing an
// incomplete report are in the window's language ("Página N de M" is the
// viewer's own, as before).
TEST_F(LivePreviewTest, WhatTheRunSaysAndAsksFollowsTheWindowsLanguage)
{
    const struct {
        int language;
        const char* running;
        const char* incomplete;
        const char* question;
    } cases[] = {
        {orvex::lang::Spanish, "ejecutando consulta...", "informe incompleto (generación interrumpida)",
         "El informe está incompleto: la generación se interrumpió con 2 páginas. ¿Imprimir esas páginas?"},
        {orvex::lang::English, "running a query...", "report incomplete (generation stopped)",
         "The report is incomplete: generation stopped at 2 pages. Print those pages?"},
        {orvex::lang::Portuguese, "executando consulta...", "relatório incompleto (geração interrompida)",
         "O relatório está incompleto: a geração foi interrompida com 2 páginas. Imprimir essas páginas?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        anew();
        preview->siLang_F_Preview.Apply(c.language);
        Run([&] {
            ASSERT_TRUE(waitForStatement());
            EXPECT_EQ(preview->L_Status->Caption(), QStringLiteral("Página 1 de ? - ") + QString::fromUtf8(c.running));
            key(Qt::Key_Escape);
            ASSERT_TRUE(waitForTheEnd());
            EXPECT_EQ(preview->L_Status->Caption(),
                      QStringLiteral("Página 1 de 2 - ") + QString::fromUtf8(c.incomplete));
            orvex::forms::TMessageBoxLog log;
            key(Qt::Key_P, Qt::ControlModifier); // answered "No"
            ASSERT_EQ(log.Shown().size(), 1u);
            EXPECT_EQ(log.Shown()[0].Text, QString::fromUtf8(c.question));
        });
    }
}

// Closed at any moment of a run (the sanitizer build checks what is left):
// the run stops, a statement it waits for is stopped, nothing stays
// pointing into the closed window, and the report runs again whole.
TEST_F(LivePreviewTest, ClosingWhileThePagesAreMadeLeavesNothingBehind)
{
    const int rowsAt[] = {1, 30, 53, 54, 100, 120, 0}; // 0: while the statement runs
    for (const int row : rowsAt) {
        SCOPED_TRACE(row);
        anew();
        viewer().SliceMs = 0;
        onRow = row;
        atRow = [&] { QTest::mouseClick(preview->B_Sair, Qt::LeftButton); };
        QObject waiting; // its timer goes with it
        if (row == 0)
            QTimer::singleShot(0, &waiting, [&] {
                EXPECT_TRUE(waitForStatement());
                QTest::mouseClick(preview->B_Sair, Qt::LeftButton);
            });
        preview->Execute(report.get());
        EXPECT_FALSE(preview->isVisible());
        preview->Free();
        preview = F_Preview = Application().CreateForm<TF_Preview>(nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(summary->isOpen());
        onRow = 0;
        report->ResetCancel();
        summary->release();
        const auto whole = report->generate();
        EXPECT_TRUE(whole->Complete);
        EXPECT_EQ(whole->pageCount(), 3);
    }
}

TEST_F(PreviewTest, WhatTheSearchAndTheMapAddFollowTheWindowsLanguage)
{
    struct Case {
        int language;
        const char* find;
        const char* map;
        const char* copy;
        const char* none;
        const char* cancel;
    } cases[] = {
        {orvex::lang::Spanish, "Buscar", "Mapa del informe", "Copiar", "Ninguna coincidencia", "Cancelar"},
        {orvex::lang::English, "Find", "Report map", "Copy", "No matches", "Cancel"},
        {orvex::lang::Portuguese, "Localizar", "Mapa do Relatório", "Copiar", "Nenhuma ocorrência", "Cancelar"},
    };
    Run([&] {
        viewer().Search(QStringLiteral("não há"), false);
        for (const Case& c : cases) {
            preview->siLang_F_Preview.Apply(c.language);
            EXPECT_EQ(preview->B_Localiza->text(), QString::fromUtf8(c.find));
            EXPECT_EQ(preview->Localizar1->Caption(), QString::fromUtf8(c.find));
            EXPECT_EQ(viewer().MapCaption(), QString::fromUtf8(c.map));
            EXPECT_EQ(preview->Copiar1->Caption(), QString::fromUtf8(c.copy));
            EXPECT_EQ(preview->L_Ocorrencias->Caption(), QString::fromUtf8(c.none));
            EXPECT_EQ(preview->B_Cancelar->text(), QString::fromUtf8(c.cancel));
        }
    });
}

} // namespace
