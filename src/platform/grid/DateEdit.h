#pragma once
// The date editor of the grid and editor pack: a date typed through the
// input mask "99/99/9999" (day, month, year) or picked in a calendar that
// drops down (the button at its right, F4 or Alt+Down), date only. It can
// be empty (no digit typed), hold a date, or hold a text that is no date
// ("31/02/2024", "01/05/____"), which reads as no date.

#include "platform/forms/Controls.h"

#include <QDate>

class QCalendarWidget;

namespace orvex::grid {

class TcxDateEdit : public forms::TControlOf<QLineEdit> {
public:
    explicit TcxDateEdit(QWidget* Parent = nullptr);
    ~TcxDateEdit() override;

    // No digit typed.
    bool IsEmpty() const;
    // A whole valid date is shown.
    bool HasDate() const { return Date().isValid(); }
    // The date shown; an invalid QDate when empty or no date.
    QDate Date() const;
    // A null date empties the editor.
    void SetDate(const QDate& Date);
    void Clear() { SetDate(QDate()); }
    // The text as the editor shows it ("dd/mm/yyyy"; empty when empty).
    QString Text() const;

    // Drops the calendar down under the editor, on the date shown (today
    // when empty). Picking a day sets it; Esc closes it unchanged.
    void DropDown();
    QCalendarWidget* Calendar() const { return m_calendar; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace orvex::grid
