/*
 * Sounds the application's beep unless a handler is held in the process-wide slot, in which case
 * that handler is called instead.
 */
#include "platform/forms/Sound.h"

#include <QApplication>

namespace orvex::forms {

namespace {
std::function<void()>& beepHandler()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

void Beep()
{
    if (const auto& handler = beepHandler())
        handler();
    else
        QApplication::beep();
}

void SetBeepHandler(std::function<void()> handler) { beepHandler() = std::move(handler); }

} // namespace orvex::forms
