#pragma once
// The form: a top-level window of the library, shown modally (its own
// local event loop, nestable) or modelessly, with a modal result, closing
// with a query and a close action, deferred release, an owner, a tag, an
// active control and key preview.
//
// Create forms through Application().CreateForm<T>(owner): it runs the
// FormCreate hook once the object is complete. Free a form with Free() or
// Release(), or let its owner free it; both run FormDestroy first.

#include "platform/forms/Events.h"
#include "platform/forms/ModalResult.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QEventLoop;

namespace orvex::forms {

enum class TCloseAction { None, Hide, Free };
// Where a window opens: where it was put, centred on the screen, or centred
// on its owner's window (on the screen when it has none).
enum class TPosition { Designed, ScreenCenter, OwnerCenter };

class TFormDeclaration;

// CanClose starts true; a handler sets it to false to keep the form open.
using TCloseQueryEvent = std::function<void(QObject* Sender, bool& CanClose)>;
// Action starts as Hide; a handler may change it.
using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;

class TForm : public QWidget {
    Q_OBJECT
public:
    // Owner: &Application(), another form or widget (the form is then a
    // window of its own that its owner frees), or nullptr (the caller frees).
    explicit TForm(QObject* Owner = nullptr);
    ~TForm() override;

    QObject* Owner() const { return m_owner; }
    int Tag = 0;
    // When true the form sees every key before the focused control
    // (OnKeyDown, then OnKeyPress).
    bool KeyPreview = false;

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    // Applied each time the form is shown; a maximised form opens centred
    // when it is restored.
    TPosition Position = TPosition::Designed;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& Caption) { setWindowTitle(Caption); }

    // Shows the form modally and returns when its modal result is set (or
    // it is closed: mrCancel) and OnCloseQuery agrees; an exception from
    // OnCloseQuery or OnClose goes to the exception event and keeps the form
    // open. Raises std::logic_error when the form is already visible.
    TModalResult ShowModal();
    bool Modal() const { return m_modalLoop != nullptr; }
    // Shows the form modelessly and returns at once.
    void Show();
    void Hide() { hide(); }
    // Modal: sets the modal result to mrCancel. Modeless: asks
    // OnCloseQuery, runs OnClose and applies its action.
    void Close();

    TModalResult ModalResult() const { return m_modalResult; }
    // A non-zero result ends ShowModal (after OnCloseQuery agrees).
    void SetModalResult(TModalResult Result);

    // Frees the form once the events pending now have run.
    void Release();
    // Frees the form now (FormDestroy first).
    void Free();

    // The control that has (or will get, when the form is shown) the focus.
    QWidget* ActiveControl() const { return m_active; }
    // Runs the exit handling of the control that has the focus (its
    // exceptions go to the caller and leave everything as it was), then
    // moves the focus to Control. nullptr leaves no control focused.
    void SetActiveControl(QWidget* Control);
    // Moves the focus to the next (or previous) control in tab order, as
    // Tab does.
    void SelectNext(bool Forward = true);

    // The component of the window named Name (from its resource or given
    // that name in code), or nullptr; with a type, nullptr also when it is
    // of another type. Forms it owns are not searched.
    QObject* FindComponent(const QString& Name) const;
    template <class T>
    T* FindComponent(const QString& Name) const
    {
        return dynamic_cast<T*>(FindComponent(Name));
    }

    // Reads the window's resource (see Resource.h), then runs FormCreate
    // through Dispatch; the form factory calls it. Errors of the resource
    // go to the caller.
    void DoCreate();

protected:
    // The window's resource, handlers and typed members (Resource.h). An
    // override calls its base class's version first.
    virtual void Declare(TFormDeclaration& D);

    // Hooks for descendants; an override calls the base version first.
    virtual void FormCreate(QObject* Sender);
    virtual void FormShow(QObject* Sender);
    virtual void FormDestroy(QObject* Sender);

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class TApplication;
    bool CloseQuery();
    TCloseAction DoClose(TCloseAction action);
    void ApplyCloseAction(TCloseAction action);
    void FocusArrived(QWidget* now);
    void DoDestroy();
    void ApplyPosition();

    QObject* m_owner;
    TModalResult m_modalResult = mrNone;
    QEventLoop* m_modalLoop = nullptr;
    QPointer<QWidget> m_active;
    QPointer<QWidget> m_entered;
    bool m_destroyed = false;
    bool m_leaving = false;
};

// The form a widget belongs to, or nullptr.
TForm* FormOf(const QWidget* widget);
// The control that a focused widget stands for: itself, or the widget whose
// focus proxy it is (an editable combo box for its line edit).
QWidget* FocusTarget(QWidget* widget);

} // namespace orvex::forms
