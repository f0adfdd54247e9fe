#include "platform/db/Translator.h"

#include "platform/db/OracleRewrite.h"
#include "platform/db/PostgresEmitter.h"
#include "platform/db/SqlParser.h"
#include "platform/db/SqliteEmitter.h"

#include <algorithm>

namespace orvex::db {

QString Translation::text() const
{
    QStringList parts;
    for (const auto& st : statements)
        parts << st.sql;
    return parts.join(QStringLiteral(";\n"));
}

bool Translation::carriesBoundTexts() const
{
    return std::any_of(statements.begin(), statements.end(),
                       [](const TranslatedStatement& st) { return !st.boundTexts.isEmpty(); });
}

Translation TranslateOracle(const QString& oracleText, const Dialect& dialect)
{
    return TranslateOracle(oracleText, dialect, SqlOutput::SQLite);
}

Translation TranslateOracle(const QString& oracleText, const Dialect& dialect, SqlOutput output)
{
    SqlTree tree = ParseOracle(oracleText);
    RewriteOracleMeaning(tree, dialect);
    Translation tr;
    ParameterNames names(tr.parameters);
    if (output == SqlOutput::SQLite)
        tr.statements = SqliteEmitter(tree, dialect, names).statements();
    else
        tr.statements = PostgresEmitter(tree, dialect, names).statements();
    tr.block = tree.root.kind == NodeKind::Block;
    tr.returnsRows = tree.root.kind == NodeKind::Query;
    return tr;
}

} // namespace orvex::db
