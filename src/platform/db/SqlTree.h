#pragma once
// The tree of one Oracle-dialect statement, as the parser (SqlParser.h)
// reads it. Every significant token of the statement is a leaf of the tree,
// in order, so that a node written child after child gives its text back;
// blanks and comments stay beside the token they precede (the statement
// markers travel with the text). The rewrites (OracleRewrite.h) mark on the
// nodes what an Oracle construct means; each engine's emitter writes the
// marked tree in its own terms.

#include "platform/db/Tokenizer.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace orvex::db {

enum class NodeKind {
    Leaf, // one token: keyword, punctuation, operator, number, string
    Parameter, // :name
    Name, // a, t.a, orvex.pkg.f, t.*, "Name": words, quoted names and "."
    Call, // name(arguments) [Over]
    Over, // OVER ( [PARTITION BY ...] [OrderBy] [frame] )
    Paren, // ( expression | query | list )
    Case, // CASE ... END
    Chain, // operands joined by ||, + and - (one level, left to right)
    Product, // operands joined by * and /
    Signed, // + and - signs before an operand
    Compare, // left =|<>|!=|^=|<|>|<=|>= [ANY|SOME|ALL] right
    Like, // left [NOT] LIKE right [ESCAPE e]
    Predicate, // BETWEEN, IN, IS [NOT] NULL, EXISTS
    Logic, // operands joined by AND or by OR
    Not, // NOT operand
    OuterMark, // operand (+): the outer side of an old-style join
    Query, // [With] body (SetOp body)* [OrderBy]
    With, // WITH name AS (query), ...
    SetOp, // UNION [ALL] | INTERSECT | MINUS | EXCEPT
    Select, // SELECT [DISTINCT] SelectList [From] [Where] [GroupBy] [Having]
    Values, // VALUES ( list ), ...
    SelectList,
    SelectItem, // expression [[AS] alias]
    From, // FROM sources, joins
    Source, // table name or ( query ) [alias]
    Join, // [INNER|LEFT|...] JOIN Source [ON condition | USING (...)]
    Clause, // WHERE / GROUP BY / HAVING / START WITH / CONNECT BY and its expressions
    OrderBy, // ORDER BY OrderItem, ...
    OrderItem, // expression [ASC|DESC] [NULLS FIRST|LAST]
    Insert,
    Update,
    Assignment, // name = expression in an UPDATE's SET
    Delete,
    Other, // a statement read as tokens (CREATE, COMMIT, LOCK, ...): names and parentheses
    ProcedureCall, // a call of a block: name [(arguments)]
    Block, // BEGIN statement; ... END
    SetRole // SET ROLE role [IDENTIFIED BY password]
};

// What a Name means, marked by the rewrites.
enum class NameMeaning {
    AsWritten, // a column, table or alias: unquoted words in capitals
    SchemaObject, // schema.object or schema.package.function of the host
    PseudoColumn, // a bare word the host registered (user)
    Sysdate,
    Nvl, // the function nvl, coalesce on both engines
    Decode, // the function decode
    Procedure // called in a block without parentheses
};

struct Node {
    NodeKind kind = NodeKind::Leaf;
    int token = -1; // Leaf: index of the token among the significant ones
    int first = 0; // the significant tokens the node covers: [first, last]
    int last = -1;
    std::vector<Node> children;

    // Marks of the rewrites.
    NameMeaning meaning = NameMeaning::AsWritten;
    bool called = false; // Name: the name of a Call
    bool parentheses = false; // Name: written with "()" when not called (package function)
    bool emptyText = false; // Leaf: the empty text '', which is NULL
    bool textAgainstNumber = false; // Compare: a name against a text that is no number
    bool deleteWithoutFrom = false; // Delete: DELETE t WHERE
    bool fromDual = false; // From: the one table DUAL (no table on PostgreSQL)
    bool textResult = false; // Call decode: the first result is a text literal
    int derivedName = 0; // Source: the n-th unnamed subquery in FROM (orvex_from<n>)
    QString oracleName; // SelectItem: the server's name of an unnamed expression column
    QString replacement; // Leaf: ^= as <>, MINUS as EXCEPT, N'x' as 'x'

    bool isLeaf() const { return kind == NodeKind::Leaf; }
};

// A node of the given children, covering their tokens (at least one child).
Node MakeNode(NodeKind kind, std::vector<Node>&& children);

// A statement text, its tokens and its tree. Significant tokens (no blanks
// or comments) are numbered 0..n-1; gap(k) is what stands before token k.
class SqlTree {
public:
    SqlTree(QString text, std::vector<Token> tokens, std::vector<int> significant);

    const QString& text() const { return m_text; }
    int size() const { return int(m_sig.size()); }
    const Token& token(int k) const { return m_tokens[size_t(m_sig[size_t(k)])]; }
    QStringView tokenText(int k) const { return TokenText(m_text, token(k)); }
    // Blanks folded to one (a line break kept), comments kept, "--" comments
    // written as /* */ so that they end where the next token starts.
    QString gap(int k) const;
    // The significant tokens [from, to] as the server names a column: unquoted
    // text in capitals, no blanks.
    QString serverText(int from, int to) const;

    Node root;

private:
    QString m_text;
    std::vector<Token> m_tokens;
    std::vector<int> m_sig;
};

// The node as text, for tests and diagnostics: a leaf as written, a node as
// Kind(children), e.g. Compare(Name(a) = 1).
QString DescribeNode(const SqlTree& tree, const Node& node);

// The Oracle text of the node, leaf after leaf from the tree (blanks and
// comments as gap() gives them).
QString WriteOracle(const SqlTree& tree, const Node& node);

// The same shape: kinds, and the text of every leaf (unquoted words without
// regard to case). Marks are not compared.
bool SameShape(const SqlTree& a, const Node& x, const SqlTree& b, const Node& y);

} // namespace orvex::db
