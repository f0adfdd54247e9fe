/*
 * Follows exceptions from handlers, and forms from creation to release, through the one
 * application object. A click or a Dispatch call runs a callback; what it throws goes to
 * OnException, from there to OnExceptionEventFailed if that event throws too, and to an error box
 * when no handler deals with it. TMessageBoxLog lets the tests read those boxes. Forms write their
 * hooks into a journal, whose order shows what was freed when. Application() outlives a single
 * test, so tests that set its events by hand clear them again at the end.
 */
#include "FormsTestSupport.h"

#include "platform/forms/Abort.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

using namespace orvex::forms;
using orvex::forms::test::ExceptionLog;
using orvex::forms::test::ShowActive;

namespace {

// A window with one button whose handler the test chooses.
class ButtonForm : public TForm {
public:
    explicit ButtonForm(QObject* owner)
        : TForm(owner)
    {
        auto* layout = new QVBoxLayout(this);
        // The form is the button's parent, so Qt deletes the button along with it.
        button = new TButton(QStringLiteral("&OK"), this);
        layout->addWidget(button);
    }
    TButton* button;
};

// One kind of throw and where it has to end up. At most one of reported and errorBox is true; with
// both false the exception has to vanish without a trace. The message is compared only when
// reported is true.
struct Raise {
    const char* name;
    std::function<void()> raise;
    bool reported; // reaches the exception event
    const char* message;
    bool errorBox; // shown in an error box instead
};

class HandlerExceptions : public ::testing::TestWithParam<Raise> { };

TEST_P(HandlerExceptions, ClickOnButtonReportsAllButTheSilentAbort)
{
    ExceptionLog log;
    TMessageBoxLog boxes;
    auto* form = Application().CreateForm<ButtonForm>(nullptr);
    ShowActive(form);
    form->button->OnClick = [&](QObject*) { GetParam().raise(); };

    QTest::mouseClick(form->button, Qt::LeftButton);
    // The space key clicks the focused button again. Two entries are therefore expected below, and
    // the second shows that the first exception left the button working.
    QTest::keyClick(form->button, Qt::Key_Space);

    if (GetParam().reported) {
        ASSERT_EQ(log.messages.size(), 2u);
        EXPECT_EQ(log.messages[0], GetParam().message);
        EXPECT_EQ(log.senders[0], form->button);
    } else {
        EXPECT_TRUE(log.messages.empty());
    }
    if (GetParam().errorBox) {
        ASSERT_EQ(boxes.Shown().size(), 2u);
        EXPECT_EQ(boxes.Shown()[0].Type, TMsgDlgType::Error);
        // The thrown int is no std::exception and carries no text, so a fixed one is shown.
        EXPECT_EQ(boxes.Shown()[0].Text, "Unknown error");
    } else {
        EXPECT_TRUE(boxes.Shown().empty());
    }
    EXPECT_TRUE(form->isVisible());
    form->Free();
}

// The last argument turns each name into part of the test's name, where GoogleTest accepts only
// letters, digits and underscores, and no name twice.
INSTANTIATE_TEST_SUITE_P(Kinds, HandlerExceptions,
                         ::testing::Values(Raise{"runtime_error", [] { throw std::runtime_error("ORA-00942"); }, true,
                                                 "ORA-00942", false},
                                           Raise{"silent_abort", [] { Abort(); }, false, "", false},
                                           Raise{"not_an_exception", [] { throw 42; }, false, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Dispatch, WithoutExceptionEventTheMessageIsShownInAnErrorBox)
{
    TMessageBoxLog boxes;
    // The test means nothing with a handler set, so it stops here if an earlier one left its own
    // behind.
    ASSERT_FALSE(static_cast<bool>(Application().OnException));
    // Dispatch returns false when the callback threw; the exception itself doesn't come out.
    EXPECT_FALSE(Dispatch(nullptr, [] { throw std::runtime_error("ORA-00942"); }));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].Type, TMsgDlgType::Error);
    EXPECT_EQ(boxes.Shown()[0].Text, "ORA-00942");
}

TEST(Dispatch, ExceptionEventThatFailsItselfStaysInsideAndKeepsTheFirstError)
{
    int entered = 0;
    Application().OnException = [&](QObject*, const std::exception&) {
        ++entered;
        throw std::runtime_error("again");
    };
    {
        // No handler for the failure: the first error's text in an error box,
        // the failure noted below it.
        TMessageBoxLog boxes;
        EXPECT_FALSE(Dispatch(nullptr, [] { throw std::runtime_error("first"); }));
        EXPECT_EQ(entered, 1);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].Type, TMsgDlgType::Error);
        EXPECT_EQ(boxes.Shown()[0].Text, "first\n\nagain");
    }
    {
        // The failure handler gets both; when it fails too, the error box.
        std::vector<std::string> seen;
        Application().OnExceptionEventFailed = [&](QObject*, const std::exception& e, const std::exception& f) {
            // Copies the texts, since what() points into exceptions that are gone once the
            // handling is over.
            seen = {e.what(), f.what()};
        };
        TMessageBoxLog boxes;
        EXPECT_FALSE(Dispatch(nullptr, [] { throw std::runtime_error("first"); }));
        EXPECT_EQ(seen, (std::vector<std::string>{"first", "again"}));
        EXPECT_TRUE(boxes.Shown().empty());
        Application().OnExceptionEventFailed = [](QObject*, const std::exception&, const std::exception&) {
            throw std::runtime_error("third");
        };
        EXPECT_FALSE(Dispatch(nullptr, [] { throw std::runtime_error("first"); }));
        // The same log was empty after the previous Dispatch, so this one box belongs to the
        // failure handler that threw. Its text holds the first two errors and leaves out "third".
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].Text, "first\n\nagain");
    }
    // One entry for each of the three Dispatch calls: an event that throws isn't called again with
    // its own exception.
    EXPECT_EQ(entered, 3);
    // The handler holds a reference to the local counter, so it has to be cleared before this test
    // returns.
    Application().OnException = nullptr;
    Application().OnExceptionEventFailed = nullptr;
}

