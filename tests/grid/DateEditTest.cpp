// The date editor with real keys: typed through its mask, empty when no
// whole date is typed, and picked from the calendar it drops down.

#include "platform/grid/DateEdit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QTest>

#include <gtest/gtest.h>

using orvex::grid::TcxDateEdit;

namespace {

struct Typed {
    const char* keys;
    QDate date; // invalid: no date
    const char* text;
    bool empty; // no digit typed
};

TEST(DateEditTest, TypedDatesAndEmptyOnes)
{
    TcxDateEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_TRUE(edit.IsEmpty());
    EXPECT_EQ(edit.Text(), QString());

    const Typed cases[] = {
        {"01052024", QDate(2024, 5, 1), "01/05/2024", false},
        {"31022024", QDate(), "31/02/2024", false}, // no such day
        {"0105", QDate(), "01/05/____", false}, // not a whole date
        {"1", QDate(), "1_/__/____", false},
        {"", QDate(), "", true},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.keys);
        edit.setFocus();
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, QString::fromLatin1(c.keys));
        EXPECT_EQ(edit.Date(), c.date);
        EXPECT_EQ(edit.HasDate(), c.date.isValid());
        EXPECT_EQ(edit.IsEmpty(), c.empty);
        EXPECT_EQ(edit.Text(), QString::fromLatin1(c.text));
    }

    edit.SetDate(QDate(2024, 12, 31));
    EXPECT_EQ(edit.Text(), QStringLiteral("31/12/2024"));
    edit.Clear();
    EXPECT_TRUE(edit.IsEmpty());
}

TEST(DateEditTest, F4DropsTheCalendarDownOnTheDateShown)
{
    TcxDateEdit edit;
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    edit.SetDate(QDate(2024, 5, 10));
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_F4);
    QCalendarWidget* calendar = edit.Calendar();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 5, 10));

    // Esc closes it unchanged; a day picked with the keys and Enter is set.
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(edit.Date(), QDate(2024, 5, 10));
    QTest::keyClick(&edit, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(calendar->isVisible());
    QWidget* days = calendar->focusWidget() ? calendar->focusWidget() : calendar;
    QTest::keyClick(days, Qt::Key_Down); // a week later
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(edit.Date(), QDate(2024, 5, 17));
}

} // namespace
