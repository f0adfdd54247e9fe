/*
 * Checks how focus moves and key strokes turn into form and control events. Most tests share a
 * form with three edits whose enter and exit handlers write to a journal, and compare that journal
 * after simulated keys, clicks or calls from code. An exit handler runs before the focus is given
 * up and can refuse the move by throwing. Errors raised during user input end up in the exception
 * log, while those raised inside SetActiveControl reach its caller.
 */
#include "FormsTestSupport.h"

#include "platform/forms/Abort.h"
#include "platform/forms/Controls.h"

#include <QPointer>
#include <QVBoxLayout>

#include <stdexcept>

using namespace orvex::forms;
using orvex::forms::test::ExceptionLog;
using orvex::forms::test::ShowActive;

namespace {

// Three edits and a button; every enter and exit goes into the journal.
class FieldsForm : public TForm {
public:
    // The edits are created in the order A, B, C, which is also the order Tab visits them. A test
    // that assigns its own OnEnter or OnExit replaces the journaling handler, so that event no
    // longer shows up in the journal.
    explicit FieldsForm(QObject* owner)
        : TForm(owner)
    {
        auto* layout = new QVBoxLayout(this);
        for (const char* name : {"A", "B", "C"}) {
            auto* edit = new TEdit(this);
            edit->setObjectName(name);
            layout->addWidget(edit);
            edit->OnEnter = [this](QObject* s) { journal << "enter " + s->objectName(); };
            edit->OnExit = [this](QObject* s) { journal << "exit " + s->objectName(); };
            edits.push_back(edit);
        }
        button = new TButton(QStringLiteral("&Visualiza"), this);
        layout->addWidget(button);
    }
    std::vector<TEdit*> edits;
    TButton* button;
    QStringList journal;
};

// Gives each test a freshly shown, active form. Showing it puts the focus on the first edit, so
// the journal already holds "enter A" when the test body starts.
class FocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = Application().CreateForm<FieldsForm>(nullptr);
        a = form->edits[0];
        b = form->edits[1];
        c = form->edits[2];
        ShowActive(form);
    }
    // The form was created without an owner, so the fixture has to free it.
    void TearDown() override { form->Free(); }
    FieldsForm* form = nullptr;
    TEdit* a = nullptr;
    TEdit* b = nullptr;
    TEdit* c = nullptr;
};

