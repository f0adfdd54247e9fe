#include "platform/db/postgresql/PostgresEmitter.h"

#include "platform/db/Error.h"
#include "platform/db/SqlParser.h"

#include <algorithm>
#include <optional>

namespace orvex::db::pg {

namespace {

// The value of a text literal 'x' written as it stands (nothing for
// anything else).
std::optional<QString> literalText(const QString& written)
{
    const QString t = written.trimmed();
    if (t.size() < 2 || t.front() != u'\'' || t.back() != u'\'')
        return std::nullopt;
    const std::vector<Token> tokens = Tokenize(t);
    if (tokens.size() != 1 || tokens[0].kind != TokenKind::String)
        return std::nullopt;
    return TokenValue(t, tokens[0]);
}

QString textOf(const QString& value)
{
    return literalText(value) ? value : QStringLiteral("orvex.ora_text(") + value + QLatin1Char(')');
}

// A mask of digit positions (9, 0), group and decimal characters (",", ".",
// G, D) and FM; raises ORA-01481 for digits among letters that no date mask
// has ("XX9").
bool isNumberMask(const QString& mask)
{
    const QString body = mask.startsWith(QLatin1String("FM"), Qt::CaseInsensitive) ? mask.mid(2) : mask;
    static const QString numberChars = QStringLiteral("90,.GD");
    static const QString dateLetters = QStringLiteral("YMDHSAPRQWJIC");
    bool digits = false, dateLetter = false, other = false;
    for (const QChar c : body) {
        digits = digits || c == u'9' || c == u'0';
        dateLetter = dateLetter || dateLetters.contains(c.toUpper());
        other = other || !numberChars.contains(c.toUpper());
    }
    if (digits && other && !dateLetter)
        throw DatabaseError(QStringLiteral("ORA-01481: invalid number format model"));
    return digits && !other;
}

QString sqlText(const QString& value)
{
    return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// to_char(x, 'mask') for a number mask: PostgreSQL's to_char of the number
// as a decimal (2.675 rounds up as the server's NUMBER does), the group and
// decimal characters fixed (G and D follow the server's locale otherwise),
// and a number that does not fit written as the server writes it: "#" in
// every position of the mask plus the sign's.
QString numberMask(const QString& value, const QString& mask)
{
    QString fixed;
    int width = 0;
    const bool fm = mask.startsWith(QLatin1String("FM"), Qt::CaseInsensitive);
    for (qsizetype i = fm ? 2 : 0; i < mask.size(); ++i) {
        const QChar c = mask[i].toUpper();
        if (c == u'G')
            fixed += QLatin1Char(',');
        else if (c == u'D')
            fixed += QLatin1Char('.');
        else
            fixed += c;
        ++width;
    }
    if (fm)
        fixed.prepend(QStringLiteral("FM"));
    return QStringLiteral("regexp_replace(to_char(CAST(") + value + QStringLiteral(" AS numeric), ") + sqlText(fixed)
        + QStringLiteral("), '^.*#.*$', '") + QString(width + 1, QLatin1Char('#')) + QStringLiteral("')");
}

} // namespace

void PostgresEmitter::parameter(const Node& n, int index)
{
    m_slots.push_back(index);
    put(n, QLatin1Char('$') + QString::number(m_slots.size()));
}

QString PostgresEmitter::inSchema(const QString& name) const
{
    const qsizetype cut = name.indexOf(QLatin1String("__"));
    if (cut > 0 && m_dialect.schemas.contains(name.left(cut).toLower()))
        return name.left(cut) + QLatin1Char('.') + name.mid(cut + 2);
    return name;
}

void PostgresEmitter::name(const Node& n)
{
    const Node& head = n.children[0];
    const QString called = n.parentheses ? QStringLiteral("()") : QString();
    switch (n.meaning) {
    case NameMeaning::AsWritten:
        if (n.children.size() == 1 && m_tree.token(head.token).kind == TokenKind::Word)
            put(head, inSchema(leafText(head)));
        else
            writeChildren(n);
        raw(called);
        return;
    case NameMeaning::SchemaObject: {
        const QStringList parts = nameParts(n);
        put(head, (parts.first() + QLatin1Char('.') + parts.mid(1).join(QStringLiteral("__"))).toLower() + called);
        return;
    }
    case NameMeaning::PseudoColumn:
        put(head, inSchema(n.replacement) + QStringLiteral("()"));
        return;
    case NameMeaning::Sysdate:
        put(head, QStringLiteral("localtimestamp(0)"));
        return;
    case NameMeaning::Nvl:
        put(head, QStringLiteral("coalesce"));
        return;
    case NameMeaning::Decode:
        put(head, leafText(head));
        return;
    case NameMeaning::Procedure:
        put(head, inSchema(nameParts(n).first().toLower()) + QStringLiteral("()"));
        return;
    }
}

void PostgresEmitter::call(const Node& n)
{
    const Node& callee = n.children[0];
    const std::vector<const Node*> args = arguments(n);
    static const QSet<QString> rewritten{
        QStringLiteral("decode"), QStringLiteral("to_char"), QStringLiteral("to_number"), QStringLiteral("to_date"),
        QStringLiteral("substr"), QStringLiteral("trunc"),   QStringLiteral("trim"),      QStringLiteral("ltrim"),
        QStringLiteral("rtrim"),  QStringLiteral("upper"),   QStringLiteral("lower")};
    const bool single = callee.children.size() == 1 && m_tree.token(callee.children[0].token).kind == TokenKind::Word;
    const QString lower = single ? m_tree.tokenText(callee.children[0].token).toString().toLower() : QString();
    const size_t argc = args.size();
    const bool known = single && !args.empty() && rewritten.contains(lower) && !(lower == u"decode" && argc < 3)
        && !((lower == u"to_number" || lower == u"to_date") && argc > 2)
        && !((lower == u"upper" || lower == u"lower" || lower == u"trim" || lower == u"ltrim" || lower == u"rtrim")
             && argc != 1);
    // to_char: without a mask, or with a number mask.
    bool numberMaskCall = false;
    if (known && lower == u"to_char" && argc == 2) {
        const Node& mask = *args[1];
        numberMaskCall = mask.isLeaf() && m_tree.token(mask.token).kind == TokenKind::String && !mask.emptyText
            && isNumberMask(TokenValue(m_tree.text(), m_tree.token(mask.token)));
    }
    if (!known || (lower == u"to_char" && argc > 1 && !numberMaskCall)) {
        writeChildren(n);
        return;
    }
    raw(gapBefore(n));
    raw(callText(lower, args));
}

// The call in PostgreSQL's terms, its arguments written for it.
QString PostgresEmitter::callText(const QString& lower, const std::vector<const Node*>& nodes)
{
    QStringList args;
    for (const Node* a : nodes)
        args << capture(*a).trimmed();
    const QString list = args.join(QStringLiteral(", "));
    const qsizetype argc = args.size();
    if (lower == u"decode") {
        // NULL matches NULL; the expression is compared with each search
        // value. The result has the type of the first: after a text, a
        // number is its text.
        const bool text = literalText(args[2]).has_value();
        const auto result = [&](const QString& r) {
            return text && !literalText(r) && r != u"NULL" ? QStringLiteral("orvex.ora_text(") + r + QLatin1Char(')')
                                                           : r;
        };
        QString out = QStringLiteral("CASE");
        qsizetype k = 1;
        for (; k + 1 < argc; k += 2)
            out += QStringLiteral(" WHEN (") + args[0] + QStringLiteral(") IS NOT DISTINCT FROM (") + args[k]
                + QStringLiteral(") THEN ") + result(args[k + 1]);
        if (k < argc)
            out += QStringLiteral(" ELSE ") + result(args[k]);
        return out + QStringLiteral(" END");
    }
    if (lower == u"to_char" && argc == 1)
        return QStringLiteral("orvex.ora_to_char(") + list + QLatin1Char(')');
    if (lower == u"to_char")
        return numberMask(args[0], *literalText(args[1]));
    if (lower == u"to_number")
        // Blanks around, the session's decimal comma.
        return QStringLiteral("CAST(nullif(btrim(translate(CAST(") + args[0]
            + QStringLiteral(" AS text), ',', '.')), '') AS numeric)");
    if (lower == u"to_date")
        return QStringLiteral("CAST(to_timestamp(") + args[0] + QStringLiteral(", ")
            + (argc == 2 ? args[1] : QStringLiteral("'DD/MM/YYYY HH24:MI:SS'")) + QStringLiteral(") AS timestamp)");
    // A number in capitals is its text as the server writes it.
    if (lower == u"upper" || lower == u"lower")
        return lower + QStringLiteral("(orvex.ora_text(") + list + QStringLiteral("))");
    if (lower == u"substr" || lower == u"trunc")
        return QStringLiteral("orvex.ora_") + lower + QLatin1Char('(') + list + QLatin1Char(')');
    // trim, ltrim, rtrim: all blanks give NULL.
    return QStringLiteral("nullif(") + (lower == u"trim" ? QStringLiteral("btrim") : lower)
        + QStringLiteral("(orvex.ora_text(") + list + QStringLiteral(")), '')");
}

// ||, + and - left to right. || is PostgreSQL's concat, which skips NULLs
// as the server's || does (all of them NULL gives NULL, not an empty text;
// numbers written as the server writes them); + and - depend on the
// operands' types (numbers, dates, texts read as numbers): the host's
// overloads.
void PostgresEmitter::chain(const Node& n)
{
    const auto& c = n.children;
    raw(gapBefore(n));
    QString acc = capture(c[0]).trimmed();
    int calls = 0;
    for (size_t i = 1; i < c.size(); i += 2) {
        // Each operator nests one call: as deep as the server reads.
        if (++calls > MaxSqlNesting)
            throw DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement (expression nested too deeply)"));
        if (isOperator(c[i], u"||")) {
            QStringList texts{textOf(acc)};
            for (;; i += 2) {
                texts << textOf(capture(c[i + 1]).trimmed());
                if (!(i + 2 < c.size() && isOperator(c[i + 2], u"||")))
                    break;
            }
            acc = QStringLiteral("nullif(concat(") + texts.join(QStringLiteral(", ")) + QStringLiteral("), '')");
            continue;
        }
        const QString right = capture(c[i + 1]).trimmed();
        if (acc == u"NULL" || right == u"NULL")
            acc = QStringLiteral("NULL");
        else
            acc = (isOperator(c[i], u"+") ? QStringLiteral("orvex.ora_add(") : QStringLiteral("orvex.ora_sub(")) + acc
                + QStringLiteral(", ") + right + QLatin1Char(')');
    }
    raw(acc);
}

// The server compares a number or a date with LIKE as text; PostgreSQL has
// LIKE for texts only: the operand on the left is read as text.
void PostgresEmitter::like(const Node& n)
{
    raw(gapBefore(n));
    raw(QStringLiteral("orvex.ora_text("));
    write(n.children[0]);
    raw(QStringLiteral(")"));
    writeChildren(n, 1);
}

// PostgreSQL selects without a table: FROM dual goes.
void PostgresEmitter::from(const Node& n)
{
    if (!n.fromDual)
        writeChildren(n);
}

// The rows of a session object live in the session's settings
// (host/schema/postgresql/50_session.sql): what an INSERT or DELETE would
// add or remove is gathered as JSON rows and handed to the host's function,
// so that nothing is written and a hot standby runs it as well. One result
// row per row added or removed gives the count an INSERT or DELETE gives.
QString PostgresEmitter::sessionObject(const Node& table) const
{
    const QString lower = nameParts(table).join(QLatin1Char('.')).toLower();
    return m_dialect.sessionObjects.contains(lower) ? lower : QString();
}

void PostgresEmitter::insert(const Node& n)
{
    // INSERT INTO t (columns) VALUES (...) | query; without the column list
    // the rows' names are unknown here, and the view's trigger takes it.
    const QString object = sessionObject(n.children[2]);
    if (object.isEmpty() || n.children.size() != 5 || n.children[3].kind != NodeKind::Paren) {
        writeChildren(n);
        return;
    }
    raw(QStringLiteral("SELECT FROM orvex.inserir_linhas_sessao(%1, (SELECT coalesce(jsonb_agg(to_jsonb(orvex_linha)),"
                       " '[]') FROM (")
            .arg(sqlText(object)));
    write(n.children[4]);
    raw(QStringLiteral(") AS orvex_linha"));
    write(n.children[3]);
    raw(QStringLiteral("))"));
}

void PostgresEmitter::remove(const Node& n)
{
    const auto table =
        std::find_if(n.children.begin(), n.children.end(), [](const Node& c) { return c.kind == NodeKind::Name; });
    const QString object = table == n.children.end() ? QString() : sessionObject(*table);
    if (object.isEmpty()) {
        SqlEmitter::remove(n);
        return;
    }
    raw(QStringLiteral("SELECT FROM orvex.apagar_linhas_sessao(%1, (SELECT coalesce(jsonb_agg(to_jsonb(orvex_linha)),"
                       " '[]') FROM (SELECT * FROM")
            .arg(sqlText(object)));
    for (auto it = table; it != n.children.end(); ++it)
        write(*it);
    raw(QStringLiteral(") AS orvex_linha))"));
}

// PostgreSQL names an expression column after its function or not at all:
// every unnamed expression gets the server's name.
bool PostgresEmitter::needsName(const QString&, const QString&) const { return true; }

TranslatedStatement PostgresEmitter::setRole(const Node& n)
{
    TranslatedStatement st;
    QString password = QStringLiteral("NULL");
    if (n.children.size() > 3) {
        st.boundTexts << wordOrName(n.children[5]);
        password = QStringLiteral("$1");
    }
    st.sql = QStringLiteral("SELECT orvex.set_role(%1, %2)").arg(sqlLiteral(wordOrName(n.children[2])), password);
    return st;
}

} // namespace orvex::db::pg
