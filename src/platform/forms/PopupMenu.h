#pragma once
// Context menus with shortcuts. A key is offered to the context menu of
// the focused control, then to those of its parents up to the window's;
// the first enabled item whose shortcut matches takes it, before the
// form's key preview and the control's own key handling. The shortcuts
// are our own, never entered in Qt's shortcut map.

#include "platform/forms/Events.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace orvex::forms {

class TMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TMenuItem(const QString& Caption, QObject* Parent = nullptr);

    TNotifyEvent OnClick;
    int Tag = 0;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString& Caption);
    QKeySequence ShortCut() const { return m_shortCut; }
    void SetShortCut(const QKeySequence& ShortCut);
    bool IsSeparator() const { return m_caption == QLatin1String("-"); }

    // Fires OnClick; exceptions go to the caller.
    void Click();

private:
    void UpdateText();
    QString m_caption;
    QKeySequence m_shortCut;
};

class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TPopupMenu(QWidget* Owner = nullptr);

    // Adds an item; a caption of "-" adds a separator.
    TMenuItem* Add(const QString& Caption, const QKeySequence& ShortCut = {}, TNotifyEvent OnClick = {});
    QList<TMenuItem*> Items() const;
    // The first enabled item whose shortcut is Key, or nullptr.
    TMenuItem* FindShortCut(QKeyCombination Key) const;
};

// The context menu of a control: opens on a right click and takes part in
// the shortcut lookup. nullptr removes it.
void SetPopupMenu(QWidget* Control, TPopupMenu* Menu);
TPopupMenu* PopupMenuOf(const QWidget* Control);

// Offers Key to the context menus from Control outward to its window. When
// an item takes it, its click runs (through Dispatch) and the result is true.
bool IsMenuKey(QWidget* Control, QKeyCombination Key);

// Key as menus compare it: Enter of the keypad is Enter, the keypad flag
// is dropped.
QKeyCombination NormalizedKey(QKeyCombination Key);

} // namespace orvex::forms
