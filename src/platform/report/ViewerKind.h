#pragma once
// The report viewer as a component kind of window resources:
// "reportViewer", with the events OnPageChange and OnStatusChange. A
// window whose resource uses it includes this header.

#include "platform/forms/Resource.h"
#include "platform/report/Viewer.h"

namespace orvex::report {

forms::TComponentKind ViewerKind();
inline const bool ViewerKindRegistered = forms::RegisterComponentKind(QStringLiteral("reportViewer"), ViewerKind());

} // namespace orvex::report
