/*
 * Checks the life of a form: showing it modally or not, the ways it can be closed, the result it
 * returns and when it is freed. ShowModal blocks, so each modal test first queues its actions with
 * WhenModal and then makes the call, and the actions run inside the form's own loop. Close
 * handlers may refuse, fail or change what closing does, and the tests follow the form through
 * each case until it is hidden or destroyed.
 */
#include "FormsTestSupport.h"

#include "platform/forms/Controls.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <stdexcept>

using namespace orvex::forms;
using orvex::forms::test::ShowActive;

namespace {

// A window with an OK button that sets the modal result and a text box.
class DialogForm : public TForm {
public:
    explicit DialogForm(QObject* owner)
        : TForm(owner)
    {
        auto* layout = new QVBoxLayout(this);
        edit = new TEdit(this);
        ok = new TButton(QStringLiteral("&OK"), this);
        layout->addWidget(edit);
        layout->addWidget(ok);
        // Setting a result other than mrNone is what asks the modal loop to end, so the button
        // needs no separate call to close the form.
        ok->OnClick = [this](QObject*) { SetModalResult(mrOk); };
    }
    TEdit* edit;
    TButton* ok;
    QStringList journal;

protected:
    // Journals each showing through the virtual hook, after the base class has done its part.
    // Tests count the entries to see how often the hook ran.
    void FormShow(QObject* Sender) override
    {
        TForm::FormShow(Sender);
        journal << QStringLiteral("show");
    }
};

// Runs f once the modal loop of form is running and the form is active.
void WhenModal(TForm* form, std::function<void()> f)
{
    // Passing form as the context drops the timer if the form is destroyed before it fires.
    QTimer::singleShot(0, form, [form, f] {
        if (!form->Modal() || !QTest::qWaitForWindowActive(form)) {
            ADD_FAILURE() << "the form is not modal and active";
            // Ends the modal loop after a failure, so that ShowModal returns and the test run does
            // not hang.
            form->SetModalResult(mrAbort);
            return;
        }
        f();
    });
}

// One way of ending a modal form together with the result ShowModal must return for it. The name
// becomes part of the test name, so it may hold only letters, digits and underscores.
struct Ending {
    const char* name;
    std::function<void(DialogForm*)> end;
    TModalResult expected;
};

class ModalEndings : public ::testing::TestWithParam<Ending> { };

// Whichever way the form ends, it must be hidden, no longer modal and shown exactly once, and it
// stays alive until the test frees it.
TEST_P(ModalEndings, ShowModalReturnsTheResult)
{
    auto* form = Application().CreateForm<DialogForm>(nullptr);
    WhenModal(form, [form] { GetParam().end(form); });
    EXPECT_EQ(form->ShowModal(), GetParam().expected);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Modal());
    EXPECT_EQ(form->journal, QStringList{"show"});
    form->Free();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ModalEndings,
    ::testing::Values(Ending{"button_click", [](DialogForm* f) { QTest::mouseClick(f->ok, Qt::LeftButton); }, mrOk},
                      Ending{"result_from_code", [](DialogForm* f) { f->SetModalResult(mrYes); }, mrYes},
                      Ending{"Close", [](DialogForm* f) { f->Close(); }, mrCancel},
                      Ending{"window_closed", [](DialogForm* f) { f->close(); }, mrCancel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowModal, CloseQueryCanKeepTheFormOpen)
{
    auto* form = Application().CreateForm<DialogForm>(nullptr);
    int queries = 0;
    // The first query gives 1 > 1, which refuses; the second gives 2 > 1, which allows the close.
    form->OnCloseQuery = [&](QObject*, bool& canClose) { canClose = ++queries > 1; };
    WhenModal(form, [&] {
        QTest::mouseClick(form->ok, Qt::LeftButton); // refused
        // Looks at the form from a later turn of the loop, after the refused close has been dealt
        // with. The result must be back at mrNone for the form to stay open.
        QTimer::singleShot(0, form, [&] {
            EXPECT_TRUE(form->isVisible());
            EXPECT_TRUE(form->Modal());
            EXPECT_EQ(form->ModalResult(), mrNone);
            form->SetModalResult(mrNo);
        });
    });
    EXPECT_EQ(form->ShowModal(), mrNo);
    EXPECT_EQ(queries, 2);
    form->Free();
}

TEST(ShowModal, FailingCloseHandlerIsReportedAndKeepsTheFormOpen)
{
    orvex::forms::test::ExceptionLog log;
    auto* form = Application().CreateForm<DialogForm>(nullptr);
    bool fail = true;
    form->OnClose = [&](QObject*, TCloseAction&) {
        // The error must not come out of ShowModal. It goes to the log, and the form stays modal
        // until a second attempt succeeds.
        if (fail)
            throw std::runtime_error("cannot close");
    };
    WhenModal(form, [&] {
        form->SetModalResult(mrOk);
        QTimer::singleShot(0, form, [&] {
            EXPECT_TRUE(form->Modal());
            fail = false;
            form->SetModalResult(mrOk);
        });
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(log.messages, std::vector<std::string>{"cannot close"});
    form->Free();
}

TEST(ShowModal, CloseActionFreeReleasesTheFormAfterwards)
{
    QPointer<DialogForm> form = Application().CreateForm<DialogForm>(nullptr);
    // Free as the close action is a delayed deletion, which lets the caller still read the form
    // after ShowModal has returned.
    form->OnClose = [](QObject*, TCloseAction& action) { action = TCloseAction::Free; };
    WhenModal(form, [&] { form->SetModalResult(mrOk); });
    EXPECT_EQ(form->ShowModal(), mrOk);
    ASSERT_TRUE(form); // still usable by the caller right after
    // No event loop is running at this level, so the pending deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}

TEST(ShowModal, NestedModalFormsEachReturnTheirOwnResult)
{
    auto* outer = Application().CreateForm<DialogForm>(nullptr);
    // The outer form owns the inner one, so freeing outer at the end is enough. The inner edit has
    // to be read before that.
    auto* inner = Application().CreateForm<DialogForm>(outer);
    TModalResult innerResult = mrNone;
    WhenModal(outer, [&] {
        // Queued before the inner ShowModal, which blocks inside the outer form's loop. The outer
        // form must still be modal when the inner one returns.
        WhenModal(inner, [&] {
            QTest::keyClicks(inner->edit, "abc");
            QTest::mouseClick(inner->ok, Qt::LeftButton);
        });
        innerResult = inner->ShowModal();
        EXPECT_TRUE(outer->Modal());
        outer->SetModalResult(mrNo);
    });
    EXPECT_EQ(outer->ShowModal(), mrNo);
    EXPECT_EQ(innerResult, mrOk);
    EXPECT_EQ(inner->edit->Text(), "abc");
    outer->Free();
}

TEST(ShowModal, AReusedFormHasTheKeyboardAgainEachTime)
{
    auto* form = Application().CreateForm<DialogForm>(nullptr);
    // The second round shows the same object again and catches a focus that is restored only the
    // first time.
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        form->SetActiveControl(form->edit);
        WhenModal(form, [form] {
            EXPECT_EQ(QApplication::focusWidget(), form->edit);
            form->SetModalResult(mrOk);
        });
        EXPECT_EQ(form->ShowModal(), mrOk);
        EXPECT_FALSE(form->isVisible());
    }
    form->Free();
}

TEST(ShowModal, RefusesAVisibleForm)
{
    auto* form = Application().CreateForm<DialogForm>(nullptr);
    ShowActive(form);
    // The refusal is an exception at the call itself, so no action needs to be queued.
    EXPECT_THROW(form->ShowModal(), std::logic_error);
    form->Free();
}

TEST(ShowModal, FreeingTheFormInsideItsLoopEndsIt)
{
    QPointer<DialogForm> form = Application().CreateForm<DialogForm>(nullptr);
    // Unlike the Free close action, this destroys the form within the loop. ShowModal must notice
    // and return mrCancel, and the pointer is already null without delivering deferred deletions.
    WhenModal(form, [&] { form->Free(); });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_FALSE(form);
}

TEST(Modeless, ShowReturnsAtOnceAndCloseHidesOrFrees)
{
    QPointer<DialogForm> form = Application().CreateForm<DialogForm>(nullptr);
    form->Show();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Modal());
    EXPECT_EQ(form->journal, QStringList{"show"});

    // Without a handler, closing a modeless form only hides it, so the same object can be shown
    // again.
    form->Close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_TRUE(form);

    form->Show(); // shown again: the show hook runs again
    EXPECT_EQ(form->journal, (QStringList{"show", "show"}));
    form->OnCloseQuery = [](QObject*, bool& canClose) { canClose = false; };
    form->close(); // the window's close button
    EXPECT_TRUE(form->isVisible());

    // The veto has to go first, otherwise the next close would be refused before OnClose could ask
    // for the release.
    form->OnCloseQuery = nullptr;
    form->OnClose = [](QObject*, TCloseAction& action) { action = TCloseAction::Free; };
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);
}

TEST(FormProperties, CaptionAndOwner)
{
    auto* form = Application().CreateForm<DialogForm>(nullptr);
    form->SetCaption(QStringLiteral("Relatório"));
    EXPECT_EQ(form->Caption(), QStringLiteral("Relatório"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Relatório"));
    EXPECT_EQ(form->Owner(), nullptr);
    // The form can be found from a control placed on it, which does not depend on the owner; this
    // form has none.
    EXPECT_EQ(FormOf(form->edit), form);
    form->Free();
}

} // namespace
