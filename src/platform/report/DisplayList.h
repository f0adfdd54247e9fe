#pragma once
// Generated pages as display lists in millimetres: texts with font, box and
// alignment, lines, rectangles and images. Pages are compact (16 bytes an
// item, texts in a per-page UTF-8 arena, fonts, pens and images shared by
// the whole document), so that a long report stays small in memory.

#include <QImage>
#include <QRgb>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvex::report {

enum class Align : std::uint8_t { Left = 0, Center = 1, Right = 2 };

struct FontSpec {
    QString Name = QStringLiteral("Arial"); // as the layout names it
    double Size = 8.0; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QRgb Color = 0xff000000;

    bool operator==(const FontSpec&) const = default;
};

// The same font, tested cheapest field first: a text's font is compared
// with the document's and the metrics' tables for every text printed, and
// the names compared are mostly the same shared string.
inline bool SameFont(const FontSpec& a, const FontSpec& b)
{
    return a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic && a.Underline == b.Underline
        && a.Color == b.Color && a.Name.size() == b.Name.size()
        && (a.Name.constData() == b.Name.constData() || a.Name == b.Name);
}

struct PenSpec {
    double Width = 0.75; // points
    QRgb Color = 0xff000000;
    bool operator==(const PenSpec&) const = default;
};

enum class ItemKind : std::uint8_t { Text, Line, Rect, Image };

// Page variables resolved when the pages are numbered.
enum class PageVar : std::uint8_t { PageNumber = 1, PageCount = 2, PageNofM = 3 };

// One drawing instruction. Coordinates are hundredths of a millimetre from
// the paper's top-left corner.
struct DisplayItem {
    std::uint16_t x, y, w, h;
    // Text: offset of its string in the page's arena; Rect: fill colour
    // (ARGB, alpha 0 = no fill); Image: index in the document's images.
    std::uint32_t ref;
    // Text: font index; Line and Rect: pen index (NoPen for none).
    std::uint16_t style;
    ItemKind kind;
    // Text: alignment in the low two bits, a page variable (PageVar) in
    // bits 2-3 and its auto-size flag in bit 4 until the pages are numbered.
    std::uint8_t flags;

    static constexpr std::uint16_t NoPen = 0xffff;
    double left() const { return x / 100.0; }
    double top() const { return y / 100.0; }
    double width() const { return w / 100.0; }
    double height() const { return h / 100.0; }
    Align align() const { return Align(flags & 3); }
};
static_assert(sizeof(DisplayItem) == 16);

class Page {
public:
    const std::vector<DisplayItem>& items() const { return m_items; }
    QString text(const DisplayItem& item) const;
    // The same text as the page stores it, UTF-8 (empty for other items).
    std::string_view utf8(const DisplayItem& item) const;
    // Bytes held by this page (items and texts, with their reserves).
    std::size_t memoryBytes() const;
    // Calls f(ref, utf8) for every string the page holds, in the order
    // they were added (a text's item.ref is its string's ref).
    template <typename F>
    void forEachString(F f) const
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_strings.data());
        for (std::size_t at = 0; at + 2 <= m_strings.size();) {
            const std::size_t len = std::min<std::size_t>(bytes[at] | (bytes[at + 1] << 8), m_strings.size() - at - 2);
            f(std::uint32_t(at), std::string_view(m_strings.data() + at + 2, len));
            at += 2 + len;
        }
    }

private:
    friend class PageBuilder;
    friend class Document;
    std::uint32_t addString(const QString& s);
    std::uint32_t addUtf8(std::string_view utf8);
    std::vector<DisplayItem> m_items;
    std::string m_strings; // each string: 2-byte length, then UTF-8 bytes
};

// A node of the report map: where an instance of a group starts. Nodes
// are kept in reading order; a node's parent is the nearest node before it
// one level up (Level 0: the outermost groups).
struct OutlineEntry {
    QString Title;
    int Level = 0;
    int Page = 0; // index of the page
    double Top = 0; // mm from the paper's top

    bool operator==(const OutlineEntry&) const = default;
};

// A printed band that its report named (Report::RegionKey): what a double
// click on that place of the page stands for.
struct Region {
    int Page = 0; // index of the page
    double Top = 0; // mm from the paper's top
    double Height = 0;
    QString Key;
};

// A text of a page, decoded for readers (tests, exports).
struct TextRun {
    QString Text;
    double Left, Top, Width, Height;
    Align Alignment;
    FontSpec Font;
};

