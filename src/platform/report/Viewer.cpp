/*
 * Shows a report's pages with zoom, thumbnails, outline map, search hits and a selectable area,
 * and drives the run that makes them. GenerateReport starts a Generator that slice advances
 * between events; takePages copies finished pages into the shown document, and endRun replaces
 * this copy with the run's own result. While the run waits for a statement, the aside works and
 * its completion calls slice again. A change of document goes through documentChanged, which
 * renews search, map and selection together. Pages are numbered from 1 in the public interface and
 * from 0 in the document, with m_page 0 meaning that none is shown.
 */
#include "platform/report/Viewer.h"

#include "platform/forms/Aside.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Dispatch.h"
#include "platform/report/Devices.h"
#include "platform/report/Generator.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvex::report {

// The scrolling surface that paints the current page and turns mouse and keys into calls on the
// viewer. It holds no document state of its own: layoutPage sets pageSize and calls updateBars,
// and painting asks the viewer for the rest.
class Viewer::PageArea : public QAbstractScrollArea {
public:
    explicit PageArea(Viewer* v)
        : QAbstractScrollArea(v)
        , m_viewer(v)
    {
        viewport()->setAutoFillBackground(false);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize pageSize; // pixels at the current zoom

    void updateBars()
    {
        const QSize content(pageSize.width() + 2 * DeadSpace, pageSize.height() + 2 * DeadSpace);
        const QSize vp = viewport()->size();
        // The range is the part that does not fit, so it is zero for a page smaller than the area.
        // A page 800 pixels high in an area of 600 scrolls by 200 plus the two margins.
        verticalScrollBar()->setRange(0, std::max(0, content.height() - vp.height()));
        verticalScrollBar()->setPageStep(vp.height());
        verticalScrollBar()->setSingleStep(20);
        horizontalScrollBar()->setRange(0, std::max(0, content.width() - vp.width()));
        horizontalScrollBar()->setPageStep(vp.width());
        horizontalScrollBar()->setSingleStep(20);
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
        const Document* doc = m_viewer->document();
        if (!doc || m_viewer->AbsolutePageNo() < 1)
            return;
        int x = DeadSpace - horizontalScrollBar()->value();
        // A page narrower than the area is centred. The same origin is worked out in pageOrigin,
        // and the two must agree, or the mouse would point at other millimetres than those
        // painted.
        if (pageSize.width() + 2 * DeadSpace < viewport()->width())
            x = (viewport()->width() - pageSize.width()) / 2;
        const int y = DeadSpace - verticalScrollBar()->value();
        p.fillRect(QRect(QPoint(x, y), pageSize), palette().color(QPalette::Base));
        // From here on page millimetres times s are the painter's coordinates, for the page as for
        // the hits and the selection over it.
        p.translate(x, y);
        const int page = m_viewer->AbsolutePageNo() - 1;
        const double s = m_viewer->pxPerMm();
        PaintPage(p, *doc, page, s);
        paintHits(p, *doc, page, s);
        if (!m_viewer->m_selection.isEmpty()) {
            for (const QRectF& box : m_viewer->m_selectedBoxes)
                p.fillRect(QRectF(box.topLeft() * s, box.size() * s), QColor(0, 120, 215, 60));
            p.setPen(QPen(QColor(0, 120, 215), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            const QRectF& area = m_viewer->m_selection;
            p.drawRect(QRectF(area.topLeft() * s, area.size() * s));
        }
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        // With a zoom that fits the page, the scale depends on the size of the area.
        m_viewer->layoutPage();
    }
    void scrollContentsBy(int dx, int dy) override
    {
        QAbstractScrollArea::scrollContentsBy(dx, dy);
        // Scrolling by hand also moves the map to the part in view.
        m_viewer->followMap();
    }
    void wheelEvent(QWheelEvent* e) override
    {
        if (e->modifiers() != Qt::ControlModifier) {
            QAbstractScrollArea::wheelEvent(e);
            return;
        }
        // Whole notches of the wheel; a touchpad's small steps add up.
        m_wheel += e->angleDelta().y();
        // Three touchpad deltas of 40 make one step of 120, and what is left over waits in
        // m_wheel. The division rounds toward zero, so both directions add up alike.
        const int steps = m_wheel / QWheelEvent::DefaultDeltasPerStep;
        m_wheel -= steps * QWheelEvent::DefaultDeltasPerStep;
        if (steps)
            m_viewer->ZoomBy(steps);
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton || !m_viewer->document() || m_viewer->AbsolutePageNo() < 1) {
            QAbstractScrollArea::mousePressEvent(e);
            return;
        }
        // Kept in millimetres of the page, so the corner stays on its place if the page scrolls or
        // zooms during the drag.
        m_dragFrom = toMm(e->position());
        m_dragging = true;
        m_viewer->ClearSelection();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Normalized, because a drag up or to the left would give a rectangle of negative size,
        // which counts as empty.
        if (m_dragging)
            m_viewer->SetSelection(QRectF(m_dragFrom, toMm(e->position())).normalized());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        // The release that follows a double click then finds no drag and leaves the selection
        // alone.
        m_dragging = false;
        if (e->button() == Qt::LeftButton)
            m_viewer->ActivateRegionAt(toMm(e->position()));
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter names the line under the mouse.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            // A key event carries no position, so the mouse's place is asked for and mapped into
            // the viewport.
            m_viewer->ActivateRegionAt(toMm(viewport()->mapFromGlobal(QCursor::pos())));
            return;
        }
        QAbstractScrollArea::keyPressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_dragging || e->button() != Qt::LeftButton)
            return;
        m_dragging = false;
        const QRectF area = QRectF(m_dragFrom, toMm(e->position())).normalized();
        // Both sides must be under half a millimetre: a drag of 0.2 by 30 mm is still a selection.
        if (area.width() < 0.5 && area.height() < 0.5) // a click, not a drag
            m_viewer->ClearSelection();
        else
            m_viewer->SetSelection(area);
    }

private:
    // The inverse of Viewer::PagePointToArea, apart from that one's rounding to whole pixels.
    QPointF toMm(const QPointF& px) const { return (px - QPointF(m_viewer->pageOrigin())) / m_viewer->pxPerMm(); }
    // The search's hits on the page, the current one stronger.
    void paintHits(QPainter& p, const Document& doc, int page, double s)
    {
        const auto& hits = m_viewer->m_search.hits();
        // The search goes through the pages in ascending order, so its hits are sorted by page and
        // this page's hits lie together.
        auto from =
            std::lower_bound(hits.begin(), hits.end(), page, [](const SearchHit& h, int pg) { return h.Page < pg; });
        for (auto it = from; it != hits.end() && it->Page == page; ++it) {
            const auto [first, count] = m_viewer->m_search.range(doc, *it);
            const QRectF box = TextRangeBox(doc, page, it->Item, first, count, s);
            const bool current = int(it - hits.begin()) == m_viewer->m_currentHit;
            p.fillRect(box, current ? QColor(255, 140, 0, 140) : QColor(255, 230, 0, 110));
        }
    }

