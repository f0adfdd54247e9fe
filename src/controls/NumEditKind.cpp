/*
 * Describes the numeric edit to the window-resource machinery as two functions: one makes a
 * TNumEdit, the other copies the resource's properties into it, falling back on the control's
 * current settings.
 */
#include "controls/NumEditKind.h"

namespace orvex::controls {

forms::TComponentKind NumEditKind()
{
    forms::TComponentKind kind;
    kind.Create = [](QObject* parent) -> QObject* {
        return new TNumEdit(parent && parent->isWidgetType() ? static_cast<QWidget*>(parent) : nullptr);
    };
    kind.Apply = [](QObject* c, forms::TProps& p) {
        auto* e = static_cast<TNumEdit*>(c);
        if (p.Has("alignment"))
            e->SetAlignment(TAlignment(
                p.Choice("alignment", {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("center")})));
        e->SetDecimals(std::uint8_t(p.Int("decimals", e->Decimals())));
        e->SetShowSeparator(p.Bool("showSeparator", e->ShowSeparator()));
        e->SetMinValue(p.Number("minValue", double(e->MinValue())));
        e->SetMaxValue(p.Number("maxValue", double(e->MaxValue())));
        // Comes after the decimals and the separator, because writing the value formats the text
        // with the settings in force at that moment.
        if (p.Has("value"))
            e->SetValue(p.Number("value"));
    };
    return kind;
}

} // namespace orvex::controls
