// The preview window driven with real keys and clicks while it is shown
// modally: one generation, paging, zoom items, the scrolling keys of the
// page field, the context-menu shortcuts.

#include "controls/NumEdit.h"
#include "platform/forms/Application.h"
#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"
#include "templates/U_Preview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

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
        QTimer::singleShot(0, [&] {
            // The window opens with the focus in the page field.
            EXPECT_TRUE(QTest::qWaitForWindowActive(preview));
            for (int i = 0; i < 200 && QApplication::focusWidget() != preview->NumEdit1; ++i)
                QTest::qWait(10);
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

} // namespace
