/*
 * Writes a laid-out Document as a PDF 1.4 file. Writer turns each page's display items into a
 * compressed content stream and sends its objects through Output, which notes their byte offsets
 * for the cross-reference table. Drawing text records in each Face which glyphs were used, so
 * fonts are cut down and written after the last page, and the shared resource dictionary follows
 * them. Object numbers are reserved ahead, so pages can refer to objects written later. Positions
 * arrive in millimetres from the top of the page and leave in points from the bottom.
 */
#include "platform/report/PdfWriter.h"

#include "platform/report/ReportError.h"
#include "platform/report/TextMetrics.h"

#include <QIODevice>
#include <QPageSize>
#include <QRawFont>

#include <fontconfig/fontconfig.h>
#include <hb-subset.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::report {

namespace {

// An inch is 72 points or 25.4 mm, so a width of 210 mm is about 595.28 points.
constexpr double PtPerMm = 72.0 / 25.4;

// ----------------------------------------------------------------- output

class Output {
public:
    // The device is held by reference, so it has to outlive this object and be open for writing.
    // The buffer gathers the many small pieces into a few large writes.
    explicit Output(QIODevice& device)
        : m_device(device)
    {
        m_buf.reserve(1 << 20);
    }

    // Hands out object numbers from 1 up; number n keeps its offset in m_offsets[n - 1]. Reserving
    // is separate from writing, so objects can name each other in any order, but each reserved
    // number has to be written through beginObject() before finish().
    int newObject()
    {
        m_offsets.push_back(-1);
        return int(m_offsets.size());
    }
    // The offset is taken before the number goes out, since the table must point at the object's
    // first digit. Objects do not nest: endObject() has to come before the next beginObject().
    void beginObject(int id)
    {
        m_offsets[std::size_t(id - 1)] = position();
        integer(id);
        text(" 0 obj\n");
    }
    // The buffer is emptied between objects once it has passed 1 MiB, so it can grow beyond that
    // while a large stream is added.
    void endObject()
    {
        text("endobj\n");
        if (m_buf.size() > (1 << 20))
            flush();
    }
    // A stream object: dictionary entries (without << >>), then the bytes.
    void stream(int id, std::string_view entries, const std::string& bytes)
    {
        beginObject(id);
        text("<<");
        text(entries);
        text("/Length ");
        // The length covers the data alone, without the line ends written around it.
        integer(qint64(bytes.size()));
        text(">>\nstream\n");
        m_buf.append(bytes);
        text("\nendstream\n");
        endObject();
    }

    void text(std::string_view s) { m_buf.append(s); }
    void integer(qint64 v)
    {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        m_buf.append(tmp, r.ptr);
    }
    // The offset of the next byte: what the device has received plus what still waits in the
    // buffer. It is counted here and not asked of the device, so it starts at 0 wherever the
    // device stands.
    qint64 position() const { return m_written + qint64(m_buf.size()); }

    // Writes the cross-reference table and the trailer and empties the buffer, so it has to be the
    // last call. startxref repeats the offset taken here, from which readers find the table.
    void finish(int root, int info)
    {
        const qint64 xref = position();
        text("xref\n0 ");
        integer(qint64(m_offsets.size()) + 1);
        // Entry 0 heads the list of free objects, which is why the table and /Size count one more
        // than the objects handed out.
        text("\n0000000000 65535 f \n");
        char line[40];
        for (qint64 off : m_offsets) {
            // Readers find entries by arithmetic, so each must be exactly 20 bytes, the blank and
            // the newline at its end included. An object at byte 1234 gives "0000001234 00000 n ".
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(std::max<qint64>(off, 0)));
            text(line);
        }
        text("trailer\n<</Size ");
        integer(qint64(m_offsets.size()) + 1);
        text("/Root ");
        integer(root);
        text(" 0 R/Info ");
        integer(info);
        text(" 0 R>>\nstartxref\n");
        integer(xref);
        text("\n%%EOF\n");
        flush();
    }

private:
    // A short write counts as a failure and throws. m_written grows only after a full write, which
    // keeps position() right.
    void flush()
    {
        if (m_device.write(m_buf.data(), qint64(m_buf.size())) != qint64(m_buf.size()))
            throw ReportError(QStringLiteral("Não foi possível gravar o PDF: %1").arg(m_device.errorString()));
        m_written += qint64(m_buf.size());
        m_buf.clear();
    }

    QIODevice& m_device;
    std::string m_buf;
    qint64 m_written = 0;
    std::vector<qint64> m_offsets;
};

// A number with at most `decimals` decimals, no trailing zeros.
void number(std::string& out, double v, int decimals = 2)
{
    char tmp[40];
    // to_chars ignores the locale, so the decimal sign is a point, as PDF requires.
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, decimals);
    char* end = r.ptr;
    // Zeros are stripped only when there is a decimal point, so 100 with 0 decimals stays "100".
    // With 2 decimals, 12.5 goes from "12.50" to "12.5" and 3 from "3.00" to "3".
    if (std::find(tmp, end, '.') != end) {
        while (end[-1] == '0')
            --end;
        if (end[-1] == '.')
            --end;
    }
    // A tiny negative value would come out as "-0": -0.001 is first "-0.00", is stripped to "-0"
    // and is written as "0".
    if (end - tmp == 2 && tmp[0] == '-' && tmp[1] == '0')
        out.push_back('0');
    else
        out.append(tmp, end);
}