TEST(Dispatch, OldEntryPointsSetTheApplicationsEvent)
{
    int calls = 0;
    SetExceptionEvent([&](QObject*, const std::exception&) { ++calls; });
    EXPECT_TRUE(static_cast<bool>(Application().OnException));
    EXPECT_TRUE(static_cast<bool>(ExceptionEvent()));
    Dispatch(nullptr, [] { throw std::logic_error("x"); });
    EXPECT_EQ(calls, 1);
    SetExceptionEvent(nullptr);
    EXPECT_FALSE(static_cast<bool>(Application().OnException));
}

// Records its hooks into a shared journal.
class JournalForm : public TForm {
public:
    // The journal isn't owned and has to outlive the form, as the destroy hook still writes to it.
    JournalForm(QObject* owner, QStringList* journal, QString name, bool failCreate = false)
        : TForm(owner)
        , m_journal(journal)
        , m_name(std::move(name))
        , m_failCreate(failCreate)
    {
    }

protected:
    void FormCreate(QObject* Sender) override
    {
        TForm::FormCreate(Sender);
        *m_journal << m_name + QStringLiteral(" create");
        // Thrown after the journal entry, so a failed creation still shows that the hook ran.
        if (m_failCreate)
            throw std::runtime_error("create failed");
    }
    // A virtual call no longer reaches this override once the derived part is destroyed, so a
    // "destroy" entry also shows that the hook ran before that.
    void FormDestroy(QObject* Sender) override
    {
        TForm::FormDestroy(Sender);
        *m_journal << m_name + QStringLiteral(" destroy");
    }

private:
    QStringList* m_journal;
    QString m_name;
    bool m_failCreate;
};

