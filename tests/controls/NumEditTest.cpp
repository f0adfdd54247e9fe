// TNumEdit driven with real key and mouse events, with both separator
// settings: comma for decimals and point for thousands (the suite's usual
// Brazilian setting), and the other way round.
//
// Texts in the tables are written with "," as the decimal separator and
// "." as the thousands separator; Local() turns them into the texts of the
// setting under test. Keys are physical keys and are never translated.

#include "controls/NumEdit.h"
#include "platform/format/Format.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/forms/Sound.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable QString values in failure messages.
QT_BEGIN_NAMESPACE
QT_END_NAMESPACE

namespace {

using orvex::controls::Extended;
using orvex::controls::TAlignment;
using orvex::controls::TNumEdit;
namespace forms = orvex::forms;
namespace format = orvex::format;

struct Separators {
    QChar decimal;
    QChar thousands;
    const char* name;
};

const Separators kCommaPoint{u',', u'.', "CommaPoint"};
const Separators kPointComma{u'.', u',', "PointComma"};

// Installs a separator setting and counts beeps for one test.
class SeparatorSetting {
public:
    explicit SeparatorSetting(const Separators& s)
        : m_saved(format::ProcessSettings())
    {
        format::ProcessSettings().DecimalSeparator = s.decimal;
        format::ProcessSettings().ThousandSeparator = s.thousands;
        forms::SetBeepHandler([this] { ++beeps; });
    }
    ~SeparatorSetting()
    {
        forms::SetBeepHandler({});
        format::ProcessSettings() = m_saved;
    }
    int beeps = 0;

private:
    format::Settings m_saved;
};

// A table text in the setting under test: "," is the decimal separator and
// "." the thousands separator.
QString Local(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c == u',')
            c = format::ProcessSettings().DecimalSeparator;
        else if (c == u'.')
            c = format::ProcessSettings().ThousandSeparator;
    }
    return result;
}

// Keys of a table row: printable characters are typed as such; control
// characters stand for keys: \b Backspace, \x7f Delete, \r Enter, \x1b
// Escape, \t Tab, and \x01..\x1a Ctrl+letter (\x03 copy, \x16 paste, \x18
// cut).
void Type(QWidget* w, const std::string& keys)
{
    for (const char c : keys) {
        switch (c) {
        case '\b':
            QTest::keyClick(w, Qt::Key_Backspace);
            break;
        case '\x7f':
            QTest::keyClick(w, Qt::Key_Delete);
            break;
        case '\r':
            QTest::keyClick(w, Qt::Key_Return);
            break;
        case '\x1b':
            QTest::keyClick(w, Qt::Key_Escape);
            break;
        case '\t':
            QTest::keyClick(w, Qt::Key_Tab);
            break;
        default:
            if (c >= 1 && c <= 26)
                QTest::keyClick(w, Qt::Key(Qt::Key_A + c - 1), Qt::ControlModifier);
            else
                QTest::keyClick(w, c);
            break;
        }
    }
}