// Streams compressed for /FlateDecode (the zlib format), whole buffers at
// a time: libdeflate is about three times zlib's speed at the fastest level,
// and its output a little smaller.
class Deflater {
public:
    static constexpr int Fastest = 1; // page contents
    static constexpr int Default = 6; // fonts, pictures, maps: written once

    Deflater() = default;
    // The array owns its compressors through plain pointers, so a copy would free them twice.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater()
    {
        for (libdeflate_compressor* c : m_compressors)
            if (c)
                libdeflate_free_compressor(c);
    }

    // Returns the input as a zlib stream. The level must lie within 0 to 12, or at() throws. The
    // compressor for a level is made at its first use and kept, so later pages do not pay for it
    // again.
    std::string operator()(const std::string& in, int level)
    {
        libdeflate_compressor*& c = m_compressors.at(std::size_t(level));
        if (!c)
            c = libdeflate_alloc_compressor(level);
        if (!c)
            throw ReportError(QStringLiteral("Não foi possível compactar o PDF"));
        // The buffer is sized for the worst case and cut to the real length afterwards. libdeflate
        // returns 0 when the result does not fit.
        std::string out(libdeflate_zlib_compress_bound(c, in.size()), '\0');
        const std::size_t size = libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size());
        if (size == 0)
            throw ReportError(QStringLiteral("Não foi possível compactar o PDF"));
        out.resize(size);
        return out;
    }

private:
    std::array<libdeflate_compressor*, 13> m_compressors{}; // by level
};

// Appends four digits, the highest first: 0xE9 gives "00E9". Bits above the lowest 16 are dropped.
void hex4(std::string& out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    out.push_back(digits[(v >> 12) & 15]);
    out.push_back(digits[(v >> 8) & 15]);
    out.push_back(digits[(v >> 4) & 15]);
    out.push_back(digits[v & 15]);
}

// A text as a PDF text string (UTF-16BE with its byte order mark, in hex).
std::string textString(const QString& s)
{
    // QString holds UTF-16 already, so a character outside the basic plane passes through as its
    // two surrogates. "Sé" gives <FEFF005300E9>. In hex, brackets and backslashes need no
    // escaping.
    std::string out = "<FEFF";
    for (QChar ch : s)
        hex4(out, ch.unicode());
    out += '>';
    return out;
}

// ------------------------------------------------------------------ fonts

// One font file of the document, shared by every size that uses it.
struct Face {
    QRawFont raw; // pixel size = units per em: advances in font units
    double unitsPerEm = 1000;
    double ascent = 0, underlinePosition = 0, underlineThickness = 0; // per 1000 units of the size
    std::string name; // PostScript-like name
    int objectId = 0; // the Type0 font
    int resourceIndex = 0; // /F<n>
    std::vector<int> widths; // glyph -> width in 1000 units, -1 not known yet
    // Grows together with widths, in width(). A non-zero entry marks the glyph as used, and the
    // subset, the width list and the map back to text are all built from these entries.
    std::vector<char32_t> unicodes; // glyph -> character (0 = glyph not used)
    std::vector<quint32> latin; // characters below 0x3000 -> glyph, ~0u not looked up

    static constexpr char32_t LatinEnd = 0x3000;

    // Characters below LatinEnd are looked up in the font once and remembered; the others ask the
    // font each time. latin must have LatinEnd entries before the first call, which prepareFonts()
    // sees to.
    quint32 glyph(char32_t c)
    {
        if (c < LatinEnd) {
            quint32& g = latin[c];
            if (g == ~0u)
                g = lookUp(c);
            return g;
        }
        return lookUp(c);
    }
    // A character above 0xFFFF takes two UTF-16 units but yields one glyph. glyphs starts as
    // zeros, so the answer is glyph 0 when the font gives nothing back.
    quint32 lookUp(char32_t c) const
    {
        QChar units[2];
        int n = 1;
        if (c >= 0x10000) {
            units[0] = QChar::highSurrogate(c);
            units[1] = QChar::lowSurrogate(c);
            n = 2;
        } else {
            units[0] = QChar(char16_t(c));
        }
        quint32 glyphs[2] = {0, 0};
        int count = 2;
        raw.glyphIndexesForChars(units, n, glyphs, &count);
        return glyphs[0];
    }
    // Besides returning the advance, this marks the glyph as used, so it has to be called for each
    // glyph put on a page, or the embedded font would lack it. When two characters share a glyph,
    // the first one stays recorded and is what copied text shows.
    int width(quint32 g, char32_t c)
    {
        if (g >= widths.size()) {
            widths.resize(g + 1, -1);
            unicodes.resize(g + 1, 0);
        }
        if (widths[g] < 0) {
            QPointF advance;
            raw.advancesForGlyphIndexes(&g, &advance, 1, QRawFont::UseDesignMetrics);
            // raw is set to one em in pixels, so the advance comes in font units: 1139 units in a
            // font with 2048 per em give 1139 * 1000 / 2048, rounded to 556.
            widths[g] = int(std::lround(advance.x() * 1000.0 / unitsPerEm));
        }
        if (!unicodes[g])
            unicodes[g] = c;
        return widths[g];
    }
};

