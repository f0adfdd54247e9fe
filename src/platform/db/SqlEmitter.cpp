/*
 * Turns a rewritten statement tree into SQL text by walking it depth first. statements() picks
 * what to run, statement() resets the output for each one, and write() sends every node either to
 * a hook that the engine's class overrides or on to its children. All text ends up in m_out
 * through raw(), while m_noGap names the one token whose leading blanks are not to be written
 * because they are unwanted or already out. The parameter names are shared by all statements of a
 * block, but the slots start afresh for each.
 */
#include "platform/db/SqlEmitter.h"

#include "platform/db/Error.h"

namespace orvex::db {

int ParameterNames::indexOf(const QString& name)
{
    // The first spelling met is the one listed: ":Id" followed by ":ID" gives one entry, "Id", and
    // the same index twice.
    const QString key = name.toLower();
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd())
        return *it;
    m_names << name;
    const int index = int(m_names.size()) - 1;
    m_index.insert(key, index);
    return index;
}

SqlEmitter::SqlEmitter(const SqlTree& tree, const Dialect& dialect, ParameterNames& parameters)
    : m_tree(tree)
    , m_dialect(dialect)
    , m_parameters(parameters)
{
}

std::vector<TranslatedStatement> SqlEmitter::statements()
{
    const Node& root = m_tree.root;
    std::vector<TranslatedStatement> out;
    if (root.kind == NodeKind::SetRole) {
        out.push_back(setRole(root));
        return out;
    }
    if (root.kind != NodeKind::Block) {
        out.push_back(statement(root, QString()));
        return out;
    }
    // A procedure call runs as a SELECT of the call, since the prefix is put before it; leaves
    // directly under the block are skipped because they are not statements.
    for (const Node& s : root.children) {
        if (s.kind == NodeKind::ProcedureCall)
            out.push_back(statement(s, QStringLiteral("SELECT ")));
        else if (!s.isLeaf())
            out.push_back(statement(s, QString()));
    }
    // A block with nothing to run still yields one statement, so the result is never an empty
    // list.
    if (out.empty())
        out.push_back(TranslatedStatement{QStringLiteral("SELECT NULL"), {}, {}});
    return out;
}

TranslatedStatement SqlEmitter::statement(const Node& s, const QString& prefix)
{
    m_out = prefix;
    m_slots.clear();
    // Suppresses the blanks and comments before the first token, so the text starts with the
    // prefix or the statement itself.
    m_noGap = s.first;
    write(s);
    TranslatedStatement st;
    st.sql = m_out;
    st.parameterOfSlot = m_slots;
    return st;
}

void SqlEmitter::write(const Node& n)
{
    switch (n.kind) {
    case NodeKind::Leaf:
        put(n, leafText(n));
        return;
    case NodeKind::Parameter:
        parameter(n, m_parameters.indexOf(ParameterName(m_tree.text(), m_tree.token(n.token)).toString()));
        return;
    case NodeKind::Name:
        name(n);
        return;
    case NodeKind::Call:
        call(n);
        return;
    case NodeKind::Chain:
        chain(n);
        return;
    case NodeKind::Compare:
        compare(n);
        return;
    case NodeKind::Like:
        like(n);
        return;
    case NodeKind::From:
        from(n);
        return;
    case NodeKind::SelectItem:
        selectItem(n);
        return;
    case NodeKind::OrderItem:
        orderItem(n);
        return;
    case NodeKind::Source:
        writeChildren(n);
        // A subquery in FROM needs a name on PostgreSQL; the server reads
        // one without.
        if (n.derivedName > 0)
            raw(QStringLiteral(" orvex_from") + QString::number(n.derivedName));
        return;
    case NodeKind::Insert:
        insert(n);
        return;
    case NodeKind::Delete:
        remove(n);
        return;
    case NodeKind::OuterMark:
        // An outer mark that is still in the tree when it is written has no form here, so the
        // translation stops with the server's own kind of error.
        throw DatabaseError(
            QStringLiteral("ORA-00933: SQL command not properly ended (%1)").arg(WriteOracle(m_tree, n)));
    default:
        writeChildren(n);
        return;
    }
}

void SqlEmitter::remove(const Node& n)
{
    // "DELETE t" becomes "DELETE FROM t"; the remaining children follow from index 1 because the
    // keyword is already written.
    put(n.children[0], n.deleteWithoutFrom ? QStringLiteral("DELETE FROM") : leafText(n.children[0]));
    writeChildren(n, 1);
}

void SqlEmitter::writeChildren(const Node& n, size_t from)
{
    for (size_t i = from; i < n.children.size(); ++i)
        write(n.children[i]);
}

void SqlEmitter::put(const Node& leaf, const QString& text)
{
    // A negative token marks a leaf with no place in the source text, so there is no gap to copy
    // and a single blank separates it from what precedes it.
    if (leaf.token < 0) {
        raw(QLatin1Char(' ') + text);
        return;
    }
    if (leaf.token != m_noGap)
        raw(m_tree.gap(leaf.token));
    raw(text);
}

void SqlEmitter::raw(const QString& text)
{
    // Two rewritten pieces side by side must not open a comment.
    if (!m_out.isEmpty() && !text.isEmpty()) {
        // For example, "a -" followed by "-1" comes out as "a - -1".
        const QChar before = m_out.back(), after = text.front();
        if ((before == u'/' && after == u'*') || (before == u'-' && after == u'-'))
            m_out += QLatin1Char(' ');
    }
    m_out += text;
}