TEST(FormFactory, CreateRunsTheDescendantsHookAndSurvivesItsException)
{
    ExceptionLog log;
    QStringList journal;
    // What follows the owner goes on to the form's constructor. The hook's exception is reported
    // to the log, and the caller still gets a form that it has to free.
    QPointer<JournalForm> form = Application().CreateForm<JournalForm>(nullptr, &journal, "A", true);
    ASSERT_TRUE(form);
    EXPECT_EQ(journal, QStringList{"A create"});
    EXPECT_EQ(log.messages, std::vector<std::string>{"create failed"});
    form->Free();
    EXPECT_FALSE(form);
    EXPECT_EQ(journal.last(), "A destroy");
}

TEST(FormFactory, ApplicationFreesWhatItOwnsNewestFirst)
{
    QStringList journal;
    auto* a = Application().CreateForm<JournalForm>(&Application(), &journal, "A");
    auto* b = Application().CreateForm<JournalForm>(&Application(), &journal, "B");
    auto* c = Application().CreateForm<JournalForm>(&Application(), &journal, "C");
    QPointer<QObject> module = new QObject; // a non-visual module
    Application().InsertComponent(module);
    EXPECT_EQ(a->Owner(), &Application());
    EXPECT_TRUE(Application().Components().contains(b));

    b->Free(); // leaves the list by itself
    EXPECT_FALSE(Application().Components().contains(b));

    // Drops the create entries and B's destroy, leaving only what FreeComponents() adds: C before
    // A. The module has no hook, so its QPointer turning null is the sign that it was freed.
    journal.clear();
    Application().FreeComponents();
    EXPECT_EQ(journal, (QStringList{"C destroy", "A destroy"}));
    EXPECT_FALSE(module);
    EXPECT_TRUE(Application().Components().isEmpty());
    (void)c;
}

TEST(FormFactory, OwnerFormFreesItsFormsAsWindowsOfTheirOwn)
{
    QStringList journal;
    auto* owner = Application().CreateForm<JournalForm>(nullptr, &journal, "owner");
    QPointer<JournalForm> owned = Application().CreateForm<JournalForm>(owner, &journal, "owned");
    EXPECT_TRUE(owned->isWindow());
    EXPECT_EQ(owned->Owner(), owner);
    journal.clear();
    owner->Free();
    EXPECT_FALSE(owned);
    // The owner's hook runs first, while the form it owns still exists.
    EXPECT_EQ(journal, (QStringList{"owner destroy", "owned destroy"}));
}

TEST(FormFactory, ReleaseFreesAfterThePendingEvents)
{
    QStringList journal;
    QPointer<JournalForm> form = Application().CreateForm<JournalForm>(nullptr, &journal, "F");
    form->Release();
    EXPECT_TRUE(form);
    EXPECT_FALSE(journal.contains("F destroy"));
    // No event loop runs here, so the deferred deletion has to be delivered by hand; until then
    // the form stays alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
    EXPECT_EQ(journal.count("F destroy"), 1);
}

TEST(ApplicationObject, UsesTheHostsQApplicationAndLeavesItAlive)
{
    QApplication* host = qApp;
    // Starts from a new application object, since an earlier test may already have made the
    // handle. The handle is created by the first Handle() call, and later calls return the same
    // hidden widget.
    DestroyApplication();
    TApplication& app = Application();
    EXPECT_FALSE(app.HandleAllocated());
    QWidget* handle = app.Handle();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(app.HandleAllocated());
    EXPECT_EQ(app.Handle(), handle);
    EXPECT_FALSE(handle->isVisible());
    EXPECT_FALSE(app.OwnsQApplication());
    EXPECT_EQ(qApp, host);

    QPointer<QWidget> watched = handle;
    DestroyApplication();
    // The handle goes with the application object, while the host's QApplication, which it doesn't
    // own, stays.
    EXPECT_FALSE(watched);
    EXPECT_EQ(qApp, host);

    // A fresh application object routes events again.
    ExceptionLog log;
    auto* form = Application().CreateForm<ButtonForm>(nullptr);
    ShowActive(form);
    form->button->OnClick = [](QObject*) { throw std::runtime_error("after restart"); };
    QTest::mouseClick(form->button, Qt::LeftButton);
    EXPECT_EQ(log.messages, std::vector<std::string>{"after restart"});
    form->Free();
}

} // namespace
