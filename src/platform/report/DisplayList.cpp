/*
 * Builds and stores pages as compact display lists. PageBuilder appends items with 16-bit boxes in
 * hundredths of a millimetre; their fonts, pens and images are indexes into tables of the
 * Document, and their texts lie as length-prefixed UTF-8 in one buffer per page. finish closes a
 * page by joining column rules and freeing the table that finds repeated texts. numberPage turns
 * page variables into plain texts once the total is known. The Document also finds outline nodes
 * and regions by page and height, and part and append hand a page over together with the table
 * entries the receiver lacks.
 */
#include "platform/report/DisplayList.h"

#include <algorithm>
#include <cmath>

namespace orvex::report {

namespace {

// 12.34 mm becomes 1234. Negative values become 0 and the largest is 655.35 mm, since a wrapped
// value would put the item somewhere else on the page.
std::uint16_t hundredths(double mm)
{
    const double v = std::round(mm * 100.0);
    return std::uint16_t(std::clamp(v, 0.0, 65535.0));
}

// A text's flags byte holds the alignment in bits 0 and 1, the page variable in bits 2 and 3 (0:
// an ordinary text) and auto-size in bit 4. Another PageVar or Align value must fit its two bits.
constexpr std::uint8_t PageVarShift = 2;
constexpr std::uint8_t PageVarMask = 3 << PageVarShift;
constexpr std::uint8_t AutoSizeFlag = 1 << 4;

// count 0: not known yet.
QString pageVariableText(PageVar var, int number, int count)
{
    const QString total = count > 0 ? QString::number(count) : QStringLiteral("?");
    switch (var) {
    case PageVar::PageNumber:
        return QString::number(number);
    case PageVar::PageCount:
        return total;
    case PageVar::PageNofM:
        return QStringLiteral("Página %1 de %2").arg(number).arg(total);
    }
    return {};
}

} // namespace

std::uint32_t Page::addString(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    return addUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// Stores the length in two bytes, low byte first, then the text, and returns the offset of the
// length. "abc" added at offset 10 takes five bytes, so the next text starts at 15. Longer texts
// are cut at 65535 bytes.
std::uint32_t Page::addUtf8(std::string_view utf8)
{
    const auto len = std::uint16_t(std::min<std::size_t>(utf8.size(), 0xffff));
    const auto offset = std::uint32_t(m_strings.size());
    m_strings.push_back(char(len & 0xff));
    m_strings.push_back(char(len >> 8));
    m_strings.append(utf8.data(), len);
    return offset;
}

QString Page::text(const DisplayItem& item) const
{
    const std::string_view s = utf8(item);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Gives an empty view for items that are not text or whose offset lies outside the buffer, and
// never reads past its end. The view points into the page's buffer, so adding another text can
// invalidate it.
std::string_view Page::utf8(const DisplayItem& item) const
{
    if (item.kind != ItemKind::Text || item.ref + 2 > m_strings.size())
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(m_strings.data()) + item.ref;
    const std::size_t len = std::min<std::size_t>(p[0] | (p[1] << 8), m_strings.size() - item.ref - 2);
    return std::string_view(m_strings.data() + item.ref + 2, len);
}

std::size_t Page::memoryBytes() const
{
    return sizeof(Page) + m_items.capacity() * sizeof(DisplayItem) + m_strings.capacity();
}

std::vector<TextRun> Document::texts(int pageIndex) const
{
    std::vector<TextRun> out;
    const Page& p = page(pageIndex);
    for (const DisplayItem& it : p.items()) {
        if (it.kind != ItemKind::Text)
            continue;
        out.push_back(TextRun{p.text(it), it.left(), it.top(), it.width(), it.height(), it.align(), font(it.style)});
    }
    return out;
}

std::size_t Document::memoryBytes() const
{
    std::size_t total = sizeof(Document) + m_pages.capacity() * sizeof(Page);
    // The capacity above already counts every Page object, so only what each page allocates is
    // added.
    for (const Page& p : m_pages)
        total += p.memoryBytes() - sizeof(Page);
    total += m_fonts.capacity() * sizeof(FontSpec) + m_pens.capacity() * sizeof(PenSpec);
    for (const QImage& img : m_images)
        total += std::size_t(img.sizeInBytes());
    return total;
}

namespace {

// The index of v in table, appending it when it is new (tables are short).
template <typename T, typename Same>
std::uint16_t intern(std::vector<T>& table, const T& v, Same same)
{
    const auto it = std::find_if(table.begin(), table.end(), [&](const T& t) { return same(t, v); });
    if (it != table.end())
        return std::uint16_t(it - table.begin());
    table.push_back(v);
    return std::uint16_t(table.size() - 1);
}

} // namespace

std::uint16_t Document::internFont(const FontSpec& f) { return intern(m_fonts, f, SameFont); }

std::uint16_t Document::internPen(const PenSpec& p) { return intern(m_pens, p, std::equal_to<PenSpec>()); }

std::uint32_t Document::internImage(const QImage& image)
{
    // A logo loaded again for every page is the same picture: keep one copy.
    for (std::size_t i = m_images.size(); i-- > 0;) {
        // An equal cache key means shared pixels and settles the question without comparing them;
        // the full comparison catches the same picture loaded twice. The search starts at the
        // newest image.
        if (m_images[i].cacheKey() == image.cacheKey() || m_images[i] == image)
            return std::uint32_t(i);
    }
    m_images.push_back(image);
    return std::uint32_t(m_images.size() - 1);
}

// The reference holds only until the page table changes again.
Page& Document::appendPage()
{
    m_pages.emplace_back();
    return m_pages.back();
}

// Outline nodes pointing at the removed page go with it; they are found at the end because the
// outline is in reading order. There must be a page to remove. Fonts, pens and images stay in
// their tables, so the indexes in other pages remain right.
void Document::removeLastPage()
{
    m_pages.pop_back();
    while (!m_outline.empty() && m_outline.back().Page >= pageCount())
        m_outline.pop_back();
}

// A node lies at most one level below the one before it, so the tree has no gaps: after a node of
// level 1, a requested level 4 becomes 2. The first node is always level 0.
void Document::addOutline(OutlineEntry entry)
{
    const int deepest = m_outline.empty() ? 0 : m_outline.back().Level + 1;
    entry.Level = std::clamp(entry.Level, 0, deepest);
    m_outline.push_back(std::move(entry));
}

// The parent is the nearest earlier node with a smaller level, or -1 at the top. With levels 0, 1,
// 2, 1 the parent of node 3 is node 0.
int Document::outlineParent(int i) const
{
    const int level = m_outline.at(std::size_t(i)).Level;
    for (int k = i - 1; k >= 0; --k)
        if (m_outline[std::size_t(k)].Level < level)
            return k;
    return -1;
}

// The binary search needs the regions in page and height order without overlap. A region holds its
// top edge but not its bottom: one at 10 with height 5 covers 10 up to just below 15. A place
// between regions gives an empty key.
QString Document::regionAt(int page, double top) const
{
    // The first region that ends below the place, then whether it starts
    // above it.
    const auto it =
        std::lower_bound(m_regions.begin(), m_regions.end(), std::pair(page, top),
                         [](const Region& r, const std::pair<int, double>& at) {
                             return r.Page < at.first || (r.Page == at.first && r.Top + r.Height <= at.second);
                         });
    if (it == m_regions.end() || it->Page != page || it->Top > top)
        return {};
    return it->Key;
}

// A node stays current across page breaks until the next one starts: with nodes on page 0 at 20
// and page 1 at 50, page 1 at 10 still belongs to the first.
int Document::outlineAt(int pageIndex, double top) const
{
    // Nodes are in reading order: the last one at or before the place.
    const auto after = std::upper_bound(m_outline.begin(), m_outline.end(), std::pair(pageIndex, top),
                                        [](const std::pair<int, double>& at, const OutlineEntry& e) {
                                            return at.first < e.Page || (at.first == e.Page && at.second < e.Top);
                                        });
    if (after != m_outline.begin())
        return int(after - m_outline.begin()) - 1;
    // Above the very first node, that node is returned if it is on the same page, otherwise -1.
    return after != m_outline.end() && after->Page == pageIndex ? int(after - m_outline.begin()) : -1;
}

void Document::numberPages(const FitPageText& fit)
{
    const int count = pageCount();
    for (int n = 0; n < count; ++n)
        numberPage(n, count, fit);
}

// The index counts from 0 and the printed number from 1. A count of 0 prints "?" as the total, and
// for good, because the item is an ordinary text afterwards.
void Document::numberPage(int index, int count, const FitPageText& fit)
{
    Page& p = m_pages.at(std::size_t(index));
    for (DisplayItem& it : p.m_items) {
        if (it.kind != ItemKind::Text || (it.flags & PageVarMask) == 0)
            continue;
        const auto var = PageVar((it.flags & PageVarMask) >> PageVarShift);
        QString text = pageVariableText(var, index + 1, count);
        // The text's width is known only now, so the callback may change the box and the text
        // before they are stored.
        if (fit) {
            double left = it.left(), width = it.width();
            fit(font(it.style), it.align(), (it.flags & AutoSizeFlag) != 0, left, width, text);
            it.x = hundredths(left);
            it.w = hundredths(width);
        }
        it.ref = p.addString(text);
        // Keeps only the alignment bits; a second call then skips this item.
        it.flags &= 3;
    }
    p.m_strings.shrink_to_fit();
}

// had says how many entries of each table the receiver already holds, and only the later ones are
// copied: with 3 of 5 fonts there, fonts 3 and 4 go along. It is then moved up to the current
// sizes for the next call.
PagePart Document::part(int index, Had& had) const
{
    PagePart out{page(index), PageWidth, PageHeight, Landscape, Title, {}, {}, {}};
    out.fonts.assign(m_fonts.begin() + std::ptrdiff_t(had.fonts), m_fonts.end());
    out.pens.assign(m_pens.begin() + std::ptrdiff_t(had.pens), m_pens.end());
    out.images.assign(m_images.begin() + std::ptrdiff_t(had.images), m_images.end());
    had = Had{m_fonts.size(), m_pens.size(), m_images.size()};
    return out;
}

// Parts must be appended in the order they were made, without gaps: the page's items refer to
// fonts, pens and images by position, and a skipped part would shift the later ones.
void Document::append(PagePart part)
{
    PageWidth = part.PageWidth;
    PageHeight = part.PageHeight;
    Landscape = part.Landscape;
    Title = part.Title;
    m_fonts.insert(m_fonts.end(), part.fonts.begin(), part.fonts.end());
    m_pens.insert(m_pens.end(), part.pens.begin(), part.pens.end());
    m_images.insert(m_images.end(), part.images.begin(), part.images.end());
    m_pages.push_back(std::move(part.page));
}

namespace {

// s as UTF-8 into out (reused, so that adding a text allocates nothing);
// texts with surrogates go through Qt's encoder.
void encodeUtf8(const QString& s, std::string& out)
{
    out.clear();
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        // One byte below 0x80, two below 0x800, otherwise three. The letter é (0xE9) becomes 0xC3
        // 0xA9.
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xc0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else if (!ch.isSurrogate()) {
            out.push_back(char(0xe0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
            out.push_back(char(0x80 | (c & 0x3f)));
        } else {
            // Encodes the whole text again and replaces the bytes written so far, so no half-built
            // prefix remains.
            const QByteArray utf8 = s.toUtf8();
            out.assign(utf8.constData(), std::size_t(utf8.size()));
            return;
        }
    }
}

std::size_t hashBytes(std::string_view s) { return std::hash<std::string_view>()(s); }

} // namespace

// Doubles the hash table, starting at 64 slots; the size must stay a power of two for the mask to
// work. Entries hold only offsets, so each text is read back from the page to find its new slot.
void PageBuilder::growSeen()
{
    std::vector<std::uint32_t> old(std::max<std::size_t>(64, m_seen.size() * 2), 0);
    old.swap(m_seen);
    const std::size_t mask = m_seen.size() - 1;
    for (const std::uint32_t entry : old) {
        if (entry == 0)
            continue;
        DisplayItem probe{};
        probe.kind = ItemKind::Text;
        probe.ref = entry - 1;
        std::size_t i = hashBytes(m_page.utf8(probe)) & mask;
        while (m_seen[i] != 0)
            i = (i + 1) & mask;
        m_seen[i] = entry;
    }
}

// Returns the offset of an equal text already on the page, or adds the text. Column values and
// captions that repeat are thus stored once.
std::uint32_t PageBuilder::stringRef(const QString& s)
{
    encodeUtf8(s, m_utf8);
    // The page stores at most 0xffff bytes of a text.
    const std::string_view key = std::string_view(m_utf8).substr(0, 0xffff);
    // At most half the slots are used, so a probe always meets a free one and the loop below ends.
    // With 64 slots and 32 texts, the next call grows the table first.
    if ((m_seenCount + 1) * 2 > m_seen.size())
        growSeen();
    const std::size_t mask = m_seen.size() - 1;
    DisplayItem probe{};
    probe.kind = ItemKind::Text;
    for (std::size_t i = hashBytes(key) & mask;; i = (i + 1) & mask) {
        if (m_seen[i] == 0) {
            const std::uint32_t ref = m_page.addUtf8(key);
            // One is added because 0 marks a free slot while offset 0 is a valid text.
            m_seen[i] = ref + 1;
            ++m_seenCount;
            return ref;
        }
        probe.ref = m_seen[i] - 1;
        if (m_page.utf8(probe) == key)
            return probe.ref;
    }
}

void PageBuilder::text(double x, double y, double w, double h, const QString& s, const FontSpec& font, Align align)
{
    if (s.isEmpty())
        return;
    const std::uint32_t ref = stringRef(s);
    m_page.m_items.push_back(DisplayItem{hundredths(x), hundredths(y), hundredths(w), hundredths(h), ref,
                                         m_doc.internFont(font), ItemKind::Text, std::uint8_t(align)});
}

// Leaves the text offset at 0 as a placeholder and records the variable in the flags; numberPage
// supplies the text.
void PageBuilder::pageVariable(double x, double y, double w, double h, PageVar var, const FontSpec& font, Align align,
                               bool autoSize)
{
    m_page.m_items.push_back(DisplayItem{
        hundredths(x), hundredths(y), hundredths(w), hundredths(h), 0, m_doc.internFont(font), ItemKind::Text,
        std::uint8_t(std::uint8_t(align) | (std::uint8_t(var) << PageVarShift) | (autoSize ? AutoSizeFlag : 0))});
}

void PageBuilder::line(double x1, double y1, double x2, double y2, const PenSpec& pen)
{
    // Lines run right or down from their first point.
    const double x = std::min(x1, x2), y = std::min(y1, y2);
    m_page.m_items.push_back(DisplayItem{hundredths(x), hundredths(y), hundredths(std::abs(x2 - x1)),
                                         hundredths(std::abs(y2 - y1)), 0, m_doc.internPen(pen), ItemKind::Line, 0});
}

void PageBuilder::rect(double x, double y, double w, double h, QRgb fill, const PenSpec* pen)
{
    // The fill colour travels in ref, and NoPen in place of a pen index means no outline.
    m_page.m_items.push_back(DisplayItem{hundredths(x), hundredths(y), hundredths(w), hundredths(h), fill,
                                         pen ? m_doc.internPen(*pen) : DisplayItem::NoPen, ItemKind::Rect, 0});
}

void PageBuilder::image(double x, double y, double w, double h, const QImage& img)
{
    if (img.isNull())
        return;
    m_page.m_items.push_back(DisplayItem{hundredths(x), hundredths(y), hundredths(w), hundredths(h),
                                         m_doc.internImage(img), 0, ItemKind::Image, 0});
}

void PageBuilder::finish()
{
    // Column rules of consecutive bands continue one another: draw each run
    // as one line. A rule joins the latest rule of the same column and pen
    // that ends where it starts.
    auto& items = m_page.m_items;
    // Open runs by (x, pen, end y); a page has a few columns, so a short
    // list searched from its end beats a hash table.
    struct Run {
        std::uint64_t key;
        std::size_t index;
    };
    std::vector<Run> open;
    // A run's key packs x, pen and end height into separate bits, so one comparison checks all
    // three.
    auto runKey = [](const DisplayItem& it, std::uint16_t endY) {
        return (std::uint64_t(it.x) << 32) | (std::uint64_t(it.style) << 16) | endY;
    };
    // When two rules end at the same place with the same pen, the later one takes over the key and
    // will be continued.
    auto setRun = [&open](std::uint64_t key, std::size_t index) {
        for (Run& r : open)
            if (r.key == key) {
                r.index = index;
                return;
            }
        open.push_back(Run{key, index});
    };
    std::vector<DisplayItem> kept;
    kept.reserve(items.size());
    for (const DisplayItem& it : items) {
        if (it.kind == ItemKind::Line && it.w == 0 && it.h > 0) {
            // Built with this rule's start where stored keys have an end, so a match is a rule
            // that stops exactly here.
            const std::uint64_t key = runKey(it, it.y);
            auto f = std::find_if(open.begin(), open.end(), [key](const Run& r) { return r.key == key; });
            if (f != open.end()) {
                // The index is copied out first because erasing the run below invalidates the
                // iterator.
                const std::size_t idx = f->index;
                DisplayItem& prev = kept[idx];
                // A rule at 1000 of height 500 followed by one at 1500 of height 400 becomes a
                // single rule of height 900. It keeps the first one's place in the drawing order,
                // and its run is filed again under the new end, 1900.
                prev.h = std::uint16_t(prev.h + it.h);
                open.erase(f);
                setRun(runKey(prev, std::uint16_t(prev.y + prev.h)), idx);
                continue;
            }
            kept.push_back(it);
            setRun(runKey(it, std::uint16_t(it.y + it.h)), kept.size() - 1);
            continue;
        }
        kept.push_back(it);
    }
    kept.shrink_to_fit();
    items.swap(kept);
    m_page.m_strings.shrink_to_fit();
    // Only the lookup table is released; the offsets in the items stay valid because the texts
    // remain in the page.
    m_seen.clear();
    m_seen.shrink_to_fit();
    m_seenCount = 0;
}

} // namespace orvex::report
