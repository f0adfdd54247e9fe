#pragma once
// The library's application object: one per library, separate from the
// host's. It owns the library-wide windows, holds the exception event and
// the hidden handle, creates forms and routes keys and focus changes to
// the library's forms and controls.
//
// Qt allows one QApplication per process: Initialize() uses the host's
// when there is one and creates one otherwise; only one it created is
// deleted again.

#include "platform/forms/Dispatch.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <utility>

class QApplication;
class QKeyEvent;
class QWidget;

namespace orvex::forms {

class TForm;

class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Every exception that escapes a handler, except the silent abort.
    TExceptionEvent OnException;
    // When OnException itself raised Failure while handling E. Without one,
    // or when it fails too, E's message is shown in an error box with the
    // failure noted below it. OnException is never entered again for E.
    TExceptionEventFailedEvent OnExceptionEventFailed;
    // Calls OnException, or shows the message in an error box when none is
    // installed. Never throws.
    void HandleException(QObject* Sender, const std::exception& E) noexcept;
    // Shows E's message in an error box. Dispatch shows what was thrown that
    // is not a std::exception this way; it never reaches OnException.
    void ShowException(const std::exception& E);

    // Makes sure a QApplication exists and the key and focus routing is
    // installed. Forms and Handle() call it themselves.
    void Initialize();
    // True when the QApplication in use was created by this object.
    bool OwnsQApplication() const { return m_ownQApp != nullptr; }

    // The hidden main window handle, created on first use.
    bool HandleAllocated() const { return m_handle != nullptr; }
    QWidget* Handle();

    // Creates a form of class T (constructor T(QObject* owner, args...)) and
    // runs its FormCreate hook. Owner &Application() makes the application
    // free it; a form or widget frees it with itself; nullptr: the caller.
    // The application owns it.
    template <class T>
    T* CreateForm()
    {
        return CreateForm<T>(this);
    }
    template <class T, class... Args>
    T* CreateForm(QObject* Owner, Args&&... args)
    {
        Initialize();
        auto* form = new T(Owner, std::forward<Args>(args)...);
        Created(form);
        return form;
    }

    // Objects owned by the application, oldest first. A freed object leaves
    // the list by itself.
    void InsertComponent(QObject* Component);
    void RemoveComponent(QObject* Component);
    QList<QObject*> Components() const;
    // Frees every owned object, newest first (forms through TForm::Free).
    void FreeComponents();

    // Runs the pending events once.
    void ProcessMessages();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Created(TForm* form);
    void ExceptionEventFailed(QObject* Sender, const std::exception& E, const std::exception& Failure) noexcept;
    bool KeyPressed(QWidget* receiver, QKeyEvent* event);
    void FocusChanged(QWidget* old, QWidget* now);
    void ReleaseWidgets();
    static void QtShutdown();

    QList<QPointer<QObject>> m_components;
    std::unique_ptr<QWidget> m_handle;
    std::unique_ptr<QApplication> m_ownQApp;
    bool m_routing = false;
    bool m_forwarding = false;
};

// The library's application object, created on first use.
TApplication& Application();
// Frees the application object with everything it owns and the
// QApplication it created. The next Application() makes a fresh one.
void DestroyApplication();

} // namespace orvex::forms
