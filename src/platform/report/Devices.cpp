/*
 * Draws a generated Document on its devices. PaintPage walks a page's display items and paints
 * them with any QPainter; the image renderer and the printer both go through it and differ mainly
 * in the pixels per millimetre they pass. TextRangeBox repeats the same glyph layout without
 * drawing, so its boxes match the painted text. PDF takes its own path through WritePdf into a
 * file that is committed only at the end. For a print with a dialog, setup comes before print,
 * because print reads the chosen range and copies back from the same QPrinter. The printer source
 * and the dialog are process-wide function slots that take the place of the system's when set.
 */
#include "platform/report/Devices.h"

#include "platform/files/OutputFile.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/ReportError.h"
#include "platform/report/TextMetrics.h"

#include <QGlyphRun>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>

#include <mutex>
#include <vector>

namespace orvex::report {

namespace {

// The size is given in portrait even for a landscape document, since the callers set the
// orientation separately. A page of 297 x 210 mm becomes 210 x 297 and is recognised as A4.
QPageSize pageSizeOf(const Document& doc)
{
    const QSizeF portrait(std::min(doc.PageWidth, doc.PageHeight), std::max(doc.PageWidth, doc.PageHeight));
    const QPageSize::PageSizeId id = QPageSize::id(portrait, QPageSize::Millimeter, QPageSize::FuzzyMatch);
    if (id != QPageSize::Custom)
        return QPageSize(id);
    // A paper that matches no standard size goes to the printer with its own measures.
    return QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

} // namespace

namespace {

// Fonts of a document ready for one device: texts are drawn as glyph runs
// (character to glyph through the font's own map, no shaping), which keeps
// PDF writing and screen painting fast; the PDF keeps the text extractable.
class DeviceFonts {
public:
    // Gives each font of the document an empty slot. The document is held by reference and must
    // outlive this object; fonts added to it later have no slot here.
    DeviceFonts(const Document& doc, double pxPerMm)
        : m_doc(doc)
    {
        m_fonts.resize(std::size_t(doc.fontCount()));
        m_pxPerMm = pxPerMm;
    }
    // Fills a slot on first use, so a page pays only for the fonts it shows. The slots are never
    // resized, so the returned reference holds as long as this object.
    const QRawFont& font(int index)
    {
        QRawFont& raw = m_fonts[std::size_t(index)];
        if (!raw.isValid()) {
            const FontSpec& spec = m_doc.font(index);
            // Points to millimetres to pixels: 10 pt is 3.53 mm, which at 96 dpi (3.78 pixels per
            // mm) gives 13.3 pixels.
            raw = sized(spec, spec.Size * 25.4 / 72.0 * m_pxPerMm);
        }
        return raw;
    }

private:
    // Fonts at a size are kept from one page to the next: a font made anew
    // for each page brings its glyphs anew, and looking it up costs more
    // than drawing most pages. The cache is shared by all threads behind a
    // lock (not thread_local: a thread-local object with a destructor keeps
    // the report library loaded after the host unloads it).
    static QRawFont sized(const FontSpec& spec, double pixelSize)
    {
        struct Entry {
            FontSpec spec;
            double pixelSize;
            QRawFont raw;
        };
        static std::mutex lock;
        static std::vector<Entry> kept;
        const std::lock_guard<std::mutex> guard(lock);
        for (const Entry& e : kept)
            if (e.pixelSize == pixelSize && SameFont(e.spec, spec))
                return e.raw;
        // Emptying the whole cache does not disturb fonts already handed out, because QRawFont
        // copies share their data by reference count.
        if (kept.size() >= 64) // zooms and documents come and go
            kept.clear();
        // The 12 does not matter for the result: the pixel size set on the next line replaces it.
        QRawFont raw = QRawFont::fromFont(MakeFont(spec, 12));
        raw.setPixelSize(pixelSize);
        kept.push_back(Entry{spec, pixelSize, raw});
        return raw;
    }

