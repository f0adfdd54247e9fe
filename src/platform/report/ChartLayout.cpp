#include "platform/report/ChartLayout.h"

#include "platform/report/Formatting.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace orvex::report {

namespace {

// Lengths in mm.
constexpr double Padding = 1.5; // inside the chart's box
constexpr double BelowTitle = 1.0;
constexpr double BelowLegend = 2.5;
constexpr double LegendGap = 1.2; // swatch to caption
constexpr double LegendSpacing = 6.0; // between entries
constexpr double LabelGap = 1.5; // axis labels to the plot
constexpr double GridSpacing = 12.0; // the room a gridline wants
constexpr double MaxBar = 12.0; // no bar wider than this
constexpr double GroupShare = 0.72; // of a category's slot, for its bars
constexpr double ValueGap = 0.4; // a bar's end to its value
constexpr double MinValueSize = 4.0; // points

const PenSpec GridPen{0.5, 0xffd0d0d0};
const PenSpec ZeroPen{0.75, 0xff404040};

} // namespace

QRgb ChartColor(int series)
{
    // Grey levels (luma) 21 %, 52 %, 72 %, 87 %, 33 % and 54 %: the first
    // four print as distinct greys.
    static constexpr std::array<QRgb, 6> Palette{0xff1f3a5f, 0xff5b8dc9, 0xfff0b050,
                                                 0xffcfe0f3, 0xff8e3b46, 0xff8a9a3b};
    return Palette[std::size_t(std::max(series, 0)) % Palette.size()];
}

int ChartAxis::intervals() const { return int(std::lround((High - Low) / Step)); }

double ChartAxis::tick(int i) const
{
    // 0.1 * 3 is 0.30000000000000004: back to the value the step meant.
    return QString::number(Low + double(i) * Step, 'g', 12).toDouble();
}

ChartAxis NiceAxis(double min, double max, int maxIntervals)
{
    maxIntervals = std::max(2, maxIntervals);
    double lo = std::min(0.0, min), hi = std::max(0.0, max);
    if (!(hi > lo)) // nothing but zeros
        hi = lo + 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10((hi - lo) / maxIntervals)));
    static constexpr std::array<double, 4> Multiples{1, 2, 2.5, 5};
    ChartAxis axis;
    // Tolerance for bounds that are whole steps but for binary dust.
    constexpr double Dust = 1e-9;
    for (int k = 0; k < 64; ++k) {
        axis.Step = Multiples[std::size_t(k) % Multiples.size()] * magnitude * std::pow(10.0, k / 4);
        axis.Low = std::floor(lo / axis.Step + Dust) * axis.Step;
        axis.High = std::ceil(hi / axis.Step - Dust) * axis.Step;
        if (axis.intervals() <= maxIntervals)
            break;
    }
    return axis;
}

namespace {

// The title and, on one line centred under it, the legend: a swatch in
// each series' colour and its caption. Returns where the plot may start.
double drawHeading(PageBuilder& out, const Chart& chart, int series, const MetricsFor& metrics, double x, double top,
                   double w)
{
    const TextMetrics& m = metrics(chart.Font);
    const double lh = m.lineHeight();
    if (!chart.Title.isEmpty()) {
        const TextMetrics& tm = metrics(chart.TitleFont);
        out.text(x, top, w, tm.lineHeight(), tm.clip(chart.Title, w, Align::Center), chart.TitleFont, Align::Center);
        top += tm.lineHeight() + BelowTitle;
    }

    const double swatch = lh * 0.6;
    std::vector<double> captionWidths;
    double legendWidth = 0;
    for (int s = 0; s < series; ++s) {
        captionWidths.push_back(m.width(chart.Series[std::size_t(s)].Caption));
        legendWidth += (s ? LegendSpacing : 0) + swatch + LegendGap + captionWidths.back();
    }
    double lx = x + std::max(0.0, (w - legendWidth) / 2);
    for (int s = 0; s < series; ++s) {
        out.rect(lx, top + (lh - swatch) / 2, swatch, swatch, ChartColor(s), nullptr);
        lx += swatch + LegendGap;
        out.text(lx, top, captionWidths[std::size_t(s)], lh, chart.Series[std::size_t(s)].Caption, chart.Font,
                 Align::Left);
        lx += captionWidths[std::size_t(s)] + LegendSpacing;
    }
    return top + lh + BelowLegend;
}

} // namespace

