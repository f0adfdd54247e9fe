#pragma once
// Where bands go on pages: band heights in, page breaks out. No painter,
// no rows: the generator measures its bands and asks.
//
//   Paginator pages;
//   pages.startPage(frame);
//   pages.putPageBand(headerHeight);
//   for (double h : bands) {
//       if (pages.breaksBefore(h))
//           ...; // footer, a new page (startPage), its header
//       const double top = pages.put(h);
//   }
//
// Lengths in millimetres, from the top of the paper.

namespace orvex::report {

// One page's frame as the report sets it.
struct PageFrame {
    double PaperHeight = 0;
    double MarginTop = 0;
    double MarginBottom = 0;
    double FooterHeight = 0; // the page footer's room, kept at the bottom of every page
};

class Paginator {
public:
    // A new page: bands go from its top margin on, down to its footer.
    void startPage(const PageFrame& frame);

    // Where the next band goes, and where the page footer goes.
    double y() const { return m_y; }
    double bottom() const { return m_bottom; }
    // Whether the page holds a band already (page header and footer aside).
    bool empty() const { return m_empty; }

    // Whether a band `height` high goes to the next page: it does not fit
    // what is left of this one, and this one holds something already (a
    // band taller than a page prints where it is, on a page of its own).
    bool breaksBefore(double height) const;
    // Whether a group `height` high that is kept together goes to the next
    // page: as a band does, but only when it fits a fresh page below a
    // page header `header` high; a longer group starts where it is.
    bool keepsTogetherBefore(double height, double header) const;
    // The room of a fresh page below a page header `header` high.
    double freshRoom(double header) const { return m_bottom - (m_frame.MarginTop + header); }

    // A band `height` high at y(): returns its top; y() moves below it.
    double put(double height);
    // The same for a page header or footer, or what they hold: the page
    // does not count as holding a band for them.
    double putPageBand(double height);
    // Moves y() (bands that flow from a place of their own).
    void moveTo(double y) { m_y = y; }

private:
    PageFrame m_frame;
    double m_y = 0;
    double m_bottom = 0;
    bool m_empty = true;
};

} // namespace orvex::report
