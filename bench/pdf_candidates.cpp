/*
 * Turns a laid-out Document into a PDF file by two separate routes, each scaling the document's
 * millimetres to its own unit. The Qt route sets up the sheet and leaves the drawing of each page
 * to PaintPage. The Cairo route walks the display items itself, so the placing of text, lines,
 * boxes and images is decided here. It resolves the document's fonts before the first page,
 * converts an image when it first turns up, and releases both after the last page.
 */
#include "pdf_candidates.h"

#include "platform/forms/Fonts.h"
#include "platform/report/Devices.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <stdexcept>

using namespace orvex::report;

void WriteWithQPdfWriter(const Document& doc, const QString& fileName)
{
    QPdfWriter writer(fileName);
    // Page size ids are looked up in portrait form, so the shorter side goes first: a 297 x 210 mm
    // page is matched as 210 x 297 and turned by the orientation below.
    const QSizeF portrait(std::min(doc.PageWidth, doc.PageHeight), std::max(doc.PageWidth, doc.PageHeight));
    writer.setPageSize(QPageSize(QPageSize::id(portrait, QPageSize::Millimeter, QPageSize::FuzzyMatch)));
    writer.setPageOrientation(doc.PageWidth > doc.PageHeight ? QPageLayout::Landscape : QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter(&writer);
    const double pxPerMm = writer.resolution() / 25.4;
    for (int i = 0; i < doc.pageCount(); ++i) {
        // The painter has already opened the first page; a newPage there would put a blank sheet
        // in front.
        if (i > 0)
            writer.newPage();
        PaintPage(painter, doc, i, pxPerMm);
    }
}

namespace {

constexpr double PtPerMm = 72.0 / 25.4;

// Returns a face reference that the caller must destroy, and throws when nothing matches.
// Fontconfig needs both substitution steps before FcFontMatch. The face holds its own reference to
// the pattern, so match can be released here.
cairo_font_face_t* cairoFace(const FontSpec& spec)
{
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = orvex::forms::SubstituteFamily(spec.Name).toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, spec.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, spec.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        throw std::runtime_error("no font");
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return face;
}

void setColour(cairo_t* cr, QRgb c) { cairo_set_source_rgb(cr, qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0); }

} // namespace

void WriteWithCairo(const Document& doc, const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    cairo_surface_t* surface =
        cairo_pdf_surface_create(path.constData(), doc.PageWidth * PtPerMm, doc.PageHeight * PtPerMm);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unrounded advances keep the widths used for right and centre alignment true at fractional
    // point positions.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    // Filled in the document's font order, so it.style indexes faces just as it does doc.font.
    std::vector<cairo_font_face_t*> faces;
    for (int i = 0; i < doc.fontCount(); ++i)
        faces.push_back(cairoFace(doc.font(i)));
    std::map<int, cairo_surface_t*> images;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const Page& page = doc.page(p);
        for (const DisplayItem& it : page.items()) {
            const double x = it.left() * PtPerMm, y = it.top() * PtPerMm, w = it.width() * PtPerMm,
                         h = it.height() * PtPerMm;
            switch (it.kind) {
            case ItemKind::Text: {
                const FontSpec& spec = doc.font(it.style);
                cairo_set_font_face(cr, faces[it.style]);
                cairo_set_font_size(cr, spec.Size);
                const std::string_view utf8 = page.utf8(it);
                const std::string text(utf8);
                cairo_text_extents_t ext;
                cairo_text_extents(cr, text.c_str(), &ext);
                cairo_font_extents_t fext;
                cairo_font_extents(cr, &fext);
                // With a 40 pt box and a 30 pt advance, right-aligned text starts at x + 10 and
                // centred text at x + 5. Right-aligned text wider than its box starts left of x.
                double tx = x;
                if (it.align() == Align::Right)
                    tx = x + w - ext.x_advance;
                else if (it.align() == Align::Center)
                    tx = x + (w - ext.x_advance) / 2;
                setColour(cr, spec.Color);
                // Cairo places text by its baseline, so the ascent is added to bring the top of
                // the line to y.
                cairo_move_to(cr, tx, y + fext.ascent);
                cairo_show_text(cr, text.c_str());
                break;
            }
            case ItemKind::Line: {
                const PenSpec& pen = doc.pen(it.style);
                setColour(cr, pen.Color);
                cairo_set_line_width(cr, pen.Width);
                cairo_move_to(cr, x, y);
                cairo_line_to(cr, x + w, y + h);
                cairo_stroke(cr);
                break;
            }
            case ItemKind::Rect:
                cairo_rectangle(cr, x, y, w, h);
                // For a rectangle ref is the fill colour, and zero alpha means no fill. The path
                // is preserved for the outline.
                if (qAlpha(it.ref)) {
                    setColour(cr, QRgb(it.ref));
                    cairo_fill_preserve(cr);
                }
                if (it.style != DisplayItem::NoPen) {
                    const PenSpec& pen = doc.pen(it.style);
                    setColour(cr, pen.Color);
                    cairo_set_line_width(cr, pen.Width);
                    cairo_stroke(cr);
                }
                // Without a pen the path survives the fill and would be drawn again with the next
                // shape.
                cairo_new_path(cr);
                break;
            case ItemKind::Image: {
                cairo_surface_t*& img = images[int(it.ref)];
                if (!img) {
                    // Same pixel layout as CAIRO_FORMAT_ARGB32, so rows are copied as bytes, one
                    // at a time because the strides may differ.
                    const QImage q = doc.image(int(it.ref)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, q.width(), q.height());
                    cairo_surface_flush(img);
                    for (int row = 0; row < q.height(); ++row)
                        std::memcpy(cairo_image_surface_get_data(img) + row * cairo_image_surface_get_stride(img),
                                    q.constScanLine(row), std::size_t(q.width()) * 4);
                    cairo_surface_mark_dirty(img);
                }
                cairo_save(cr);
                // Translating before scaling keeps x and y in points; a 200 px image in a 100 pt
                // box is then scaled by 0.5.
                cairo_translate(cr, x, y);
                cairo_scale(cr, w / cairo_image_surface_get_width(img), h / cairo_image_surface_get_height(img));
                cairo_set_source_surface(cr, img, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
                break;
            }
            }
        }
        cairo_show_page(cr);
    }
    for (auto& [index, img] : images)
        cairo_surface_destroy(img);
    for (cairo_font_face_t* f : faces)
        cairo_font_face_destroy(f);
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    // Finishing writes out the rest of the PDF, so the file is complete when the caller reads its
    // size.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}
