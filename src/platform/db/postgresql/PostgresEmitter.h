#pragma once
// The Oracle dialect written as PostgreSQL text. The host's schemas are
// real: ORVEX.PKG_ORVEX.GET_EMPRESA becomes orvex.pkg_orvex__get_empresa
// (the package part flattened), the slots are $1 .. $n. The server's
// functions whose PostgreSQL namesakes differ (decode, nvl, to_char with a
// number mask, to_number, to_date, trim) are written in PostgreSQL's terms;
// those whose result depends on the operands' types, which the text does
// not tell (+ and -, trunc, to_char without a mask, substr, the text of a
// value), call the Oracle runtime's orvex.ora_* functions
// (OracleRuntime.sql, see PostgresEngine.h).

#include "platform/db/SqlEmitter.h"

namespace orvex::db::pg {

class PostgresEmitter : public SqlEmitter {
public:
    using SqlEmitter::SqlEmitter;

private:
    void parameter(const Node& n, int index) override;
    void name(const Node& n) override;
    void call(const Node& n) override;
    void chain(const Node& n) override;
    void like(const Node& n) override;
    void from(const Node& n) override;
    void insert(const Node& n) override;
    void remove(const Node& n) override;
    bool needsName(const QString& written, const QString& oracleName) const override;
    TranslatedStatement setRole(const Node& n) override;

    // name written for PostgreSQL: a flattened schema__rest as schema.rest.
    QString inSchema(const QString& name) const;
    // The session object a table name names (Dialect::sessionObjects), in
    // lower case, or an empty text.
    QString sessionObject(const Node& table) const;
    QString callText(const QString& lower, const std::vector<const Node*>& args);
};

} // namespace orvex::db::pg
