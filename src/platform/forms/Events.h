#pragma once
// Event properties of controls and forms: plain function values that a
// window can read, replace and fire.

#include <QChar>
#include <Qt>

#include <functional>
#include <utility>

class QObject;

namespace orvex::forms {

using TNotifyEvent = std::function<void(QObject* Sender)>;
// Key is a Qt::Key code; a handler sets it to 0 to consume the key.
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
// Key is the typed character; a handler sets it to QChar(0) to swallow it.
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

// Calls an event through a copy of it, so that a handler may replace the
// event or free the object that holds it while it runs.
template <class Event, class... Args>
void Fire(const Event& event, Args&&... args)
{
    if (event) {
        const Event handler = event;
        handler(std::forward<Args>(args)...);
    }
}

} // namespace orvex::forms
