/*
 * Checks how a key pressed in a focused control finds a context menu item with that shortcut. The
 * lookup starts at the control's own menu and goes out through the widgets around it; a key that
 * no enabled item takes reaches the control. One window with three nested menus serves the tests:
 * the item handlers and the field's key-down handler append to one list, taken, so its contents
 * show who got each key and in what order. Other cases cover handlers that throw, item texts,
 * separators and opening by right click.
 */
#include "FormsTestSupport.h"

#include "platform/forms/Abort.h"
#include "platform/forms/Controls.h"
#include "platform/forms/PopupMenu.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QVBoxLayout>

#include <stdexcept>

using namespace orvex::forms;
using orvex::forms::test::ExceptionLog;
using orvex::forms::test::ShowActive;

namespace {

// A search box inside a panel inside the window; each of the three has a
// context menu with an Enter item.
class MenuForm : public TForm {
public:
    explicit MenuForm(QObject* owner)
        : TForm(owner)
    {
        auto* layout = new QVBoxLayout(this);
        panel = new TPanel(this);
        auto* inner = new QVBoxLayout(panel);
        edit = new TEdit(panel);
        inner->addWidget(edit);
        other = new TEdit(this);
        layout->addWidget(panel);
        layout->addWidget(other);

        editMenu = new TPopupMenu(this);
        panelMenu = new TPopupMenu(this);
        formMenu = new TPopupMenu(this);
        // Makes one handler per item: the outer lambda fixes the label, the inner one appends it
        // to taken. Only the pointer is kept, which is enough for string literals, since they live
        // as long as the program.
        auto record = [this](const char* what) { return [this, what](QObject*) { taken << what; }; };
        editEnter = editMenu->Add("Localizar", Qt::Key_Return, record("edit"));
        // Has the same key as panelEnter and stands before it, so a lookup that gave up at the
        // first item with the key, enabled or not, would never record "panel".
        panelMenu->Add("Disabled", Qt::Key_Return, record("panel disabled"))->setEnabled(false);
        panelMenu->Add("-");
        panelEnter = panelMenu->Add("OK", Qt::Key_Return, record("panel"));
        formMenu->Add("OK", Qt::Key_Return, record("form"));
        formMenu->Add("Cancela", Qt::Key_Escape, record("form esc"));
        formMenu->Add("Zoom", QKeySequence(Qt::CTRL | Qt::Key_Z), record("form ctrl+z"));
        SetPopupMenu(edit, editMenu);
        SetPopupMenu(panel, panelMenu);
        SetPopupMenu(this, formMenu);

        // Without the filter, the Ctrl and Shift presses that keyClick sends ahead of Z would add
        // entries of their own.
        edit->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
            if (!test::IsModifierKey(key))
                taken << QString("key %1").arg(key);
        };
    }
    TPanel* panel;
    TEdit* edit;
    TEdit* other;
    TPopupMenu* editMenu;
    TPopupMenu* panelMenu;
    TPopupMenu* formMenu;
    TMenuItem* editEnter;
    TMenuItem* panelEnter;
    QStringList taken;
};

class PopupMenuTest : public ::testing::Test {
protected:
    // The form has no owner, so TearDown frees it. It is made active first because a widget gets
    // the keyboard focus only in an active window.
    void SetUp() override
    {
        form = Application().CreateForm<MenuForm>(nullptr);
        ShowActive(form);
        form->edit->setFocus();
    }
    void TearDown() override { form->Free(); }
    MenuForm* form = nullptr;
};

