#pragma once
// Font metrics in millimetres, the same for every device: texts are
// measured unhinted at a large size and scaled, so that a memo wraps at the
// same words on screen, on paper and in a PDF. The engine wraps; devices
// draw the lines it made.

#include "platform/report/DisplayList.h"

#include <QFont>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvex::report {

// A QFont for spec at pointSize points (devices scale it themselves).
QFont MakeFont(const FontSpec& spec, double pointSize);

class TextMetrics {
public:
    explicit TextMetrics(const FontSpec& spec);
    double width(const QString& text) const { return width(advance(text)); } // mm
    // A text's width in measuring units, and those units in mm: callers
    // that need a width more than once measure it once.
    double advance(QStringView text) const;
    double width(double advance) const { return advance * m_scale; }
    double lineHeight() const; // mm, line to line
    // Lines of text wrapped at word boundaries to widthMm; line breaks kept
    // (an empty line stays an empty line). A word wider than the box is cut.
    QStringList wrap(const QString& text, double widthMm) const;

    // The longest part of text that fits widthMm: its start when the text
    // is left-aligned, its end when right-aligned, its middle when centred.
    QString clip(const QString& text, double widthMm, Align align) const { return clip(text, widthMm, align, -1); }
    // The same, given the text's advance when it is known (>= 0).
    QString clip(const QString& text, double widthMm, Align align, double textAdvance) const;

private:
    static constexpr char16_t CachedChars = 0x3000;

    QFont m_font;
    QRawFont m_raw;
    mutable std::vector<float> m_advances; // per character below CachedChars, -1 not read yet
    double m_scale; // mm per measured unit
    double m_lineHeight;
};

// Fits a text into its box [x, x + w] on a line that runs from minX to
// maxX. With autoSize the box first grows to the text, away from the side
// its alignment holds, and moves back onto the line when it would leave it.
// What still does not fit is clipped (TextMetrics::clip). textAdvance is
// the text's advance when the caller has measured it (-1: not known).
void FitText(const TextMetrics& m, Align align, bool autoSize, double minX, double maxX, double& x, double& w,
             QString& text, double textAdvance = -1);

} // namespace orvex::report
