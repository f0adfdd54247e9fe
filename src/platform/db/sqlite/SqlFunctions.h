#pragma once
// Helpers for SQL functions written in C++ and registered on a connection
// (the engine's own server functions and a host's).

#include <QString>

struct sqlite3_value;

namespace orvex::db::sqlite {

// A value as text (numbers in SQLite's own text form); NULL gives a null
// QString.
QString ArgText(sqlite3_value* value);

} // namespace orvex::db::sqlite
