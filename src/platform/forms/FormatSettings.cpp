/*
 * Keeps the one shared settings object, built on first use.
 */
#include "platform/forms/FormatSettings.h"

namespace orvex::forms {

TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

} // namespace orvex::forms
