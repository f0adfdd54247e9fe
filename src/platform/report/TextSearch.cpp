/*
 * Searches the texts of a document's pages by bringing the query and the pages' strings into the
 * same searchable form and comparing bytes. A page's strings are laid out once in one buffer,
 * indexed by page and by case mode; update looks for the needle there and turns matches in strings
 * into hits on the text items that show them. The order is setQuery, then update, again whenever
 * pages come; prepare can fill the folded indexes ahead. Hits count bytes of the searchable form,
 * so range folds the item's text again to get back to QString positions.
 */
#include "platform/report/TextSearch.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace orvex::report {

namespace {

constexpr char32_t TableEnd = 0x3000; // Latin, Greek, Cyrillic and the like: folded through a table

// The lead byte tells the length and the bytes after it carry six bits apiece: U+00E7 gives 0xc3
// (0xc0 | 3) and 0xa7 (0x80 | 0x27).
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xc0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(char(0xe0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(char(0x80 | (c & 0x3f)));
    } else {
        out.push_back(char(0xf0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(char(0x80 | (c & 0x3f)));
    }
}

// One character's folded form: its letters without their accents, case
// folded, as UTF-8.
struct Folded {
    std::uint8_t size = 0;
    std::array<char, 7> bytes{};
};

Folded foldChar(char32_t c)
{
    // Form D splits an accented letter into its base and its marks: "ç" becomes "c" and U+0327,
    // and the mark is then dropped.
    QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
    decomposed.removeIf(
        [](QChar ch) { return ch.category() == QChar::Mark_NonSpacing || ch.category() == QChar::Mark_Enclosing; });
    // Upper then lower case: "ß" becomes "ss" and "ς" "σ", as a reader
    // searching without case expects.
    const QByteArray utf8 = decomposed.toUpper().toLower().toUtf8();
    Folded f;
    // A combining mark standing alone has nothing left here, so it keeps its own bytes, as does a
    // character whose form is too long for the array. Below TableEnd those are at most three
    // bytes, so they fit.
    if (utf8.isEmpty() || utf8.size() > qsizetype(f.bytes.size())) {
        std::string own;
        appendUtf8(own, c);
        std::copy(own.begin(), own.end(), f.bytes.begin());
        f.size = std::uint8_t(own.size());
        return f;
    }
    std::copy(utf8.begin(), utf8.end(), f.bytes.begin());
    f.size = std::uint8_t(utf8.size());
    return f;
}

const std::vector<Folded>& foldTable()
{
    // Built when the first character needs it and shared from then on; a local static is
    // initialized once even if threads reach it together.
    static const std::vector<Folded> table = [] {
        std::vector<Folded> t(TableEnd);
        for (char32_t c = 0; c < TableEnd; ++c)
            t[c] = foldChar(c);
        return t;
    }();
    return table;
}

// The next character of valid UTF-8 (the display lists hold nothing else).
char32_t decode(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80)
        return b0;
    // The lead byte gives the number of bytes to follow, and the mask keeps its payload: 0xc3 has
    // one more byte and leaves 3, and 0xa7 then makes (3 << 6) | 0x27 = 0xe7. The bound on i ends
    // a sequence cut short.
    int extra = b0 >= 0xf0 ? 3 : b0 >= 0xe0 ? 2 : 1;
    char32_t c = b0 & (0x3f >> extra);
    for (; extra > 0 && i < s.size(); --extra, ++i)
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3f);
    return c;
}

// Appends c's searchable form; returns its size in bytes.
std::size_t appendFolded(std::string& out, char32_t c, bool fold)
{
    const std::size_t before = out.size();
    if (!fold) {
        appendUtf8(out, c);
    } else if (c < TableEnd) {
        const Folded& f = foldTable()[c];
        out.append(f.bytes.data(), f.size);
    } else {
        // Beyond the table a character has its case folded one to one and keeps its marks.
        appendUtf8(out, QChar::toCaseFolded(c));
    }
    return out.size() - before;
}

} // namespace

