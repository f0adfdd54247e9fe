#pragma once
// The one way a handler runs: the silent abort ends the action quietly,
// every other exception goes to the application's exception event, and
// nothing unwinds into Qt's frames.

#include <exception>
#include <functional>

class QObject;

namespace orvex::forms {

using TExceptionEvent = std::function<void(QObject* Sender, const std::exception& E)>;
using TExceptionEventFailedEvent =
    std::function<void(QObject* Sender, const std::exception& E, const std::exception& Failure)>;

// The application's exception event. With none installed, the message is
// written to the Qt warning log.
void SetExceptionEvent(TExceptionEvent handler);
const TExceptionEvent& ExceptionEvent();

// Runs action; returns false when it ended by an exception (abort included).
// A thrown object that is not a std::exception is shown in an error box
// instead of going to the exception event.
bool Dispatch(QObject* sender, const std::function<void()>& action) noexcept;

} // namespace orvex::forms
