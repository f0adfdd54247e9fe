#include "platform/forms/Form.h"

#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Resource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QScreen>

#include <stdexcept>

namespace orvex::forms {

namespace {
QWidget* OwnerWidget(QObject* owner) { return owner && owner->isWidgetType() ? static_cast<QWidget*>(owner) : nullptr; }
} // namespace

TForm* FormOf(const QWidget* widget) { return widget ? qobject_cast<TForm*>(widget->window()) : nullptr; }

TForm::TForm(QObject* Owner)
    : QWidget(OwnerWidget(Owner), Qt::Window)
    , m_owner(Owner)
{
    if (Owner == &Application())
        Application().InsertComponent(this);
    else if (Owner && !Owner->isWidgetType())
        connect(Owner, &QObject::destroyed, this, [this] { Free(); });
}

TForm::~TForm()
{
    if (m_modalLoop)
        m_modalLoop->exit();
    // Forms this one owns go first, each with its FormDestroy.
    const QObjectList kids = children(); // Free() changes the list
    for (QObject* child : kids) {
        auto* owned = qobject_cast<TForm*>(child);
        if (owned && owned->m_owner == this)
            owned->Free();
    }
}

void TForm::FormCreate(QObject*) { }
void TForm::FormShow(QObject*) { }
void TForm::FormDestroy(QObject*) { }

void TForm::Declare(TFormDeclaration&) { }

void TForm::DoCreate()
{
    TFormDeclaration declaration(*this);
    Declare(declaration);
    if (!declaration.ResourceName().isEmpty())
        LoadFormResource(*this, declaration);
    Dispatch(this, [this] { FormCreate(this); });
}

QObject* TForm::FindComponent(const QString& Name) const
{
    if (Name.isEmpty())
        return nullptr;
    // Breadth first, not into the forms this one owns.
    QObjectList level = children();
    while (!level.isEmpty()) {
        QObjectList next;
        for (QObject* o : level) {
            if (qobject_cast<TForm*>(o))
                continue;
            if (o->objectName() == Name)
                return o;
            next += o->children();
        }
        level = next;
    }
    return nullptr;
}

void TForm::ApplyPosition()
{
    if (Position == TPosition::Designed)
        return;
    QWidget* owner = Position == TPosition::OwnerCenter ? OwnerWidget(m_owner) : nullptr;
    QRect area;
    if (owner && owner->window()->isVisible())
        area = owner->window()->frameGeometry();
    else if (QScreen* screen = (owner ? owner->screen() : this->screen()))
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    // The normal (restored) geometry: a maximised form comes back centred.
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMaximized)
        setWindowState(state & ~Qt::WindowMaximized);
    QRect r(QPoint(0, 0), size());
    r.moveCenter(area.center());
    move(r.topLeft());
    if (state & Qt::WindowMaximized)
        setWindowState(state);
}

void TForm::DoDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    Dispatch(this, [this] { FormDestroy(this); });
}

void TForm::Free()
{
    DoDestroy();
    delete this;
}

void TForm::Release() { deleteLater(); }

bool TForm::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete)
        DoDestroy();
    return QWidget::event(event);
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        Dispatch(this, [this] { FormShow(this); });
}

void TForm::Show()
{
    if (isVisible())
        raise(); // already shown: bring it to the front
    else
        ApplyPosition();
    show();
    activateWindow();
    // A window hidden while it was active stays Qt's focus window, and Qt
    // then ignores its activation when it is shown again: without this the
    // second showing of a reused window would leave every control without
    // the keyboard.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(this);
        QT_WARNING_POP
    }
}

TModalResult TForm::ShowModal()
{
    if (isVisible() || m_modalLoop)
        throw std::logic_error("Cannot make a visible window modal");
    Application().Initialize();
    QPointer<TForm> self(this);
    QEventLoop loop;
    m_modalLoop = &loop;
    m_modalResult = mrNone;
    setWindowModality(Qt::ApplicationModal);
    Show();
    TModalResult result = mrCancel;
    while (self) {
        if (m_modalResult == mrNone)
            loop.exec(QEventLoop::DialogExec);
        if (!self)
            break;
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel; // the loop ended without a result
        // A failing close handler goes to the exception event and keeps the
        // form open, as a refusal does.
        TCloseAction action = TCloseAction::None;
        Dispatch(this, [&] {
            if (CloseQuery())
                action = DoClose(TCloseAction::Hide);
        });
        if (!self)
            break;
        if (action != TCloseAction::None) {
            result = m_modalResult;
            m_modalLoop = nullptr;
            hide();
            setWindowModality(Qt::NonModal);
            if (action == TCloseAction::Free)
                Release();
            return result;
        }
        m_modalResult = mrNone;
    }
    return result;
}

void TForm::SetModalResult(TModalResult Result)
{
    m_modalResult = Result;
    if (m_modalLoop && Result != mrNone)
        m_modalLoop->exit();
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    Fire(OnCloseQuery, this, canClose);
    return canClose;
}

TCloseAction TForm::DoClose(TCloseAction action)
{
    Fire(OnClose, this, action);
    return action;
}

void TForm::ApplyCloseAction(TCloseAction action)
{
    if (action == TCloseAction::Hide)
        hide();
    else if (action == TCloseAction::Free)
        Release();
}

void TForm::Close()
{
    if (m_modalLoop) {
        SetModalResult(mrCancel);
        return;
    }
    if (CloseQuery())
        ApplyCloseAction(DoClose(TCloseAction::Hide));
}

void TForm::closeEvent(QCloseEvent* event)
{
    // The form decides itself whether and how it closes.
    event->ignore();
    Dispatch(this, [this] { Close(); });
}

void TForm::SetActiveControl(QWidget* Control)
{
    if (m_entered && m_entered != Control) {
        if (TControl* c = AsControl(m_entered))
            c->DoExit();
        m_entered = nullptr;
    }
    m_active = Control;
    if (Control)
        Control->setFocus(Qt::OtherFocusReason);
    else if (isActiveWindow())
        setFocus(Qt::OtherFocusReason); // the window keeps the keys, no control has them
}

void TForm::SelectNext(bool Forward) { focusNextPrevChild(Forward); }

QWidget* FocusTarget(QWidget* widget)
{
    while (widget && !widget->isWindow() && widget->parentWidget() && widget->parentWidget()->focusProxy() == widget)
        widget = widget->parentWidget();
    return widget;
}

void TForm::FocusArrived(QWidget* now)
{
    // Focus moves made by an exit handler are sorted out when it returns.
    if (now == this || now == m_entered || m_leaving)
        return;
    if (QPointer<QWidget> previous = m_entered) {
        TControl* c = AsControl(previous);
        m_leaving = true;
        const bool left = !c || Dispatch(previous, [c] { c->DoExit(); });
        m_leaving = false;
        if (!left) {
            // The old control refused to let go: it keeps the focus.
            if (previous && previous->isVisible() && previous->isEnabled())
                previous->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Where the focus is now: the exit handling may have moved it.
        QWidget* focus = QApplication::focusWidget();
        now = focus && FormOf(focus) == this ? FocusTarget(focus) : nullptr;
        if (now == previous)
            return; // it took the focus back and stays entered
        m_entered = nullptr;
        if (!now || now == this)
            return;
    }
    m_entered = now;
    m_active = now;
    if (TControl* c = AsControl(now))
        Dispatch(now, [c] { c->DoEnter(); });
}

} // namespace orvex::forms