// One finished page on its way from the thread that generates a document
// to another thread's copy of it, with what the shared tables gained since
// the page before (see Document::part and Document::append).
struct PagePart {
    Page page;
    double PageWidth = 210.0, PageHeight = 297.0;
    bool Landscape = false;
    QString Title;
    std::vector<FontSpec> fonts;
    std::vector<PenSpec> pens;
    std::vector<QImage> images;
};

class Document {
public:
    double PageWidth = 210.0; // mm
    double PageHeight = 297.0;
    bool Landscape = false;
    QString Title = QStringLiteral("Report");
    // False when the run that made it was cancelled: the pages finished
    // until then, numbered among themselves.
    bool Complete = true;

    int pageCount() const { return int(m_pages.size()); }
    const Page& page(int index) const { return m_pages.at(std::size_t(index)); }
    const FontSpec& font(int index) const { return m_fonts.at(std::size_t(index)); }
    const PenSpec& pen(int index) const { return m_pens.at(std::size_t(index)); }
    const QImage& image(int index) const { return m_images.at(std::size_t(index)); }
    int fontCount() const { return int(m_fonts.size()); }

    // The texts of a page in drawing order.
    std::vector<TextRun> texts(int page) const;
    // Bytes held by all pages and shared tables.
    std::size_t memoryBytes() const;

    // The report map, in reading order.
    const std::vector<OutlineEntry>& outline() const { return m_outline; }
    // The parent of node i, -1 for a top node.
    int outlineParent(int i) const;
    // The node in force at a place of the report: the last one that starts
    // at or before (page, top), else the first one that starts on that
    // page; -1 when there is none.
    int outlineAt(int page, double top) const;

    // The named bands, in reading order.
    const std::vector<Region>& regions() const { return m_regions; }
    // The key of the named band at (page, top), empty where there is none.
    QString regionAt(int page, double top) const;

    // Building (the generator).
    std::uint16_t internFont(const FontSpec& f);
    std::uint16_t internPen(const PenSpec& p);
    std::uint32_t internImage(const QImage& image);
    Page& appendPage();
    // Appends a node; its level is at most one below the node before it.
    void addOutline(OutlineEntry entry);
    // Appends a region; regions come in reading order.
    void addRegion(Region region) { m_regions.push_back(std::move(region)); }
    // Resolves the page variables ("Página N de M") once all pages exist.
    // fit, when given, sets each one's box and text (the box in mm).
    using FitPageText = std::function<void(const FontSpec& font, Align align, bool autoSize, double& left,
                                           double& width, QString& text)>;
    void numberPages(const FitPageText& fit = {});
    // The same for page index alone, out of count pages (0: not known yet,
    // "Página 3 de ?").
    void numberPage(int index, int count, const FitPageText& fit = {});
    // Drops the last page (one left unfinished) and the map's nodes on it.
    void removeLastPage();

    // A copy of page index (not yet numbered) for a copy of this document
    // that holds `had` entries of each shared table (updated).
    struct Had {
        std::size_t fonts = 0, pens = 0, images = 0;
    };
    PagePart part(int index, Had& had) const;
    // Appends a part made by part() of the document this one copies.
    void append(PagePart part);

private:
    std::vector<Page> m_pages;
    std::vector<FontSpec> m_fonts;
    std::vector<PenSpec> m_pens;
    std::vector<QImage> m_images;
    std::vector<OutlineEntry> m_outline;
    std::vector<Region> m_regions;
};

// Appends items to one page, converting millimetres.
class PageBuilder {
public:
    PageBuilder(Document& doc, Page& page)
        : m_doc(doc)
        , m_page(page)
    {
    }
    void text(double x, double y, double w, double h, const QString& s, const FontSpec& font, Align align);
    void pageVariable(double x, double y, double w, double h, PageVar var, const FontSpec& font, Align align,
                      bool autoSize = false);
    void line(double x1, double y1, double x2, double y2, const PenSpec& pen);
    void rect(double x, double y, double w, double h, QRgb fill, const PenSpec* pen);
    void image(double x, double y, double w, double h, const QImage& img);
    // Joins vertical rules that continue one another, then trims reserves.
    void finish();

private:
    // The offset of text in the page's strings, stored once per page.
    std::uint32_t stringRef(const QString& s);
    void growSeen();

    Document& m_doc;
    Page& m_page;
    std::string m_utf8; // the text being added, encoded
    // Strings already in this page: open addressing over their offsets + 1
    // (0 = free slot), hashed on their bytes.
    std::vector<std::uint32_t> m_seen;
    std::size_t m_seenCount = 0;
};

} // namespace orvex::report