    const Document& m_doc;
    double m_pxPerMm;
    std::vector<QRawFont> m_fonts;
};

// A text's glyphs as a device draws them: x of each glyph from the start,
// the start itself as the item's alignment puts it, the baseline.
struct GlyphLine {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double x = 0, baseline = 0, width = 0;
};

// Places each glyph at the sum of the advances before it; s is device pixels per hundredth of a
// millimetre. In a box at 100 that is 200 wide, a text 50 wide starts at 100, 250 or 175 for left,
// right and centre. Nothing is clipped: a text wider than its box sticks out on the side or sides
// its alignment leaves open.
GlyphLine layOut(const QRawFont& raw, const QString& text, const DisplayItem& it, double s)
{
    GlyphLine line;
    line.glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(line.glyphs);
    line.positions.reserve(line.glyphs.size());
    for (const QPointF& a : advances) {
        line.positions.append(QPointF(line.width, 0));
        line.width += a.x();
    }
    const double boxX = it.x * s, boxW = it.w * s;
    line.x = boxX;
    if (it.align() == Align::Right)
        line.x = boxX + boxW - line.width;
    else if (it.align() == Align::Center)
        line.x = boxX + (boxW - line.width) / 2;
    // Glyph runs are positioned by their baseline while items store the top of the box, hence the
    // ascent.
    line.baseline = it.y * s + raw.ascent();
    return line;
}

void drawText(QPainter& painter, DeviceFonts& fonts, const Document& doc, const Page& page, const DisplayItem& it,
              double s)
{
    const QRawFont& raw = fonts.font(it.style);
    const FontSpec& spec = doc.font(it.style);
    GlyphLine line = layOut(raw, page.text(it), it, s);
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(line.glyphs);
    run.setPositions(line.positions);
    painter.setPen(QColor::fromRgba(spec.Color));
    painter.drawGlyphRun(QPointF(line.x, line.baseline), run);
    // The underline is a separate line as wide as the summed advances, at the position and
    // thickness the font itself gives.
    if (spec.Underline) {
        const double y = line.baseline + raw.underlinePosition();
        painter.setPen(QPen(QColor::fromRgba(spec.Color), raw.lineThickness()));
        painter.drawLine(QPointF(line.x, y), QPointF(line.x + line.width, y));
    }
}

} // namespace

// Uses the same layout as drawText, so the box follows the item's alignment. An item that is not
// text gives an empty rectangle; an item index out of range throws.
QRectF TextRangeBox(const Document& doc, int index, int item, int from, int count, double pxPerMm)
{
    const Page& page = doc.page(index);
    const DisplayItem& it = page.items().at(std::size_t(item));
    if (it.kind != ItemKind::Text)
        return {};
    DeviceFonts fonts(doc, pxPerMm);
    const QRawFont& raw = fonts.font(it.style);
    const QString text = page.text(it);
    const double s = pxPerMm / 100.0;
    const GlyphLine line = layOut(raw, text, it, s);
    // Parts can be measured on their own because glyphs are placed without shaping: the width of a
    // prefix is exactly where the next character starts.
    auto advance = [&raw](const QString& part) {
        double w = 0;
        for (const QPointF& a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(part)))
            w += a.x();
        return w;
    };
    const double left = line.x + advance(text.left(from));
    return QRectF(left, it.y * s, advance(text.mid(from, count)), it.h * s);
}

// Items are painted in list order, so later ones cover earlier ones. The painter's state is saved
// and restored, which lets a caller go on with its own pens and brushes.
void PaintPage(QPainter& painter, const Document& doc, int index, double pxPerMm)
{
    const Page& page = doc.page(index);
    const double s = pxPerMm / 100.0; // item units are hundredths of a millimetre
    DeviceFonts fonts(doc, pxPerMm);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DisplayItem& it : page.items()) {
        const QRectF box(it.x * s, it.y * s, it.w * s, it.h * s);
        switch (it.kind) {
        case ItemKind::Text:
            drawText(painter, fonts, doc, page, it, s);
            break;
        case ItemKind::Line: {
            const PenSpec& p = doc.pen(it.style);
            // At least half a pixel wide, so that thin rules do not fade out at small zooms: 0.5
            // pt at 96 dpi and 50 % would be 0.33 pixels. The flat cap keeps the line from
            // reaching past its end points.
            painter.setPen(QPen(QColor::fromRgba(p.Color), std::max(0.5, p.Width * 25.4 / 72.0 * pxPerMm),
                                Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(box.topLeft(), box.bottomRight());
            break;
        }
        case ItemKind::Rect: {
            if (it.style == DisplayItem::NoPen) {
                painter.setPen(Qt::NoPen);
            } else {
                const PenSpec& p = doc.pen(it.style);
                painter.setPen(QPen(QColor::fromRgba(p.Color), p.Width * 25.4 / 72.0 * pxPerMm));
            }
            // In a rectangle ref holds the fill colour itself, not an index; alpha 0 means no
            // fill.
            painter.setBrush(qAlpha(it.ref) ? QBrush(QColor::fromRgba(it.ref)) : QBrush(Qt::NoBrush));
            painter.drawRect(box);
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case ItemKind::Image:
            painter.drawImage(box, doc.image(int(it.ref)));
            break;
        }
    }
    painter.restore();
}

// Pixel sizes are rounded up so that the page's last fraction of a pixel stays in the image: A4 at
// 96 dpi and 100 % is 794 x 1123.
QImage RenderPage(const Document& doc, int index, double zoomPercent, double dpi)
{
    const double pxPerMm = dpi / 25.4 * zoomPercent / 100.0;
    QImage img(QSize(int(std::ceil(doc.PageWidth * pxPerMm)), int(std::ceil(doc.PageHeight * pxPerMm))),
               QImage::Format_ARGB32_Premultiplied);
    // The stored resolution leaves out the zoom, so a page at 200 % reports twice its paper size
    // instead of a finer resolution.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintPage(p, doc, index, pxPerMm);
    return img;
}

// An error before commit leaves the file uncommitted. A WriteError, including one that checkWrites
// throws inside the inner handler, is caught by the outer one and becomes a ReportError, so
// callers handle one type.
void PdfDevice::write(const Document& doc, const QString& fileName)
{
    try {
        files::OutputFile file(fileName);
        try {
            WritePdf(doc, file.device());
        } catch (const ReportError&) {
            file.checkWrites(); // a failed write says which file and why
            throw;
        }
        file.commit();
    } catch (const files::WriteError& e) {
        throw ReportError(e.message());
    }
}

namespace {

std::unique_ptr<QPrinter> systemPrinter()
{
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (all.isEmpty())
            return nullptr;
        info = all.constFirst();
    }
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool platformPrintDialog(QPrinter& printer, int pageCount, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
                      | QAbstractPrintDialog::PrintShowPageSize);
    // The upper bound stays at 1 for a document without pages, which keeps the dialog's range
    // valid.
    dialog.setMinMax(1, std::max(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
}

PrinterProvider& provider()
{
    static PrinterProvider p;
    return p;
}

PrintDialogRunner& printDialog()
{
    static PrintDialogRunner d;
    return d;
}

} // namespace

std::unique_ptr<QPrinter> NewPrinter() { return provider() ? provider()() : systemPrinter(); }

void SetPrinterProvider(PrinterProvider p) { provider() = std::move(p); }

void SetPrintDialog(PrintDialogRunner d) { printDialog() = std::move(d); }

// With a provider set, the only way to ask is to make a printer and drop it again.
bool PrinterDevice::available()
{
    if (provider())
        return provider()() != nullptr;
    return !QPrinterInfo::defaultPrinter().isNull() || !QPrinterInfo::availablePrinters().isEmpty();
}

PrinterDevice::PrinterDevice()
    : m_printer(NewPrinter())
{
    // Without a printer QPrinter quietly becomes a PDF printer with no file.
    if (!m_printer)
        throw NoPrinterError(
            QStringLiteral("Nenhuma impressora está instalada. Instale uma impressora para imprimir o relatório."));
}

// Defined here because the header only declares QPrinter, and unique_ptr needs the complete type
// to delete it.
PrinterDevice::~PrinterDevice() = default;

// Clears the page range before the dialog, so that a choice made for an earlier document is not
// carried over. The dialog writes its answers into the same printer, where print reads them.
bool PrinterDevice::setup(const Document& doc, QWidget* parent)
{
    QPrinter& printer = *m_printer;
    printer.setDocName(doc.Title);
    printer.setPageSize(pageSizeOf(doc));
    printer.setPageOrientation(doc.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFromTo(0, 0);
    printer.setPrintRange(QPrinter::AllPages);
    return printDialog() ? printDialog()(printer, doc.pageCount(), parent)
                         : platformPrintDialog(printer, doc.pageCount(), parent);
}

void PrinterDevice::print(const Document& doc)
{
    QPrinter& printer = *m_printer;
    printer.setDocName(doc.Title);
    printer.setPageSize(pageSizeOf(doc));
    printer.setPageOrientation(doc.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Item coordinates count from the paper's corner, so the origin must not move to the printable
    // area's margin.
    printer.setFullPage(true);
    int first = 0;
    int last = doc.pageCount() - 1;
    // Printer pages count from 1, indexes from 0: pages 3 to 5 give first 2 and last 4. An end
    // before the start prints the start page alone, and an end past the document is cut to its
    // last page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(std::max(printer.toPage(), printer.fromPage()), doc.pageCount()) - 1;
    }
    // Reached by an empty document or a range that starts past the end; no print job is begun.
    if (first > last)
        return;
    // A printer that cannot make copies itself gets each copy in turn.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Não foi possível imprimir na impressora %1").arg(printer.printerName()));
    const double pxPerMm = printer.resolution() / 25.4;
    for (int copy = 0; copy < copies; ++copy) {
        for (int i = first; i <= last; ++i) {
            // The printer already stands on a fresh page after begin, so a new one is asked for
            // only between pages. Copies come out collated: 1, 2, 3, 1, 2, 3.
            if (copy > 0 || i > first)
                printer.newPage();
            PaintPage(painter, doc, i, pxPerMm);
        }
    }
    painter.end();
}

} // namespace orvex::report