namespace {

// Appends utf8's searchable form to out.
void foldInto(std::string& out, std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) { // the common case, without the table
            // Must give as many bytes as the table does for the same letter, because range
            // measures ASCII through appendFolded.
            out.push_back(b >= 'A' && b <= 'Z' ? char(b + 32) : char(b));
            ++i;
            continue;
        }
        appendFolded(out, decode(utf8, i), true);
    }
}

} // namespace

std::string TextSearch::fold(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    foldInto(out, utf8);
    return out;
}

// The distinct texts of a page in searchable form, one after the other,
// each followed by a NUL (which a query never holds, so no match runs from
// one text into the next).
struct TextSearch::PageIndex {
    // Tells a page without strings from one not indexed yet.
    bool built = false;
    std::string text;
    std::vector<std::uint32_t> starts; // where each text begins in text
    std::vector<std::uint32_t> refs; // the page's string of each text
};

// Defaulted here and not in the header, because the vectors of PageIndex need the complete type.
TextSearch::TextSearch() = default;
TextSearch::~TextSearch() = default;

void TextSearch::setQuery(const QString& text, bool matchCase)
{
    m_query = text;
    m_matchCase = matchCase;
    QString q = text;
    // A NUL in the needle could match across the end of one text into the next.
    q.remove(QChar(0));
    const QByteArray utf8 = q.toUtf8();
    const std::string_view raw(utf8.constData(), std::size_t(utf8.size()));
    // Trimming just decides whether the query is blank; blanks around a real query stay in the
    // needle and have to match.
    m_needle = q.trimmed().isEmpty() ? std::string() : matchCase ? std::string(raw) : fold(raw);
    m_hits.clear();
    m_searched = 0;
    m_limited = false;
}

void TextSearch::reset()
{
    // The query and its needle stay, so the next update searches the new pages for the same text.
    m_prepared = 0;
    m_folded.clear();
    m_exact.clear();
    m_hits.clear();
    m_searched = 0;
    m_limited = false;
}

bool TextSearch::prepare(const Document& doc, int maxPages)
{
    // With 250 pages and maxPages 100, three calls end at 100, 200 and 250, and the third returns
    // true. A negative maxPages counts as zero.
    const int end = std::min(doc.pageCount(), m_prepared + std::max(0, maxPages));
    for (; m_prepared < end; ++m_prepared)
        indexOf(doc, m_prepared, false);
    return m_prepared >= doc.pageCount();
}

const TextSearch::PageIndex& TextSearch::indexOf(const Document& doc, int pageIndex, bool matchCase)
{
    std::vector<PageIndex>& indexes = matchCase ? m_exact : m_folded;
    // Growing may move the indexes, so a reference returned earlier does not outlive a call made
    // after the document has grown.
    if (indexes.size() < std::size_t(doc.pageCount()))
        indexes.resize(std::size_t(doc.pageCount()));
    PageIndex& index = indexes[std::size_t(pageIndex)];
    if (index.built)
        return index;
    // Every string of the page, also one no text shows any more (a page
    // number stamped again): it has no item, so it gives no hit.
    const Page& page = doc.page(pageIndex);
    // A first pass adds up the sizes, so that the second fills the buffers with few reallocations
    // or none.
    std::size_t strings = 0, bytes = 0;
    page.forEachString([&](std::uint32_t, std::string_view utf8) {
        ++strings;
        bytes += utf8.size() + 1;
    });
    index.starts.reserve(strings);
    index.refs.reserve(strings);
    index.text.reserve(bytes + bytes / 8);
    page.forEachString([&](std::uint32_t ref, std::string_view utf8) {
        index.starts.push_back(std::uint32_t(index.text.size()));
        index.refs.push_back(ref);
        if (matchCase)
            index.text.append(utf8);
        else
            foldInto(index.text, utf8);
        index.text.push_back('\0');
    });
    index.built = true;
    return index;
}