// A form with the number field between two other focusable controls.
class Window {
public:
    Window()
        : window(forms::Application().CreateForm<forms::TForm>(nullptr))
    {
        auto* layout = new QHBoxLayout(window);
        edit = new TNumEdit(window);
        edit->setObjectName(QStringLiteral("NumEdit1"));
        edit->setFixedSize(120, 24);
        other = new forms::TEdit(window);
        button = new forms::TButton(QStringLiteral("&Visualiza"), window);
        layout->addWidget(edit);
        layout->addWidget(other);
        layout->addWidget(button);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    ~Window() { window->Free(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    void Focus()
    {
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
    }
    // Focused field with a raw text and caret (and selection) as given.
    void Prepare(const QString& text, int caret, int selectionLength = 0)
    {
        Focus();
        edit->setText(text);
        if (selectionLength > 0)
            edit->setSelection(caret, selectionLength);
        else
            edit->setCursorPosition(caret);
    }
    forms::TForm* window;
    TNumEdit* edit = nullptr;
    forms::TEdit* other = nullptr;
    forms::TButton* button = nullptr;
};

class NumEditTest : public ::testing::TestWithParam<Separators> {
protected:
    SeparatorSetting setting{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Separators, NumEditTest, ::testing::Values(kCommaPoint, kPointComma),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Reading texts

TEST_P(NumEditTest, TextToValueReadsDigitsFirstSeparatorAndLeadingMinus)
{
    const struct {
        const char* text;
        Extended value;
    } cases[] = {
        {"", 0},
        {"-12,5", -12.5L},
        {"1-2", 12},
        {",5", 0.5L},
        {"1.234,56", 1234.56L}, // thousands separators are skipped
        {"12,", 12},
        {"1,2,3", 1.23L}, // a second separator is skipped
        {" -5", 5}, // a minus counts only in front
        {"--5", -5},
        {"-", 0},
        {"-0", 0},
        {"abc", 0},
        {"R$ 7,25 ", 7.25L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TNumEdit::TextToValue(Local(QString::fromLatin1(c.text))), c.value);
    }
}

TEST_P(NumEditTest, TextToValueStaysFiniteForHugeAndTinyNumbers)
{
    const Extended huge = TNumEdit::TextToValue(QString(6000, u'9'));
    EXPECT_TRUE(std::isfinite(huge));
    EXPECT_EQ(huge, std::numeric_limits<Extended>::max());
    EXPECT_EQ(TNumEdit::TextToValue(u'-' + QString(6000, u'9')), -std::numeric_limits<Extended>::max());
    EXPECT_EQ(TNumEdit::TextToValue(Local(u',' + QString(6000, u'0') + u'1')), 0);
}

TEST_P(NumEditTest, FormatValueRoundsHalfAwayFromZeroAndGroupsThousands)
{
    const struct {
        Extended value;
        int decimals;
        bool grouped;
        const char* text;
    } cases[] = {
        {0, 2, true, "0,00"},
        {1234567.891L, 2, true, "1.234.567,89"},
        {1234567.891L, 2, false, "1234567,89"},
        {-1234.5L, 1, true, "-1.234,5"},
        {999.995L, 2, true, "1.000,00"}, // the carry runs into a new group
        {1.25L, 1, false, "1,3"},
        {-1.25L, 1, false, "-1,3"},
        {0.5L, 0, false, "1"},
        {-2.5L, 0, false, "-3"},
        {-0.004L, 2, false, "0,00"}, // no "-0,00"
        {123, 0, true, "123"},
        {1000, 0, true, "1.000"},
        {1e20L, 0, false, "100000000000000000000"},
        {1e30L, 0, true, "1.000.000.000.000.000.000.000.000.000.000"},
        {0.000123L, 5, false, "0,00012"},
        {std::numeric_limits<Extended>::quiet_NaN(), 2, false, "0,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TNumEdit::FormatValue(c.value, c.decimals, c.grouped), Local(QString::fromLatin1(c.text)));
    }
}

// ---------------------------------------------------------------------------
// Properties

TEST_P(NumEditTest, NewFieldIsEmptyRightAlignedWithTwoDecimals)
{
    TNumEdit edit;
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(edit.Decimals(), 2);
    EXPECT_EQ(edit.Alignment(), TAlignment::taRightJustify);
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    EXPECT_TRUE(edit.ShowSeparator());
}

TEST_P(NumEditTest, ValueIsTheTextAndWritingItFormatsFixed)
{
    TNumEdit edit;
    int changes = 0;
    edit.OnChange = [&](QObject* sender) {
        EXPECT_EQ(sender, &edit);
        ++changes;
    };
    edit.SetValue(-1234.567L);
    EXPECT_EQ(edit.text(), Local("-1234,57"));
    EXPECT_EQ(changes, 1);
    edit.setText(Local("1.5,25"));
    EXPECT_EQ(edit.Value(), 15.25L);
    EXPECT_EQ(changes, 2);
}

TEST_P(NumEditTest, WritingDecimalsRewritesTheTextFromTheValue)
{
    TNumEdit edit;
    edit.SetValue(1.25L);
    EXPECT_EQ(edit.text(), Local("1,25"));
    edit.SetDecimals(1);
    EXPECT_EQ(edit.text(), Local("1,3"));
    EXPECT_EQ(edit.Value(), 1.3L);
    edit.SetDecimals(3);
    EXPECT_EQ(edit.text(), Local("1,300"));
    edit.setText(Local("7,"));
    edit.SetDecimals(3); // unchanged count still rewrites
    EXPECT_EQ(edit.text(), Local("7,000"));
    edit.SetDecimals(0);
    EXPECT_EQ(edit.text(), Local("7"));
}

TEST_P(NumEditTest, DesignerShowsTheNameForZero)
{
    TNumEdit edit;
    edit.setObjectName(QStringLiteral("edtRep"));
    edit.SetDesigning(true);
    edit.SetValue(0);
    EXPECT_EQ(edit.text(), QStringLiteral("edtRep"));
    EXPECT_EQ(edit.Value(), 0);
    edit.SetValue(5);
    EXPECT_EQ(edit.text(), Local("5,00"));
    edit.SetDesigning(false);
    edit.SetValue(0);
    EXPECT_EQ(edit.text(), Local("0,00"));
}

// ---------------------------------------------------------------------------
// Typing

struct KeyCase {
    const char* name;
    const char* text; // raw text before the keys
    int caret;
    int selection; // length of a selection starting at caret
    int decimals;
    std::string keys;
    const char* expectedText;
    int expectedCaret;
    int beeps;
};

TEST_P(NumEditTest, KeyFilteringTable)
{
    const KeyCase cases[] = {
        {"point types the decimal separator", "", 0, 0, 2, "12.5", "12,5", 4, 0},
        {"comma types the decimal separator", "", 0, 0, 2, "12,5", "12,5", 4, 0},
        {"point refused without decimals", "12", 2, 0, 0, ".", "12", 2, 1},
        {"comma refused without decimals", "12", 2, 0, 0, ",", "12", 2, 1},
        {"letters and space refused", "12", 2, 0, 2, "a Z", "12", 2, 3},
        {"enter and escape refused", "12", 2, 0, 2, "\r\x1b", "12", 2, 2},
        {"ctrl+letter refused", "12", 2, 0, 2, "\x01\x1a", "12", 2, 2},
        {"other signs refused", "12", 2, 0, 2, "+*/%", "12", 2, 4},
        {"digit refused before a minus", "-5", 0, 0, 2, "7", "-5", 0, 1},
        {"backspace refused before a minus", "-5", 0, 0, 2, "\b", "-5", 0, 1},
        {"digit after the minus", "-5", 1, 0, 2, "7", "-75", 2, 0},
        {"digit over a selected minus", "-5", 0, 1, 2, "7", "75", 1, 0},
        {"minus makes negative, caret stays on its digit", "123", 2, 0, 2, "-", "-123", 3, 0},
        {"minus makes positive, caret stays on its digit", "-12,5", 4, 0, 2, "-", "12,5", 3, 0},
        {"minus in front of the minus", "-5", 0, 0, 2, "-", "5", 0, 0},
        {"minus then digit", "5", 1, 0, 2, "-7", "-57", 3, 0},
        {"minus on zero is swallowed silently", "0", 1, 0, 2, "-", "0", 1, 0},
        {"minus replaces the whole selection", "5", 0, 1, 2, "-", "-", 1, 0},
        {"minus typed into an empty field", "", 0, 0, 2, "-3", "-3", 2, 0},
        {"digit pushes the last decimal out", "1,23", 3, 0, 2, "9", "1,29", 4, 0},
        {"digit right after the separator", "1,23", 2, 0, 2, "9", "1,92", 3, 0},
        {"digit refused at the end of full decimals", "1,23", 4, 0, 2, "9", "1,23", 4, 1},
        {"backspace at the end of full decimals", "1,23", 4, 0, 2, "\b", "1,2", 3, 0},
        {"backspace inside full decimals deletes one digit", "1,23", 3, 0, 2, "\b", "1,3", 2, 0},
        {"backspace over the separator of full decimals", "1,23", 2, 0, 2, "\b", "12", 1, 0},
        {"backspace over the separator of one decimal", "1,2", 2, 0, 2, "\b", "12", 1, 0},
        {"backspace over the separator of pasted decimals", "1,2345", 2, 0, 2, "\b", "12", 1, 0},
        {"backspace over the separator, one decimal allowed", "-1,2", 3, 0, 1, "\b", "-1", 2, 0},
        {"backspace over a trailing separator", "15,", 3, 0, 2, "\b", "15", 2, 0},
        {"delete of the separator of full decimals", "1,23", 1, 0, 2, "\x7f", "12", 1, 0},
        {"delete of the separator, three decimals", "7,125", 1, 0, 3, "\x7f", "712", 1, 0},
        {"delete of a digit in the decimals", "1,23", 2, 0, 2, "\x7f", "1,3", 2, 0},
        {"digits in the integer part are free", "1,23", 1, 0, 2, "45", "145,23", 3, 0},
        {"digit over a selected decimal", "1,23", 3, 1, 2, "9", "1,29", 4, 0},
        {"separator in the middle cuts to the decimals", "123", 1, 0, 1, ".", "1,2", 2, 0},
        {"separator in the middle, two decimals", "12345", 2, 0, 2, ",", "12,34", 3, 0},
        {"separator near the end does not cut", "123", 2, 0, 2, ".", "12,3", 3, 0},
        {"separator jumps to the existing one", "1,23", 0, 0, 2, ".", "1,23", 2, 0},
        {"separator replaces the whole selection", "1,23", 0, 4, 2, ",5", ",5", 2, 0},
        {"a second separator is never typed", "12", 2, 0, 2, ".,3", "12,3", 4, 0},
    };
    Window w;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.edit->SetDecimals(std::uint8_t(c.decimals));
        w.Prepare(Local(QString::fromLatin1(c.text)), c.caret, c.selection);
        setting.beeps = 0;
        Type(w.edit, c.keys);
        EXPECT_EQ(w.edit->text(), Local(QString::fromLatin1(c.expectedText)));
        EXPECT_EQ(w.edit->cursorPosition(), c.expectedCaret);
        EXPECT_EQ(setting.beeps, c.beeps);
    }
}

// Characters typed with Alt, Meta or Ctrl+Alt (AltGr) are still characters:
// the same rules apply to them.
TEST_P(NumEditTest, ModifiersDoNotBypassTheKeyRules)
{
    const struct {
        const char* name;
        const char* text;
        int caret;
        char key;
        Qt::KeyboardModifiers modifiers;
        const char* expectedText;
        int beeps;
    } cases[] = {
        {"alt letter refused", "12", 2, 'a', Qt::AltModifier, "12", 1},
        {"meta letter refused", "12", 2, 'a', Qt::MetaModifier, "12", 1},
        {"ctrl+alt letter refused", "12", 2, 'a', Qt::ControlModifier | Qt::AltModifier, "12", 1},
        {"alt digit refused before a minus", "-5", 0, '7', Qt::AltModifier, "-5", 1},
        {"ctrl+alt digit refused at the end of full decimals", "1,23", 4, '9', Qt::ControlModifier | Qt::AltModifier,
         "1,23", 1},
        {"alt digit typed", "12", 2, '3', Qt::AltModifier, "123", 0},
        {"alt point types the separator", "12", 2, '.', Qt::AltModifier, "12,", 0},
        {"alt minus toggles the sign", "12", 2, '-', Qt::AltModifier, "-12", 0},
    };
    Window w;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.Prepare(Local(QString::fromLatin1(c.text)), c.caret);
        setting.beeps = 0;
        QTest::keyClick(w.edit, c.key, c.modifiers);
        EXPECT_EQ(w.edit->text(), Local(QString::fromLatin1(c.expectedText)));
        EXPECT_EQ(setting.beeps, c.beeps);
    }
}

TEST_P(NumEditTest, ClipboardKeysFollowTheRules)
{
    Window w;
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Pasted text goes in as it is; Value reads it.
    clipboard->setText(Local("1.234,56"));
    w.Prepare(QString(), 0);
    Type(w.edit, "\x16");
    EXPECT_EQ(w.edit->text(), Local("1.234,56"));
    EXPECT_EQ(w.edit->Value(), 1234.56L);

    // Only the first line of the clipboard.
    clipboard->setText(QStringLiteral("12\n34"));
    w.Prepare(QString(), 0);
    Type(w.edit, "\x16");
    EXPECT_EQ(w.edit->text(), QStringLiteral("12"));

    // Not in front of a minus sign.
    clipboard->setText(QStringLiteral("9"));
    w.Prepare(QStringLiteral("-5"), 0);
    setting.beeps = 0;
    Type(w.edit, "\x16");
    EXPECT_EQ(w.edit->text(), QStringLiteral("-5"));
    EXPECT_EQ(setting.beeps, 1);

    // Paste inside full decimals pushes the last one out first.
    w.Prepare(Local("1,23"), 3);
    Type(w.edit, "\x16");
    EXPECT_EQ(w.edit->text(), Local("1,29"));

    // Copy and cut in full decimals keep every digit.
    w.Prepare(Local("1,23"), 3);
    Type(w.edit, "\x03\x18");
    EXPECT_EQ(w.edit->text(), Local("1,23"));

    // Cut and copy of a selection.
    w.Prepare(Local("45,67"), 0, 2);
    Type(w.edit, "\x18");
    EXPECT_EQ(w.edit->text(), Local(",67"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("45"));
    w.edit->setSelection(1, 2);
    Type(w.edit, "\x03");
    EXPECT_EQ(clipboard->text(), QStringLiteral("67"));
    EXPECT_EQ(w.edit->text(), Local(",67"));
}

// Opens the field's context menu and triggers the entry whose shortcut is
// `sequence`.
void ChooseFromContextMenu(QWidget* w, QKeySequence::StandardKey sequence)
{
    bool found = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        const QString shortcut = QKeySequence(sequence).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions()) {
            if (action->text().endsWith(u'\t' + shortcut)) {
                found = true;
                menu->close();
                action->trigger();
                break;
            }
        }
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &event);
    EXPECT_TRUE(found);
    // The offscreen platform does not give the activation back by itself.
    w->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w->window()));
}

TEST_P(NumEditTest, ContextMenuCutAndPasteFollowTheKeyRules)
{
    Window w;
    QGuiApplication::clipboard()->setText(QStringLiteral("9"));
    w.Prepare(QStringLiteral("-5"), 0);
    ChooseFromContextMenu(w.edit, QKeySequence::Paste);
    EXPECT_EQ(w.edit->text(), QStringLiteral("-5"));
    EXPECT_EQ(setting.beeps, 1);

    w.Prepare(Local("1,23"), 3);
    ChooseFromContextMenu(w.edit, QKeySequence::Paste);
    EXPECT_EQ(w.edit->text(), Local("1,29"));

    w.Prepare(Local("45,67"), 0, 2);
    ChooseFromContextMenu(w.edit, QKeySequence::Cut);
    EXPECT_EQ(w.edit->text(), Local(",67"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("45"));
}

TEST_P(NumEditTest, KeyPressHandlerRunsFirstAndMayChangeOrCancelTheKey)
{
    Window w;
    std::vector<QChar> seen;
    w.edit->OnKeyPress = [&](QObject* sender, QChar& key) {
        EXPECT_EQ(sender, w.edit);
        seen.push_back(key);
        if (key == u'x')
            key = u'7'; // a handler may change the key...
        else if (key == u'9')
            key = QChar(); // ...or cancel it
    };
    QGuiApplication::clipboard()->clear();
    w.Prepare(QString(), 0);
    Type(w.edit, "1x9\b\x16");
    EXPECT_EQ(w.edit->text(), QStringLiteral("1"));
    EXPECT_EQ(setting.beeps, 0);
    const std::vector<QChar> expected{u'1', u'x', u'9', QChar(8), QChar(22)};
    EXPECT_EQ(seen, expected);

    int downs = 0;
    w.edit->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) {
        ++downs;
        if (key == Qt::Key_F3)
            key = 0;
    };
    Type(w.edit, "5");
    QTest::keyClick(w.edit, Qt::Key_F3);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(w.edit->text(), QStringLiteral("15"));
}

TEST_P(NumEditTest, TypingStopsAtTheVisibleWidth)
{
    Window w;
    w.edit->setFixedWidth(60);
    w.Prepare(QString(), 0);
    Type(w.edit, std::string(40, '8'));
    const int typed = int(w.edit->text().size());
    EXPECT_GT(typed, 0);
    EXPECT_LT(typed, 40);
    EXPECT_LE(w.edit->fontMetrics().horizontalAdvance(w.edit->text()), w.edit->width());
    // A pasted text is cut to what fits; the field did not scroll.
    QGuiApplication::clipboard()->setText(QString(40, u'7'));
    w.Prepare(QString(), 0);
    Type(w.edit, "\x16");
    EXPECT_EQ(w.edit->text(), QString(typed, u'7'));
    // Deleting makes room again.
    Type(w.edit, "\b1");
    EXPECT_EQ(w.edit->text(), QString(typed - 1, u'7') + u'1');
}

TEST_P(NumEditTest, ReadOnlyFieldOnlyCopies)
{
    Window w;
    w.edit->setReadOnly(true);
    w.Prepare(QStringLiteral("5"), 1);
    Type(w.edit, "-3\b");
    EXPECT_EQ(w.edit->text(), QStringLiteral("5"));
}

// ---------------------------------------------------------------------------
// Focus

TEST_P(NumEditTest, EnteringRewritesTheTextAndSelectsIt)
{
    Window w;
    int enters = 0;
    w.edit->OnEnter = [&](QObject* sender) {
        EXPECT_EQ(sender, w.edit);
        EXPECT_EQ(w.edit->text(), Local("1,50"));
        ++enters;
    };
    w.other->setFocus();
    w.edit->setText(Local("1,5"));
    QTest::keyClick(w.other, Qt::Key_Backtab);
    ASSERT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(w.edit->selectedText(), w.edit->text());
    // The text is not rewritten on exit.
    Type(w.edit, "7");
    QTest::keyClick(w.edit, Qt::Key_Tab);
    EXPECT_EQ(w.edit->text(), QStringLiteral("7"));
}

TEST_P(NumEditTest, ClickIntoTheFieldSelectsTheWholeText)
{
    Window w;
    w.edit->SetValue(12);
    w.other->setFocus();
    QTest::mouseClick(w.edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, 12));
    ASSERT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->selectedText(), Local("12,00"));
    // A click while it has the focus places the caret.
    QTest::mouseClick(w.edit, Qt::LeftButton, Qt::NoModifier, QPoint(110, 12));
    EXPECT_FALSE(w.edit->hasSelectedText());
}