QString SqlEmitter::gapBefore(const Node& n)
{
    if (n.first < 0 || n.first == m_noGap)
        return QString();
    // Marks the gap as taken, so that neither the node's first leaf nor a second call here writes
    // it again.
    m_noGap = n.first;
    return m_tree.gap(n.first);
}

QString SqlEmitter::capture(const Node& n)
{
    QString saved;
    // The output so far is set aside and write() fills an empty buffer, which the second swap
    // hands back. m_slots is not set aside, so slots recorded by a hook during the capture stay
    // recorded even if the caller drops the text.
    std::swap(saved, m_out);
    const int savedNoGap = m_noGap;
    m_noGap = n.first;
    write(n);
    m_noGap = savedNoGap;
    std::swap(saved, m_out);
    return saved;
}

QString SqlEmitter::leafText(const Node& leaf) const
{
    if (leaf.emptyText)
        return QStringLiteral("NULL");
    // Checked before the token is looked up, since a leaf with a replacement need not have a
    // token.
    if (!leaf.replacement.isEmpty())
        return leaf.replacement;
    const Token& tk = m_tree.token(leaf.token);
    const QStringView text = m_tree.tokenText(leaf.token);
    if (tk.kind == TokenKind::Word)
        return text.toString().toUpper(); // unquoted names fold to capitals, as on the server
    // The server divides numbers as decimals; the engines divide two
    // integers as integers. "a / b" becomes "a * 1.0 / b", which parses alike.
    if (tk.kind == TokenKind::Operator && text == u"/")
        return QStringLiteral("* 1.0 /");
    return text.toString();
}

std::vector<const Node*> SqlEmitter::arguments(const Node& call) const
{
    // The children are taken as name, opening parenthesis, arguments with commas between them,
    // closing parenthesis: for "f(a, b)" the arguments are at 2 and 4. A call without arguments
    // gives an empty list too, so an empty result alone does not tell it from a call that is not a
    // plain list.
    std::vector<const Node*> args;
    const auto& c = call.children;
    if (c.size() < 3 || c.back().kind == NodeKind::Over)
        return {};
    for (size_t i = 2; i + 1 < c.size(); i += 2) {
        if (isOperator(c[i], u"*") || isWord(c[i], u"DISTINCT") || isWord(c[i], u"ALL") || isWord(c[i], u"UNIQUE"))
            return {};
        args.push_back(&c[i]);
        if (i + 1 < c.size() - 1 && !(c[i + 1].isLeaf() && m_tree.tokenText(c[i + 1].token) == u","))
            return {}; // AS, FROM
    }
    return args;
}

bool SqlEmitter::isOperator(const Node& n, QStringView op) const
{
    return n.isLeaf() && n.token >= 0 && m_tree.token(n.token).kind == TokenKind::Operator
        && m_tree.tokenText(n.token) == op;
}

bool SqlEmitter::isWord(const Node& n, QStringView w) const
{
    // A quoted name is a different token kind, so a column named "ALL" in quotes is not taken for
    // the keyword.
    return n.isLeaf() && n.token >= 0 && m_tree.token(n.token).kind == TokenKind::Word
        && m_tree.tokenText(n.token).compare(w, Qt::CaseInsensitive) == 0;
}

QStringList SqlEmitter::nameParts(const Node& name) const
{
    QStringList parts;
    // Every second child is a separator: "s.t.c" has its parts at 0, 2 and 4.
    for (size_t i = 0; i < name.children.size(); i += 2)
        parts << wordOrName(name.children[i]);
    return parts;
}

QString SqlEmitter::wordOrName(const Node& leaf) const
{
    const Token& tk = m_tree.token(leaf.token);
    return tk.kind == TokenKind::QuotedName ? TokenValue(m_tree.text(), tk) : m_tree.tokenText(leaf.token).toString();
}

QString SqlEmitter::quotedName(const QString& name)
{
    // A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the name early.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString SqlEmitter::sqlLiteral(const QString& value)
{
    QString s = value;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The server names a result column that has no alias after the expression
// as written: unquoted text in capitals, blanks dropped ("A||B",
// "SYSDATE+1", ":X", "NVL(A,0)"). The item gets that name where the engine
// would name it otherwise, so that no rewriting shows in the names.
void SqlEmitter::selectItem(const Node& n)
{
    if (n.oracleName.isEmpty()) {
        writeChildren(n);
        return;
    }
    // The gap goes out first, so that the captured text holds only the expression and needsName
    // can compare it without leading blanks or comments.
    raw(gapBefore(n));
    const QString written = capture(n.children[0]);
    raw(written);
    if (needsName(written, n.oracleName))
        raw(QStringLiteral(" AS ") + quotedName(n.oracleName));
}

// The server sorts NULL after every value in ascending order and before
// them in descending order; SQLite does the opposite.
void SqlEmitter::orderItem(const Node& n)
{
    writeChildren(n);
    // An explicit NULLS FIRST or NULLS LAST is the last pair of children, with or without ASC or
    // DESC before it, and is left as written. Otherwise "a DESC" gets NULLS FIRST, and "a" or "a
    // ASC" gets NULLS LAST.
    const bool nulls = n.children.size() > 2 && isWord(n.children[n.children.size() - 2], u"NULLS");
    if (!nulls)
        raw(n.children.size() > 1 && isWord(n.children[1], u"DESC") ? QStringLiteral(" NULLS FIRST")
                                                                    : QStringLiteral(" NULLS LAST"));
}

} // namespace orvex::db