TEST_F(FocusTest, ExitOfTheOldControlThenEnterOfTheNew)
{
    EXPECT_EQ(form->journal, QStringList{"enter A"});
    EXPECT_EQ(form->ActiveControl(), a);
    // Tab moves A to B, the click B to C, and Shift+Tab C back to B. Each move adds one exit
    // followed by one enter.
    QTest::keyClick(a, Qt::Key_Tab);
    QTest::mouseClick(c, Qt::LeftButton);
    QTest::keyClick(c, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(form->journal, (QStringList{"enter A", "exit A", "enter B", "exit B", "enter C", "exit C", "enter B"}));
    EXPECT_EQ(form->ActiveControl(), b);
}

TEST_F(FocusTest, AnotherWindowTakingTheFocusIsNoExit)
{
    // The second form writes to a journal of its own, so this form's journal would show only its
    // own exits and enters.
    auto* other = Application().CreateForm<FieldsForm>(nullptr);
    ShowActive(other);
    other->Free();
    // Activating the window again gives A the keyboard back without a second "enter A", because A
    // was never exited.
    ShowActive(form);
    EXPECT_EQ(form->journal, QStringList{"enter A"});
    EXPECT_TRUE(a->hasFocus());
}

TEST_F(FocusTest, ClearingTheActiveControlRunsItsExitHandling)
{
    QTest::mouseClick(b, Qt::LeftButton);
    form->journal.clear();
    // The exit handler has already run when this call returns, so code can force pending field
    // handling before it goes on.
    form->SetActiveControl(nullptr);
    EXPECT_EQ(form->journal, QStringList{"exit B"});
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_FALSE(b->hasFocus());

    // Coming back to the same field is a new enter.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(form->journal, (QStringList{"exit B", "enter B"}));

    // A move made by code gives the same exit and enter pair as one made by the user.
    form->SetActiveControl(c);
    EXPECT_EQ(form->journal, (QStringList{"exit B", "enter B", "exit B", "enter C"}));
    EXPECT_TRUE(c->hasFocus());
}

TEST_F(FocusTest, ExitHandlingThatFailsStopsTheCallerAndKeepsTheField)
{
    // Replaces the journaling handler with one that throws EAbort. The exception passes through
    // SetActiveControl to the caller, and A stays the active control.
    a->OnExit = [](QObject*) { Abort(); };
    EXPECT_THROW(form->SetActiveControl(nullptr), EAbort);
    EXPECT_EQ(form->ActiveControl(), a);
    EXPECT_TRUE(a->hasFocus());

    a->OnExit = [](QObject*) { throw std::runtime_error("invalid code"); };
    // Errors other than EAbort take the same way out, also when the target is another control and
    // not nullptr.
    EXPECT_THROW(form->SetActiveControl(b), std::runtime_error);
    EXPECT_TRUE(a->hasFocus());
}

TEST_F(FocusTest, FocusMoveRefusedByTheExitHandlerKeepsTheFocus)
{
    ExceptionLog log;
    a->OnExit = [](QObject*) { Abort(); };
    // Here the move comes from a key, so there is no caller to receive the exception. EAbort is
    // dropped silently and the focus stays on A.
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_TRUE(a->hasFocus());
    EXPECT_TRUE(log.messages.empty());

    a->OnExit = [](QObject*) { throw std::runtime_error("invalid code"); };
    // An ordinary exception also keeps the focus on A but is reported, so the log holds this one
    // message and nothing from the abort before it.
    QTest::mouseClick(c, Qt::LeftButton);
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(log.messages, std::vector<std::string>{"invalid code"});
    EXPECT_EQ(form->journal, QStringList{"enter A"}); // B and C never entered

    // Without a handler nothing objects to leaving A. No "exit A" is journaled, since the
    // journaling handler was replaced earlier in this test.
    a->OnExit = nullptr;
    QTest::mouseClick(c, Qt::LeftButton);
    EXPECT_EQ(form->journal, (QStringList{"enter A", "enter C"}));
}

TEST_F(FocusTest, ExitHandlerThatTakesTheFocusBackStaysEntered)
{
    // The handler returns normally but asks for the focus itself. That counts as never having
    // left: B is not entered and A gets no second enter.
    a->OnExit = [this](QObject*) { a->setFocus(); };
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(form->journal, QStringList{"enter A"});
    EXPECT_EQ(form->ActiveControl(), a);
}

TEST(ActiveControl, ChosenBeforeShowingIsEnteredWhenShown)
{
    auto* form = Application().CreateForm<FieldsForm>(nullptr);
    // Before the form is shown this only records the choice. The enter event waits until the
    // window is shown, and then goes to C instead of the first edit.
    form->SetActiveControl(form->edits[2]);
    EXPECT_EQ(form->ActiveControl(), form->edits[2]);
    EXPECT_TRUE(form->journal.isEmpty());
    ShowActive(form);
    EXPECT_TRUE(form->edits[2]->hasFocus());
    EXPECT_EQ(form->journal, QStringList{"enter C"});
    form->Free();
}

TEST_F(FocusTest, KeyPreviewSeesKeysBeforeTheControl)
{
    QStringList keys;
    form->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) { keys << QString("form down %1").arg(key); };
    form->OnKeyPress = [&](QObject*, QChar& ch) { keys << "form press " + QString(ch); };
    a->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) { keys << QString("edit down %1").arg(key); };
    a->OnKeyPress = [&](QObject*, QChar& ch) { keys << "edit press " + QString(ch); };

    // Key-down carries the key code, 88 for the X key whatever the letter case, while key-press
    // carries the typed character 'x'.
    QTest::keyClick(a, 'x');
    EXPECT_EQ(keys, (QStringList{"edit down 88", "edit press x"})); // no preview
    keys.clear();

    form->KeyPreview = true;
    QTest::keyClick(a, 'y');
    // With preview on, each stage passes through the form first and then the edit: both key-downs
    // are done before the first key-press.
    EXPECT_EQ(keys, (QStringList{"form down 89", "edit down 89", "form press y", "edit press y"}));
    EXPECT_EQ(a->Text(), "xy");
}

