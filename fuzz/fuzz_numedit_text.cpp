// Any bytes, read as text by the numeric edit under both separator
// settings: parsing never fails, the number is always finite, and the
// number written back with its decimals reads as the same number rounded.

#include "controls/NumEdit.h"
#include "platform/format/Format.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using orvex::controls::Extended;
using orvex::controls::TNumEdit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    auto& settings = orvex::format::ProcessSettings();
    const bool pointDecimals = data[0] & 1;
    settings.DecimalSeparator = pointDecimals ? QChar(u'.') : QChar(u',');
    settings.ThousandSeparator = pointDecimals ? QChar(u',') : QChar(u'.');
    const int decimals = (data[0] >> 1) % 8;
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);

    for (const QString& s : {QString::fromUtf8(text, length), QString::fromLatin1(text, length)}) {
        const Extended value = TNumEdit::TextToValue(s);
        if (!std::isfinite(value))
            std::abort();
        for (const bool grouped : {false, true}) {
            const QString shown = TNumEdit::FormatValue(value, decimals, grouped);
            const Extended again = TNumEdit::TextToValue(shown);
            if (!std::isfinite(again))
                std::abort();
            // Written with `decimals` decimals at 20 significant digits, the
            // number comes back within half a unit of the last shown digit.
            const Extended unit = std::pow(Extended(10), Extended(-decimals));
            const Extended tolerance = unit / 2 + std::fabs(value) * Extended(1e-18);
            if (std::fabs(again - value) > tolerance)
                std::abort();
        }
    }
    return 0;
}