// The file the font comes from, as fontconfig (where Qt found it) names it.
hb_face_t* fontFileOf(const QRawFont& raw)
{
    FcPattern* pattern = FcPatternCreate();
    const QByteArray family = raw.familyName().toUtf8(), style = raw.styleName().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.constData()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    hb_face_t* face = nullptr;
    FcChar8* file = nullptr;
    FcChar8* found = nullptr;
    int index = 0;
    // fontconfig offers its nearest font when the wanted one is absent, so the family found is
    // compared with the one asked for. Without that, another font could be embedded whose glyph
    // numbers do not fit the text already written. A mismatch returns null, and subsetFont() turns
    // that into an error.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
        && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch
        && family == reinterpret_cast<const char*>(found)) {
        // The index selects a font inside a collection file and stays 0 when the pattern has none.
        // file points into match, so the blob is made before match is destroyed.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(reinterpret_cast<const char*>(file));
        if (blob) {
            face = hb_face_create(blob, unsigned(index));
            // The face holds its own reference to the blob, so this gives up only the one taken
            // here.
            hb_blob_destroy(blob);
        }
    }
    if (match)
        FcPatternDestroy(match);
    return face;
}

// The font file cut down to the glyphs used (their numbers kept).
std::string subsetFont(const Face& face)
{
    // The caller of fontFileOf() owns the face, so it is destroyed on each way out of here, before
    // the exceptions too.
    hb_face_t* whole = fontFileOf(face.raw);
    if (!whole)
        throw ReportError(
            QStringLiteral("O arquivo da fonte %1 não foi encontrado").arg(QString::fromStdString(face.name)));
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input) {
        hb_face_destroy(whole);
        throw ReportError(QStringLiteral("Sem memória para a fonte %1").arg(QString::fromStdString(face.name)));
    }
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    // Glyph 0 is the one shown for missing characters, and a font must contain it even if no page
    // uses it.
    hb_set_add(glyphs, 0);
    for (std::size_t g = 0; g < face.unicodes.size(); ++g)
        if (face.unicodes[g])
            hb_set_add(glyphs, hb_codepoint_t(g));
    // The page streams already hold the original glyph numbers, and /CIDToGIDMap/Identity relies
    // on them; renumbering would show wrong letters. Leaving out the hints makes the font smaller.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    // The pages name their glyphs directly, so tables for substitution, positioning and kerning
    // have no use in the embedded font.
    for (const char* t : {"GSUB", "GPOS", "GDEF", "kern", "gasp", "DSIG"})
        hb_set_add(drop, hb_tag_from_string(t, 4));
    hb_face_t* cut = hb_subset_or_fail(whole, input);
    hb_subset_input_destroy(input);
    hb_face_destroy(whole);
    if (!cut)
        throw ReportError(
            QStringLiteral("Não foi possível incorporar a fonte %1").arg(QString::fromStdString(face.name)));
    hb_blob_t* blob = hb_face_reference_blob(cut);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // Copied because the data belongs to the blob, which is released next.
    std::string bytes(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(cut);
    if (bytes.empty())
        throw ReportError(
            QStringLiteral("Não foi possível incorporar a fonte %1").arg(QString::fromStdString(face.name)));
    return bytes;
}

// The result is written straight after a slash as a PDF name, so blanks, characters outside ASCII
// and PDF delimiters are left out. "DejaVu Sans" with style "Bold" gives "DejaVuSans-Bold", and
// with style "Regular" it gives "DejaVuSans", as that ending is cut.
std::string postScriptName(const QRawFont& raw)
{
    std::string name;
    for (QChar ch : raw.familyName() + QLatin1Char('-') + raw.styleName())
        if (ch.unicode() > 32 && ch.unicode() < 127 && !QStringLiteral("()<>[]{}/%#").contains(ch))
            name.push_back(char(ch.unicode()));
    if (name.size() > 8 && name.compare(name.size() - 8, 8, "-Regular") == 0)
        name.resize(name.size() - 8);
    return name;
}

// -------------------------------------------------------------- the writer

class Writer {
public:
    Writer(const Document& doc, QIODevice& device)
        : m_doc(doc)
        , m_out(device)
    {
    }

