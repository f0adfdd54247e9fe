#pragma once
// The Oracle dialect written as SQLite text. The server's semantics that
// SQLite has no operator for are the engine's own functions, registered on
// every connection (OracleFunctions.cpp): orvex_concat, orvex_add and
// orvex_sub for ||, + and -, orvex_number_text for a text compared with a
// number, orvex_sysdate, orvex_set_role, and the server's functions by name.

#include "platform/db/SqlEmitter.h"

namespace orvex::db::sqlite {

class SqliteEmitter : public SqlEmitter {
public:
    using SqlEmitter::SqlEmitter;

private:
    void parameter(const Node& n, int index) override;
    void name(const Node& n) override;
    void chain(const Node& n) override;
    void compare(const Node& n) override;
    bool needsName(const QString& written, const QString& oracleName) const override;
    TranslatedStatement setRole(const Node& n) override;
};

} // namespace orvex::db::sqlite
