/*
 * Sorts row numbers, not the rows themselves. Each value becomes a SortKey once, so the costly
 * collation work is not repeated in every comparison; Compare then ranks two keys, and SortedRows
 * orders the indexes by it.
 */
#include "platform/grid/GridSort.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>

namespace orvex::grid {

namespace {

// What one value sorts by: its class first (null, number, date, text),
// then the number, or the text's collation key.
struct SortKey {
    // The order of these names is the sort order between kinds, since Compare tests them with <.
    enum Class { Null, Number, Date, Text } kind = Null;
    // For a Number, tells whether whole or number holds the value; dates use number.
    bool integer = false;
    std::int64_t whole = 0;
    double number = 0;
    // Optional because a QCollatorSortKey cannot be default-constructed; filled for Text alone,
    // the one kind for which Compare dereferences it.
    std::optional<QCollatorSortKey> text;
};

SortKey KeyOf(const db::Value& v, const QCollator& collator)
{
    SortKey k;
    if (v.isClear())
        return k;
    if (v.type() == db::VarType::Boolean) {
        k.kind = SortKey::Number;
        k.integer = true;
        k.whole = v.toBool() ? 1 : 0;
    } else if (v.isInteger()) {
        k.kind = SortKey::Number;
        k.integer = true;
        k.whole = v.toInt64();
    } else if (v.isNumeric()) {
        k.kind = SortKey::Number;
        k.number = v.toDouble();
    } else if (v.type() == db::VarType::Date) {
        k.kind = SortKey::Date;
        k.number = v.toDateTime();
    } else {
        k.kind = SortKey::Text;
        k.text = collator.sortKey(v.toString());
    }
    return k;
}

// Negative, zero or positive as a sorts before, with or after b.
int Compare(const SortKey& a, const SortKey& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case SortKey::Null:
        return 0;
    case SortKey::Text:
        return a.text->compare(*b.text);
    default:
        // Integers are compared as such because a double cannot tell 9007199254740993 from
        // 9007199254740992. A mixed pair goes through double: 3 against 2.5 gives 1.
        if (a.integer && b.integer)
            return a.whole < b.whole ? -1 : (a.whole > b.whole ? 1 : 0);
        const double x = a.integer ? double(a.whole) : a.number;
        const double y = b.integer ? double(b.whole) : b.number;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
}

} // namespace

std::vector<int> SortedRows(const std::vector<db::Value>& values, Qt::SortOrder order, const QCollator& collator)
{
    std::vector<SortKey> keys;
    keys.reserve(values.size());
    for (const db::Value& v : values)
        keys.push_back(KeyOf(v, collator));
    std::vector<int> rows(values.size());
    std::iota(rows.begin(), rows.end(), 0);
    const bool descending = order == Qt::DescendingOrder;
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const int c = Compare(keys[size_t(a)], keys[size_t(b)]);
        // Descending turns the test round rather than reversing the result, so ties keep their
        // order: 5, 7, 5 gives rows 1, 0, 2, where a reversal would give 1, 2, 0.
        return descending ? c > 0 : c < 0;
    });
    return rows;
}

} // namespace orvex::grid
