#pragma once
// What the engines' emitters share: walking a rewritten tree (OracleRewrite.h)
// and writing it leaf after leaf, blanks and comments kept beside their
// tokens, with a hook for each construct an engine writes its own way.
// SqliteEmitter and PostgresEmitter are the engines' emitters; neither reads
// the other's output.

#include "platform/db/SqlTree.h"
#include "platform/db/Translator.h"

#include <QHash>

#include <vector>

namespace orvex::db {

// The Oracle names of the parameters of one translation (shared by the
// statements of a block), found by name without regard to case.
class ParameterNames {
public:
    explicit ParameterNames(QStringList& names)
        : m_names(names)
    {
    }
    int indexOf(const QString& name);

private:
    QStringList& m_names;
    QHash<QString, int> m_index;
};

class SqlEmitter {
public:
    SqlEmitter(const SqlTree& tree, const Dialect& dialect, ParameterNames& parameters);
    virtual ~SqlEmitter() = default;
    SqlEmitter(const SqlEmitter&) = delete;
    SqlEmitter& operator=(const SqlEmitter&) = delete;

    // The tree's statements: one, or one per call or command of a block.
    std::vector<TranslatedStatement> statements();

protected:
    // The node written at the end of the output.
    void write(const Node& n);
    void writeChildren(const Node& n, size_t from = 0);
    // A leaf with the blanks and comments before it, as text.
    void put(const Node& leaf, const QString& text);
    // Text added to the output.
    void raw(const QString& text);
    // What stands before the node (nothing at the start of a statement, or
    // when a construct already opened there); the node's first leaf then
    // writes no gap of its own.
    QString gapBefore(const Node& n);
    // The node written alone, without what stands before it.
    QString capture(const Node& n);
    // The text of a leaf: words in capitals, '' as NULL, rewritten operators.
    QString leafText(const Node& leaf) const;
    // The argument nodes of a call, when it is a plain list (no *, DISTINCT,
    // AS, FROM), else nothing.
    std::vector<const Node*> arguments(const Node& call) const;
    bool isOperator(const Node& n, QStringView op) const;
    bool isWord(const Node& n, QStringView w) const;
    // The name's parts: words as written, quoted names without quotes.
    QStringList nameParts(const Node& name) const;
    // A word as written, a quoted name without its quotes.
    QString wordOrName(const Node& leaf) const;
    static QString quotedName(const QString& name);
    static QString sqlLiteral(const QString& value);

    // The engine's constructs.
    virtual void parameter(const Node& n, int index) = 0;
    virtual void name(const Node& n) = 0;
    virtual void call(const Node& n) { writeChildren(n); }
    virtual void chain(const Node& n) = 0;
    virtual void compare(const Node& n) { writeChildren(n); }
    virtual void like(const Node& n) { writeChildren(n); }
    virtual void from(const Node& n) { writeChildren(n); }
    virtual void insert(const Node& n) { writeChildren(n); }
    virtual void remove(const Node& n); // DELETE
    // The server's name of an unnamed column, when the engine would name
    // it otherwise: the item's text as written is given.
    virtual bool needsName(const QString& written, const QString& oracleName) const = 0;
    virtual TranslatedStatement setRole(const Node& n) = 0;

    const SqlTree& m_tree;
    const Dialect& m_dialect;
    std::vector<int> m_slots;

private:
    TranslatedStatement statement(const Node& s, const QString& prefix);
    void selectItem(const Node& n);
    void orderItem(const Node& n);

    ParameterNames& m_parameters;
    QString m_out;
    int m_noGap = -1;
};

} // namespace orvex::db