    Viewer* m_viewer;
    int m_wheel = 0;
    bool m_dragging = false;
    QPointF m_dragFrom;
};

// The hits of the search: "page: the line of the hit".
class Viewer::HitModel : public QAbstractListModel {
public:
    explicit HitModel(Viewer* v)
        : QAbstractListModel(v)
        , m_viewer(v)
    {
    }
    void reset()
    {
        beginResetModel();
        // The row count is the model's own and changes just between the begin and end calls, as
        // the view expects; the search may already hold another number.
        m_shown = m_viewer->SearchHitCount();
        endResetModel();
    }
    // Hits found on pages that came later.
    void grow()
    {
        const int now = m_viewer->SearchHitCount();
        if (now <= m_shown)
            return;
        // The last row is inclusive: going from 5 hits to 8 inserts rows 5 to 7.
        beginInsertRows(QModelIndex(), m_shown, now - 1);
        m_shown = now;
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_shown; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // A new query empties the hits before the model is reset, so a row may be asked for that
        // the search no longer has.
        if (role != Qt::DisplayRole || !m_viewer->document() || index.row() >= m_viewer->SearchHitCount())
            return {};
        const SearchHit& hit = m_viewer->m_search.hits()[std::size_t(index.row())];
        // The line is gathered when the view asks for the row, not for the whole list of hits
        // beforehand.
        return QStringLiteral("%1: %2").arg(hit.Page + 1).arg(TextSearch::lineAround(*m_viewer->document(), hit));
    }

private:
    Viewer* m_viewer;
    int m_shown = 0;
};

// The pages as small pictures, drawn when the strip first asks for one and then kept by row. The
// cache has to be emptied when the pages' content changes, which reset and grow(true) do.
class Viewer::ThumbModel : public QAbstractListModel {
public:
    explicit ThumbModel(Viewer* v)
        : QAbstractListModel(v)
        , m_viewer(v)
    {
    }
    void reset()
    {
        beginResetModel();
        m_cache.clear();
        m_rows = m_viewer->PageCount();
        endResetModel();
    }
    // Pages that came; with redraw, the pages there were are drawn again
    // (numbered now).
    void grow(bool redraw)
    {
        const int before = m_rows, now = m_viewer->PageCount();
        if (redraw && before > 0) {
            m_cache.clear();
            // The rows stay and just their pictures are out of date, so the strip keeps its place
            // and selection, which a reset would lose.
            emit dataChanged(index(0), index(before - 1), {Qt::DecorationRole});
        }
        if (now <= before)
            return;
        beginInsertRows(QModelIndex(), before, now - 1);
        m_rows = now;
        endInsertRows();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role == Qt::DecorationRole && m_viewer->document()) {
            auto it = m_cache.find(index.row());
            // Drawing happens inside the const data call, which is why the cache is mutable.
            if (it == m_cache.end())
                it = m_cache.insert(
                    index.row(), QPixmap::fromImage(RenderPage(*m_viewer->document(), index.row(), thumbnailZoom())));
            return *it;
        }
        return {};
    }

