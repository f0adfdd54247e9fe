/*
 * Turns Qt's signals into the event properties of TControl and paints the etched lines of bars,
 * dividers and bevels. A constructor connects its signal to Run(), which sends a member function
 * pointer through Dispatch; the function it names then fires the event. Because those functions
 * are virtual, an override in a derived control takes part in user actions as well. Called
 * directly, Click() and the Do... functions bypass Dispatch.
 */
#include "platform/forms/Controls.h"

#include "platform/forms/Dispatch.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvex::forms {

// TControl is not a QObject, so qobject_cast cannot find it; dynamic_cast crosses from the Qt base
// to the other one. A null object gives nullptr.
TControl* AsControl(QObject* object) { return dynamic_cast<TControl*>(object); }

void TControl::Click() { forms::Fire(OnClick, Widget()); }

void TControl::DoEnter() { forms::Fire(OnEnter, Widget()); }

void TControl::DoExit() { forms::Fire(OnExit, Widget()); }

void TControl::DoKeyDown(int& Key, Qt::KeyboardModifiers Shift) { forms::Fire(OnKeyDown, Widget(), Key, Shift); }

void TControl::DoKeyPress(QChar& Key) { forms::Fire(OnKeyPress, Widget(), Key); }

void TControl::DoChange() { forms::Fire(OnChange, Widget()); }

void TControl::Run(void (TControl::*f)())
{
    Dispatch(Widget(), [this, f] { (this->*f)(); });
}

TButton::TButton(const QString& Caption, QWidget* Parent)
    : TControlOf(Caption, Parent)
{
    connect(this, &QAbstractButton::clicked, this, [this] { Run(&TControl::Click); });
}

TSpeedButton::TSpeedButton(const QString& Caption, QWidget* Parent)
    : TControlOf(Parent)
{
    setText(Caption);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(this, &QAbstractButton::clicked, this, [this] { Run(&TControl::Click); });
}

void TSpeedButton::hideEvent(QHideEvent* Event)
{
    setAttribute(Qt::WA_UnderMouse, false);
    TControlOf::hideEvent(Event);
}

TEdit::TEdit(QWidget* Parent)
    : TControlOf(Parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { Run(&TControl::DoChange); });
}

TMemo::TMemo(QWidget* Parent)
    : TControlOf(Parent)
{
    // Tab leaves the memo, as the platform's memo does unless it wants tabs.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { Run(&TControl::DoChange); });
}

TLabel::TLabel(const QString& Caption, QWidget* Parent)
    : TControlOf(Caption, Parent)
{
}

TPanel::TPanel(QWidget* Parent)
    : TControlOf(Parent)
{
}

TProgressBar::TProgressBar(QWidget* Parent)
    : TControlOf(Parent)
{
}

TCheckBox::TCheckBox(const QString& Caption, QWidget* Parent)
    : TControlOf(Caption, Parent)
{
    // Connected to toggled and not clicked, which a change made by code would not emit.
    connect(this, &QAbstractButton::toggled, this, [this] { Run(&TControl::Click); });
}

TRadioButton::TRadioButton(const QString& Caption, QWidget* Parent)
    : TControlOf(Caption, Parent)
{
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        // toggled also comes from the button that loses its check. Without this test, moving from
        // one option to another would fire OnClick on both.
        if (checked)
            Run(&TControl::Click);
    });
}

TComboBox::TComboBox(QWidget* Parent)
    : TControlOf(Parent)
{
    // activated comes from the user's choice alone, and also when the item picked is the one
    // already shown.
    connect(this, &QComboBox::activated, this, [this] { Run(&TControl::DoChange); });
}

TToolBar::TToolBar(QWidget* Parent)
    : TControlOf(Parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch takes the spare width and keeps the buttons at the left. It must stay the last
    // entry: Add() and AddDivider() count on that.
    m_layout->addStretch(1);
}

void TToolBar::Add(QWidget* Control, int Index)
{
    // With three buttons the layout holds four entries, so end is 3: an Index of -1 or 7 becomes
    // 3, just before the stretch, and 1 stays 1. Gaps from AddDivider() count as positions too.
    const int end = m_layout->count() - 1; // before the closing stretch
    m_layout->insertWidget(Index < 0 || Index > end ? end : Index, Control);
}

