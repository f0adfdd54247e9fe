#pragma once
// How a bar chart is drawn: its data and box in, display-list items out
// (filled rectangles, lines and texts only, so that every device shows the
// same picture and a PDF holds no bitmap for it).

#include "platform/report/Components.h"
#include "platform/report/TextMetrics.h"

#include <functional>

namespace orvex::report {

// The colour of series s: a short fixed palette whose first colours stay
// apart when printed in grey (dark, middle and light), repeated after its
// end.
QRgb ChartColor(int series);

// A value axis from Low to High in steps of Step, all three multiples of
// Step, zero among them: the fewest round steps (1, 2, 2.5 or 5 times a
// power of ten) that span min and max in at most maxIntervals intervals.
struct ChartAxis {
    double Low = 0, High = 1, Step = 1;
    int intervals() const;
    // The value of tick i (0: Low), without binary dust.
    double tick(int i) const;
};
ChartAxis NiceAxis(double min, double max, int maxIntervals);

using MetricsFor = std::function<const TextMetrics&(const FontSpec& font)>;

// Draws chart with data in the box (mm from the paper's top-left corner).
// From the top: the title, the legend, the plot (gridlines and their
// labels, the bars, the zero line), the category labels and the category
// caption.
void DrawChart(PageBuilder& out, const Chart& chart, const ChartData& data, double x, double y, double w, double h,
               const MetricsFor& metrics);

} // namespace orvex::report
