#include "platform/report/Viewer.h"

#include "platform/report/Devices.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace orvex::report {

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
        if (pageSize.width() + 2 * DeadSpace < viewport()->width())
            x = (viewport()->width() - pageSize.width()) / 2;
        const int y = DeadSpace - verticalScrollBar()->value();
        p.fillRect(QRect(QPoint(x, y), pageSize), palette().color(QPalette::Base));
        p.translate(x, y);
        PaintPage(p, *doc, m_viewer->AbsolutePageNo() - 1, m_viewer->pxPerMm());
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        m_viewer->layoutPage();
    }

private:
    Viewer* m_viewer;
};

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
        endResetModel();
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_viewer->PageCount(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QString::number(index.row() + 1);
        if (role == Qt::DecorationRole && m_viewer->document()) {
            auto it = m_cache.find(index.row());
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
        const double widthAtFull = doc.PageWidth * 96.0 / 25.4; // RenderPage at 100 %
        return std::min(12.0, m_viewer->m_thumbs->iconSize().width() * 100.0 / widthAtFull);
    }

    Viewer* m_viewer;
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
    m_thumbs->setUniformItemSizes(true);
    m_thumbs->hide();
    layout->addWidget(m_thumbs);
    layout->addWidget(m_area, 1);
    connect(m_thumbs, &QListView::clicked, this, [this](const QModelIndex& i) { GotoPage(i.row() + 1); });
}

Viewer::~Viewer() = default;

void Viewer::SetReport(Report* report)
{
    m_report = report;
    m_doc.reset();
    m_page = 0;
    m_thumbModel->reset();
    m_thumbs->setVisible(report && report->PreviewThumbnails);
    layoutPage();
}

void Viewer::setStatus(const QString& s)
{
    if (s == m_status)
        return;
    m_status = s;
    if (OnStatusChange)
        OnStatusChange(this);
}

void Viewer::GenerateReport()
{
    if (!m_report)
        throw ReportError(QStringLiteral("O visualizador não tem relatório"));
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
    m_page = 0;
    showPage(m_doc->pageCount() > 0 ? 1 : 0);
}

int Viewer::PageCount() const { return m_doc ? m_doc->pageCount() : 0; }

void Viewer::showPage(int page)
{
    page = PageCount() == 0 ? 0 : std::clamp(page, 1, PageCount());
    const bool changed = page != m_page;
    m_page = page;
    layoutPage();
    if (m_page > 0) {
        setStatus(QStringLiteral("Página %1 de %2").arg(m_page).arg(PageCount()));
        if (m_thumbs->isVisible())
            m_thumbs->setCurrentIndex(m_thumbModel->index(m_page - 1));
    }
    if (changed && OnPageChange)
        OnPageChange(this);
}

void Viewer::FirstPage() { showPage(1); }
void Viewer::PriorPage() { showPage(m_page - 1); }
void Viewer::NextPage() { showPage(m_page + 1); }
void Viewer::LastPage() { showPage(PageCount()); }
void Viewer::GotoPage(int page) { showPage(page); }

double Viewer::pxPerMm() const { return logicalDpiX() / 25.4 * ZoomPercentage() / 100.0; }

int Viewer::ZoomPercentage() const
{
    if (m_zoomSetting == ZoomSetting::Percentage || !m_doc)
        return m_percent;
    const double natural = logicalDpiX() / 25.4; // px per mm at 100 %
    const QSize vp = m_area->viewport()->size();
    const double byWidth = (vp.width() - 2 * DeadSpace) / (m_doc->PageWidth * natural);
    const double byHeight = (vp.height() - 2 * DeadSpace) / (m_doc->PageHeight * natural);
    const double z = m_zoomSetting == ZoomSetting::PageWidth ? byWidth : std::min(byWidth, byHeight);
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
    m_zoomSetting = ZoomSetting::Percentage;
    layoutPage();
}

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
    if (!m_doc)
        GenerateReport();
    if (PrinterDevice::available() || !m_report->AllowPrintToFile) {
        PrinterDevice printer; // says clearly when there is no printer
        if (m_report->ShowPrintDialog && !printer.setup(*m_doc, this))
            return;
        printer.print(*m_doc);
        return;
    }
    const QString proposed =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(m_report->DefaultFileName);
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
    return std::max(m_area->pageSize.height() + 2 * DeadSpace, m_area->viewport()->height());
}
int Viewer::HorzRange() const
{
    return std::max(m_area->pageSize.width() + 2 * DeadSpace, m_area->viewport()->width());
}
int Viewer::PageAreaHeight() const { return m_area->viewport()->height(); }
bool Viewer::ThumbnailsVisible() const { return !m_thumbs->isHidden(); }

} // namespace orvex::report
