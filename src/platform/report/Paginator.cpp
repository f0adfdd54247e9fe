#include "platform/report/Paginator.h"

namespace orvex::report {

namespace {
// Heights are sums of millimetres: a band that fits to the last digits fits.
constexpr double Tolerance = 1e-9;
} // namespace

void Paginator::startPage(const PageFrame& frame)
{
    m_frame = frame;
    m_y = frame.MarginTop;
    m_bottom = frame.PaperHeight - frame.MarginBottom - frame.FooterHeight;
    m_empty = true;
}

bool Paginator::breaksBefore(double height) const { return !m_empty && m_y + height > m_bottom + Tolerance; }

bool Paginator::keepsTogetherBefore(double height, double header) const
{
    return height <= freshRoom(header) + Tolerance && breaksBefore(height);
}

double Paginator::put(double height)
{
    const double top = putPageBand(height);
    if (height > 0)
        m_empty = false;
    return top;
}

double Paginator::putPageBand(double height)
{
    const double top = m_y;
    m_y += height;
    return top;
}

} // namespace orvex::report