private:
    // 12 %, or less for a page wider than the strip's pictures (landscape).
    double thumbnailZoom() const
    {
        const Document& doc = *m_viewer->document();
        // With pictures 110 pixels wide, a page of 297 mm is about 1123 pixels at full size and
        // gets 9.8 %; one of 210 mm would allow 13.9 % and stays at 12.
        const double widthAtFull = doc.PageWidth * 96.0 / 25.4; // RenderPage at 100 %
        return std::min(12.0, m_viewer->m_thumbs->iconSize().width() * 100.0 / widthAtFull);
    }

    Viewer* m_viewer;
    int m_rows = 0;
    mutable QHash<int, QPixmap> m_cache;
};

Viewer::Viewer(QWidget* parent)
    : QWidget(parent)
    , m_area(new PageArea(this))
    , m_thumbs(new QListView(this))
    , m_thumbModel(new ThumbModel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_thumbs->setModel(m_thumbModel);
    m_thumbs->setViewMode(QListView::IconMode);
    m_thumbs->setFlow(QListView::TopToBottom);
    m_thumbs->setWrapping(false);
    m_thumbs->setIconSize(QSize(110, 110));
    m_thumbs->setFixedWidth(140);
    m_thumbs->setFocusPolicy(Qt::NoFocus);
    // The list measures one item and takes its size for the others, and so need not have the
    // pictures of a long report drawn just to lay out the strip.
    m_thumbs->setUniformItemSizes(true);
    m_thumbs->hide();
    m_map = new QWidget(this);
    auto* mapLayout = new QVBoxLayout(m_map);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->setSpacing(2);
    m_mapCaption = new QLabel(m_map);
    m_mapCaption->setContentsMargins(4, 2, 4, 2);
    QFont bold = m_mapCaption->font();
    bold.setBold(true);
    m_mapCaption->setFont(bold);
    m_mapTree = new QTreeView(m_map);
    m_mapModel = new QStandardItemModel(this);
    m_mapTree->setModel(m_mapModel);
    m_mapTree->setHeaderHidden(true);
    m_mapTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_mapTree->setFocusPolicy(Qt::NoFocus);
    mapLayout->addWidget(m_mapCaption);
    mapLayout->addWidget(m_mapTree, 1);
    m_map->setFixedWidth(200);
    m_map->hide();
    // Pages are readied for searching a slice at a time between events, so
    // that a search of a long report answers as soon as it is typed.
    m_prepareSearch = new QTimer(this);
    m_prepareSearch->setInterval(0);
    connect(m_prepareSearch, &QTimer::timeout, this, [this] {
        // Up to 100 pages a turn. The timer stops itself when the pages are ready, and pagesAdded
        // starts it again when more come.
        if (!m_doc || m_search.prepare(*m_doc, 100))
            m_prepareSearch->stop();
    });
    // A run goes on a slice at a time between events.
    m_slices = new QTimer(this);
    // Single shot, so a run goes on just because slice asks for the next turn; one that has ended
    // or waits for a statement gets none.
    m_slices->setSingleShot(true);
    m_slices->setInterval(0);
    connect(m_slices, &QTimer::timeout, this, [this] { orvex::forms::Dispatch(this, [this] { slice(); }); });
    m_aside = new orvex::forms::Aside(this);
    // A cancel that came before the statement started reaches it once it has.
    m_aside->setStop([this] { return m_report && m_report->CancelRequested(); },
                     [this] {
                         if (m_report && m_report->Interrupt)
                             m_report->Interrupt();
                     });
    m_hitModel = new HitModel(this);
    m_hitList = new QListView(this);
    m_hitList->setModel(m_hitModel);
    m_hitList->setUniformItemSizes(true);
    m_hitList->setFocusPolicy(Qt::NoFocus);
    m_hitList->setFixedWidth(240);
    m_hitList->hide();
    layout->addWidget(m_map);
    layout->addWidget(m_thumbs);
    layout->addWidget(m_area, 1);
    layout->addWidget(m_hitList);
    connect(m_thumbs, &QListView::clicked, this, [this](const QModelIndex& i) { GotoPage(i.row() + 1); });
    connect(m_hitList, &QListView::clicked, this, [this](const QModelIndex& i) { ShowSearchHit(i.row()); });
    connect(m_mapTree, &QTreeView::clicked, this,
            [this](const QModelIndex& i) { ShowMapNode(m_mapModel->itemFromIndex(i)->data(Qt::UserRole).toInt()); });
}

// Stopped before the members and child widgets go, since the statement's work uses the run's
// sources and its completion calls back into the viewer.
Viewer::~Viewer() { stopRun(); }

