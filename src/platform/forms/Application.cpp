#include "platform/forms/Application.h"

#include "platform/forms/Abort.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/Form.h"
#include "platform/forms/PopupMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace orvex::forms {

namespace {
TApplication* g_application = nullptr;

// Frees the application object when the library is unloaded or the process
// ends without DestroyApplication().
struct ApplicationHolder {
    ~ApplicationHolder() { DestroyApplication(); }
} g_holder;

// The character a key types, as the key-press events see it: Ctrl+letter
// gives the control codes 1..26 (Ctrl+C is 3); keys that type nothing,
// and Tab, which moves the focus, give none.
QChar TypedChar(const QKeyEvent* e)
{
    const int key = e->key();
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return {};
    if (mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(key - Qt::Key_A + 1);
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QChar(13);
    if (key == Qt::Key_Escape)
        return QChar(27);
    if (key == Qt::Key_Backspace)
        return QChar(8);
    const QString text = e->text();
    if (text.size() == 1 && (text[0].unicode() >= 32 || text[0].unicode() < 27))
        return text[0];
    return {};
}

// The Qt key code that types ch, for a key event that carries a changed
// character.
int KeyForChar(QChar ch, int fallback)
{
    const char16_t c = ch.toUpper().unicode();
    if (c >= 0x20 && c < 0x7f)
        return c;
    return fallback;
}
} // namespace

TApplication& Application()
{
    if (!g_application)
        g_application = new TApplication;
    return *g_application;
}

void DestroyApplication()
{
    delete g_application;
    g_application = nullptr;
}

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    if (QCoreApplication::instance()) {
        qRemovePostRoutine(&TApplication::QtShutdown);
        ReleaseWidgets();
        if (m_routing)
            qApp->removeEventFilter(this);
    }
    if (g_application == this)
        g_application = nullptr;
    m_ownQApp.reset();
}

void TApplication::HandleException(QObject* Sender, const std::exception& E) noexcept
{
    try {
        if (OnException)
            Fire(OnException, Sender, E);
        else
            ShowException(E);
    } catch (const EAbort&) {
        // The event ended quietly.
    } catch (const std::exception& failure) {
        // The event failed: E is not lost, and the event is not entered
        // again (it might fail the same way, for ever).
        ExceptionEventFailed(Sender, E, failure);
    } catch (...) {
        ExceptionEventFailed(Sender, E, std::runtime_error("Unknown error"));
    }
}

void TApplication::ExceptionEventFailed(QObject* Sender, const std::exception& E,
                                        const std::exception& Failure) noexcept
{
    try {
        if (OnExceptionEventFailed) {
            Fire(OnExceptionEventFailed, Sender, E, Failure);
            return;
        }
    } catch (...) {
        // Falls back to the plain error box below.
    }
    try {
        ShowException(std::runtime_error(std::string(E.what()) + "\n\n" + Failure.what()));
    } catch (...) {
        qWarning("exception while reporting an exception: %s (%s)", E.what(), Failure.what());
    }
}

void TApplication::Initialize()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "orvex";
        static char* argv[] = {name, nullptr};
        m_ownQApp = std::make_unique<QApplication>(argc, argv);
    }
    if (!m_routing) {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app)
            throw std::logic_error("the host runs a QCoreApplication without widgets");
        app->installEventFilter(this);
        InstallFontSubstitutions();
        connect(app, &QApplication::focusChanged, this, &TApplication::FocusChanged);
        // Windows must go while the host's QApplication still exists.
        qAddPostRoutine(&TApplication::QtShutdown);
        m_routing = true;
    }
}

void TApplication::QtShutdown()
{
    if (g_application) {
        g_application->ReleaseWidgets();
        g_application->m_routing = false;
    }
}

void TApplication::ShowException(const std::exception& E)
{
    MessageDlg(QString::fromUtf8(E.what()), TMsgDlgType::Error, TMsgDlgButtons::Ok);
}

QWidget* TApplication::Handle()
{
    if (!m_handle) {
        Initialize();
        m_handle = std::make_unique<QWidget>();
        m_handle->setObjectName(QStringLiteral("OrvexApplicationHandle"));
        m_handle->setAttribute(Qt::WA_DontShowOnScreen);
    }
    return m_handle.get();
}

void TApplication::Created(TForm* form)
{
    try {
        form->DoCreate();
    } catch (...) {
        delete form; // a window whose resource failed is not left behind
        throw;
    }
}

void TApplication::InsertComponent(QObject* Component)
{
    m_components.removeAll(QPointer<QObject>()); // those freed meanwhile
    if (Component && !m_components.contains(Component))
        m_components.append(Component);
}

void TApplication::RemoveComponent(QObject* Component) { m_components.removeAll(Component); }

QList<QObject*> TApplication::Components() const
{
    QList<QObject*> result;
    for (const auto& c : m_components)
        if (c)
            result.append(c.data());
    return result;
}

void TApplication::FreeComponents()
{
    while (!m_components.isEmpty()) {
        QPointer<QObject> c = m_components.takeLast();
        if (!c)
            continue;
        if (auto* form = qobject_cast<TForm*>(c.data()))
            form->Free();
        else
            delete c.data();
    }
}

void TApplication::ReleaseWidgets()
{
    FreeComponents();
    m_handle.reset();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || m_forwarding || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    // Qt offers a key the focused widget did not accept to its parents: the
    // key was routed when it reached the focused widget.
    QWidget* focus = QApplication::focusWidget();
    if (focus && receiver != focus && receiver->isAncestorOf(focus))
        return false;
    return KeyPressed(receiver, static_cast<QKeyEvent*>(event));
}

bool TApplication::KeyPressed(QWidget* receiver, QKeyEvent* event)
{
    if (IsMenuKey(receiver, event->keyCombination()))
        return true;

    QPointer<TForm> form = FormOf(receiver);
    QPointer<QWidget> target = FocusTarget(receiver);
    TControl* control = target == form ? nullptr : AsControl(target);
    const bool preview = form && (form->KeyPreview || target == form);
    // A handler may free the form (or the control): the key ends there.
    auto gone = [&] { return (form.isNull() && preview) || target.isNull(); };

    int key = event->key();
    const Qt::KeyboardModifiers shift = event->modifiers();
    if (preview && form->OnKeyDown) {
        if (!Dispatch(form, [&] { Fire(form->OnKeyDown, form.data(), key, shift); }) || key == 0 || gone())
            return true;
    }
    if (control) {
        if (!Dispatch(target, [&] { control->DoKeyDown(key, shift); }) || key == 0 || gone())
            return true;
    }

    const QChar typed = TypedChar(event);
    if (typed.isNull())
        return false;
    QChar ch = typed;
    if (preview && form->OnKeyPress) {
        if (!Dispatch(form, [&] { Fire(form->OnKeyPress, form.data(), ch); }) || ch.isNull() || gone())
            return true;
    }
    if (control) {
        if (!Dispatch(target, [&] { control->DoKeyPress(ch); }) || ch.isNull() || gone())
            return true;
    }
    if (ch == typed)
        return false;
    // A handler changed the character: the control gets the new one.
    QKeyEvent changed(QEvent::KeyPress, KeyForChar(ch, event->key()), event->modifiers(), QString(ch));
    m_forwarding = true;
    QCoreApplication::sendEvent(receiver, &changed);
    m_forwarding = false;
    return true;
}

void TApplication::FocusChanged(QWidget* /*old*/, QWidget* now)
{
    if (!now)
        return;
    if (TForm* form = FormOf(now))
        form->FocusArrived(FocusTarget(now));
}

} // namespace orvex::forms