struct RangeCase {
    Extended min;
    Extended max;
    Extended value;
    bool passes;
};

TEST_P(NumEditTest, RangeCheckOnLeavingTable)
{
    const RangeCase cases[] = {
        {0, 0, -99, true}, // no range
        {5, 0, 0, false}, // one bound set: both apply
        {5, 0, 5, false},  {5, 0, -1, false},  {0, 10, -1, false}, {0, 10, 0, true}, {0, 10, 10, true},
        {1, 10, 0, false}, {1, 10, 11, false}, {1, 10, 10, true},  {1, 10, 1, true}, {1, 10, 10.01L, false},
    };
    // Leaving by Tab and by a click on another control.
    for (const bool byMouse : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << (byMouse ? "click " : "tab ") << double(c.min) << ".." << double(c.max)
                                              << " value " << double(c.value));
            Window w;
            int outOfRange = 0;
            int exits = 0;
            int enters = 0;
            w.edit->SetMinValue(c.min);
            w.edit->SetMaxValue(c.max);
            w.edit->OnOutOfRange = [&](QObject* sender) {
                EXPECT_EQ(sender, w.edit);
                ++outOfRange;
            };
            w.edit->OnExit = [&](QObject*) { ++exits; };
            w.edit->OnEnter = [&](QObject*) { ++enters; };
            int otherEnters = 0;
            w.other->OnEnter = [&](QObject*) { ++otherEnters; };
            w.Focus();
            enters = 0;
            w.edit->SetValue(c.value);
            w.edit->setCursorPosition(0);
            if (byMouse)
                QTest::mouseClick(w.other, Qt::LeftButton);
            else
                QTest::keyClick(w.edit, Qt::Key_Tab);
            QCoreApplication::processEvents();
            EXPECT_EQ(w.edit->hasFocus(), !c.passes);
            EXPECT_EQ(w.other->hasFocus(), c.passes);
            EXPECT_EQ(QApplication::focusWidget(), c.passes ? static_cast<QWidget*>(w.other) : w.edit);
            EXPECT_EQ(outOfRange, c.passes ? 0 : 1);
            EXPECT_EQ(exits, c.passes ? 1 : 0);
            EXPECT_EQ(enters, 0); // taking the focus back is no new entry
            EXPECT_EQ(otherEnters, c.passes ? 1 : 0);
            if (!c.passes) {
                EXPECT_EQ(w.edit->selectedText(), w.edit->text());
                // Still in the field: typing goes on here.
                Type(w.edit, "4");
                EXPECT_EQ(w.edit->text(), QStringLiteral("4"));
            }
            EXPECT_EQ(setting.beeps, 0);
        }
    }
}