void Viewer::SetReport(Report* report)
{
    // Before m_report changes, because stopRun cancels through the report the run belongs to.
    stopRun();
    m_report = report;
    m_doc.reset();
    m_page = 0;
    m_thumbModel->reset();
    m_thumbs->setVisible(report && report->PreviewThumbnails);
    m_map->setVisible(report && report->Outline);
    documentChanged();
    layoutPage();
}

void Viewer::setStatus(const QString& s)
{
    // Pages and slices set the status again and again; listeners hear of it when the text differs.
    if (s == m_status)
        return;
    m_status = s;
    if (OnStatusChange)
        OnStatusChange(this);
}

// Generates in one go, without slices, for printing a report that has not been shown. It blocks
// until the document is complete, and on failure the document shown before stays.
void Viewer::generateWhole()
{
    if (!m_report)
        throw ReportError(QStringLiteral("O visualizador não tem relatório"));
    // The report's own handler is set aside while the viewer listens and is put back on success
    // and on failure alike.
    auto previous = m_report->OnStatus;
    m_report->OnStatus = [this](const QString& s) { setStatus(s); };
    try {
        m_doc = m_report->generate();
    } catch (...) {
        m_report->OnStatus = previous;
        setStatus(QString());
        throw;
    }
    m_report->OnStatus = previous;
    m_thumbModel->reset();
    documentChanged();
    // Set to 0 so that showPage sees a change and reports it, even if the page shown before was
    // also the first.
    m_page = 0;
    showPage(m_doc->pageCount() > 0 ? 1 : 0);
}

void Viewer::GenerateReport()
{
    if (!m_report)
        throw ReportError(QStringLiteral("O visualizador não tem relatório"));
    stopRun();
    m_run = std::make_unique<Generator>(*m_report);
    // A document apart from the run's own: it receives finished pages, while the Generator goes on
    // writing in its own.
    m_doc = std::make_shared<Document>();
    m_copied = {};
    m_outlineCopied = m_regionsCopied = 0;
    m_page = 0;
    m_thumbModel->reset();
    documentChanged();
    layoutPage();
    // The first slice runs at once, so a short report may be complete when this returns, and an
    // error in it reaches the caller directly.
    slice();
}

void Viewer::CancelGeneration()
{
    if (!m_run || !m_report)
        return;
    m_report->Cancel();
    // A slice ends the run; a statement stopped tells when it has ended
    // (the aside interrupts it until it has, see its setStop).
    if (!m_aside->running())
        m_slices->start();
}

Viewer::Progress Viewer::GenerationProgress() const
{
    Progress p;
    p.Pages = PageCount();
    if (m_run) {
        // Rows are known while a run exists; after it they stay at the defaults of Progress, and
        // the page count goes on being valid.
        p.Rows = m_run->rowsRead();
        p.RowsTotal = m_run->rowsTotal();
        p.Statement = m_aside->running();
    }
    return p;
}

void Viewer::slice()
{
    // A call from within a slice, or while a statement is being opened aside, must not advance the
    // generator a second time.
    if (!m_run || m_inSlice || m_aside->running())
        return;
    m_inSlice = true;
    // Clears the flag on each way out, also when proceed or a handler throws; otherwise no later
    // slice would run.
    struct Leave {
        bool& in;
        ~Leave() { in = false; }
    } leave{m_inSlice};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, SliceMs));
    Generator::Step step = Generator::Step::Going;
    try {
        step = m_run->proceed(until);
    } catch (...) {
        // The pages finished stay, not complete; the error goes on.
        endRun();
        throw;
    }
    // No pages are taken here, since endRun puts the run's whole document in place of the copy.
    if (step == Generator::Step::Done) {
        endRun();
        return;
    }
    takePages();
    // For Open no timer is started: the completion given to the aside calls slice, and until then
    // the run rests.
    if (step == Generator::Step::Open)
        openAside(m_run->sourcesToOpen());
    else
        m_slices->start();
    // Called last, when the next turn is already arranged, so that a handler may cancel the run or
    // start another from here.
    if (OnProgress)
        OnProgress(this);
}

void Viewer::openAside(const std::vector<RowSource*>& sources)
{
    // The report is captured by itself, so the work does not touch the viewer. The sources belong
    // to the run, which must outlive the work; stopRun waits for the aside for that reason.
    m_aside->start(
        [sources, report = m_report] {
            // A statement not yet started when the run was cancelled is
            // not started: the next slice ends the run.
            for (RowSource* s : sources)
                if (!report->CancelRequested())
                    s->open();
        },
        [this](std::exception_ptr error) {
            orvex::forms::Dispatch(this, [this, error] {
                // A statement stopped by a cancel ends the run in the next
                // slice; one that failed ends it the same way, and says why.
                const bool failed = error && m_report && !m_report->CancelRequested();
                // Whether it failed is settled before this cancel, which would otherwise make the
                // failure look like a stop asked for by the user.
                if (failed)
                    m_report->Cancel();
                // The error goes on after the slice, so the run has had its turn to end and the
                // finished pages are in place when a message appears.
                slice();
                if (failed)
                    std::rethrow_exception(error);
            });
        });
}

