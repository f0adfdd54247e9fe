#pragma once
// The order a grid shows its rows in when sorted on one column: values
// compared by kind (numbers and Booleans by value, dates by date, texts by
// the collator's rules for the user's language), nulls before every value
// when ascending and after them when descending, and rows with equal
// values in the order the query gave them.

#include "platform/db/Value.h"

#include <QCollator>

#include <vector>

namespace orvex::grid {

// Row numbers (indexes into values) in sorted order.
std::vector<int> SortedRows(const std::vector<db::Value>& values, Qt::SortOrder order, const QCollator& collator);

} // namespace orvex::grid
