#pragma once
// Font metrics in millimetres, the same for every device: texts are
// measured unhinted at a large size and scaled, so that a memo wraps at the
// same words on screen, on paper and in a PDF. The engine wraps; devices
// draw the lines it made.

#include "platform/report/DisplayList.h"

#include <QFont>
#include <QString>
#include <QStringList>

namespace orvex::report {

// A QFont for spec at pointSize points (devices scale it themselves).
QFont MakeFont(const FontSpec& spec, double pointSize);

class TextMetrics {
public:
    explicit TextMetrics(const FontSpec& spec);
    double width(const QString& text) const; // mm
    double lineHeight() const;               // mm, line to line
    // Lines of text wrapped at word boundaries to widthMm; line breaks kept
    // (an empty line stays an empty line). A word wider than the box is cut.
    QStringList wrap(const QString& text, double widthMm) const;

private:
    QFont m_font;
    double m_scale; // mm per measured unit
    double m_lineHeight;
};

} // namespace orvex::report
