#include "platform/db/sqlite/SqliteEmitter.h"

#include <algorithm>

namespace orvex::db::sqlite {

// Every occurrence of a parameter is a slot of its own, written "?": SQLite
// numbers them in order without looking anything up (with "?NNN" it searches
// its list of names for each, which grows quadratically with thousands of
// parameters).
void SqliteEmitter::parameter(const Node& n, int index)
{
    put(n, QStringLiteral("?"));
    m_slots.push_back(index);
}

// The host's schema objects flattened, each "." becoming "__"
// (ORVEX.PKG_ORVEX.GET_EMPRESA -> orvex__pkg_orvex__get_empresa).
void SqliteEmitter::name(const Node& n)
{
    const Node& head = n.children[0];
    const QString called = n.parentheses ? QStringLiteral("()") : QString();
    switch (n.meaning) {
    case NameMeaning::AsWritten:
        writeChildren(n);
        raw(called);
        return;
    case NameMeaning::SchemaObject:
        put(head, nameParts(n).join(QStringLiteral("__")).toLower() + called);
        return;
    case NameMeaning::PseudoColumn:
        put(head, n.replacement + QStringLiteral("()"));
        return;
    case NameMeaning::Sysdate:
        put(head, QStringLiteral("orvex_sysdate()"));
        return;
    case NameMeaning::Nvl:
        put(head, QStringLiteral("coalesce"));
        return;
    case NameMeaning::Decode:
        put(head, leafText(head));
        return;
    case NameMeaning::Procedure:
        put(head, nameParts(n).first().toLower() + QStringLiteral("()"));
        return;
    }
}

// a || b - c + d: each run of || one orvex_concat (NULL as empty text), each
// + and - an orvex_add / orvex_sub (numbers, and date +- days, date - date in
// days): orvex_add(orvex_sub(orvex_concat(a, b), c), d).
void SqliteEmitter::chain(const Node& n)
{
    const auto& c = n.children;
    const auto concat = [&](size_t i) { return i < c.size() && isOperator(c[i], u"||"); };
    QStringList calls;
    for (size_t i = 1; i < c.size(); i += 2) {
        if (concat(i) && i >= 3 && concat(i - 2))
            continue; // the same run
        calls << (concat(i)                    ? QStringLiteral("orvex_concat(")
                      : isOperator(c[i], u"+") ? QStringLiteral("orvex_add(")
                                               : QStringLiteral("orvex_sub("));
    }
    std::reverse(calls.begin(), calls.end());
    raw(gapBefore(n));
    raw(calls.join(QString()));
    write(c[0]);
    for (size_t i = 1; i < c.size(); i += 2) {
        raw(m_tree.gap(c[i].token) + QLatin1Char(','));
        write(c[i + 1]);
        if (!(concat(i) && concat(i + 2)))
            raw(QStringLiteral(")"));
    }
}

// A text compared with a number: the server converts the text and raises
// ORA-01722 when it is no number; SQLite compares a number with a text as
// different. "col = 'x'" becomes "CASE WHEN orvex_number_text(col, 'x')
// THEN col = 'x' END", which raises on a row whose column holds a number.
// One term: beside a separate "col = 'x'" term SQLite would put 'x' in place
// of col in the check.
void SqliteEmitter::compare(const Node& n)
{
    if (!n.textAgainstNumber) {
        writeChildren(n);
        return;
    }
    const bool nameFirst = n.children[0].kind == NodeKind::Name;
    const Node& column = n.children[nameFirst ? 0 : 2];
    const Node& text = n.children[nameFirst ? 2 : 0];
    const QString columnText = capture(column);
    raw(gapBefore(n));
    raw(QStringLiteral("CASE WHEN orvex_number_text(%1, %2) THEN ").arg(columnText, leafText(text)));
    writeChildren(n);
    raw(QStringLiteral(" END"));
}

// SQLite names a column by its text as written.
bool SqliteEmitter::needsName(const QString& written, const QString& oracleName) const { return written != oracleName; }

// SET ROLE r [IDENTIFIED BY p]: the host's orvex_set_role(r, p), the
// password bound, so that no text made from the statement shows it.
TranslatedStatement SqliteEmitter::setRole(const Node& n)
{
    TranslatedStatement st;
    const QString role = wordOrName(n.children[2]);
    QString password = QStringLiteral("NULL");
    if (n.children.size() > 3) {
        st.boundTexts << wordOrName(n.children[5]);
        password = QStringLiteral("?");
    }
    st.sql = QStringLiteral("SELECT orvex_set_role(%1, %2)").arg(sqlLiteral(role), password);
    return st;
}

} // namespace orvex::db::sqlite
