#include "controls/NumEdit.h"

#include "platform/format/Format.h"
#include "platform/forms/Abort.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Sound.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace orvex::controls {

using forms::Dispatch;

namespace {

// QLineEdit keeps this many pixels free on each side of its text.
constexpr int kLineEditMargin = 2;

constexpr char16_t kCopy = 3;
constexpr char16_t kBackspace = 8;
constexpr char16_t kPaste = 22;
constexpr char16_t kCut = 24;

Qt::Alignment QtAlignment(TAlignment a)
{
    switch (a) {
    case TAlignment::taLeftJustify:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case TAlignment::taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TAlignment::taRightJustify:
        break;
    }
    return Qt::AlignRight | Qt::AlignVCenter;
}

// The characters a key stands for when it is typed: its text, or the
// control character of Backspace, Enter, Escape, Tab, a clipboard key or
// Ctrl+letter. A character typed with Alt, Meta or Ctrl+Alt (AltGr) is
// still that character and goes through the same rules. Empty for keys that
// only move or edit (arrows, Home, Delete, function keys).
QString TypedCharacters(const QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy))
        return QString(QChar(kCopy));
    if (e->matches(QKeySequence::Paste))
        return QString(QChar(kPaste));
    if (e->matches(QKeySequence::Cut))
        return QString(QChar(kCut));
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Backspace:
        return QString(QChar(ctrl ? 127 : kBackspace));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(QChar(ctrl ? 10 : 13));
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QString(QChar(9));
    default:
        break;
    }
    if (ctrl) {
        if (e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            return QString(QChar(e->key() - Qt::Key_A + 1));
        return {};
    }
    const QString text = e->text();
    for (const QChar c : text)
        if (!c.isPrint())
            return {};
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Number texts

Extended TNumEdit::TextToValue(const QString& S)
{
    const QChar separator = format::ProcessSettings().DecimalSeparator;
    std::string accumulator = "0";
    bool hasSeparator = false;
    for (const QChar c : S) {
        if (c >= u'0' && c <= u'9') {
            accumulator += char(c.unicode());
        } else if (c == separator && !hasSeparator) {
            accumulator += '.';
            hasSeparator = true;
        }
    }
    Extended result = 0;
    const char* first = accumulator.data();
    const char* last = first + accumulator.size();
    const auto [end, error] = std::from_chars(first, last, result);
    if (error == std::errc::result_out_of_range) {
        // Too small reads as 0; too large as the largest finite number.
        const auto integerEnd = accumulator.find('.');
        const bool large = accumulator.substr(0, integerEnd).find_first_not_of('0') != std::string::npos;
        result = large ? std::numeric_limits<Extended>::max() : 0;
    } else if (error != std::errc()) {
        result = 0;
    }
    (void)end;
    if (accumulator != "0" && !S.isEmpty() && S.front() == u'-')
        result = -result;
    return result;
}

QString TNumEdit::FormatValue(Extended X, int Decimals, bool Grouped)
{
    constexpr int kPrecision = 20;
    return format::FormatFixed(X, Decimals, Grouped, format::ProcessSettings(), kPrecision);
}

// ---------------------------------------------------------------------------
// Properties

TNumEdit::TNumEdit(QWidget* Parent)
    : TControlOf(Parent)
{
    QLineEdit::setAlignment(QtAlignment(FAlignment));
    // Text reaches the field only as typed or pasted through the filtering.
    setAcceptDrops(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QLineEdit::textChanged, this, [this] { Run(&TControl::DoChange); });
}

TNumEdit::~TNumEdit() = default;

void TNumEdit::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    QLineEdit::setAlignment(QtAlignment(Value));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetDecimals(std::uint8_t Value)
{
    FDecimals = Value;
    SetValue(this->Value());
}

void TNumEdit::SetShowSeparator(bool Value)
{
    if (Value == FShowSeparator)
        return;
    FShowSeparator = Value;
    update();
}

void TNumEdit::SetDesigning(bool Value)
{
    FDesigning = Value;
    update();
}

Extended TNumEdit::Value() const
{
    const QString s = text();
    if (!objectName().isEmpty() && s == objectName())
        return 0;
    return TextToValue(s);
}

QString TNumEdit::FixedText(Extended X) const
{
    if (FDesigning && X == 0)
        return objectName();
    return FormatValue(X, FDecimals, false);
}

void TNumEdit::SetValue(Extended X)
{
    setText(FixedText(X));
    if (hasFocus())
        selectAll();
    update();
}

// ---------------------------------------------------------------------------
// Keys

int TNumEdit::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

int TNumEdit::SelLength() const { return hasSelectedText() ? selectionLength() : 0; }

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    // OnKeyDown and OnKeyPress ran in the application's key routing.
    const QString typed = TypedCharacters(e);
    if (typed.isEmpty()) {
        if (e->matches(QKeySequence::Delete) && !isReadOnly() && SelLength() == 0) {
            const auto separatorAt = text().indexOf(format::ProcessSettings().DecimalSeparator);
            if (separatorAt >= 0 && separatorAt == SelStart())
                KeepDecimalsForJoining(int(separatorAt) + 1);
        }
        QLineEdit::keyPressEvent(e);
        return;
    }
    for (const QChar c : typed)
        ApplyKey(c);
    e->accept();
}

void TNumEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Composed text is typed like keys; the preview of a composition is not
    // shown.
    for (const QChar c : e->commitString())
        ApplyKey(c);
    e->accept();
}

void TNumEdit::ApplyKey(QChar Key)
{
    if (isReadOnly()) {
        // A read-only field only copies.
        if (Key == QChar(kCopy))
            copy();
        else
            forms::Beep();
        return;
    }
    QChar k = Key;
    if (!k.isNull())
        FilterKey(k);
    if (k == u'-')
        ToggleSign(k);
    if (k == format::ProcessSettings().DecimalSeparator)
        JumpToDecimals(k);
    if (!k.isNull())
        LimitDecimals(k);
    if (!k.isNull())
        TypeKey(k);
}

void TNumEdit::FilterKey(QChar& Key)
{
    const QChar separator = format::ProcessSettings().DecimalSeparator;
    if (Key == u',' || Key == u'.')
        Key = separator;
    const char16_t c = Key.unicode();
    const bool allowed = c == kCopy || c == kBackspace || c == kPaste || c == kCut || c == u',' || c == u'-'
        || c == u'.' || (c >= u'0' && c <= u'9');
    const bool signOk = !(Value() < 0) || SelStart() != 0 || SelLength() > 0 || Key == u'-';
    const bool separatorOk = Key != separator || FDecimals > 0;
    if (!(allowed && signOk && separatorOk)) {
        forms::Beep();
        Key = QChar();
    }
}

void TNumEdit::ToggleSign(QChar& Key)
{
    const QString s = text();
    if (SelLength() == s.size())
        return; // the whole text (or nothing) is there: "-" is typed over it
    const int position = SelStart();
    const Extended value = Value();
    if (value > 0)
        setText(u'-' + s);
    else if (value < 0)
        setText(s.mid(1));
    setCursorPosition(std::max(0, position + int(text().size() - s.size())));
    Key = QChar();
}

void TNumEdit::JumpToDecimals(QChar& Key)
{
    const QString s = text();
    const bool whole = SelLength() == s.size();
    if (whole)
        return;
    const auto separatorAt = s.indexOf(format::ProcessSettings().DecimalSeparator);
    if (separatorAt >= 0) {
        setCursorPosition(int(separatorAt) + 1);
        Key = QChar();
        return;
    }
    const int position = SelStart();
    if (position + FDecimals < s.size()) {
        setText(s.left(position + FDecimals));
        setCursorPosition(position);
    }
}

void TNumEdit::LimitDecimals(QChar& Key)
{
    const QString s = text();
    const auto separatorAt = s.indexOf(format::ProcessSettings().DecimalSeparator);
    if (separatorAt < 0)
        return;
    const int p = int(separatorAt) + 1; // 1-based position of the separator
    const int caret = SelStart();
    if (Key == QChar(kBackspace) && caret == p && SelLength() == 0) {
        KeepDecimalsForJoining(p);
        return;
    }
    // Only keys that add text make room in a full decimal part: Backspace,
    // copy and cut add nothing, and pushing a digit out for them would lose
    // it.
    if (Key == QChar(kBackspace) || Key == QChar(kCopy) || Key == QChar(kCut))
        return;
    if (caret < p || s.size() - p < FDecimals || SelLength() != 0)
        return;
    if (caret < s.size()) {
        setText(s.left(s.size() - 1));
        setCursorPosition(caret);
    } else {
        forms::Beep();
        Key = QChar();
    }
}

void TNumEdit::KeepDecimalsForJoining(int p)
{
    // Deleting the separator at 1-based position p joins the decimals to
    // the integer part. At most Decimals - 1 of them stay, as when a full
    // decimal part first gives up its last digit: "1,23" becomes 12, never
    // 123.
    const QString s = text();
    const int kept = std::max(int(FDecimals) - 1, 0);
    if (s.size() > p + kept) {
        const int caret = cursorPosition();
        setText(s.left(p + kept));
        setCursorPosition(caret);
    }
}

void TNumEdit::TypeKey(QChar Key)
{
    switch (Key.unicode()) {
    case kCopy:
        copy();
        break;
    case kCut:
        cut();
        break;
    case kBackspace:
        backspace();
        break;
    case kPaste: {
        // A single-line edit takes the clipboard text up to its first line
        // break.
        QString clip = QGuiApplication::clipboard()->text();
        for (qsizetype i = 0; i < clip.size(); ++i) {
            if (clip[i] == u'\r' || clip[i] == u'\n') {
                clip.truncate(i);
                break;
            }
        }
        InsertFitting(clip);
        break;
    }
    default:
        InsertFitting(QString(Key));
        break;
    }
}

