#pragma once
// The Oracle-dialect translator: statement text and host dialect in, the
// engine's text and its parameter map out: read into a tree (SqlParser.h),
// meaning marked (OracleRewrite.h), written per engine (docs/dialect.md).

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace orvex::db {

// What a host registers about its database; every key in lower case.
struct Dialect {
    // Schema words: a dotted name that starts with one of them is flattened,
    // each "." becoming "__" (ORVEX.PKG_ORVEX.GET_EMPRESA ->
    // orvex__pkg_orvex__get_empresa).
    QSet<QString> schemas;
    // Bare words that become calls of a SQLite function (user -> orvex_user()).
    QHash<QString, QString> pseudoColumns;
    // Dotted package functions called without parentheses, which the
    // translator calls with "()".
    QSet<QString> parameterless;
    // Tables whose rows are private to the session (schema.table). Where the
    // engine keeps those rows outside any table (PostgreSQL: in the
    // session's settings), an INSERT into or DELETE from one is written as
    // a call that writes nothing, so that it runs on a read-only server too.
    QSet<QString> sessionObjects;
};

// One engine statement of a translation. Slot k (the k-th slot in sql, one
// for each occurrence of a parameter) takes the value of parameter
// parameterOfSlot[k-1] of the translation; the slots after those take the
// texts of boundTexts in order. A text the
// statement must not show (a role's password) travels there, never in sql.
struct TranslatedStatement {
    QString sql;
    std::vector<int> parameterOfSlot;
    QStringList boundTexts;
};

struct Translation {
    // One statement, or one per call of an anonymous block.
    std::vector<TranslatedStatement> statements;
    // Distinct parameter names in order of first appearance, as first
    // written (":Empresa" -> "Empresa"); they match without regard to case.
    QStringList parameters;
    // The statement reads rows (SELECT / WITH / VALUES).
    bool returnsRows = false;
    // An anonymous block: its statements succeed or fail as one.
    bool block = false;
    // The statement text with every statement joined by ";\n" (for display).
    QString text() const;
    // Some statement carries bound texts: the statement text it came from
    // holds a secret, so the translation is not kept for reuse.
    bool carriesBoundTexts() const;
};

struct Engine;

// The text written for engine (Engine.h). Raises DatabaseError ("ORA-00900:
// invalid SQL statement", "ORA-01756: quoted string not properly
// terminated", ...) for texts it cannot read.
Translation TranslateOracle(const QString& oracleText, const Dialect& dialect, const Engine& engine);

} // namespace orvex::db
