#include "platform/forms/Dispatch.h"

#include "platform/forms/Abort.h"

#include <QDebug>

#include <stdexcept>

namespace orvex::forms {

namespace {
TExceptionEvent& exceptionEvent()
{
    static TExceptionEvent event;
    return event;
}

void report(QObject* sender, const std::exception& e) noexcept
{
    try {
        if (const auto& handler = exceptionEvent())
            handler(sender, e);
        else
            qWarning("%s", e.what());
    } catch (...) {
        // The exception event itself failed: nothing sensible is left to
        // tell the user, and nothing may escape into Qt.
        qWarning("exception while reporting an exception: %s", e.what());
    }
}
} // namespace

void SetExceptionEvent(TExceptionEvent handler) { exceptionEvent() = std::move(handler); }

const TExceptionEvent& ExceptionEvent() { return exceptionEvent(); }

bool Dispatch(QObject* sender, const std::function<void()>& action) noexcept
{
    try {
        action();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& e) {
        report(sender, e);
        return false;
    } catch (...) {
        report(sender, std::runtime_error("unknown error"));
        return false;
    }
}

} // namespace orvex::forms
