#pragma once
// Search over the texts of generated pages (the display lists, not their
// pictures). By default a search ignores case and accents ("acougue" finds
// "Açougue"); with matchCase it finds the text exactly as printed. Pages
// are indexed once, as they are searched, and a search goes on over the
// pages that came after it started:
//
//   TextSearch s;
//   s.setQuery("sao joao", false);
//   s.update(doc);            // every page so far
//   ...                       // more pages arrive
//   s.update(doc);            // only the new ones
//   for (const SearchHit& h : s.hits()) ...

#include "platform/report/DisplayList.h"

#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvex::report {

// One place where the text was found: a text item of a page, and the
// match's bytes within that item's searchable form (see TextSearch::range).
struct SearchHit {
    int Page; // index of the page
    int Item; // index of the text in the page's items
    std::uint32_t Start;
    std::uint32_t Length;
};

class TextSearch {
public:
    // More hits than this are not kept: the search stops there.
    static constexpr std::size_t MaxHits = 100000;

    TextSearch();
    ~TextSearch();

    // A new search; the pages indexed so far stay indexed. An empty (or
    // blank) text finds nothing.
    void setQuery(const QString& text, bool matchCase);
    QString query() const { return m_query; }
    bool matchCase() const { return m_matchCase; }
    // Searches the pages of doc that this search has not seen yet.
    // Returns whether it found anything new.
    bool update(const Document& doc);
    // Forgets the pages and the hits: another document, or pages whose
    // texts changed.
    void reset();
    // Prepares up to maxPages more pages of doc for searching without
    // matchCase (what a search does first on pages it has not seen), so
    // that a search made later answers at once. Returns whether every page
    // is ready.
    bool prepare(const Document& doc, int maxPages);

    const std::vector<SearchHit>& hits() const { return m_hits; }
    // Whether the search stopped at MaxHits.
    bool limited() const { return m_limited; }
    int searchedPages() const { return m_searched; }

    // The characters of the item's text that the hit covers: first index
    // and count, in the text's UTF-16 units (QString indexes).
    std::pair<int, int> range(const Document& doc, const SearchHit& hit) const;
    // The line of the page the hit is on: the texts that share its height,
    // left to right, separated by blanks.
    static QString lineAround(const Document& doc, const SearchHit& hit);

    // A text in the form searched without matchCase: accents removed,
    // case folded (UTF-8 in, UTF-8 out).
    static std::string fold(std::string_view utf8);

private:
    struct PageIndex;
    const PageIndex& indexOf(const Document& doc, int page, bool matchCase);

    QString m_query;
    std::string m_needle; // the query as searched (folded unless matchCase)
    bool m_matchCase = false;
    int m_searched = 0;
    bool m_limited = false;
    std::vector<SearchHit> m_hits;
    std::vector<PageIndex> m_folded; // by page, built on first search
    std::vector<PageIndex> m_exact;
    int m_prepared = 0; // pages of m_folded built by prepare
};

} // namespace orvex::report
