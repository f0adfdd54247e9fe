#pragma once
// Event properties of controls and forms: plain function values that a
// window can read, replace and fire.

#include <QChar>
#include <Qt>

#include <functional>

class QObject;

namespace orvex::forms {

using TNotifyEvent = std::function<void(QObject* Sender)>;
// Key is a Qt::Key code; a handler sets it to 0 to consume the key.
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;
// Key is the typed character; a handler sets it to QChar(0) to swallow it.
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

} // namespace orvex::forms