TEST_F(FocusTest, PreviewSwallowsOrChangesKeys)
{
    form->KeyPreview = true;
    // The templates' Enter handling: Enter moves to the next field, untyped.
    form->OnKeyPress = [this](QObject*, QChar& ch) {
        if (ch == QChar(13)) {
            // A zero character swallows the key, so Enter is not typed into the edit and only the
            // move to the next field remains.
            ch = QChar(0);
            form->SelectNext();
        } else if (ch == QChar('.')) {
            // The handlers receive the character by reference, so the edit inserts the
            // replacement: "1.5" arrives as "1,5".
            ch = QChar(',');
        }
    };
    int editEnters = 0;
    a->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) { editEnters += key == Qt::Key_Return; };
    QTest::keyClicks(a, "1.5");
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_EQ(a->Text(), "1,5");
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(editEnters, 1); // key-down comes before the character is swallowed
    EXPECT_EQ(form->journal, (QStringList{"enter A", "exit A", "enter B"}));

    form->OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
        // Zeroing the key in key-down suppresses the character as well, which is why "xzy" leaves
        // "xy".
        if (key == Qt::Key_Z)
            key = 0;
    };
    QTest::keyClicks(b, "xzy");
    EXPECT_EQ(b->Text(), "xy");
}

TEST_F(FocusTest, ControlKeysAndCharacters)
{
    std::vector<std::pair<int, int>> downs;
    QString typed;
    a->OnKeyDown = [&](QObject* s, int& key, Qt::KeyboardModifiers shift) {
        EXPECT_EQ(s, a);
        // Pressing Ctrl or Shift arrives as a key-down of its own. Those are skipped so that
        // downs[0] is the Home key with both modifiers.
        if (!test::IsModifierKey(key))
            downs.emplace_back(key, static_cast<int>(shift));
    };
    a->OnKeyPress = [&](QObject*, QChar& ch) {
        typed += ch;
        if (ch == QChar('-'))
            ch = QChar(0);
    };
    QTest::keyClick(a, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(a, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClicks(a, "7-8");
    QTest::keyClick(a, Qt::Key_Backspace);
    QTest::keyClick(a, Qt::Key_Escape);
    ASSERT_GE(downs.size(), 1u);
    EXPECT_EQ(downs[0], std::make_pair(int(Qt::Key_Home), int(Qt::ControlModifier | Qt::ShiftModifier)));
    // Ctrl+C, Backspace and Escape also arrive as characters (3, 8 and 27), while Home produces
    // none. The '-' is listed because it is recorded before being zeroed.
    EXPECT_EQ(typed,
              QString::fromUtf16(u"\u0003"
                                 u"7-8\b\u001b"));
    // '-' was swallowed, so the edit held "78" until Backspace removed the 8.
    EXPECT_EQ(a->Text(), "7");
}

TEST_F(FocusTest, HandlerExceptionOnAKeyReachesTheEventAndEatsTheKey)
{
    ExceptionLog log;
    a->OnKeyPress = [](QObject*, QChar& ch) {
        if (ch == QChar('!'))
            throw std::runtime_error("bad key");
    };
    // Only the '!' is lost: the exception is logged, its character is not inserted, and the
    // following 'b' is handled normally.
    QTest::keyClicks(a, "a!b");
    EXPECT_EQ(a->Text(), "ab");
    EXPECT_EQ(log.messages, std::vector<std::string>{"bad key"});
}

TEST(KeyPreview, HandlerThatFreesTheFormEndsTheKey)
{
    auto* form = Application().CreateForm<FieldsForm>(nullptr);
    ShowActive(form);
    // Becomes null when the form is destroyed, so the test can ask about the form without touching
    // freed memory.
    QPointer<FieldsForm> alive(form);
    int editKeys = 0;
    form->edits[0]->OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) { ++editKeys; };
    form->KeyPreview = true;
    // The form goes away during its own preview handler, and its edit with it. Key handling has to
    // stop there, so the edit's counter stays at 0.
    form->OnKeyDown = [form](QObject*, int&, Qt::KeyboardModifiers) { form->Free(); };
    QTest::keyPress(form->edits[0], Qt::Key_F4); // no release: the field is gone
    EXPECT_FALSE(alive);
    EXPECT_EQ(editKeys, 0);
}

TEST(ControlEvents, HandlerMayReplaceItselfWhileRunning)
{
    TButton button(QStringLiteral("&Visualiza"));
    const std::string captured = "still here";
    std::string seen;
    button.OnClick = [&button, &seen, captured](QObject*) {
        // Clearing OnClick destroys the stored handler while it runs. The captured string stays
        // readable only if the call works on something that outlives the member, such as a copy.
        button.OnClick = nullptr;
        seen = captured; // the running handler's captures are still alive
    };
    button.Click();
    EXPECT_EQ(seen, "still here");
    EXPECT_FALSE(button.OnClick);
}

// Buttons, check boxes, lists: which user actions fire which event, and a
// handler that is read and replaced (the report template's guard).
TEST(ControlEvents, ClickAndChangeFromUserAndCode)
{
    auto* form = Application().CreateForm<TForm>(nullptr);
    auto* layout = new QVBoxLayout(form);
    auto* button = new TButton(QStringLiteral("&Imprime"), form);
    auto* check = new TCheckBox(QStringLiteral("Ativos"), form);
    auto* combo = new TComboBox(form);
    combo->addItems({"Largura da Página", "Página Inteira", "100%"});
    auto* edit = new TEdit(form);
    // The element type is spelled out because the four pointers have different types and no common
    // one would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{button, check, combo, edit})
        layout->addWidget(w);
    ShowActive(form);

    QStringList log;
    button->OnClick = [&](QObject* s) { log << "handler " + static_cast<QWidget*>(s)->objectName(); };
    button->setObjectName("B_Imprime");
    // Guard installed in place of the handler, calling the captured one.
    TNotifyEvent captured = button->OnClick;
    // The old handler is captured by value. Calling button->OnClick from here would reach the
    // guard itself and recurse.
    button->OnClick = [&, captured](QObject* s) {
        log << "guard";
        captured(s);
    };
    QTest::mouseClick(button, Qt::LeftButton);
    button->Click();
    EXPECT_EQ(log, (QStringList{"guard", "handler B_Imprime", "guard", "handler B_Imprime"}));

    int checkClicks = 0;
    check->OnClick = [&](QObject*) { ++checkClicks; };
    // Clicks near the left edge at half height, where the check mark sits, to be sure of hitting
    // the box.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    // Unchecking from code fires OnClick too, which makes two events together with the mouse
    // click.
    check->SetChecked(false);
    EXPECT_EQ(checkClicks, 2);
    EXPECT_FALSE(check->Checked());

    int comboChanges = 0;
    combo->OnChange = [&](QObject*) { ++comboChanges; };
    combo->SetItemIndex(0); // from code: no change event
    EXPECT_EQ(comboChanges, 0);
    combo->setFocus();
    // Down moves from item 0 to item 1, and a change made by the user does fire OnChange.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(comboChanges, 1);
    EXPECT_EQ(combo->Text(), "Página Inteira");

    QStringList texts;
    edit->OnChange = [&](QObject*) { texts << edit->Text(); };
    QTest::keyClicks(edit, "12");
    // Unlike the combo's SetItemIndex, setting the edit's text from code does report a change.
    edit->SetText("3");
    EXPECT_EQ(texts, (QStringList{"1", "12", "3"}));
    form->Free();
}

} // namespace