void DrawChart(PageBuilder& out, const Chart& chart, const ChartData& data, double x, double y, double w, double h,
               const MetricsFor& metrics)
{
    const qsizetype categories = data.Categories.size();
    const int series = int(std::min(chart.Series.size(), data.Values.size()));
    if (categories == 0 || series == 0)
        return;
    const TextMetrics& m = metrics(chart.Font);
    const double lh = m.lineHeight();
    const double top = drawHeading(out, chart, series, metrics, x, y + Padding, w);

    // Values that are no finite number (none a database gives) draw nothing.
    double min = 0, max = 0;
    for (int s = 0; s < series; ++s)
        for (double v : data.Values[std::size_t(s)])
            if (std::isfinite(v)) {
                min = std::min(min, v);
                max = std::max(max, v);
            }
    // Values at the bars' ends: a point smaller than the labels.
    FontSpec valueFont = chart.Font;
    valueFont.Size = std::max(1.0, chart.Font.Size - 1);
    const double below = chart.ValueLabels && min < 0 ? metrics(valueFont).lineHeight() + ValueGap : 0.0;

    // The plot: from half a label below the legend (the top label is
    // centred on the top gridline; a value above the highest bar fits
    // the room left above it) to the category labels, with room for the
    // value under the lowest bar when a bar hangs below zero.
    const double captionHeight = chart.CategoryCaption.isEmpty() ? 0.0 : lh;
    const double plotTop = top + lh / 2;
    const double plotBottom = y + h - Padding - captionHeight - lh - LabelGap / 2 - below;
    const double plotHeight = plotBottom - plotTop;
    if (plotHeight <= 0)
        return;

    const ChartAxis axis = NiceAxis(min, max, int(plotHeight / GridSpacing));
    const double perUnit = plotHeight / (axis.High - axis.Low);
    auto yOf = [&](double v) { return plotBottom - (v - axis.Low) * perUnit; };

    QStringList tickLabels;
    double labelWidth = 0;
    for (int i = 0; i <= axis.intervals(); ++i) {
        tickLabels << FormatNumber(chart.DisplayFormat, axis.tick(i));
        labelWidth = std::max(labelWidth, m.width(tickLabels.back()));
    }
    const double plotLeft = x + Padding + labelWidth + LabelGap;
    const double plotRight = x + w - Padding;
    if (plotRight <= plotLeft)
        return;

    for (int i = 0; i <= axis.intervals(); ++i) {
        const double gy = yOf(axis.tick(i));
        if (axis.tick(i) != 0)
            out.line(plotLeft, gy, plotRight, gy, GridPen);
        out.text(x + Padding, gy - lh / 2, labelWidth, lh, tickLabels[i], chart.Font, Align::Right);
    }

    // A group of bars per category, centred in its slot, growing from zero.
    const double slot = (plotRight - plotLeft) / double(categories);
    const double group = std::min(slot * GroupShare, MaxBar * series);
    const double bar = group / series;
    const double gap = std::min(0.4, bar * 0.1);
    const double zero = yOf(0);
    bool showValues = chart.ValueLabels;
    if (showValues) {
        // One size for all: the widest value fits a bar.
        double widest = 0;
        for (int s = 0; s < series; ++s)
            for (double v : data.Values[std::size_t(s)])
                if (std::isfinite(v))
                    widest = std::max(widest, metrics(valueFont).width(FormatNumber(chart.DisplayFormat, v)));
        if (widest > bar)
            valueFont.Size = std::floor(valueFont.Size * bar / widest * 10) / 10;
        showValues = valueFont.Size >= MinValueSize;
    }
    const double valueLine = showValues ? metrics(valueFont).lineHeight() : 0.0;
    for (qsizetype c = 0; c < categories; ++c) {
        const double gx = plotLeft + double(c) * slot + (slot - group) / 2;
        for (int s = 0; s < series; ++s) {
            const std::vector<double>& values = data.Values[std::size_t(s)];
            double v = std::size_t(c) < values.size() ? values[std::size_t(c)] : 0.0;
            if (!std::isfinite(v))
                v = 0;
            const double vy = yOf(v);
            if (std::abs(vy - zero) >= 0.005)
                out.rect(gx + s * bar + gap / 2, std::min(vy, zero), bar - gap, std::abs(vy - zero), ChartColor(s),
                         nullptr);
            if (showValues && v != 0)
                out.text(gx + s * bar, v > 0 ? vy - valueLine - ValueGap : vy + ValueGap, bar, valueLine,
                         FormatNumber(chart.DisplayFormat, v), valueFont, Align::Center);
        }
        const QString label = m.clip(data.Categories[c], slot, Align::Center);
        out.text(plotLeft + double(c) * slot, plotBottom + below + LabelGap / 2, slot, lh, label, chart.Font,
                 Align::Center);
    }
    out.line(plotLeft, zero, plotRight, zero, ZeroPen);

    if (!chart.CategoryCaption.isEmpty())
        out.text(plotLeft, plotBottom + below + LabelGap / 2 + lh, plotRight - plotLeft, lh,
                 m.clip(chart.CategoryCaption, plotRight - plotLeft, Align::Center), chart.Font, Align::Center);
}

} // namespace orvex::report