TEST_F(PopupMenuTest, FocusedControlsMenuTakesTheKeyBeforeTheControl)
{
    // Return and the keypad's Enter are different key codes in Qt. The item is registered for
    // Return alone, yet both must find it.
    QTest::keyClick(form->edit, Qt::Key_Return);
    QTest::keyClick(form->edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(form->taken, (QStringList{"edit", "edit"}));
}

TEST_F(PopupMenuTest, LookupGoesOutwardPastDisabledItems)
{
    form->editEnter->setEnabled(false);
    QTest::keyClick(form->edit, Qt::Key_Return);
    // Now nothing enabled in the panel's menu has Return, so the form's item answers. Escape and
    // Ctrl+Z belong to the form's menu alone and go all the way out.
    form->panelEnter->setEnabled(false);
    QTest::keyClick(form->edit, Qt::Key_Return);
    QTest::keyClick(form->edit, Qt::Key_Escape);
    QTest::keyClick(form->edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->taken, (QStringList{"panel", "form", "form esc", "form ctrl+z"}));

    // Another field outside the panel reaches the window's menu directly.
    form->panelEnter->setEnabled(true);
    form->other->setFocus();
    QTest::keyClick(form->other, Qt::Key_Return);
    EXPECT_EQ(form->taken.last(), "form");
}

TEST_F(PopupMenuTest, KeysWithoutAnEnabledItemReachTheControl)
{
    for (TMenuItem* item : form->editMenu->Items() + form->panelMenu->Items() + form->formMenu->Items())
        item->setEnabled(false);
    QTest::keyClick(form->edit, Qt::Key_Return);
    QTest::keyClick(form->edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->taken, (QStringList{QString("key %1").arg(Qt::Key_Return), QString("key %1").arg(Qt::Key_Z)}));
}

TEST_F(PopupMenuTest, ItemHandlersRunThroughDispatch)
{
    ExceptionLog log;
    form->editEnter->OnClick = [](QObject*) { throw std::runtime_error("search failed"); };
    QTest::keyClick(form->edit, Qt::Key_Return);
    // Abort also leaves the handler by an exception, but a silent one: the log must still hold
    // just the first message.
    form->editEnter->OnClick = [](QObject*) { Abort(); };
    QTest::keyClick(form->edit, Qt::Key_Return);
    EXPECT_EQ(log.messages, std::vector<std::string>{"search failed"});
    EXPECT_TRUE(form->taken.isEmpty()); // the key never reached the field
}

TEST_F(PopupMenuTest, ItemShowsItsShortcutAndClicksAButton)
{
    auto* sair = new TButton(QStringLiteral("&Sair"), form);
    int closes = 0;
    sair->OnClick = [&](QObject*) { ++closes; };
    form->formMenu->Add("Sair", Qt::Key_F10, [sair](QObject*) { sair->Click(); });
    TMenuItem* item = form->formMenu->Items().last();
    EXPECT_EQ(item->Caption(), "Sair");
    EXPECT_EQ(item->text(), "Sair\tF10");
    EXPECT_TRUE(form->panelMenu->Items()[1]->IsSeparator());
    QTest::keyClick(form->edit, Qt::Key_F10);
    // F10 and trigger() both end in the button's OnClick, hence two closes.
    item->trigger(); // chosen with the mouse
    EXPECT_EQ(closes, 2);
}

// A separator item is drawn as Qt draws its own separator: a line, without
// the "-" of its caption.
TEST_F(PopupMenuTest, ASeparatorIsALineWithoutItsCaption)
{
    TPopupMenu ours;
    ours.Add("Imprime", QKeySequence(Qt::CTRL | Qt::Key_P));
    ours.Add("-");
    ours.Add("Sair", Qt::Key_Escape);
    QMenu qts;
    qts.addAction(QStringLiteral("Imprime\tCtrl+P"));
    qts.addSeparator();
    qts.addAction(QStringLiteral("Sair\tEsc"));
    // The braced list needs one element type, hence the cast. Both menus are shown before they are
    // measured, so that sizes and pixels come from finished layouts.
    for (QMenu* m : {static_cast<QMenu*>(&ours), &qts}) {
        m->popup(QPoint(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    }
    EXPECT_EQ(ours.Items()[1]->Caption(), QStringLiteral("-"));
    EXPECT_EQ(ours.size(), qts.size());
    EXPECT_EQ(ours.grab().toImage(), qts.grab().toImage());
    ours.close();
    qts.close();
}

TEST_F(PopupMenuTest, RightClickOpensTheControlsMenu)
{
    int shown = 0;
    QObject::connect(form->editMenu, &QMenu::aboutToShow, [&] { ++shown; });
    auto rightClick = [this] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), form->edit->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(form->edit, &event);
    };
    rightClick();
    EXPECT_TRUE(form->editMenu->isVisible());
    form->editMenu->close();

    // Null takes the menu away, so Return now finds the panel's item.
    SetPopupMenu(form->edit, nullptr);
    EXPECT_EQ(PopupMenuOf(form->edit), nullptr);
    rightClick();
    QTest::keyClick(form->edit, Qt::Key_Return);
    EXPECT_EQ(form->taken, QStringList{"panel"});

    SetPopupMenu(form->edit, form->editMenu); // given back: opens once per click
    rightClick();
    // The first and third right clicks open editMenu and the second does not. A handler left over
    // from the first SetPopupMenu would make the count 3.
    EXPECT_EQ(shown, 2);
    form->editMenu->close();
}

} // namespace