void Viewer::takePages()
{
    const Document& made = *m_run->document();
    // The copy's page count is also the next page to take: with 3 copied and 5 finished, pages 3
    // and 4 follow, with the same index in both documents.
    const int from = PageCount();
    for (int p = from; p < m_run->finishedPages(); ++p) {
        m_doc->append(made.part(p, m_copied));
        m_run->numberCopy(*m_doc, p, 0);
    }
    const auto& nodes = made.outline();
    // Nodes are taken in order up to the first one on a page not copied yet. That one waits for
    // its page, and m_outlineCopied remembers where to go on; regions follow the same rule.
    for (; m_outlineCopied < nodes.size() && nodes[m_outlineCopied].Page < PageCount(); ++m_outlineCopied)
        m_doc->addOutline(nodes[m_outlineCopied]);
    const auto& regions = made.regions();
    for (; m_regionsCopied < regions.size() && regions[m_regionsCopied].Page < PageCount(); ++m_regionsCopied)
        m_doc->addRegion(regions[m_regionsCopied]);
    if (PageCount() > from)
        pagesAdded();
}

// The shown copy grew.
void Viewer::pagesAdded()
{
    // Without redrawing: the pages already in the strip have not changed, they just got company.
    m_thumbModel->grow(false);
    // Searches the new pages alone, so the hits before keep their indexes and m_currentHit stays
    // right.
    if (m_search.update(*m_doc)) {
        m_hitModel->grow();
        showHitList();
        m_area->viewport()->update();
    }
    if (!m_prepareSearch->isActive())
        m_prepareSearch->start();
    appendMap();
    if (OnSearchChange)
        OnSearchChange(this);
    if (m_page == 0)
        showPage(1); // the first page, as soon as it is there
    else
        setStatus(pageStatus()); // the page shown stays
}

void Viewer::endRun()
{
    if (!m_run)
        return;
    // Moved out first, so that the handlers called below already see a viewer without a run: the
    // status shows the page count and printing is no longer refused.
    std::unique_ptr<Generator> run = std::move(m_run);
    m_slices->stop();
    std::shared_ptr<Document> made = run->result();
    if (!made) { // failed without a page to keep: the copy stays
        if (OnProgress)
            OnProgress(this);
        setStatus(pageStatus());
        return;
    }
    // The run's own document, numbered: the same pages as the copy, now
    // with their count, and the pages of the last slice.
    const SearchHit current = m_currentHit >= 0 ? m_search.hits()[std::size_t(m_currentHit)] : SearchHit{-1, -1, 0, 0};
    m_doc = made;
    run.reset();
    // Texts of the copy changed (the page numbers): searched again.
    m_search.reset();
    m_search.setQuery(m_search.query(), m_search.matchCase());
    m_search.update(*m_doc);
    m_currentHit = -1;
    const auto& hits = m_search.hits();
    // The index may have shifted, so the hit is found again by page, item and start. If a changed
    // text no longer has it, there is no current hit.
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i].Page == current.Page && hits[i].Item == current.Item && hits[i].Start == current.Start)
            m_currentHit = int(i);
    m_hitModel->reset();
    showHitList(); // with hits on the pages of the last slice too
    if (m_currentHit >= 0)
        m_hitList->setCurrentIndex(m_hitModel->index(m_currentHit));
    // The reset dropped the indexes made so far, so the pages are readied again from the first.
    m_prepareSearch->start();
    // The numbers printed on the earlier pages are now complete, so their pictures are drawn anew
    // as well.
    m_thumbModel->grow(true);
    appendMap();
    // The area stays, but its boxes are computed from the new document's texts.
    if (!m_selection.isEmpty())
        SetSelection(m_selection);
    m_area->viewport()->update();
    // Keeps the reader on the page being read; a run that ended before the first page was shown
    // opens at page 1.
    showPage(m_page > 0 ? m_page : 1);
    setStatus(pageStatus());
    if (OnSearchChange)
        OnSearchChange(this);
    if (OnProgress)
        OnProgress(this);
}

// Drops the run without taking its last pages and without calling the viewer's handlers. The copy
// stays in m_doc, and callers replace it if they need to.
void Viewer::stopRun() noexcept
{
    if (!m_run)
        return;
    // A statement the run waits for is stopped and waited for: it runs on
    // the report's connection, which outlives the viewer.
    if (m_aside->running()) {
        if (m_report)
            m_report->Cancel();
        // The run goes after this, never before: the work may still be opening its sources.
        m_aside->wait();
    }
    m_slices->stop();
    m_run.reset();
}

int Viewer::PageCount() const { return m_doc ? m_doc->pageCount() : 0; }

