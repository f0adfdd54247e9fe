#pragma once
// The report viewer: shows a report's generated pages one at a time at a
// zoom, with a strip of page thumbnails beside it when the report enables
// them; pages, zoom, scrolling, printing and generation are driven from
// outside (the preview window), with page-change and status-change events.
// The pages show as they are generated: a slice of the run between events,
// so that the viewer answers all the while, and a statement the run waits
// for on a thread of its own (Generator, RowSource::opensOnDemand).
// Ctrl + wheel zooms. Beside the pages it can show the report map (a tree
// of the report's groups) and the hits of a search over the pages' texts;
// a rectangle dragged on a page selects the texts in it for copying.

#include "platform/report/DisplayList.h"
#include "platform/report/TextSearch.h"
#include "platform/report/TextTable.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractScrollArea;
class QLabel;
class QListView;
class QScrollBar;
class QStandardItem;
class QStandardItemModel;
class QTimer;
class QTreeView;

namespace orvex::forms {
class Aside;
}

namespace orvex::report {

class Generator;
class Report;
class RowSource;

enum class ZoomSetting { PageWidth, WholePage, Percentage };

class Viewer : public QWidget {
    Q_OBJECT
public:
    explicit Viewer(QWidget* parent = nullptr);
    ~Viewer() override;

    // The report shown (not owned). Setting it clears the pages (and stops
    // a run going on).
    void SetReport(Report* report);
    Report* GetReport() const { return m_report; }
    // Generates the report's pages into the viewer ("Screen" output): the
    // first slice now, the rest between events; each page shows as soon as
    // it is finished, its page count "?" until the run ends, and the status
    // says "Página N de ?". Errors of the first slice go to the caller,
    // later ones to the application's exception event (the pages made
    // stay, not complete).
    void GenerateReport();
    bool Generating() const { return m_run != nullptr; }
    // Stops the run (Report::Cancel, which also stops a statement it waits
    // for): the pages finished stay, numbered among themselves, and the
    // document is not Complete.
    void CancelGeneration();
    // How far a run is: rows of the report's pipeline read and how many
    // there are (-1 while not known), pages finished, and whether it waits
    // for a statement.
    struct Progress {
        int Rows = 0;
        int RowsTotal = -1;
        int Pages = 0;
        bool Statement = false;
    };
    Progress GenerationProgress() const;
    // After each slice of a run, and once more when it has ended.
    std::function<void(QObject* sender)> OnProgress;
    // How long a slice of the run goes on before the events of the window
    // are handled again; 0: one row a slice.
    int SliceMs = 25;
    // The pages shown: those of the finished run, or a copy of the pages
    // finished so far while the run goes on.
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
    // Refused while the pages are being generated.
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

    // Zooms in (steps > 0) or out by steps of 10 %, from 10 % to 400 %, as
    // Ctrl + wheel does.
    void ZoomBy(int steps);

    // Search over the texts of the pages (TextSearch): the hits are marked
    // on the pages and listed beside them (page number and the line of
    // each); later pages are searched as they come. An empty text ends the
    // search.
    void Search(const QString& text, bool matchCase);
    const TextSearch& SearchResult() const { return m_search; }
    int SearchHitCount() const { return int(m_search.hits().size()); }
    // The hit shown last, -1 for none.
    int CurrentSearchHit() const { return m_currentHit; }
    // Shows a hit's page, scrolled to it, and marks it as the current one.
    void ShowSearchHit(int index);
    // The hit after (before) the current one, round to the first (last).
    void NextSearchHit();
    void PriorSearchHit();
    // The list of hits beside the pages.
    void SetSearchListVisible(bool visible);
    bool SearchListVisible() const;
    // The hits changed (another search, or pages came with more).
    std::function<void(QObject* sender)> OnSearchChange;

    // The report map: the report's groups as a tree beside the pages;
    // clicking a node shows where its group starts; the node of the part
    // shown is selected as the pages move.
    void SetMapVisible(bool visible);
    bool MapVisible() const;
    void SetMapCaption(const QString& caption);
    QString MapCaption() const;
    // Shows node `index` of the document's outline.
    void ShowMapNode(int index);
    // The selected node, -1 for none.
    int CurrentMapNode() const { return m_currentNode; }
    QTreeView* MapTree() const { return m_mapTree; }
    QListView* SearchList() const { return m_hitList; }

    // The texts selected on the shown page (a rectangle in mm from the
    // paper's top-left corner, as dragging one with the mouse sets it).
    void SetSelection(const QRectF& areaMm);
    void ClearSelection();
    bool HasSelection() const { return !m_selectedBoxes.empty(); }
    TextTable SelectedTable() const;
    // Puts the selected texts on the clipboard, as tab-separated text and
    // as an HTML table. Nothing happens without a selection.
    void CopySelection();
    // The selection changed.
    std::function<void(QObject* sender)> OnSelectionChange;

    // The named band (Report::RegionKey) at a point of the shown page (mm
    // from the paper's top-left corner) goes to the report's
    // OnRegionActivate, as a double click or Enter with the mouse there
    // does; false when there is none there, or while a statement runs for
    // the report (the database is busy on another thread).
    bool ActivateRegionAt(const QPointF& mm);

    // Where the page area shows the point (mm) of the shown page, in the
    // page area's pixels.
    QPoint PagePointToArea(const QPointF& mm) const;

private:
    class PageArea;
    class ThumbModel;
    void setStatus(const QString& s);
    void generateWhole();
    // One slice of the run (re-entry refused).
    void slice();
    // The statements the run waits for, on a thread of their own.
    void openAside(const std::vector<RowSource*>& sources);
    // Pages finished since the last slice: copied, shown, searched, mapped.
    void takePages();
    // The run's document in place of the copy.
    void endRun();
    void stopRun() noexcept;
    void pagesAdded();
    void showHitList();
    QString pageStatus() const;
    void showPage(int page);
    void layoutPage();
    double pxPerMm() const;
    class HitModel;
    QPoint pageOrigin() const;
    void documentChanged();
    void rebuildMap();
    void appendMap();
    void followMap();
    void selectMapNode(int node);
    void scrollToMm(double topMm);

    Report* m_report = nullptr;
    std::shared_ptr<Document> m_doc;
    // While a run goes on: the generator, the slices' timer and what of its
    // document the shown copy holds.
    std::unique_ptr<Generator> m_run;
    QTimer* m_slices;
    bool m_inSlice = false;
    Document::Had m_copied;
    std::size_t m_outlineCopied = 0;
    std::size_t m_regionsCopied = 0;
    orvex::forms::Aside* m_aside;
    int m_page = 0;
    QString m_status;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_percent = 100;
    PageArea* m_area;
    QListView* m_thumbs;
    ThumbModel* m_thumbModel;

    TextSearch m_search;
    QTimer* m_prepareSearch; // readies the pages for searching while idle
    int m_currentHit = -1;
    HitModel* m_hitModel;
    QListView* m_hitList;
    QWidget* m_map;
    QLabel* m_mapCaption;
    QTreeView* m_mapTree;
    QStandardItemModel* m_mapModel;
    std::vector<QStandardItem*> m_mapItems; // by outline node
    int m_currentNode = -1;
    QRectF m_selection; // mm, on the page shown
    std::vector<QRectF> m_selectedBoxes;
};

} // namespace orvex::report
