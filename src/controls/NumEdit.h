#pragma once
// TNumEdit: single-line edit for one number (agent codes, page numbers).
//
// The text is the only state of the number: Value parses it on every read
// and formats into it on every write. Typing is filtered (digits, one
// decimal separator, a sign toggle, Backspace and the clipboard keys), the
// decimal part is limited to Decimals digits, and without the focus the
// control draws the value itself, formatted and aligned. Leaving the field
// checks the optional range [MinValue, MaxValue]; a failed check calls
// OnOutOfRange (or beeps) and keeps the focus.
//
// Separators come from orvex::forms::FormatSettings() at each use.

#include "platform/forms/Events.h"

#include <QLineEdit>
#include <QPoint>
#include <QString>

#include <cstdint>

namespace orvex::controls {

// Extended-precision floating point of the number fields.
using Extended = long double;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TNumEdit : public QLineEdit {
public:
    explicit TNumEdit(QWidget* Parent = nullptr);
    ~TNumEdit() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    std::uint8_t Decimals() const { return FDecimals; }
    void SetDecimals(std::uint8_t Value);
    Extended MaxValue() const { return FMaxValue; }
    void SetMaxValue(Extended Value) { FMaxValue = Value; }
    Extended MinValue() const { return FMinValue; }
    void SetMinValue(Extended Value) { FMinValue = Value; }
    bool ShowSeparator() const { return FShowSeparator; }
    void SetShowSeparator(bool Value);
    Extended Value() const;
    void SetValue(Extended X);

    // True while the control sits in a form designer: a zero value then
    // shows the control's name.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool Value);

    // Events. Each runs through orvex::forms::Dispatch with this control as
    // sender. OnKeyDown sees every key first (setting Key to 0 consumes it);
    // OnKeyPress sees the typed character before the filtering (setting it
    // to QChar(0) swallows it); clipboard keys arrive as the control
    // characters 3 (copy), 22 (paste) and 24 (cut), Backspace as 8.
    forms::TNotifyEvent OnChange;
    forms::TNotifyEvent OnClick;
    forms::TNotifyEvent OnEnter;
    forms::TNotifyEvent OnExit;
    forms::TKeyEvent OnKeyDown;
    forms::TKeyPressEvent OnKeyPress;
    forms::TNotifyEvent OnOutOfRange;

    // The number a text stands for: its digits and its first decimal
    // separator, negative when the text starts with "-"; everything else is
    // skipped. Never fails; always finite (a number too large for Extended
    // reads as the largest one).
    static Extended TextToValue(const QString& S);
    // X with exactly Decimals decimals after the decimal separator, rounded
    // half away from zero at 20 significant digits, "-" in front when the
    // shown number is not zero, thousands separators when Grouped.
    static QString FormatValue(Extended X, int Decimals, bool Grouped);

protected:
    // Fire the events; a derived control may add its own handling.
    virtual void DoChange();
    virtual void DoClick();
    virtual void DoEnter();
    virtual void DoExit();
    virtual void DoKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    virtual void DoKeyPress(QChar& Key);

    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // One typed character through OnKeyPress, the filtering and the edit.
    void KeyPress(QChar Key);
    // The filtering steps in their order, then the edit types what is left.
    void ApplyKey(QChar Key);
    void FilterKey(QChar& Key);
    void ToggleSign(QChar& Key);
    void JumpToDecimals(QChar& Key);
    void LimitDecimals(QChar& Key);
    void TypeKey(QChar Key);
    // Inserts at the caret, replacing the selection, as much of Text as fits
    // the visible width.
    void InsertFitting(const QString& Text);
    bool CheckRange();
    QPoint GetTextMargins() const;
    QRect TextArea() const;
    QString FixedText(Extended X) const;
    int SelStart() const;
    int SelLength() const;

    TAlignment FAlignment = TAlignment::taRightJustify;
    std::uint8_t FDecimals = 2;
    Extended FMaxValue = 0;
    Extended FMinValue = 0;
    bool FShowSeparator = true;
    bool FDesigning = false;

    bool m_entered = false;     // enter handling ran, exit handling not yet
    bool m_exiting = false;     // exit handling (range check) in progress
    bool m_clickFocused = false; // the focus came with the current click
    bool m_leftPressed = false;
};

} // namespace orvex::controls