// The one place where the page changes. Numbers out of range are clamped, so PriorPage on page 1
// stays there and LastPage on an empty document gives 0.
void Viewer::showPage(int page)
{
    page = PageCount() == 0 ? 0 : std::clamp(page, 1, PageCount());
    const bool changed = page != m_page;
    m_page = page;
    // A selection is an area of one page and would mark unrelated texts on the next.
    if (changed)
        ClearSelection();
    // Layout comes first, because followMap reads the scroll position, which the new bars may have
    // changed.
    layoutPage();
    followMap();
    if (m_page > 0) {
        setStatus(pageStatus());
        if (m_thumbs->isVisible())
            m_thumbs->setCurrentIndex(m_thumbModel->index(m_page - 1));
    }
    if (changed && OnPageChange)
        OnPageChange(this);
}

QString Viewer::pageStatus() const
{
    if (m_page < 1)
        return m_status;
    // During a run the count is not final, so a question mark stands for it: "Página 3 de ?".
    return QStringLiteral("Página %1 de %2")
        .arg(m_page)
        .arg(m_run ? QStringLiteral("?") : QString::number(PageCount()));
}

void Viewer::FirstPage() { showPage(1); }
void Viewer::PriorPage() { showPage(m_page - 1); }
void Viewer::NextPage() { showPage(m_page + 1); }
void Viewer::LastPage() { showPage(PageCount()); }
void Viewer::GotoPage(int page) { showPage(page); }

// At 96 dots per inch and 150 % this is 96 / 25.4 * 1.5, about 5.67 pixels per millimetre.
double Viewer::pxPerMm() const { return logicalDpiX() / 25.4 * ZoomPercentage() / 100.0; }

// For the settings that fit the page, the percentage is worked out at each call from the area's
// present size; m_percent is left as it was.
int Viewer::ZoomPercentage() const
{
    if (m_zoomSetting == ZoomSetting::Percentage || !m_doc)
        return m_percent;
    const double natural = logicalDpiX() / 25.4; // px per mm at 100 %
    const QSize vp = m_area->viewport()->size();
    const double byWidth = (vp.width() - 2 * DeadSpace) / (m_doc->PageWidth * natural);
    const double byHeight = (vp.height() - 2 * DeadSpace) / (m_doc->PageHeight * natural);
    const double z = m_zoomSetting == ZoomSetting::PageWidth ? byWidth : std::min(byWidth, byHeight);
    // Rounded down, so the page does not outgrow the area. With 600 pixels free, a page 210 mm
    // wide at 96 dots per inch gives 75.6 and so 75 %. An area too small for its margins still
    // gives 1.
    return std::max(1, int(std::floor(z * 100)));
}

void Viewer::SetZoomSetting(ZoomSetting z)
{
    m_zoomSetting = z;
    layoutPage();
}

void Viewer::SetZoomPercentage(int percent)
{
    m_percent = std::max(1, percent);
    // A percentage given by hand ends the fitting, so resizing no longer changes the zoom.
    m_zoomSetting = ZoomSetting::Percentage;
    layoutPage();
}

// Derives the page's pixel size from zoom and document and has the bars follow. To be called after
// a change of either or of the area's size; it repaints too, through updateBars.
void Viewer::layoutPage()
{
    if (m_doc) {
        const double s = pxPerMm();
        m_area->pageSize = QSize(int(std::lround(m_doc->PageWidth * s)), int(std::lround(m_doc->PageHeight * s)));
    } else {
        m_area->pageSize = QSize();
    }
    m_area->updateBars();
}

void Viewer::Print()
{
    if (!m_report)
        throw ReportError(QStringLiteral("O visualizador não tem relatório"));
    // While a run goes on, m_doc is a copy with part of the pages, which must not be printed as
    // the report.
    if (m_run)
        throw ReportError(QStringLiteral("O relatório ainda está sendo gerado"));
    if (!m_doc)
        generateWhole();
    // The file is the way out when no printer exists and the report allows it. Without that
    // permission the printer path is taken anyway, so that its error reaches the user.
    if (PrinterDevice::available() || !m_report->AllowPrintToFile) {
        PrinterDevice printer; // says clearly when there is no printer
        if (m_report->ShowPrintDialog && !printer.setup(*m_doc, this))
            return;
        printer.print(*m_doc);
        return;
    }
    const QString proposed =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(m_report->DefaultFileName);
    // AskPrintFileName takes the place of the dialog when set; an empty name from either ends
    // without printing.
    const QString file = AskPrintFileName
        ? AskPrintFileName(proposed)
        : QFileDialog::getSaveFileName(this, QString(), proposed, QStringLiteral("PDF (*.pdf)"));
    if (file.isEmpty())
        return;
    PdfDevice::write(*m_doc, file);
}

QScrollBar* Viewer::VerticalScrollBar() const { return m_area->verticalScrollBar(); }
QScrollBar* Viewer::HorizontalScrollBar() const { return m_area->horizontalScrollBar(); }
int Viewer::VertRange() const
{
    // The height that can be scrolled over, margins included, and at least the area's own when the
    // page is smaller.
    return std::max(m_area->pageSize.height() + 2 * DeadSpace, m_area->viewport()->height());
}
int Viewer::HorzRange() const
{
    return std::max(m_area->pageSize.width() + 2 * DeadSpace, m_area->viewport()->width());
}
int Viewer::PageAreaHeight() const { return m_area->viewport()->height(); }
// Asks for the widget's own state, so the answer is right even while the window around it is not
// shown; isVisible would say no then.
bool Viewer::ThumbnailsVisible() const { return !m_thumbs->isHidden(); }

} // namespace orvex::report

