/*
 * Walks the parsed tree of an Oracle-style statement and marks or changes its nodes in place, for
 * an engine's emitter to write out. Control goes from run() to statement() and on to visit(),
 * which recurses. Work that decides how the children are seen (outer joins, table names, subquery
 * numbers) comes before the recursion; work that reads marks set on the children (decode,
 * comparisons, result names, dual) comes after it, so the two halves of visit() cannot be swapped.
 * Outer joins move whole nodes, which are then visited in their new places.
 */
#include "platform/db/OracleRewrite.h"

#include "platform/db/Error.h"

#include <QStringList>

#include <algorithm>

namespace orvex::db {

namespace {

// Doubles the quotes inside the text: O'Brien becomes 'O''Brien'.
QString sqlLiteral(const QString& v)
{
    QString s = v;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// A leaf the rewrites add (JOIN, ON, AND), written as text.
Node added(const QString& text)
{
    Node n;
    // No token stands behind such a node; isWord() and leaf() test for a negative token before
    // they look one up.
    n.first = n.last = -1;
    n.replacement = text;
    return n;
}

class Rewriter {
public:
    Rewriter(SqlTree& tree, const Dialect& dialect)
        : t(tree)
        , d(dialect)
    {
    }

    void run()
    {
        Node& root = t.root;
        if (root.kind != NodeKind::Block) {
            statement(root);
            return;
        }
        for (Node& s : root.children) {
            // The head of a procedure call is marked here and not through visit(), which would
            // take it for a name in an expression. It is either the bare name or a node whose
            // first child is the name.
            if (s.kind == NodeKind::ProcedureCall) {
                m_derived = 0;
                Node& head = s.children[0];
                if (head.kind == NodeKind::Name) {
                    name(head, true, false);
                } else {
                    name(head.children[0], true, false);
                    // Child 0 is the name just marked; the rest holds the arguments, which are
                    // ordinary expressions.
                    for (size_t i = 1; i < head.children.size(); ++i)
                        visit(head.children[i]);
                }
            } else if (!s.isLeaf()) {
                statement(s);
            }
        }
    }

private:
    bool isWord(const Node& n, QStringView w) const
    {
        // Only an unquoted word matches, in any case: a quoted "DUAL" is a different token kind
        // and does not.
        return n.token >= 0 && t.token(n.token).kind == TokenKind::Word
            && t.tokenText(n.token).compare(w, Qt::CaseInsensitive) == 0;
    }

    void statement(Node& s)
    {
        // Numbers of unnamed subqueries start at 1 again in each statement.
        m_derived = 0;
        visit(s);
    }

    void visit(Node& n)
    {
        const Node* table = nullptr; // a table's name, marked here
        switch (n.kind) {
        case NodeKind::Leaf:
            leaf(n);
            return;
        case NodeKind::Name:
            name(n, false, false);
            return;
        case NodeKind::Select:
            // Must come before the recursion: it takes the (+) marks off and turns sources and
            // conditions into joins, and the loop below then visits the children as they now
            // stand.
            outerJoins(n);
            break;
        case NodeKind::Source:
            // A table's name is marked as such, so that a table called like a pseudo-column is not
            // replaced. A lone child that is no name is a subquery without an alias; it gets its
            // number before its children are visited, so an outer subquery has a lower number than
            // those inside it.
            if (n.children[0].kind == NodeKind::Name) {
                name(n.children[0], false, true);
                table = &n.children[0];
            } else if (n.children.size() == 1)
                n.derivedName = ++m_derived;
            break;
        case NodeKind::Insert:
        case NodeKind::Update:
        case NodeKind::Delete:
            // Only the first name is the table; names after it are visited as usual.
            for (Node& c : n.children)
                if (c.kind == NodeKind::Name) {
                    name(c, false, true);
                    table = &c;
                    break;
                }
            if (n.kind == NodeKind::Delete)
                n.deleteWithoutFrom = !isWord(n.children[1], u"FROM");
            break;
        case NodeKind::SetOp:
            if (isWord(n.children[0], u"MINUS"))
                n.children[0].replacement = QStringLiteral("EXCEPT");
            break;
        default:
            break;
        }
        // The table's name is told by its address and left out, as a second pass through name()
        // would treat it as a column.
        for (Node& c : n.children)
            if (&c != table)
                visit(c);
        switch (n.kind) {
        case NodeKind::Call:
            // With the parenthesis and commas counted as children, DECODE(a, 1, 'x') has its first
            // result 'x' at 6. The name's meaning and the literal's empty mark are both set by the
            // recursion above.
            if (n.children[0].meaning == NameMeaning::Decode && n.children.size() > 6)
                n.textResult = textLiteral(n.children[6]);
            break;
        case NodeKind::Compare:
            // Either side may be the column: c = 'abc' and 'abc' = c are marked, c = '12' is not.
            n.textAgainstNumber = n.children.size() == 3
                && ((n.children[0].kind == NodeKind::Name && textNoNumber(n.children[2]))
                    || (n.children[2].kind == NodeKind::Name && textNoNumber(n.children[0])));
            break;
        case NodeKind::SelectItem:
            // A single child means no alias. An expression is then named after its own source
            // text; plainColumn() needs the marks that name() has set on the child.
            if (n.children.size() == 1 && !plainColumn(n.children[0]))
                n.oracleName = t.serverText(n.first, n.last);
            break;
        case NodeKind::From:
            // FROM and one source whose name is the single unquoted word; a name with a schema
            // before it has three children and does not match.
            n.fromDual = n.children.size() == 2 && n.children[1].children[0].kind == NodeKind::Name
                && n.children[1].children[0].children.size() == 1
                && isWord(n.children[1].children[0].children[0], u"DUAL");
            break;
        default:
            break;
        }
    }

    void leaf(Node& n)
    {
        if (n.token < 0)
            return; // added by a rewrite
        const Token& tk = t.token(n.token);
        if (tk.kind == TokenKind::String) {
            // The server's empty text is NULL; N'...' is a text like any.
            const QString value = TokenValue(t.text(), tk);
            // A literal that opens with something other than a quote, such as N'it''s', is written
            // again from its value as 'it''s'.
            if (value.isEmpty())
                n.emptyText = true;
            else if (t.tokenText(n.token).front() != u'\'')
                n.replacement = sqlLiteral(value);
        } else if (tk.kind == TokenKind::Operator && t.tokenText(n.token) == u"^=") {
            n.replacement = QStringLiteral("<>");
        }
    }

    bool textLiteral(const Node& n) const
    {
        // Relies on leaf() having run on the node, since an empty literal is NULL and must not
        // count as text.
        return n.isLeaf() && n.token >= 0 && t.token(n.token).kind == TokenKind::String && !n.emptyText;
    }

    // A text that does not read as a number: the server converts it when it
    // is compared with a number, and raises.
    bool textNoNumber(const Node& n) const
    {
        if (!textLiteral(n))
            return false;
        bool number = false;
        // Blanks around the number are allowed: ' 12 ' and '1e3' read as numbers, '12a' does not.
        TokenValue(t.text(), t.token(n.token)).trimmed().toDouble(&number);
        return !number;
    }

    // A column as it stands (a, t.a, t.*, *): the engines name it as the
    // server does.
    bool plainColumn(const Node& e) const
    {
        // Among leaves only an operator is a plain column; a literal is an expression and needs a
        // name.
        if (e.kind == NodeKind::Leaf)
            return t.token(e.token).kind == TokenKind::Operator; // *
        // Pseudo-columns and functions that get parentheses are written differently from the
        // source, so they do not count as plain.
        return e.kind == NodeKind::Name && !e.parentheses
            && (e.meaning == NameMeaning::AsWritten || e.meaning == NameMeaning::SchemaObject);
    }

    // What a dotted chain of names stands for. procedure: the head of a
    // call of a block; table: the name of a table.
    void name(Node& n, bool procedure, bool table)
    {
        QStringList parts;
        bool quoted = false;
        // Names and dots alternate among the children, hence the step of 2: a.b.c has five
        // children and three parts.
        for (size_t i = 0; i < n.children.size(); i += 2) {
            const Token& tk = t.token(n.children[i].token);
            quoted = quoted || tk.kind == TokenKind::QuotedName;
            parts << (tk.kind == TokenKind::QuotedName ? TokenValue(t.text(), tk)
                                                       : t.tokenText(n.children[i].token).toString());
        }
        const QString lower = parts.join(QLatin1Char('.')).toLower();
        if (parts.size() > 1) {
            // A name under one of the host's schemas. Parentheses are added when the source left
            // them out and it is a procedure or a function listed as parameterless: with app.today
            // in that list, app.today in an expression is marked, app.today() is not.
            if (d.schemas.contains(parts.first().toLower())) {
                n.meaning = NameMeaning::SchemaObject;
                n.parentheses = !n.called && (procedure || d.parameterless.contains(lower));
            } else {
                // Other dotted names, such as t.a, stay as written unless they head a procedure
                // call.
                n.parentheses = procedure && !n.called;
            }
            return;
        }
        // A quoted name is only ever a name: "SYSDATE" in quotes is a column.
        if (quoted)
            return;
        if (procedure && !n.called) {
            n.meaning = NameMeaning::Procedure;
        } else if (!n.called && !table) {
            // The dialect's list is asked first, so sysdate gets its own meaning only when the
            // list does not hold it.
            const auto pseudo = d.pseudoColumns.constFind(lower);
            if (pseudo != d.pseudoColumns.constEnd()) {
                n.meaning = NameMeaning::PseudoColumn;
                n.replacement = *pseudo;
            } else if (lower == u"sysdate") {
                n.meaning = NameMeaning::Sysdate;
            }
        } else if (n.called && lower == u"nvl") {
            n.meaning = NameMeaning::Nvl;
        } else if (n.called && lower == u"decode") {
            n.meaning = NameMeaning::Decode;
        }
    }

    // ---- old-style outer joins

    // The name a source is known by in its query (alias, or the table's
    // last name), in capitals unless quoted.
    QString sourceName(const Node& source) const
    {
        // With more than one child the last one is the alias, which hides the table's name;
        // otherwise the last part of the table's name counts. A subquery without an alias yields
        // an empty name, which no mark can match.
        const Node& named = source.children.back();
        const Node* word = nullptr;
        if (source.children.size() > 1)
            word = &named;
        else if (source.children[0].kind == NodeKind::Name)
            word = &source.children[0].children.back();
        if (!word || word->token < 0)
            return QString();
        const Token& tk = t.token(word->token);
        // Capitals here and in qualifier() make b and B the same source, while a quoted "b" stays
        // apart.
        return tk.kind == TokenKind::QuotedName ? TokenValue(t.text(), tk)
                                                : t.tokenText(word->token).toString().toUpper();
    }

    QString qualifier(const Node& name) const
    {
        if (name.children.size() < 3)
            return QString();
        // The part before the last dot: in s.b.x, five children, index 2 is b.
        const Token& tk = t.token(name.children[name.children.size() - 3].token);
        return tk.kind == TokenKind::QuotedName
            ? TokenValue(t.text(), tk)
            : t.tokenText(name.children[name.children.size() - 3].token).toString().toUpper();
    }

    // The sources marked with (+) in a condition; the marks are removed.
    void collectMarks(Node& n, QStringList& marked) const
    {
        if (n.kind == NodeKind::OuterMark) {
            // A marked column without a qualifier is refused, as the tree alone cannot tell which
            // source it belongs to.
            const QString q = qualifier(n.children[0]);
            if (q.isEmpty())
                throw DatabaseError(
                    QStringLiteral("ORA-00918: column ambiguously defined (%1)").arg(WriteOracle(t, n.children[0])));
            if (!marked.contains(q))
                marked << q;
            // Moved out through a local first: the name lives inside n, and assigning it straight
            // to n would overwrite the node that holds it.
            Node name = std::move(n.children[0]);
            n = std::move(name);
            return;
        }
        if (n.kind == NodeKind::Query)
            return; // a subquery's marks are its own
        for (Node& c : n.children)
            collectMarks(c, marked);
    }

    // SELECT ... FROM a, b WHERE a.id = b.id(+) AND b.x(+) = 1: b becomes
    // LEFT JOIN b ON a.id = b.id AND b.x = 1; the other sources are joined
    // on nothing, as the comma did.
    void outerJoins(Node& select)
    {
        Node* from = nullptr;
        Node* where = nullptr;
        size_t whereAt = 0;
        for (size_t i = 0; i < select.children.size(); ++i) {
            Node& c = select.children[i];
            if (c.kind == NodeKind::From)
                from = &c;
            else if (c.kind == NodeKind::Clause && isWord(c.children[0], u"WHERE")) {
                where = &c;
                whereAt = i;
            }
        }
        // Without a mark nothing is touched and the commas in FROM stay.
        if (!from || !where || !hasMark(where->children[1]))
            return;
        // From here on nodes are moved out of the tree, and FROM and WHERE are only filled again
        // at the end. A throw in between leaves the tree partly emptied, so it must not be used
        // after one.
        std::vector<Node> conjuncts;
        Node& condition = where->children[1];
        // Only a chain joined wholly by AND is taken apart, with conditions at even places and
        // words at odd ones. With an OR in the chain the whole condition stays one piece.
        bool allAnd = condition.kind == NodeKind::Logic;
        for (size_t i = 1; allAnd && i < condition.children.size(); i += 2)
            allAnd = isWord(condition.children[i], u"AND");
        if (allAnd) {
            for (size_t i = 0; i < condition.children.size(); i += 2)
                conjuncts.push_back(std::move(condition.children[i]));
        } else {
            conjuncts.push_back(std::move(condition));
        }
        // Commas are dropped here; names and on below run parallel to sources, index by index.
        std::vector<Node> sources;
        for (size_t i = 1; i < from->children.size(); ++i) {
            Node& c = from->children[i];
            if (c.kind == NodeKind::Join)
                throw DatabaseError(
                    QStringLiteral("ORA-25156: old style outer join (+) cannot be used with ANSI joins"));
            if (c.kind == NodeKind::Source)
                sources.push_back(std::move(c));
        }
        std::vector<QString> names;
        for (const Node& s : sources)
            names.push_back(sourceName(s));
        std::vector<std::vector<Node>> on(sources.size());
        std::vector<Node> remaining;
        for (Node& c : conjuncts) {
            QStringList marked;
            collectMarks(c, marked);
            // Unmarked conditions stay in WHERE and filter after the joins: b.y = 2 without a mark
            // still drops the rows where b found no match.
            if (marked.isEmpty()) {
                remaining.push_back(std::move(c));
                continue;
            }
            if (marked.size() > 1)
                throw DatabaseError(QStringLiteral("ORA-01468: a predicate may reference only one outer-joined table"));
            const auto at = std::find(names.begin(), names.end(), marked.first());
            if (at == names.end())
                throw DatabaseError(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(marked.first()));
            on[size_t(at - names.begin())].push_back(std::move(c));
        }
        // The FROM word comes first, then the sources without marks, then the outer-joined ones,
        // so that an ON can refer to them whatever the written order: FROM b, a WHERE a.id =
        // b.id(+) becomes FROM a LEFT JOIN b.
        std::vector<Node> list{std::move(from->children[0])};
        bool firstInner = true;
        for (size_t i = 0; i < sources.size(); ++i) {
            if (!on[i].empty())
                continue;
            if (firstInner) {
                list.push_back(std::move(sources[i]));
                firstInner = false;
            } else {
                std::vector<Node> j{added(QStringLiteral("JOIN")), std::move(sources[i]),
                                    added(QStringLiteral("ON 1 = 1"))};
                list.push_back(MakeNode(NodeKind::Join, std::move(j)));
            }
        }
        // Each source is marked, so none is left to stand first in FROM.
        if (firstInner)
            throw DatabaseError(QStringLiteral("ORA-01416: two tables cannot be outer-joined to each other"));
        for (size_t i = 0; i < sources.size(); ++i) {
            if (on[i].empty())
                continue;
            std::vector<Node> j{added(QStringLiteral("LEFT JOIN")), std::move(sources[i]), added(QStringLiteral("ON"))};
            j.push_back(both(std::move(on[i])));
            list.push_back(MakeNode(NodeKind::Join, std::move(j)));
        }
        *from = MakeNode(NodeKind::From, std::move(list));
        // When each condition went to an ON, the whole WHERE clause goes, as the word cannot stand
        // alone.
        if (remaining.empty())
            select.children.erase(select.children.begin() + std::ptrdiff_t(whereAt));
        else
            where->children[1] = both(std::move(remaining));
    }

    // A single condition is returned as it is; more are chained with added ANDs in the same
    // alternating shape that outerJoins() takes apart.
    static Node both(std::vector<Node>&& conditions)
    {
        if (conditions.size() == 1)
            return std::move(conditions.front());
        std::vector<Node> c;
        for (Node& n : conditions) {
            if (!c.empty())
                c.push_back(added(QStringLiteral("AND")));
            c.push_back(std::move(n));
        }
        return MakeNode(NodeKind::Logic, std::move(c));
    }

    static bool hasMark(const Node& n)
    {
        if (n.kind == NodeKind::OuterMark)
            return true;
        // Stops where collectMarks() stops; a subquery's marks are handled when visit() reaches
        // its own select.
        if (n.kind == NodeKind::Query)
            return false;
        for (const Node& c : n.children)
            if (hasMark(c))
                return true;
        return false;
    }

    SqlTree& t;
    const Dialect& d;
    int m_derived = 0;
};

} // namespace

void RewriteOracleMeaning(SqlTree& tree, const Dialect& dialect) { Rewriter(tree, dialect).run(); }

} // namespace orvex::db
