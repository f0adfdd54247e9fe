/*
 * Holds one statement as text, tokens and tree, and turns nodes back into text. Nodes number only
 * the significant tokens; m_sig maps such a number to a place in m_tokens, and gap() recovers the
 * blanks and comments skipped between two neighbours. WriteOracle walks the leaves in order and
 * puts each one's gap before it, while DescribeNode and SameShape walk the same tree to print and
 * to compare it.
 */
#include "platform/db/SqlTree.h"

#include <QStringList>

namespace orvex::db {

// The tokens are offsets into text and significant holds ascending positions in tokens, so the
// three must come from the same statement.
SqlTree::SqlTree(QString text, std::vector<Token> tokens, std::vector<int> significant)
    : m_text(std::move(text))
    , m_tokens(std::move(tokens))
    , m_sig(std::move(significant))
{
}

Node MakeNode(NodeKind kind, std::vector<Node>&& children)
{
    Node n;
    n.kind = kind;
    n.children = std::move(children);
    // The span is taken from the outer children alone, so children must be in text order: spans
    // [2,2], [3,3] and [4,6] give [2,6]. An empty list has no front() to read.
    n.first = n.children.front().first;
    n.last = n.children.back().last;
    return n;
}

QString SqlTree::gap(int k) const
{
    // Token 0 has no predecessor to measure from; k - 1 would index m_sig at -1.
    if (k <= 0)
        return QString();
    QString g;
    for (int i = m_sig[size_t(k - 1)] + 1; i < m_sig[size_t(k)]; ++i) {
        const Token& t = m_tokens[size_t(i)];
        if (t.kind == TokenKind::Comment) {
            QString c = TokenText(m_text, t).toString();
            if (c.startsWith(QLatin1String("--")))
                c = QStringLiteral("/*") + c.mid(2).replace(QLatin1String("*/"), QLatin1String("* /"))
                    + QStringLiteral("*/");
            g += c;
        } else {
            g += TokenText(m_text, t).contains(u'\n') ? QStringLiteral("\n") : QStringLiteral(" ");
        }
    }
    return g;
}

// Both ends are included. All but quoted names goes to capitals, string literals too, and quoted
// names keep their quotes: sum( t."Val" ) gives SUM(T."Val").
QString SqlTree::serverText(int from, int to) const
{
    QString name;
    for (int k = from; k <= to; ++k)
        name += token(k).kind == TokenKind::QuotedName ? tokenText(k).toString() : tokenText(k).toString().toUpper();
    return name;
}

namespace {

const char* kindName(NodeKind k)
{
    switch (k) {
    case NodeKind::Leaf:
        return "Leaf";
    case NodeKind::Parameter:
        return "Parameter";
    case NodeKind::Name:
        return "Name";
    case NodeKind::Call:
        return "Call";
    case NodeKind::Over:
        return "Over";
    case NodeKind::Paren:
        return "Paren";
    case NodeKind::Case:
        return "Case";
    case NodeKind::Chain:
        return "Chain";
    case NodeKind::Product:
        return "Product";
    case NodeKind::Signed:
        return "Signed";
    case NodeKind::Compare:
        return "Compare";
    case NodeKind::Like:
        return "Like";
    case NodeKind::Predicate:
        return "Predicate";
    case NodeKind::Logic:
        return "Logic";
    case NodeKind::Not:
        return "Not";
    case NodeKind::OuterMark:
        return "OuterMark";
    case NodeKind::Query:
        return "Query";
    case NodeKind::With:
        return "With";
    case NodeKind::SetOp:
        return "SetOp";
    case NodeKind::Select:
        return "Select";
    case NodeKind::Values:
        return "Values";
    case NodeKind::SelectList:
        return "SelectList";
    case NodeKind::SelectItem:
        return "SelectItem";
    case NodeKind::From:
        return "From";
    case NodeKind::Source:
        return "Source";
    case NodeKind::Join:
        return "Join";
    case NodeKind::Clause:
        return "Clause";
    case NodeKind::OrderBy:
        return "OrderBy";
    case NodeKind::OrderItem:
        return "OrderItem";
    case NodeKind::Insert:
        return "Insert";
    case NodeKind::Update:
        return "Update";
    case NodeKind::Assignment:
        return "Assignment";
    case NodeKind::Delete:
        return "Delete";
    case NodeKind::Other:
        return "Other";
    case NodeKind::ProcedureCall:
        return "ProcedureCall";
    case NodeKind::Block:
        return "Block";
    case NodeKind::SetRole:
        return "SetRole";
    }
    // A kind added to NodeKind needs its own case above, or DescribeNode prints it as "?".
    return "?";
}

void writeLeaves(const SqlTree& tree, const Node& node, int first, QString& out)
{
    if (node.token >= 0) {
        // The gap before the first token belongs to what precedes the node, so a subtree is
        // written without a leading blank or comment.
        if (node.token != first)
            out += tree.gap(node.token);
        out += tree.tokenText(node.token);
        return;
    }
    for (const Node& c : node.children)
        writeLeaves(tree, c, first, out);
}

} // namespace

QString DescribeNode(const SqlTree& tree, const Node& node)
{
    // Only the kind Leaf prints bare; another kind that carries a token shows it inside its
    // brackets, as in Parameter(:id).
    if (node.kind == NodeKind::Leaf)
        return tree.tokenText(node.token).toString();
    QStringList parts;
    if (node.token >= 0)
        parts << tree.tokenText(node.token).toString();
    for (const Node& c : node.children)
        parts << DescribeNode(tree, c);
    return QLatin1String(kindName(node.kind)) + QLatin1Char('(') + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString WriteOracle(const SqlTree& tree, const Node& node)
{
    QString out;
    writeLeaves(tree, node, node.first, out);
    return out;
}

bool SameShape(const SqlTree& a, const Node& x, const SqlTree& b, const Node& y)
{
    if (x.kind != y.kind || x.children.size() != y.children.size())
        return false;
    if (x.token >= 0 || y.token >= 0) {
        if (x.token < 0 || y.token < 0)
            return false;
        const Token& s = a.token(x.token);
        const Token& t = b.token(y.token);
        if (s.kind != t.kind)
            return false;
        // Only words ignore case: nvl matches NVL, but :Id and :id differ, as do "Name" and "NAME"
        // in quotes.
        const Qt::CaseSensitivity cs = s.kind == TokenKind::Word ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return a.tokenText(x.token).compare(b.tokenText(y.token), cs) == 0;
    }
    for (size_t i = 0; i < x.children.size(); ++i)
        if (!SameShape(a, x.children[i], b, y.children[i]))
            return false;
    return true;
}

} // namespace orvex::db