    // prepareFonts() has to run before the pages because writePage() indexes m_fonts, and
    // writeOutline() has to run after them because its entries point at the page objects. The page
    // size must be known before both, since point() and the outline count from the bottom edge.
    void write()
    {
        // The bytes above 127 in the second line tell other programs that the file is binary.
        // Version 1.4 is the one that brought the soft masks used for transparent pictures.
        m_out.text("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        const int catalog = m_out.newObject();
        m_pagesId = m_out.newObject();
        m_resourcesId = m_out.newObject();
        const int info = m_out.newObject();
        // A standard paper takes its size in whole points, as printers know it.
        const QSizeF portrait(std::min(m_doc.PageWidth, m_doc.PageHeight), std::max(m_doc.PageWidth, m_doc.PageHeight));
        // The paper is looked up by its portrait form, and wide swaps the sides back afterwards.
        // A4 measures 595.28 by 841.89 points when computed, but is written as 595 by 842. Other
        // sizes are converted from millimetres without rounding to whole points.
        const QPageSize::PageSizeId paper = QPageSize::id(portrait, QPageSize::Millimeter, QPageSize::FuzzyMatch);
        const QSizeF points = paper != QPageSize::Custom ? QSizeF(QPageSize::sizePoints(paper)) : portrait * PtPerMm;
        const bool wide = m_doc.PageWidth > m_doc.PageHeight;
        m_pageSize[0] = wide ? points.height() : points.width();
        m_pageSize[1] = wide ? points.width() : points.height();
        prepareFonts();
        std::vector<int> pages;
        pages.reserve(std::size_t(m_doc.pageCount()));
        for (int i = 0; i < m_doc.pageCount(); ++i)
            pages.push_back(writePage(m_doc.page(i)));
        writeFonts();
        writeResources();

        m_out.beginObject(m_pagesId);
        m_out.text("<</Type/Pages/Count ");
        m_out.integer(qint64(pages.size()));
        m_out.text("/Kids[");
        for (int id : pages) {
            m_out.integer(id);
            m_out.text(" 0 R ");
        }
        // Pages inherit /MediaBox from this node, so the one box serves them all and no page
        // writes its own.
        std::string box = "]/MediaBox[0 0 ";
        number(box, m_pageSize[0], 3);
        box += ' ';
        number(box, m_pageSize[1], 3);
        box += "]>>\n";
        m_out.text(box);
        m_out.endObject();

        const int outlines = writeOutline(pages);

        m_out.beginObject(catalog);
        m_out.text("<</Type/Catalog/Pages ");
        m_out.integer(m_pagesId);
        m_out.text(" 0 R");
        // The number is 0 when the report has no map, and then the catalog does not mention an
        // outline. UseOutlines asks the viewer to show the outline panel on opening.
        if (outlines) {
            m_out.text("/Outlines ");
            m_out.integer(outlines);
            m_out.text(" 0 R/PageMode/UseOutlines");
        }
        m_out.text(">>\n");
        m_out.endObject();

        m_out.beginObject(info);
        m_out.text("<</Title");
        m_out.text(textString(m_doc.Title));
        m_out.text("/Creator");
        m_out.text(textString(QStringLiteral("Orvex")));
        m_out.text("/Producer");
        m_out.text(textString(QStringLiteral("Orvex")));
        m_out.text(">>\n");
        m_out.endObject();
        m_out.finish(catalog, info);
    }

private:
    // There is one entry per document font: size, colour and underline come from spec, while the
    // face may be shared with other entries. spec points into the Document, which has to stay
    // unchanged until writing is done.
    struct FontUse {
        Face* face;
        const FontSpec* spec;
    };

    void prepareFonts()
    {
        std::map<QString, Face*> byFile;
        for (int i = 0; i < m_doc.fontCount(); ++i) {
            const FontSpec& spec = m_doc.font(i);
            // The size passed here has no lasting effect, since the raw font is set to one em in
            // pixels below.
            QRawFont raw = QRawFont::fromFont(MakeFont(spec, 12));
            if (!raw.isValid())
                throw ReportError(QStringLiteral("A fonte %1 não está instalada").arg(spec.Name));
            // The size is not part of the key, so one font used at 8 and at 12 points shares a
            // Face and is embedded once, while its bold style gets a Face of its own.
            const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
                + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
            Face*& face = byFile[key];
            if (!face) {
                auto f = std::make_unique<Face>();
                f->unitsPerEm = raw.unitsPerEm();
                // With one em as the pixel size, the metrics come in font units, and k turns them
                // into thousandths of the size: with 2048 units per em, an ascent of 1900 becomes
                // about 928.
                raw.setPixelSize(f->unitsPerEm);
                f->raw = raw;
                const double k = 1000.0 / f->unitsPerEm;
                f->ascent = raw.ascent() * k;
                f->underlinePosition = raw.underlinePosition() * k;
                f->underlineThickness = raw.lineThickness() * k;
                f->name = postScriptName(raw);
                f->latin.assign(Face::LatinEnd, ~0u);
                f->resourceIndex = int(m_faces.size());
                m_faces.push_back(std::move(f));
                // byFile and m_fonts hold plain pointers to the faces. They stay good while
                // m_faces grows because it owns each face through a unique_ptr.
                face = m_faces.back().get();
            }
            m_fonts.push_back({face, &spec});
        }
    }

    // Turns each part from 0..255 into 0..1: 0xff336699 gives "0.2 0.4 0.6" and then the operator.
    // The alpha is not written.
    void colour(std::string& s, QRgb c, const char* op)
    {
        number(s, qRed(c) / 255.0, 3);
        s += ' ';
        number(s, qGreen(c) / 255.0, 3);
        s += ' ';
        number(s, qBlue(c) / 255.0, 3);
        s += ' ';
        s += op;
        s += '\n';
    }
    // Writes the operator only on a change. m_fill mirrors what the current page stream has set,
    // so a fill colour written past this function would leave later items with the wrong one.
    void fill(std::string& s, QRgb c)
    {
        if (c != m_fill) {
            colour(s, c, "rg");
            m_fill = c;
        }
    }
    // Colour and width are tracked apart, so a change of one does not repeat the other. Pen widths
    // are in points already and are not converted.
    void stroke(std::string& s, const PenSpec& pen)
    {
        if (pen.Color != m_stroke) {
            colour(s, pen.Color, "RG");
            m_stroke = pen.Color;
        }
        if (pen.Width != m_lineWidth) {
            number(s, pen.Width, 3);
            s += " w\n";
            m_lineWidth = pen.Width;
        }
    }
    // Here the y axis is turned, as PDF counts upwards from the bottom edge. On a page 842 points
    // high, 25.4 mm from the top becomes 842 - 72 = 770.
    void point(std::string& s, double xMm, double yMm)
    {
        number(s, xMm * PtPerMm);
        s += ' ';
        number(s, m_pageSize[1] - yMm * PtPerMm);
        s += ' ';
    }

    // Collects the page's operators in m_content, which is reused from page to page to save
    // allocations, and writes them out only after the loop. That leaves the output free between
    // objects, so imageObject() can write a whole picture while the page is still being built.
    // Returns the page's object number.
    int writePage(const Page& page)
    {
        std::string& s = m_content;
        s.clear();
        // PDF starts each page with black and a line width of 1, so items that use these need no
        // operator.
        m_fill = 0xff000000;
        m_stroke = 0xff000000;
        m_lineWidth = 1;
        bool inText = false;
        int currentFont = -1;
        std::string glyphs;
        for (const DisplayItem& it : page.items()) {
            // Paths and images may not stand inside a BT ... ET text object, so an open one is
            // closed before another kind of item is drawn. Texts that follow each other share one.
            if (it.kind != ItemKind::Text && inText) {
                s += "ET\n";
                inText = false;
            }
            switch (it.kind) {
            case ItemKind::Text: {
                const FontUse& use = m_fonts[it.style];
                Face& face = *use.face;
                const std::string_view utf8 = page.utf8(it);
                glyphs.clear();
                long width = 0;
                for (std::size_t i = 0; i < utf8.size();) {
                    const char32_t c = decode(utf8, i);
                    const quint32 g = face.glyph(c);
                    width += face.width(g, c);
                    hex4(glyphs, g);
                }
                if (glyphs.empty())
                    break;
                const double size = use.spec->Size;
                // The sum is in thousandths of the font size: 2500 at 10 points is 25 points, or
                // about 8.82 mm. The alignment below needs it in millimetres, like the item's box.
                const double widthMm = double(width) * size / 1000.0 / PtPerMm;
                double x = it.left();
                if (it.align() == Align::Right)
                    x = it.left() + it.width() - widthMm;
                else if (it.align() == Align::Center)
                    x = it.left() + (it.width() - widthMm) / 2;
                // The item gives the top of the text, but PDF places text by its baseline, so the
                // ascent is added.
                const double baseline = it.top() + face.ascent * size / 1000.0 / PtPerMm;
                if (!inText) {
                    s += "BT\n";
                    inText = true;
                    currentFont = -1;
                }
                // The font is named again only when the document font changes. Two document fonts
                // on the same face still differ in style, so a new size is not missed.
                if (currentFont != it.style) {
                    s += "/F";
                    s += std::to_string(face.resourceIndex);
                    s += ' ';
                    number(s, size);
                    s += " Tf\n";
                    currentFont = it.style;
                }
                fill(s, use.spec->Color);
                // Tm sets an absolute position, so a text does not depend on where the one before
                // it ended.
                s += "1 0 0 1 ";
                point(s, x, baseline);
                s += "Tm<";
                s += glyphs;
                s += ">Tj\n";
                if (use.spec->Underline) {
                    // The underline is a path, so the text object has to end first. The next text
                    // opens a new one and names its font again.
                    s += "ET\n";
                    inText = false;
                    const double y = baseline - face.underlinePosition * size / 1000.0 / PtPerMm;
                    // The thickness is turned into points and not millimetres, because stroke()
                    // writes pen widths as they are.
                    stroke(s, PenSpec{face.underlineThickness * size / 1000.0, use.spec->Color});
                    point(s, x, y);
                    s += "m ";
                    point(s, x + widthMm, y);
                    s += "l S\n";
                }
                break;
            }
            case ItemKind::Line:
                stroke(s, m_doc.pen(it.style));
                point(s, it.left(), it.top());
                s += "m ";
                point(s, it.left() + it.width(), it.top() + it.height());
                s += "l S\n";
                break;
            case ItemKind::Rect: {
                // A fill with alpha 0 is no fill, and NoPen means no outline; with neither,
                // nothing is written. In the operators below, B fills and strokes, f only fills
                // and S only strokes.
                const bool filled = qAlpha(it.ref) != 0;
                const bool outlined = it.style != DisplayItem::NoPen;
                if (!filled && !outlined)
                    break;
                if (filled)
                    fill(s, QRgb(it.ref));
                if (outlined)
                    stroke(s, m_doc.pen(it.style));
                // The re operator with a positive height starts from the lower left corner, hence
                // the item's top plus its height.
                point(s, it.left(), it.top() + it.height());
                number(s, it.width() * PtPerMm);
                s += ' ';
                number(s, it.height() * PtPerMm);
                s += filled && outlined ? " re B\n" : filled ? " re f\n" : " re S\n";
                break;
            }
            case ItemKind::Image: {
                const int id = imageObject(int(it.ref));
                // PDF draws an image into a unit square, so the matrix scales it to the item's
                // size and moves it to the lower left corner. q and Q keep that matrix from
                // reaching later items.
                s += "q ";
                number(s, it.width() * PtPerMm);
                s += " 0 0 ";
                number(s, it.height() * PtPerMm);
                s += ' ';
                point(s, it.left(), it.top() + it.height());
                s += "cm /Im";
                s += std::to_string(id);
                s += " Do Q\n";
                break;
            }
            }
        }
        if (inText)
            s += "ET\n";

        const int contentId = m_out.newObject();
        const int pageId = m_out.newObject();
        m_out.stream(contentId, "/Filter/FlateDecode", m_deflate(s, Deflater::Fastest));
        m_out.beginObject(pageId);
        std::string dict = "<</Type/Page/Parent " + std::to_string(m_pagesId) + " 0 R/Resources "
            + std::to_string(m_resourcesId) + " 0 R/Contents " + std::to_string(contentId) + " 0 R>>\n";
        m_out.text(dict);
        m_out.endObject();
        return pageId;
    }

    // Reads the character at i, which must be inside s, and leaves i behind it. The lead byte
    // tells how many bytes follow and loses its marker bits. For "é", bytes C3 A9, extra is 1, C3
    // & 1F is 3, and 3 << 6 | 29 gives E9. The text is expected to be well-formed UTF-8; a
    // sequence cut off at the end stops there and does not read past it.
    static char32_t decode(std::string_view s, std::size_t& i)
    {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            ++i;
            return b0;
        }
        int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
        char32_t c = b0 & (0x3F >> extra);
        ++i;
        for (; extra > 0 && i < s.size(); --extra, ++i)
            c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        return c;
    }

