#pragma once
// The rewrites of Oracle meaning on a statement's tree: what each name
// stands for (the host's schemas and package functions, pseudo-columns,
// sysdate, nvl, decode), the empty text as NULL, DELETE t WHERE, MINUS,
// the server's names of result columns, the typing of decode, a text
// compared with a number column, unnamed subqueries in FROM, FROM dual,
// and old-style outer joins (+) as LEFT JOINs. The marks are engine-neutral;
// each engine's emitter writes them in its own terms.

#include "platform/db/SqlTree.h"
#include "platform/db/Translator.h"

namespace orvex::db {

// Raises DatabaseError for an outer-join mark it cannot place.
void RewriteOracleMeaning(SqlTree& tree, const Dialect& dialect);

} // namespace orvex::db
