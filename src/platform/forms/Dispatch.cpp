#include "platform/forms/Dispatch.h"

#include "platform/forms/Abort.h"
#include "platform/forms/Application.h"

#include <QtGlobal>

#include <stdexcept>

namespace orvex::forms {

void SetExceptionEvent(TExceptionEvent handler) { Application().OnException = std::move(handler); }

const TExceptionEvent& ExceptionEvent() { return Application().OnException; }

bool Dispatch(QObject* sender, const std::function<void()>& action) noexcept
{
    try {
        action();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        Application().HandleException(sender, e);
        return false;
    } catch (...) {
        // Not an exception object: no exception event for it, the user
        // still learns that the action failed.
        try {
            Application().ShowException(std::runtime_error("Unknown error"));
        } catch (...) {
            qWarning("unknown error");
        }
        return false;
    }
}

} // namespace orvex::forms