    // The image's object, written at its first use; its resource name is
    // /Im<index>.
    int imageObject(int index)
    {
        // A later use finds the entry and returns at once, so a picture shown on many pages is
        // stored once.
        auto [it, added] = m_images.try_emplace(index, 0);
        if (!added)
            return index;
        const QImage& img = m_doc.image(index);
        const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
        std::string pixels;
        pixels.reserve(std::size_t(rgb.width()) * std::size_t(rgb.height()) * 3);
        // Rows are copied one by one because QImage pads its lines to four bytes, while PDF wants
        // them packed: a row of 5 pixels is 15 bytes of data but takes 16 in the image.
        for (int y = 0; y < rgb.height(); ++y)
            pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), std::size_t(rgb.width()) * 3);
        int maskId = 0;
        // RGB888 has no room for alpha, so the transparency goes into a grey picture of the same
        // size, which the coloured one names as its /SMask.
        if (img.hasAlphaChannel()) {
            const QImage alpha = img.convertToFormat(QImage::Format_Alpha8);
            std::string a;
            for (int y = 0; y < alpha.height(); ++y)
                a.append(reinterpret_cast<const char*>(alpha.constScanLine(y)), std::size_t(alpha.width()));
            maskId = m_out.newObject();
            m_out.stream(maskId, imageEntries(img, "DeviceGray"), m_deflate(a, Deflater::Default));
        }
        const int id = m_out.newObject();
        std::string entries = imageEntries(img, "DeviceRGB");
        if (maskId)
            entries += "/SMask " + std::to_string(maskId) + " 0 R";
        m_out.stream(id, entries, m_deflate(pixels, Deflater::Default));
        it->second = id;
        return index;
    }
    static std::string imageEntries(const QImage& img, const char* space)
    {
        return "/Type/XObject/Subtype/Image/Width " + std::to_string(img.width()) + "/Height "
            + std::to_string(img.height()) + "/ColorSpace/" + space + "/BitsPerComponent 8/Filter/FlateDecode";
    }

    void writeFonts()
    {
        for (auto& f : m_faces) {
            Face& face = *f;
            // No page used this face, so there is nothing to embed. Its objectId stays 0, and
            // writeResources() leaves it out for that reason.
            if (std::none_of(face.unicodes.begin(), face.unicodes.end(), [](char32_t u) { return u != 0; }))
                continue;
            face.objectId = m_out.newObject();
            const int cidFont = m_out.newObject(), descriptor = m_out.newObject(), file = m_out.newObject(),
                      toUnicode = m_out.newObject();
            const std::string tag = subsetTag(face);
            const std::string fontBytes = subsetFont(face);
            // /Length1 is the size of the font before compression, which an embedded TrueType file
            // has to state.
            m_out.stream(file, "/Filter/FlateDecode/Length1 " + std::to_string(fontBytes.size()),
                         m_deflate(fontBytes, Deflater::Default));

            std::string d = "<</Type/FontDescriptor/FontName/" + tag + face.name + "/Flags "
                + std::to_string(face.raw.style() == QFont::StyleNormal ? 32 : 32 + 64) + "/FontBBox[";
            const QRectF box = boundingBox(face);
            number(d, box.left(), 0);
            d += ' ';
            number(d, box.top(), 0);
            d += ' ';
            number(d, box.right(), 0);
            d += ' ';
            number(d, box.bottom(), 0);
            d += "]/ItalicAngle ";
            d += face.raw.style() == QFont::StyleNormal ? "0" : "-12";
            d += "/Ascent ";
            number(d, face.ascent, 0);
            d += "/Descent ";
            number(d, -face.raw.descent() * 1000.0 / face.unitsPerEm, 0);
            d += "/CapHeight ";
            number(d, face.raw.capHeight() * 1000.0 / face.unitsPerEm, 0);
            d += "/StemV 80/FontFile2 " + std::to_string(file) + " 0 R>>\n";
            m_out.beginObject(descriptor);
            m_out.text(d);
            m_out.endObject();

            std::string c = "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + tag + face.name
                + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor "
                + std::to_string(descriptor) + " 0 R/CIDToGIDMap/Identity/W[";
            // Neighbouring used glyphs share one run, which opens with the first glyph's number:
            // glyphs 36, 37 and 40 give "36[w w ]40[w ]", with a width for each w. Unused glyphs
            // are left out, since no page shows them and their width may still be -1.
            for (std::size_t g = 0; g < face.unicodes.size();) {
                if (!face.unicodes[g]) {
                    ++g;
                    continue;
                }
                c += std::to_string(g) + '[';
                for (; g < face.unicodes.size() && face.unicodes[g]; ++g) {
                    c += std::to_string(face.widths[g]);
                    c += ' ';
                }
                c += ']';
            }
            c += "]>>\n";
            m_out.beginObject(cidFont);
            m_out.text(c);
            m_out.endObject();

            m_out.stream(toUnicode, "/Filter/FlateDecode", m_deflate(toUnicodeMap(face), Deflater::Default));

            // This is the object that /F<n> leads to. Identity-H reads each pair of bytes as one
            // glyph number, which matches the four hex digits writePage() puts out per glyph.
            m_out.beginObject(face.objectId);
            m_out.text("<</Type/Font/Subtype/Type0/BaseFont/" + tag + face.name
                       + "/Encoding/Identity-H/DescendantFonts[" + std::to_string(cidFont) + " 0 R]/ToUnicode "
                       + std::to_string(toUnicode) + " 0 R>>\n");
            m_out.endObject();
        }
    }

    // Six capitals naming this subset, from the glyphs it holds.
    static std::string subsetTag(const Face& face)
    {
        // Viewers use the tag to keep different subsets of one font apart. The hash is built from
        // the face's index and its used glyph numbers, so the same content gives the same tag.
        // Each step then takes one letter from the remainder by 26: 0 is A and 25 is Z.
        quint32 h = 2166136261u + quint32(face.resourceIndex);
        for (std::size_t g = 0; g < face.unicodes.size(); ++g)
            if (face.unicodes[g])
                h = (h ^ quint32(g)) * 16777619u;
        std::string tag;
        for (int i = 0; i < 6; ++i, h /= 26)
            tag += char('A' + h % 26);
        return tag + '+';
    }

    static QRectF boundingBox(const Face& face)
    {
        // head: xMin, yMin, xMax, yMax (signed 16-bit) at offset 36.
        const QByteArray head = face.raw.fontTable("head");
        // A missing or short table gives a fixed box in thousandths, from (0, -200) to (1000,
        // 900).
        if (head.size() < 44)
            return QRectF(0, -200, 1000, 1100);
        auto at = [&](int off) {
            // The table is big-endian. The two bytes are joined first and then read as signed: FF
            // 38 is 0xFF38, or -200, and is scaled to thousandths of the em after that.
            return double(qint16(quint16(quint8(head[off]) << 8 | quint8(head[off + 1])))) * 1000.0 / face.unitsPerEm;
        };
        // The rectangle's top holds the smallest y and its bottom the largest, so left, top,
        // right, bottom in writeFonts() is the lower left and upper right order that PDF expects.
        return QRectF(QPointF(at(36), at(38)), QPointF(at(40), at(42)));
    }

    // Maps glyph numbers back to characters so that viewers can search and copy the text, which
    // the page streams hold as glyph numbers alone.
    static std::string toUnicodeMap(const Face& face)
    {
        std::string m = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                        "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                        "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                        "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
        std::vector<std::size_t> used;
        for (std::size_t g = 0; g < face.unicodes.size(); ++g)
            if (face.unicodes[g])
                used.push_back(g);
        // A bfchar block may hold at most 100 entries, so 250 glyphs go out as blocks of 100, 100
        // and 50.
        for (std::size_t start = 0; start < used.size(); start += 100) {
            const std::size_t end = std::min(used.size(), start + 100);
            m += std::to_string(end - start) + " beginbfchar\n";
            for (std::size_t k = start; k < end; ++k) {
                m += '<';
                hex4(m, unsigned(used[k]));
                m += "><";
                const char32_t u = face.unicodes[used[k]];
                // The target is written as UTF-16, so a character above 0xFFFF takes two units:
                // U+1F600 becomes D83DDE00.
                if (u >= 0x10000) {
                    hex4(m, QChar::highSurrogate(u));
                    hex4(m, QChar::lowSurrogate(u));
                } else {
                    hex4(m, unsigned(u));
                }
                m += ">\n";
            }
            m += "endbfchar\n";
        }
        m += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
        return m;
    }

    // The report map as the document's outline, every node closed, each
    // pointing at the top of its group on its page. Returns the outline's
    // object (0: the report has no map).
    int writeOutline(const std::vector<int>& pages)
    {
        const std::vector<OutlineEntry>& nodes = m_doc.outline();
        if (nodes.empty() || pages.empty())
            return 0;
        const int n = int(nodes.size());
        const std::size_t size = nodes.size();
        // The numbers are reserved and the links gathered before any entry is written, because an
        // entry names siblings and children that come after it.
        const int root = m_out.newObject();
        std::vector<int> ids(size), parent(size), prev(size, -1), next(size, -1), first(size, -1), last(size, -1);
        int rootFirst = -1, rootLast = -1, topCount = 0;
        for (int i = 0; i < n; ++i) {
            ids[std::size_t(i)] = m_out.newObject();
            const int p = m_doc.outlineParent(i);
            parent[std::size_t(i)] = p;
            // head and tail are the ends of the sibling list this node joins: the top level's or
            // its parent's. Appending in index order keeps the document's order. With nodes 1 and
            // 2 under node 0, first[0] is 1, last[0] is 2, next[1] is 2 and prev[2] is 1.
            int& head = p < 0 ? rootFirst : first[std::size_t(p)];
            int& tail = p < 0 ? rootLast : last[std::size_t(p)];
            if (head < 0)
                head = i;
            if (tail >= 0) {
                next[std::size_t(tail)] = i;
                prev[std::size_t(i)] = tail;
            }
            tail = i;
            topCount += p < 0 ? 1 : 0;
        }
        auto ref = [&](std::string& d, const char* key, int node) {
            if (node < 0)
                return;
            d += key;
            d += std::to_string(ids[std::size_t(node)]);
            d += " 0 R";
        };
        for (int i = 0; i < n; ++i) {
            const OutlineEntry& e = nodes[std::size_t(i)];
            const auto k = std::size_t(i);
            std::string d = "<</Title" + textString(e.Title) + "/Parent "
                + std::to_string(parent[k] < 0 ? root : ids[std::size_t(parent[k])]) + " 0 R";
            ref(d, "/Prev ", prev[k]);
            ref(d, "/Next ", next[k]);
            ref(d, "/First ", first[k]);
            ref(d, "/Last ", last[k]);
            if (first[k] >= 0) {
                // Counting the direct children is enough, because they are closed themselves and
                // would show nothing below them when this node is opened.
                int children = 0;
                for (int c = first[k]; c >= 0; c = next[std::size_t(c)])
                    ++children;
                d += "/Count -" + std::to_string(children); // closed
            }
            // A page number outside the document is pulled to the nearest page. That needs at
            // least one page, which the test at the top ensures.
            const int page = std::clamp(e.Page, 0, int(pages.size()) - 1);
            d += "/Dest[" + std::to_string(pages[std::size_t(page)]) + " 0 R/XYZ 0 ";
            // The y position counts from the bottom edge like the rest of the page, and the null
            // after it leaves the viewer's zoom as it is.
            number(d, m_pageSize[1] - e.Top * PtPerMm);
            d += " null]>>\n";
            m_out.beginObject(ids[k]);
            m_out.text(d);
            m_out.endObject();
        }
        std::string d = "<</Type/Outlines";
        ref(d, "/First ", rootFirst);
        ref(d, "/Last ", rootLast);
        d += "/Count " + std::to_string(topCount) + ">>\n";
        m_out.beginObject(root);
        m_out.text(d);
        m_out.endObject();
        return root;
    }

    // The names written here must match those in the page streams: /F with the face's
    // resourceIndex and /Im with the document's image index. It therefore has to run after
    // writeFonts(), which sets objectId.
    void writeResources()
    {
        m_out.beginObject(m_resourcesId);
        std::string r = "<</ProcSet[/PDF/Text/ImageC]/Font<<";
        for (const auto& f : m_faces)
            if (f->objectId)
                r += "/F" + std::to_string(f->resourceIndex) + ' ' + std::to_string(f->objectId) + " 0 R";
        r += ">>/XObject<<";
        for (const auto& [index, id] : m_images)
            r += "/Im" + std::to_string(index) + ' ' + std::to_string(id) + " 0 R";
        r += ">>>>\n";
        m_out.text(r);
        m_out.endObject();
    }

    const Document& m_doc;
    Output m_out;
    Deflater m_deflate;
    int m_pagesId = 0, m_resourcesId = 0;
    // Width and height in points. write() sets them before the first page, as point() needs the
    // height.
    double m_pageSize[2] = {0, 0};
    std::vector<std::unique_ptr<Face>> m_faces;
    std::vector<FontUse> m_fonts; // by the document's font index
    std::map<int, int> m_images; // document image -> object
    std::string m_content;
    // The drawing state of the page stream in progress, together with m_lineWidth. writePage()
    // resets all three.
    QRgb m_fill = 0, m_stroke = 0;
    double m_lineWidth = 1;
};

} // namespace

// Throws ReportError when a font is missing or cannot be embedded, when compression fails or when
// the device takes less than it was given. Bytes already passed to the device stay there, so after
// an exception the output is incomplete.
void WritePdf(const Document& doc, QIODevice& out) { Writer(doc, out).write(); }

} // namespace orvex::report