QRect TNumEdit::TextArea() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    r = r.marginsRemoved(textMargins());
    return r.adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
}

void TNumEdit::InsertFitting(const QString& Text)
{
    if (Text.isEmpty())
        return;
    const QString s = text();
    const int start = SelStart();
    const int length = SelLength();
    const int available = TextArea().width();
    const QFontMetrics metrics = fontMetrics();
    auto fits = [&](qsizetype count) {
        QString result = s;
        result.replace(start, length, Text.left(count));
        return metrics.horizontalAdvance(result) + 1 <= available; // + 1 for the caret
    };
    // The longest head of Text that still fits the visible width.
    qsizetype low = 0;
    qsizetype high = Text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(middle))
            low = middle;
        else
            high = middle - 1;
    }
    if (low > 0)
        insert(Text.left(low));
}

// ---------------------------------------------------------------------------
// Focus and mouse

void TNumEdit::focusInEvent(QFocusEvent* e)
{
    m_clickFocused = e->reason() == Qt::MouseFocusReason;
    QLineEdit::focusInEvent(e);
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    m_clickFocused = false;
    QLineEdit::focusOutEvent(e);
    update(); // the unfocused drawing
}

void TNumEdit::DoEnter()
{
    setText(FixedText(Value()));
    TControl::DoEnter();
    selectAll();
}

void TNumEdit::DoExit()
{
    if (!CheckRange())
        forms::Abort();
    update();
    TControl::DoExit();
}

bool TNumEdit::CheckRange()
{
    if (FMaxValue == 0 && FMinValue == 0)
        return true;
    const Extended value = Value();
    if (FMinValue <= value && value <= FMaxValue)
        return true;
    if (OnOutOfRange)
        Dispatch(this, [this] { OnOutOfRange(this); });
    else
        forms::Beep();
    selectAll();
    setFocus(Qt::OtherFocusReason);
    return false;
}

void TNumEdit::mousePressEvent(QMouseEvent* e)
{
    const bool selectAfter = m_clickFocused && e->button() == Qt::LeftButton;
    m_clickFocused = false;
    m_leftPressed = e->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(e);
    if (selectAfter)
        selectAll();
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::MiddleButton) {
        // No pasting of the selection: text comes in through the filtering.
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
    const bool click = m_leftPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        m_leftPressed = false;
    if (click)
        Run(&TControl::Click);
}

void TNumEdit::contextMenuEvent(QContextMenuEvent* e)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // Cut and paste from the menu follow the same rules as their keys. The
    // standard menu names its entries only by their text, which ends with
    // the entry's shortcut.
    const struct {
        QKeySequence::StandardKey sequence;
        char16_t key;
    } rerouted[] = {{QKeySequence::Paste, kPaste}, {QKeySequence::Cut, kCut}};
    for (QAction* action : menu->actions()) {
        for (const auto& r : rerouted) {
            const QString shortcut = QKeySequence(r.sequence).toString(QKeySequence::NativeText);
            if (shortcut.isEmpty() || !action->text().endsWith(u'\t' + shortcut))
                continue;
            action->disconnect();
            const char16_t key = r.key;
            connect(action, &QAction::triggered, this, [this, key] { ApplyKey(QChar(key)); });
        }
    }
    menu->exec(e->globalPos());
}

// ---------------------------------------------------------------------------
// Drawing

QPoint TNumEdit::GetTextMargins() const
{
    // Where the edit itself puts its text: inside the style's frame and the
    // text margins, vertically centred on the font's height.
    const QRect area = TextArea();
    const int height = fontMetrics().height();
    return QPoint(area.left() - rect().left(), area.top() - rect().top() + (area.height() - height + 1) / 2);
}

void TNumEdit::paintEvent(QPaintEvent* e)
{
    QPoint offset;
    const bool copy = redirected(&offset) != nullptr; // painted into another device
    if (hasFocus() && !copy) {
        QLineEdit::paintEvent(e);
        return;
    }
    const Extended value = Value();
    QString shown;
    if (FDesigning && value == 0)
        shown = objectName();
    else
        shown = FormatValue(value, FDecimals, FShowSeparator);

    QPainter painter(this);
    painter.setFont(font());
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));

    const QRect r = rect();
    const QPoint margins = GetTextMargins();
    const int width = painter.fontMetrics().horizontalAdvance(shown);
    int x = margins.x();
    switch (FAlignment) {
    case TAlignment::taLeftJustify:
        break;
    case TAlignment::taRightJustify:
        x = r.left() + r.width() - width - margins.x() - 1;
        break;
    case TAlignment::taCenter:
        x = (r.left() + r.left() + r.width() - width) / 2;
        break;
    }
    const QRect clip = r.adjusted(margins.x() - kLineEditMargin, 0, -(margins.x() - kLineEditMargin), 0);
    painter.setClipRect(clip);
    painter.drawText(QPoint(x, margins.y() + painter.fontMetrics().ascent()), shown);
}

} // namespace orvex::controls
