#include "platform/forms/Controls.h"

#include "platform/forms/Dispatch.h"

#include <QHBoxLayout>

namespace orvex::forms {

TControl* AsControl(QObject* object) { return dynamic_cast<TControl*>(object); }

void TControl::Click()
{
    forms::Fire(OnClick, Widget());
}

void TControl::DoEnter()
{
    forms::Fire(OnEnter, Widget());
}

void TControl::DoExit()
{
    forms::Fire(OnExit, Widget());
}

void TControl::DoKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    forms::Fire(OnKeyDown, Widget(), Key, Shift);
}

void TControl::DoKeyPress(QChar& Key)
{
    forms::Fire(OnKeyPress, Widget(), Key);
}

void TControl::DoChange()
{
    forms::Fire(OnChange, Widget());
}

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

TEdit::TEdit(QWidget* Parent)
    : TControlOf(Parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { Run(&TControl::DoChange); });
}

TMemo::TMemo(QWidget* Parent)
    : TControlOf(Parent)
{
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

TCheckBox::TCheckBox(const QString& Caption, QWidget* Parent)
    : TControlOf(Caption, Parent)
{
    connect(this, &QAbstractButton::toggled, this, [this] { Run(&TControl::Click); });
}

TRadioButton::TRadioButton(const QString& Caption, QWidget* Parent)
    : TControlOf(Caption, Parent)
{
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            Run(&TControl::Click);
    });
}

TComboBox::TComboBox(QWidget* Parent)
    : TControlOf(Parent)
{
    connect(this, &QComboBox::activated, this, [this] { Run(&TControl::DoChange); });
}

TToolBar::TToolBar(QWidget* Parent)
    : TControlOf(Parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
}

void TToolBar::Add(QWidget* Control)
{
    m_layout->insertWidget(m_layout->count() - 1, Control);
}

void TToolBar::AddDivider(int Width)
{
    m_layout->insertSpacing(m_layout->count() - 1, Width);
}

} // namespace orvex::forms
