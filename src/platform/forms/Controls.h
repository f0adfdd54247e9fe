#pragma once
// Controls with event properties. Each event is a plain function value
// that a window can read, replace and fire; handlers that the user's
// actions start run through Dispatch, so an exception never unwinds into
// Qt. Enter and exit fire on focus moves inside a form (the form routes
// them: OnExit of the old control, then OnEnter of the new one); key-down
// and key-press fire before the control's own key handling.
//
// A control of our own derives from TControlOf<QtWidget> and may override
// the Do... functions (calling the base to fire the event).

#include "platform/forms/Events.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

class QHBoxLayout;

namespace orvex::forms {

class TControl {
public:
    virtual ~TControl() = default;

    TNotifyEvent OnClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnChange;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    int Tag = 0;

    virtual QWidget* Widget() = 0;

    // Fires OnClick as a click by the user would; exceptions go to the caller.
    virtual void Click();

    // Called by the form and the key routing; each fires its event and lets
    // exceptions go to the caller. A derived control overrides them to add
    // its own handling (calling the base where the event should fire).
    virtual void DoEnter();
    virtual void DoExit();
    virtual void DoKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    virtual void DoKeyPress(QChar& Key);
    virtual void DoChange();

protected:
    // Runs f through Dispatch with this control as sender.
    void Run(void (TControl::*f)());
};

// The event-carrying control behind a widget, or nullptr.
TControl* AsControl(QObject* object);

template <class QtWidget>
class TControlOf : public QtWidget, public TControl {
public:
    using QtWidget::QtWidget;
    QWidget* Widget() override { return this; }
};

// Push button: OnClick on a click, Space or Click().
class TButton : public TControlOf<QPushButton> {
public:
    explicit TButton(const QString& Caption = {}, QWidget* Parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& Caption) { setText(Caption); }
};

// Flat toolbar button with its caption under the glyph place; never takes
// the focus.
class TSpeedButton : public TControlOf<QToolButton> {
public:
    explicit TSpeedButton(const QString& Caption = {}, QWidget* Parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& Caption) { setText(Caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& Hint) { setToolTip(Hint); }

protected:
    // A hidden button is under no mouse: shown again (its window opened
    // again), it has no hot frame until the mouse comes.
    void hideEvent(QHideEvent* Event) override;
};

// Single-line edit: OnChange whenever the text changes (also from code).
class TEdit : public TControlOf<QLineEdit> {
public:
    explicit TEdit(QWidget* Parent = nullptr);
    QString Text() const { return text(); }
    void SetText(const QString& Text) { setText(Text); }
};

// Multi-line text: OnChange whenever the text changes.
class TMemo : public TControlOf<QPlainTextEdit> {
public:
    explicit TMemo(QWidget* Parent = nullptr);
    QString Text() const { return toPlainText(); }
    void SetText(const QString& Text) { setPlainText(Text); }
};

class TLabel : public TControlOf<QLabel> {
public:
    explicit TLabel(const QString& Caption = {}, QWidget* Parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& Caption) { setText(Caption); }
};

class TPanel : public TControlOf<QFrame> {
public:
    explicit TPanel(QWidget* Parent = nullptr);
};

// Progress bar from Min to Max at Position; Min = Max = 0 shows work going
// on without a measure of how far.
class TProgressBar : public TControlOf<QProgressBar> {
public:
    explicit TProgressBar(QWidget* Parent = nullptr);
};

// Check box: OnClick whenever Checked changes (also from code).
class TCheckBox : public TControlOf<QCheckBox> {
public:
    explicit TCheckBox(const QString& Caption = {}, QWidget* Parent = nullptr);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool Checked) { setChecked(Checked); }
};

// Option button: OnClick when it becomes checked.
class TRadioButton : public TControlOf<QRadioButton> {
public:
    explicit TRadioButton(const QString& Caption = {}, QWidget* Parent = nullptr);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool Checked) { setChecked(Checked); }
};

// Drop-down list, pick only: OnChange when the user picks an item (mouse
// or keys); setting ItemIndex from code fires nothing.
class TComboBox : public TControlOf<QComboBox> {
public:
    explicit TComboBox(QWidget* Parent = nullptr);
    // In an editable list: the item whose text is the one typed, -1 for none.
    int ItemIndex() const { return isEditable() ? findText(currentText()) : currentIndex(); }
    void SetItemIndex(int Index) { setCurrentIndex(Index); }
    QString Text() const { return currentText(); }
};

// A row of toolbar buttons, left to right; hidden buttons take no place.
class TToolBar : public TControlOf<QFrame> {
public:
    explicit TToolBar(QWidget* Parent = nullptr);
    // Adds a button (or any other widget) after the ones added before, or
    // at Index; the toolbar takes ownership of it.
    void Add(QWidget* Control, int Index = -1);
    // A fixed gap (a divider) of the given width.
    void AddDivider(int Width = 8);
    // An etched line along the bottom edge of the bar.
    bool EdgeBottom() const { return m_edgeBottom; }
    void SetEdgeBottom(bool Value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_layout;
    bool m_edgeBottom = false;
};

// A divider between toolbar buttons: a gap of its width with an etched
// vertical line in its middle.
class TToolDivider : public TControlOf<QFrame> {
public:
    explicit TToolDivider(QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An etched box or line drawn inside its rectangle.
class TBevel : public TControlOf<QFrame> {
public:
    enum class TShape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };
    explicit TBevel(QWidget* Parent = nullptr);
    TShape Shape() const { return m_shape; }
    void SetShape(TShape Shape);
    // Lowered (the default) draws the shadow above the highlight.
    bool Raised() const { return m_raised; }
    void SetRaised(bool Raised);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TShape m_shape = TShape::Box;
    bool m_raised = false;
};

class TGroupBox : public TControlOf<QGroupBox> {
public:
    explicit TGroupBox(const QString& Caption = {}, QWidget* Parent = nullptr);
    QString Caption() const { return title(); }
    void SetCaption(const QString& Caption) { setTitle(Caption); }
};

// A picture; Stretch scales it to the control, Center centres it.
class TImage : public TControlOf<QLabel> {
public:
    explicit TImage(QWidget* Parent = nullptr);
    void SetPicture(const QPixmap& Picture);
    void SetStretch(bool Stretch) { setScaledContents(Stretch); }
    void SetCenter(bool Center) { setAlignment(Center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop); }
};

} // namespace orvex::forms
