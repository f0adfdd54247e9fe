#pragma once
// The date editor as a component kind of the window resources: "dateEdit"
// (no properties of its own; it starts empty). A window whose resource has
// one includes this header; the inline registration runs when the window's
// code is loaded.

#include "platform/forms/Resource.h"
#include "platform/grid/DateEdit.h"

namespace orvex::grid::detail {

inline const bool DateEditKindRegistered = forms::RegisterComponentKind(
    QStringLiteral("dateEdit"),
    {[](QObject* Parent) -> QObject* { return new TcxDateEdit(qobject_cast<QWidget*>(Parent)); }, {}, {}, {}});

} // namespace orvex::grid::detail