TEST_P(NumEditTest, RangeFailureWithoutHandlerBeeps)
{
    Window w;
    w.edit->SetMinValue(1);
    w.edit->SetMaxValue(10);
    w.Focus();
    w.edit->SetValue(0);
    QTest::keyClick(w.edit, Qt::Key_Tab);
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(setting.beeps, 1);
    // Correct the value: now it may go.
    Type(w.edit, "3\t");
    EXPECT_TRUE(w.other->hasFocus());
    EXPECT_EQ(setting.beeps, 1);
}

TEST_P(NumEditTest, CommittingTheFieldFromCodeRunsTheRangeCheck)
{
    // The window templates commit the field being edited before an action.
    Window w;
    int exits = 0;
    w.edit->OnExit = [&](QObject*) { ++exits; };
    w.edit->SetMinValue(1);
    w.edit->SetMaxValue(10);
    w.Focus();
    w.edit->SetValue(20);
    EXPECT_THROW(w.window->SetActiveControl(nullptr), forms::EAbort);
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(setting.beeps, 1);
    w.edit->SetValue(10);
    w.window->SetActiveControl(nullptr);
    EXPECT_FALSE(w.edit->hasFocus());
    EXPECT_EQ(exits, 1);
}

TEST_P(NumEditTest, TwoFieldsOutOfRangeDoNotFightForTheFocus)
{
    Window w;
    auto* second = new TNumEdit(w.window);
    w.window->layout()->addWidget(second);
    second->show();
    int firstOut = 0;
    int secondOut = 0;
    int secondEnters = 0;
    for (TNumEdit* e : {w.edit, second}) {
        e->SetMinValue(1);
        e->SetMaxValue(10);
    }
    w.edit->OnOutOfRange = [&](QObject*) { ++firstOut; };
    second->OnOutOfRange = [&](QObject*) { ++secondOut; };
    second->OnEnter = [&](QObject*) { ++secondEnters; };
    w.Focus();
    QTest::mouseClick(second, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(firstOut, 1);
    EXPECT_EQ(secondOut, 0);
    EXPECT_EQ(secondEnters, 0);
}

TEST_P(NumEditTest, MessageFromTheRangeHandlerKeepsTheFocusInTheField)
{
    Window w;
    w.edit->SetMinValue(1);
    w.edit->SetMaxValue(10);
    int otherEnters = 0;
    w.other->OnEnter = [&](QObject*) { ++otherEnters; };
    int enters = 0;
    w.edit->OnEnter = [&](QObject*) { ++enters; };
    w.edit->OnOutOfRange = [&](QObject*) {
        // A modal message, closed by the user a moment later.
        QDialog message(w.window);
        QTimer::singleShot(20, &message, &QDialog::accept);
        message.exec();
    };
    w.Focus();
    QTest::keyClick(w.edit, Qt::Key_Tab);
    QTest::qWait(50);
    // The offscreen platform does not give the activation back by itself.
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(otherEnters, 0);
}

TEST_P(NumEditTest, AnotherWindowTakingTheFocusIsNoExit)
{
    Window w;
    int exits = 0;
    int enters = 0;
    w.edit->SetMinValue(1);
    w.edit->SetMaxValue(10);
    w.edit->OnExit = [&](QObject*) { ++exits; };
    w.edit->OnEnter = [&](QObject*) { ++enters; };
    w.Focus();
    enters = 0;
    QWidget popup;
    popup.show();
    popup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    popup.close();
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(enters, 0);
    EXPECT_EQ(setting.beeps, 0);
}

// ---------------------------------------------------------------------------
// Drawing

// Horizontal extent [left, right] of the dark (text) pixels in the middle
// rows of an image, leaving out a border of `inset` pixels.
std::pair<int, int> InkColumns(const QImage& image, int inset)
{
    int left = image.width();
    int right = -1;
    for (int y = inset; y < image.height() - inset; ++y) {
        for (int x = inset; x < image.width() - inset; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

QImage Render(QWidget* w)
{
    QImage image(w->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    w->render(&image);
    return image;
}

// Ink width of a text drawn plainly with a font.
int InkWidth(const QString& text, const QFont& font)
{
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(10, 30), text);
    painter.end();
    const auto [left, right] = InkColumns(image, 0);
    return right - left + 1;
}

TEST_P(NumEditTest, UnfocusedDrawingFollowsTheAlignment)
{
    Window w;
    w.edit->SetValue(12.5L);
    w.other->setFocus();
    const int width = w.edit->width();
    const int textWidth = InkWidth(Local("12,50"), w.edit->font());

    w.edit->SetAlignment(TAlignment::taRightJustify);
    auto [left, right] = InkColumns(Render(w.edit), 3);
    EXPECT_GT(right, width - 12);
    EXPECT_NEAR(right - left + 1, textWidth, 1);

    w.edit->SetAlignment(TAlignment::taLeftJustify);
    std::tie(left, right) = InkColumns(Render(w.edit), 3);
    EXPECT_LT(left, 12);
    EXPECT_NEAR(right - left + 1, textWidth, 1);

    w.edit->SetAlignment(TAlignment::taCenter);
    std::tie(left, right) = InkColumns(Render(w.edit), 3);
    EXPECT_NEAR((left + right) / 2.0, width / 2.0, 2.0);
    EXPECT_TRUE(w.edit->alignment() & Qt::AlignHCenter);
}

TEST_P(NumEditTest, UnfocusedDrawingGroupsThousandsWhenShowSeparator)
{
    Window w;
    w.edit->setFixedWidth(200);
    w.edit->SetValue(1234567.891L);
    w.other->setFocus();
    EXPECT_EQ(w.edit->text(), Local("1234567,89"));
    const int grouped = InkWidth(Local("1.234.567,89"), w.edit->font());
    const int plain = InkWidth(Local("1234567,89"), w.edit->font());
    ASSERT_GT(grouped - plain, 2);

    auto [left, right] = InkColumns(Render(w.edit), 3);
    EXPECT_NEAR(right - left + 1, grouped, 1);
    w.edit->SetShowSeparator(false);
    std::tie(left, right) = InkColumns(Render(w.edit), 3);
    EXPECT_NEAR(right - left + 1, plain, 1);
}

TEST_P(NumEditTest, EmptyFieldIsDrawnAsZeroWithItsDecimals)
{
    Window w;
    w.other->setFocus();
    w.edit->setText(QString());
    const auto [left, right] = InkColumns(Render(w.edit), 3);
    EXPECT_NEAR(right - left + 1, InkWidth(Local("0,00"), w.edit->font()), 1);
    // In a designer the name stands for zero.
    w.edit->SetDesigning(true);
    const auto [nameLeft, nameRight] = InkColumns(Render(w.edit), 3);
    EXPECT_NEAR(nameRight - nameLeft + 1, InkWidth(QStringLiteral("NumEdit1"), w.edit->font()), 1);
}

} // namespace
