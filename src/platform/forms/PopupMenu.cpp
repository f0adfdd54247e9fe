/*
 * Gives controls context menus and looks up their shortcuts itself. SetPopupMenu records the menu
 * in a process-wide table and connects the control's context menu signal. PopupMenuOf reads that
 * table for the right click and for IsMenuKey, which walks from a control up to its window.
 * Whether chosen in the menu or by key, an item runs its Click through Dispatch, and Click fires
 * OnClick.
 */
#include "platform/forms/PopupMenu.h"

#include "platform/forms/Dispatch.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace orvex::forms {

namespace {
// Control -> its context menu. An entry leaves with its control.
QHash<const QWidget*, QPointer<TPopupMenu>>& popupMenus()
{
    // The QPointer turns null when a menu is deleted, so its controls then read as having none.
    static QHash<const QWidget*, QPointer<TPopupMenu>> menus;
    return menus;
}
} // namespace

QKeyCombination NormalizedKey(QKeyCombination Key)
{
    Qt::Key key = Key.key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // Qt reports Shift+Tab as Key_Backtab. Shift stays in the modifiers, so both spellings compare
    // as Shift+Tab.
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    const auto mods =
        Key.keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeyCombination(mods, key);
}

TMenuItem::TMenuItem(const QString& Caption, QObject* Parent)
    : QAction(Parent)
{
    SetCaption(Caption);
    connect(this, &QAction::triggered, this, [this] { Dispatch(this, [this] { Click(); }); });
}

void TMenuItem::SetCaption(const QString& Caption)
{
    m_caption = Caption;
    setSeparator(IsSeparator());
    UpdateText();
}

void TMenuItem::SetShortCut(const QKeySequence& ShortCut)
{
    m_shortCut = ShortCut;
    UpdateText();
}

void TMenuItem::UpdateText()
{
    // The menu shows the shortcut after a tab; Qt's shortcut map never
    // learns of it. A separator is a line, without the "-" of its caption.
    if (IsSeparator())
        setText(QString());
    else
        setText(m_shortCut.isEmpty() ? m_caption
                                     : m_caption + QLatin1Char('\t') + m_shortCut.toString(QKeySequence::NativeText));
}

void TMenuItem::Click() { Fire(OnClick, this); }

TPopupMenu::TPopupMenu(QWidget* Owner)
    : QMenu(Owner)
{
}

TMenuItem* TPopupMenu::Add(const QString& Caption, const QKeySequence& ShortCut, TNotifyEvent OnClick)
{
    // The menu is the item's parent and deletes it.
    auto* item = new TMenuItem(Caption, this);
    item->SetShortCut(ShortCut);
    item->OnClick = std::move(OnClick);
    addAction(item);
    return item;
}

QList<TMenuItem*> TPopupMenu::Items() const
{
    QList<TMenuItem*> items;
    // Plain actions in the menu are passed over.
    for (QAction* a : actions())
        if (auto* item = qobject_cast<TMenuItem*>(a))
            items.append(item);
    return items;
}

TMenuItem* TPopupMenu::FindShortCut(QKeyCombination Key) const
{
    const QKeyCombination wanted = NormalizedKey(Key);
    for (TMenuItem* item : Items()) {
        const QKeySequence s = item->ShortCut();
        // Shortcuts of several keys, such as "Ctrl+K, Ctrl+C", do not match. The count also guards
        // s[0] when there is no shortcut.
        if (item->isEnabled() && !item->IsSeparator() && s.count() == 1 && NormalizedKey(s[0]) == wanted)
            return item;
    }
    return nullptr;
}

void SetPopupMenu(QWidget* Control, TPopupMenu* Menu)
{
    auto& menus = popupMenus();
    // Must be read before the insert. A null Menu is stored as a null entry, so a later menu is
    // not connected a second time and opened twice.
    const bool wired = menus.contains(Control); // the control keeps its entry once wired
    menus.insert(Control, Menu);
    Control->setContextMenuPolicy(Menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    if (wired)
        return;
    // Without the removal, a new widget at the same address would inherit the menu and count as
    // wired.
    QObject::connect(Control, &QObject::destroyed, [Control] { popupMenus().remove(Control); });
    QObject::connect(Control, &QWidget::customContextMenuRequested, Control, [Control](const QPoint& pos) {
        // Looked up at each click, so a replaced menu needs no new connection.
        TPopupMenu* menu = PopupMenuOf(Control);
        if (!menu)
            return;
        // A scroll area reports the position in its viewport.
        const auto* area = qobject_cast<QAbstractScrollArea*>(Control);
        const QWidget* from = area ? area->viewport() : Control;
        menu->popup(from->mapToGlobal(pos));
    });
}

TPopupMenu* PopupMenuOf(const QWidget* Control) { return popupMenus().value(Control); }

bool IsMenuKey(QWidget* Control, QKeyCombination Key)
{
    // The walk ends at the first window, so a dialog's keys do not reach its owner's menus. The
    // innermost menu with a match wins.
    for (QWidget* w = Control; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        TPopupMenu* menu = PopupMenuOf(w);
        if (!menu)
            continue;
        if (TMenuItem* item = menu->FindShortCut(Key)) {
            Dispatch(item, [item] { item->Click(); });
            return true;
        }
    }
    return false;
}

} // namespace orvex::forms
