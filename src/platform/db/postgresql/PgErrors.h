#pragma once
// PostgreSQL's failures in the server's words (ORA-style texts).

#include "platform/db/Error.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace orvex::db::pg {

// The DatabaseError for a failed result (or, with none, the connection's
// last failure), in the server's ORA-style words.
DatabaseError errorFor(PGconn* conn, const PGresult* result);

} // namespace orvex::db::pg
