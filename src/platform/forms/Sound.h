#pragma once
// The system's default beep, with a replaceable sink so that tests can
// count beeps.

#include <functional>

namespace orvex::forms {

void Beep();
// Replaces what Beep does; an empty function restores the real beep.
void SetBeepHandler(std::function<void()> handler);

} // namespace orvex::forms
