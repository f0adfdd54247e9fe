#pragma once
// The report viewer: shows a report's generated pages one at a time at a
// zoom, with a strip of page thumbnails beside it when the report enables
// them; pages, zoom, scrolling, printing and generation are driven from
// outside (the preview window), with page-change and status-change events.

#include "platform/report/DisplayList.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractScrollArea;
class QListView;
class QScrollBar;

namespace orvex::report {

class Report;

enum class ZoomSetting { PageWidth, WholePage, Percentage };

class Viewer : public QWidget {
    Q_OBJECT
public:
    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    // The report shown (not owned). Setting it clears the pages.
    void SetReport(Report* report);
    Report* GetReport() const { return m_report; }
    // Generates the report's pages into the viewer ("Screen" output); the
    // status tells the progress. Errors go to the caller.
    void GenerateReport();
    const Document* document() const { return m_doc.get(); }

    int PageCount() const;
    // 1-based; 0 while there are no pages.
    int AbsolutePageNo() const { return m_page; }
    // Page moves, bounded by the pages there are.
    void FirstPage();
    void PriorPage();
    void NextPage();
    void LastPage();
    void GotoPage(int page);

    QString Status() const { return m_status; }

    ZoomSetting GetZoomSetting() const { return m_zoomSetting; }
    void SetZoomSetting(ZoomSetting z);
    // The zoom in percent (computed for page width and whole page).
    int ZoomPercentage() const;
    void SetZoomPercentage(int percent);

    // Prints the pages: on the printer, after the print dialog (printer,
    // pages, copies) when the report shows it, or, when there is no printer
    // and the report allows printing to file, into the PDF file that
    // AskPrintFileName returns (by default a file dialog offering
    // "Report.pdf" in the user's documents folder; empty: cancelled).
    void Print();
    std::function<QString(const QString& proposed)> AskPrintFileName;

    // The page area's scroll bars (position, range = content size,
    // increment) and its visible height, in pixels. A page that fits the
    // area has nothing to scroll: its range is the visible size, so that
    // range minus visible height is 0, its top and its bottom at once.
    QScrollBar* VerticalScrollBar() const;
    QScrollBar* HorizontalScrollBar() const;
    int VertRange() const;
    int HorzRange() const;
    int PageAreaHeight() const;

    // Events, with the viewer as sender.
    std::function<void(QObject* sender)> OnPageChange;
    std::function<void(QObject* sender)> OnStatusChange;

    // Dead space around the page, in pixels.
    static constexpr int DeadSpace = 30;
    bool ThumbnailsVisible() const;

private:
    class PageArea;
    class ThumbModel;
    void setStatus(const QString& s);
    void showPage(int page);
    void layoutPage();
    double pxPerMm() const;

    Report* m_report = nullptr;
    std::shared_ptr<Document> m_doc;
    int m_page = 0;
    QString m_status;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_percent = 100;
    PageArea* m_area;
    QListView* m_thumbs;
    ThumbModel* m_thumbModel;
};

} // namespace orvex::report
