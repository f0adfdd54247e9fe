/*
 * Keeps the date only as the masked text of the line edit: SetDate writes that text, and Date
 * parses it again at each call. The calendar is a popup child that hands its picked day to
 * SetDate, so typing and picking end in the same text.
 */
#include "platform/grid/DateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

namespace orvex::grid {

namespace {
const QString DateFormat = QStringLiteral("dd/MM/yyyy");
}

TcxDateEdit::TcxDateEdit(QWidget* Parent)
    : TControlOf<QLineEdit>(Parent)
{
    setInputMask(QStringLiteral("99/99/9999;_"));
    QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setToolTip(QStringLiteral("Calendário"));
    QObject::connect(drop, &QAction::triggered, this, [this] { DropDown(); });

    m_calendar = new QCalendarWidget(this);
    m_calendar->setWindowFlags(Qt::Popup);
    m_calendar->setGridVisible(true);
    m_calendar->hide();
    QObject::connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        m_calendar->hide();
        SetDate(d);
        setFocus();
    });
    // Choosing a day by keyboard arrives here; a plain mouse click arrives through clicked.
    QObject::connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& d) {
        m_calendar->hide();
        SetDate(d);
        setFocus();
    });
}

TcxDateEdit::~TcxDateEdit() = default;

bool TcxDateEdit::IsEmpty() const
{
    // The mask's slashes stay in text() with no digit typed, so testing for an empty string would
    // not do.
    const QString typed = text();
    return std::none_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); });
}

// Blanks are left out of text(): "01/05/____" is read as "01/05/", which does not match the format
// and gives an invalid date.
QDate TcxDateEdit::Date() const { return QDate::fromString(text(), DateFormat); }

void TcxDateEdit::SetDate(const QDate& Date) { setText(Date.isValid() ? Date.toString(DateFormat) : QString()); }

QString TcxDateEdit::Text() const
{
    // An editor without digits shows nothing; otherwise what is typed.
    return IsEmpty() ? QString() : displayText();
}

void TcxDateEdit::DropDown()
{
    // A partial or impossible date also opens on today.
    m_calendar->setSelectedDate(HasDate() ? Date() : QDate::currentDate());
    m_calendar->adjustSize();
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus();
}

void TcxDateEdit::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_F4 || (Event->key() == Qt::Key_Down && (Event->modifiers() & Qt::AltModifier))) {
        DropDown();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}

} // namespace orvex::grid
