#pragma once
// The numeric edit as a component kind of window resources: "numEdit",
// with alignment ("left", "right", "center"), decimals, showSeparator,
// value, minValue and maxValue besides what every control takes. A window
// whose resource uses it includes this header.

#include "controls/NumEdit.h"
#include "platform/forms/Resource.h"

namespace orvex::controls {

forms::TComponentKind NumEditKind();
inline const bool NumEditKindRegistered = forms::RegisterComponentKind(QStringLiteral("numEdit"), NumEditKind());

} // namespace orvex::controls
