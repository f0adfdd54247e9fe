#include "platform/db/sqlite/SqlFunctions.h"

#include <sqlite3.h>

namespace orvex::db::sqlite {

QString ArgText(sqlite3_value* value)
{
    // One engine call for the text and one for its length, in the
    // database's own encoding.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text, sqlite3_value_bytes(value)) : QString();
}

} // namespace orvex::db::sqlite
