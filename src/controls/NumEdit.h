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
// Separators come from orvex::format::ProcessSettings() at each use.
//
// It is a control of the forms framework: the form fires OnEnter and OnExit
// as the focus moves (the range check runs in the exit handling and refuses
// the move when it fails), and the application's key routing fires
// OnKeyDown and OnKeyPress before the control filters the key. Clipboard
// keys reach OnKeyPress as the control characters 3 (copy), 22 (paste) and
// 24 (cut), Backspace as 8.

#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"

#include <QLineEdit>
#include <QPoint>
#include <QString>

#include <cstdint>

namespace orvex::controls {

// Extended-precision floating point of the number fields.
using Extended = long double;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TNumEdit : public forms::TControlOf<QLineEdit> {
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

    // Called with this control as sender when the focus leaves with a value
    // outside [MinValue, MaxValue]; without it the control beeps.
    forms::TNotifyEvent OnOutOfRange;

    // Entering rewrites the text in fixed format, fires OnEnter and selects
    // the text. Leaving runs the range check: when it fails the control
    // keeps the focus and the exit is refused with the silent abort (OnExit
    // is not fired); otherwise OnExit fires.
    void DoEnter() override;
    void DoExit() override;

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
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // The filtering steps in their order, then the edit types what is left.
    void ApplyKey(QChar Key);
    void FilterKey(QChar& Key);
    void ToggleSign(QChar& Key);
    void JumpToDecimals(QChar& Key);
    void LimitDecimals(QChar& Key);
    // Before Backspace or Delete removes the separator at 1-based position
    // p: drops the decimals that would push the number up by more than a
    // full decimal part does.
    void KeepDecimalsForJoining(int p);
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

    bool m_clickFocused = false; // the focus came with the current click
    bool m_leftPressed = false;
};

} // namespace orvex::controls