bool TextSearch::update(const Document& doc)
{
    const std::size_t before = m_hits.size();
    // An empty needle would match everywhere, and a limited search takes no more hits; the pages
    // count as searched in both cases.
    if (m_needle.empty() || m_limited) {
        m_searched = doc.pageCount();
        return false;
    }
    // Matches in the page's strings, as (string's ref, offset in it).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    for (; m_searched < doc.pageCount() && !m_limited; ++m_searched) {
        const PageIndex& index = indexOf(doc, m_searched, m_matchCase);
        const std::string_view text(index.text);
        found.clear();
        // The search goes on behind the match, so hits do not overlap: "aa" in "aaaa" is found at
        // 0 and 2.
        for (std::size_t at = text.find(m_needle); at != std::string_view::npos;
             at = text.find(m_needle, at + m_needle.size())) {
            // The text that holds the match is the last one starting at or before it: with starts
            // 0, 6 and 10, a match at 7 has k = 1 and offset 1.
            const auto k = std::size_t(std::upper_bound(index.starts.begin(), index.starts.end(), std::uint32_t(at))
                                       - index.starts.begin() - 1);
            found.emplace_back(index.refs[k], std::uint32_t(at - index.starts[k]));
        }
        if (found.empty())
            continue;
        // Sorted by ref for the binary search below. Walking the items puts the hits in page and
        // item order, and gives a string shown by several items its hits on each of them.
        std::sort(found.begin(), found.end());
        const auto& items = doc.page(m_searched).items();
        for (std::size_t i = 0; i < items.size() && !m_limited; ++i) {
            if (items[i].kind != ItemKind::Text)
                continue;
            auto f = std::lower_bound(found.begin(), found.end(), std::pair(items[i].ref, std::uint32_t(0)));
            for (; f != found.end() && f->first == items[i].ref; ++f) {
                m_hits.push_back(SearchHit{m_searched, int(i), f->second, std::uint32_t(m_needle.size())});
                if (m_hits.size() >= MaxHits) {
                    m_limited = true;
                    break;
                }
            }
        }
    }
    return m_hits.size() > before;
}

std::pair<int, int> TextSearch::range(const Document& doc, const SearchHit& hit) const
{
    const Page& page = doc.page(hit.Page);
    const std::string_view s = page.utf8(page.items().at(std::size_t(hit.Item)));
    const std::size_t end = std::size_t(hit.Start) + hit.Length;
    int unit = 0, first = -1, last = 0;
    std::size_t folded = 0; // bytes of the searchable form so far
    std::string scratch;
    // For "Açougue" and a hit with Start 2 and Length 5, "A" and "ç" fold to a byte apiece, "o" is
    // the first to pass byte 2, and the walk ends at byte 7: the result is {2, 5}.
    for (std::size_t i = 0; i < s.size() && folded < end;) {
        const char32_t c = decode(s, i);
        scratch.clear();
        const std::size_t size = appendFolded(scratch, c, !m_matchCase);
        const int units = c >= 0x10000 ? 2 : 1;
        // Compares the character's end, so a hit that starts inside a folded form, at the second
        // "s" of "ß", still covers the whole character.
        if (folded + size > hit.Start && first < 0)
            first = unit;
        folded += size;
        unit += units;
        last = unit;
    }
    if (first < 0)
        return {unit, 0};
    return {first, last - first};
}

QString TextSearch::lineAround(const Document& doc, const SearchHit& hit)
{
    const Page& page = doc.page(hit.Page);
    const DisplayItem& at = page.items().at(std::size_t(hit.Item));
    const int middle = at.y + at.h / 2;
    std::vector<const DisplayItem*> line;
    for (const DisplayItem& it : page.items()) {
        if (it.kind != ItemKind::Text)
            continue;
        const int itMiddle = it.y + it.h / 2;
        // Tested both ways, so that a small text beside a tall one counts as on its line whichever
        // of them has the hit.
        if ((middle >= it.y && middle <= it.y + it.h) || (itMiddle >= at.y && itMiddle <= at.y + at.h))
            line.push_back(&it);
    }
    std::stable_sort(line.begin(), line.end(), [](const DisplayItem* a, const DisplayItem* b) { return a->x < b->x; });
    QStringList texts;
    for (const DisplayItem* it : line)
        texts << page.text(*it);
    return texts.join(QLatin1Char(' '));
}

} // namespace orvex::report