void TToolBar::SetEdgeBottom(bool Value)
{
    m_edgeBottom = Value;
    // Keeps two pixels free at the bottom, so that the buttons don't cover the etched line.
    setContentsMargins(0, 0, 0, Value ? 2 : 0);
    update();
}

namespace {
// An etched line: shadow first, highlight one pixel right or below.
void EtchedLine(QPainter& p, const QWidget* w, QPoint from, QPoint to, bool raised)
{
    const QPalette& pal = w->palette();
    // Equal x means a vertical line, whose second stroke goes one pixel to the right; otherwise it
    // goes one pixel down.
    const QPoint step = from.x() == to.x() ? QPoint(1, 0) : QPoint(0, 1);
    p.setPen(raised ? pal.color(QPalette::Light) : pal.color(QPalette::Dark));
    p.drawLine(from, to);
    p.setPen(raised ? pal.color(QPalette::Dark) : pal.color(QPalette::Light));
    p.drawLine(from + step, to + step);
}
} // namespace

void TToolBar::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (!m_edgeBottom)
        return;
    QPainter p(this);
    // At a height of 30 the strokes fall on rows 28 and 29, the two that SetEdgeBottom() reserved.
    EtchedLine(p, this, QPoint(0, height() - 2), QPoint(width() - 1, height() - 2), false);
}

TToolDivider::TToolDivider(QWidget* Parent)
    : TControlOf(Parent)
{
    setFixedWidth(8);
}

void TToolDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // For the default width of 8 the strokes are at columns 3 and 4, leaving three free on each
    // side.
    const int x = width() / 2 - 1;
    EtchedLine(p, this, QPoint(x, 0), QPoint(x, height() - 1), false);
}

TBevel::TBevel(QWidget* Parent)
    : TControlOf(Parent)
{
    // A bevel may lie over other controls; clicks go through to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetShape(TShape Shape)
{
    m_shape = Shape;
    update();
}

void TBevel::SetRaised(bool Raised)
{
    m_raised = Raised;
    update();
}

void TBevel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Two less than the size leaves room for the second stroke: at a width of 100, r is 98 and its
    // partner falls on 99, the last column.
    const int r = width() - 2, b = height() - 2;
    switch (m_shape) {
    // Both are drawn alike, as four etched lines.
    case TShape::Box:
    case TShape::Frame:
        EtchedLine(p, this, QPoint(0, 0), QPoint(r, 0), m_raised);
        EtchedLine(p, this, QPoint(0, 0), QPoint(0, b), m_raised);
        EtchedLine(p, this, QPoint(0, b), QPoint(r, b), m_raised);
        EtchedLine(p, this, QPoint(r, 0), QPoint(r, b), m_raised);
        break;
    case TShape::TopLine:
        EtchedLine(p, this, QPoint(0, 0), QPoint(width() - 1, 0), m_raised);
        break;
    case TShape::BottomLine:
        EtchedLine(p, this, QPoint(0, b), QPoint(width() - 1, b), m_raised);
        break;
    case TShape::LeftLine:
        EtchedLine(p, this, QPoint(0, 0), QPoint(0, height() - 1), m_raised);
        break;
    case TShape::RightLine:
        EtchedLine(p, this, QPoint(r, 0), QPoint(r, height() - 1), m_raised);
        break;
    // Draws nothing and only takes up its place.
    case TShape::Spacer:
        break;
    }
}

TGroupBox::TGroupBox(const QString& Caption, QWidget* Parent)
    : TControlOf(Caption, Parent)
{
}

TImage::TImage(QWidget* Parent)
    : TControlOf(Parent)
{
    // QLabel would otherwise centre the picture vertically; this starts it in the top left corner.
    SetCenter(false);
}

void TImage::SetPicture(const QPixmap& Picture) { setPixmap(Picture); }

// Inserted before the closing stretch, like the buttons.
void TToolBar::AddDivider(int Width) { m_layout->insertSpacing(m_layout->count() - 1, Width); }

} // namespace orvex::forms
