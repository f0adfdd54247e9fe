/*
 * Runs one statement through parser, rewrites and the engine's emitter, and gathers the result
 * with its parameter names and flags.
 */
#include "platform/db/Translator.h"

#include "platform/db/Engine.h"
#include "platform/db/OracleRewrite.h"
#include "platform/db/SqlEmitter.h"
#include "platform/db/SqlParser.h"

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

Translation TranslateOracle(const QString& oracleText, const Dialect& dialect, const Engine& engine)
{
    SqlTree tree = ParseOracle(oracleText);
    RewriteOracleMeaning(tree, dialect);
    Translation tr;
    // Bound to tr.parameters, so tr has to exist first and outlive the emitting.
    ParameterNames names(tr.parameters);
    tr.statements = engine.emitStatements(tree, dialect, names);
    // Both flags follow from the root's kind; a root of kind Insert leaves both false.
    tr.block = tree.root.kind == NodeKind::Block;
    tr.returnsRows = tree.root.kind == NodeKind::Query;
    return tr;
}

} // namespace orvex::db
