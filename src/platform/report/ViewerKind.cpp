/*
 * Describes to window resources how to create a Viewer and how to reach its events by name.
 */
#include "platform/report/ViewerKind.h"

namespace orvex::report {

forms::TComponentKind ViewerKind()
{
    forms::TComponentKind kind;
    kind.Create = [](QObject* parent) -> QObject* {
        // A parent that is not a widget is dropped, and the viewer then starts without an owner.
        return new Viewer(parent && parent->isWidgetType() ? static_cast<QWidget*>(parent) : nullptr);
    };
    kind.Event = [](QObject* c, const QString& event) -> std::any {
        auto* v = static_cast<Viewer*>(c);
        if (event == QLatin1String("OnPageChange"))
            return forms::EventSlot(v->OnPageChange);
        if (event == QLatin1String("OnStatusChange"))
            return forms::EventSlot(v->OnStatusChange);
        return {};
    };
    return kind;
}

} // namespace orvex::report
