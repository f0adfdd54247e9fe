#pragma once
// A recursive-descent parser of the Oracle dialect the library and its host
// send: queries (select lists, sources and joins, the outer-join mark (+),
// conditions, expressions, calls, decode, windows, set operations), INSERT,
// UPDATE, DELETE (also DELETE t WHERE), anonymous BEGIN ... END blocks,
// SET ROLE, and the other statements (CREATE, COMMIT, LOCK, ...) as tokens
// with their names. Raises DatabaseError with the server's codes.

#include "platform/db/SqlTree.h"

namespace orvex::db {

// Nesting deeper than this (parentheses, CASE, calls, subqueries) is
// refused: "ORA-00900: invalid SQL statement (expression nested too
// deeply)", well before the stack runs out, also in a sanitizer build.
// SQLite's own parser stops at about 100 levels. Runs of operators and signs
// are read at one level, however long.
constexpr int MaxSqlNesting = 200;

SqlTree ParseOracle(const QString& text);

} // namespace orvex::db