namespace orvex::report {

// The page's top-left corner in the area's pixels, negative once scrolled past the margin. Mouse
// positions and PagePointToArea both depend on it.
QPoint Viewer::pageOrigin() const
{
    int x = DeadSpace - m_area->horizontalScrollBar()->value();
    if (m_area->pageSize.width() + 2 * DeadSpace < m_area->viewport()->width())
        x = (m_area->viewport()->width() - m_area->pageSize.width()) / 2;
    return QPoint(x, DeadSpace - m_area->verticalScrollBar()->value());
}

QPoint Viewer::PagePointToArea(const QPointF& mm) const { return pageOrigin() + (mm * pxPerMm()).toPoint(); }

void Viewer::ZoomBy(int steps)
{
    const int percent = ZoomPercentage();
    // Goes to whole tens between 10 and 400: from 87 %, one step up gives 90 and one down gives
    // 70. It also turns a fitted zoom into a fixed percentage.
    SetZoomPercentage(std::clamp((percent / 10 + steps) * 10, 10, 400));
}

// A new document (or none): the search reads it from its first page, the
// map is its own.
void Viewer::documentChanged()
{
    m_search.reset();
    m_search.setQuery(m_search.query(), m_search.matchCase());
    // The index refers to the old list of hits and would mark another one.
    m_currentHit = -1;
    if (m_doc) {
        m_search.update(*m_doc);
        m_prepareSearch->start();
    }
    m_hitModel->reset();
    ClearSelection();
    rebuildMap();
    if (OnSearchChange)
        OnSearchChange(this);
}

void Viewer::Search(const QString& text, bool matchCase)
{
    m_search.setQuery(text, matchCase);
    m_currentHit = -1;
    if (m_doc)
        m_search.update(*m_doc);
    // After the update, so that the model counts the new query's hits in one reset.
    m_hitModel->reset();
    showHitList();
    m_area->viewport()->update();
    if (OnSearchChange)
        OnSearchChange(this);
}

void Viewer::ShowSearchHit(int index)
{
    if (!m_doc || index < 0 || index >= SearchHitCount())
        return;
    m_currentHit = index;
    const SearchHit& hit = m_search.hits()[std::size_t(index)];
    // The page comes first: scrolling and the sideways test below work on the layout of the page
    // shown.
    showPage(hit.Page + 1);
    scrollToMm(m_doc->page(hit.Page).items().at(std::size_t(hit.Item)).top());
    // The hit's text in view sideways too.
    const auto [first, count] = m_search.range(*m_doc, hit);
    const QRectF box = TextRangeBox(*m_doc, hit.Page, hit.Item, first, count, pxPerMm());
    QScrollBar* h = m_area->horizontalScrollBar();
    // The box is in pixels from the page's corner; adding the margin makes it comparable with the
    // scroll bar's values.
    const int left = int(box.left()) + DeadSpace, right = int(box.right()) + DeadSpace;
    // Moves just when the hit is partly out of view, and puts its start a third into the area:
    // with left at 900 and an area 600 wide, the bar goes to 700.
    if (left < h->value() || right > h->value() + m_area->viewport()->width())
        h->setValue(left - m_area->viewport()->width() / 3);
    m_hitList->setCurrentIndex(m_hitModel->index(index));
    m_area->viewport()->update();
    if (OnSearchChange)
        OnSearchChange(this);
}

void Viewer::NextSearchHit()
{
    // Wraps around: of three hits, index 2 is followed by 0. Without a current hit it begins at
    // the first.
    if (SearchHitCount() > 0)
        ShowSearchHit(m_currentHit < 0 ? 0 : (m_currentHit + 1) % SearchHitCount());
}

void Viewer::PriorSearchHit()
{
    // Without a current hit, as from the first one, it goes to the last.
    if (SearchHitCount() > 0)
        ShowSearchHit(m_currentHit <= 0 ? SearchHitCount() - 1 : m_currentHit - 1);
}

// The list shows while a search has hits.
void Viewer::showHitList() { m_hitList->setVisible(!m_search.query().trimmed().isEmpty() && !m_search.hits().empty()); }

void Viewer::SetSearchListVisible(bool visible) { m_hitList->setVisible(visible); }
bool Viewer::SearchListVisible() const { return !m_hitList->isHidden(); }

// The page shown with the point topMm near the top of the area, below a
// margin of the dead space's height.
void Viewer::scrollToMm(double topMm)
{
    // The scroll bar limits the value to its range, so near the top or the foot of a page the
    // point may lie elsewhere in the area.
    m_area->verticalScrollBar()->setValue(int(std::lround(topMm * pxPerMm())) - DeadSpace);
}

void Viewer::SetMapVisible(bool visible)
{
    m_map->setVisible(visible);
    followMap();
}
bool Viewer::MapVisible() const { return !m_map->isHidden(); }
void Viewer::SetMapCaption(const QString& caption) { m_mapCaption->setText(caption); }
QString Viewer::MapCaption() const { return m_mapCaption->text(); }

void Viewer::rebuildMap()
{
    // The model deletes its items here, so the pointers in m_mapItems have to go with them.
    m_mapModel->clear();
    m_mapItems.clear();
    m_currentNode = -1;
    appendMap();
}

// The nodes that came since: the document's map starts with those shown.
void Viewer::appendMap()
{
    if (!m_doc)
        return;
    const auto& nodes = m_doc->outline();
    m_mapItems.reserve(nodes.size());
    // m_mapItems has one item a node, under the node's index, so its size tells where to go on. A
    // parent must come before its children in the outline, since its item is looked up here.
    for (std::size_t i = m_mapItems.size(); i < nodes.size(); ++i) {
        auto* item = new QStandardItem(nodes[i].Title);
        // The click handler reads this index back to find the node, as a row in the tree counts
        // just within its parent.
        item->setData(int(i), Qt::UserRole);
        item->setToolTip(nodes[i].Title);
        const int parent = m_doc->outlineParent(int(i));
        if (parent < 0)
            m_mapModel->appendRow(item);
        else
            m_mapItems[std::size_t(parent)]->appendRow(item);
        m_mapItems.push_back(item);
    }
}

void Viewer::ShowMapNode(int index)
{
    if (!m_doc || index < 0 || index >= int(m_doc->outline().size()))
        return;
    const OutlineEntry& node = m_doc->outline()[std::size_t(index)];
    showPage(node.Page + 1);
    scrollToMm(node.Top);
    // Near the foot of a page it may not scroll that far: the node asked
    // for is the one shown.
    selectMapNode(index);
}

// Selects the node of the part of the page in view.
void Viewer::followMap()
{
    if (!m_doc || m_page < 1 || m_mapItems.empty())
        return;
    // The line where scrollToMm puts what it shows, and a pixel more.
    const double top = (m_area->verticalScrollBar()->value() + DeadSpace + 1) / pxPerMm();
    selectMapNode(m_doc->outlineAt(m_page - 1, top));
}

void Viewer::selectMapNode(int node)
{
    // Scrolling asks again at each movement; without this the tree would be moved back while its
    // user looks around in it.
    if (node == m_currentNode)
        return;
    m_currentNode = node;
    if (node < 0) {
        m_mapTree->clearSelection();
        return;
    }
    const QModelIndex index = m_mapModel->indexFromItem(m_mapItems[std::size_t(node)]);
    m_mapTree->setCurrentIndex(index);
    if (m_map->isVisible())
        m_mapTree->scrollTo(index);
}

void Viewer::SetSelection(const QRectF& areaMm)
{
    m_selection = areaMm;
    m_selectedBoxes.clear();
    // An empty area is kept but gives no boxes, as happens in a drag that has gone straight down
    // or sideways so far.
    if (m_doc && m_page > 0 && !areaMm.isEmpty())
        m_selectedBoxes = TextTable::selectedBoxes(*m_doc, m_page - 1, areaMm);
    m_area->viewport()->update();
    if (OnSelectionChange)
        OnSelectionChange(this);
}

void Viewer::ClearSelection()
{
    // Tests for null, not empty, so a drag without width is cleared and reported too. With nothing
    // to clear, listeners are not called.
    const bool had = !m_selection.isNull() || !m_selectedBoxes.empty();
    m_selection = QRectF();
    m_selectedBoxes.clear();
    if (!had)
        return;
    m_area->viewport()->update();
    if (OnSelectionChange)
        OnSelectionChange(this);
}

TextTable Viewer::SelectedTable() const
{
    if (!m_doc || m_page < 1 || m_selection.isEmpty())
        return {};
    // Built afresh from the area at each call, so it follows the document now shown.
    return TextTable::fromArea(*m_doc, m_page - 1, m_selection);
}

void Viewer::CopySelection()
{
    const TextTable table = SelectedTable();
    // Without texts in the selection, the clipboard keeps what it had.
    if (table.isEmpty())
        return;
    orvex::forms::SetClipboardTable(table.toTabSeparated(), table.toHtml());
}

bool Viewer::ActivateRegionAt(const QPointF& mm)
{
    if (!m_doc || m_page < 1 || !m_report || !m_report->OnRegionActivate || m_aside->running())
        return false;
    // Regions are found by height alone, so the width of the page is tested apart; a point in the
    // margin beside a line does not activate it.
    const QString key = m_doc->regionAt(m_page - 1, mm.y());
    if (key.isEmpty() || mm.x() < 0 || mm.x() > m_doc->PageWidth)
        return false;
    m_report->OnRegionActivate(key);
    return true;
}

} // namespace orvex::report
