#include "platform/db/Translator.h"

#include "platform/db/Error.h"
#include "platform/db/OracleRewrite.h"
#include "platform/db/SqlParser.h"
#include "platform/db/SqliteEmitter.h"
#include "platform/db/Tokenizer.h"

#include <algorithm>
#include <optional>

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

namespace {

bool isWord(QStringView text, const Token& t, QStringView word)
{
    return t.kind == TokenKind::Word && TokenText(text, t).compare(word, Qt::CaseInsensitive) == 0;
}

bool isPunct(QStringView text, const Token& t, char16_t c)
{
    return t.kind == TokenKind::Punct && text[t.begin] == QChar(c);
}

QString sqlLiteral(const QString& v)
{
    QString s = v;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// Words that start, join or end clauses: never an operand of an operator.
bool isKeywordText(QStringView w)
{
    static const char16_t* const keywords[] = {
        u"SELECT",  u"FROM",      u"WHERE", u"AND",    u"OR",        u"NOT",    u"IN",   u"IS",    u"LIKE",
        u"BETWEEN", u"THEN",      u"ELSE",  u"WHEN",   u"AS",        u"ON",     u"JOIN", u"GROUP", u"ORDER",
        u"BY",      u"HAVING",    u"UNION", u"ALL",    u"DISTINCT",  u"ESCAPE", u"CASE", u"END",   u"SET",
        u"VALUES",  u"INTERSECT", u"MINUS", u"EXCEPT", u"PRIOR",     u"UNIQUE", u"INTO", u"USING", u"WITH",
        u"OVER",    u"EXISTS",    u"ANY",   u"SOME",   u"PARTITION", u"INNER",  u"LEFT", u"RIGHT", u"FULL",
        u"OUTER",   u"CROSS",     u"ASC",   u"DESC",   u"NULLS",     u"FIRST",  u"LAST", u"RETURN"};
    for (const char16_t* k : keywords)
        if (w.compare(QStringView(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// One statement's translation over the significant tokens sig[from, to).
//
// Reading the Oracle dialect (dotted chains, operands and their extent,
// select items, parameters) is shared by every rewrite; what a construct
// becomes is written in one place per construct, in SQLite's text
// (functions orvex_concat, orvex_add and orvex_sub carry the server's
// semantics for ||, + and -, see OracleFunctions.cpp).
class StatementWriter {
public:
    StatementWriter(QStringView text, const std::vector<Token>& tokens, const Dialect& dialect,
                    ParameterNames& parameters, SqlOutput output)
        : m_text(text)
        , m_tokens(tokens)
        , m_dialect(dialect)
        , m_parameters(parameters)
        , m_output(output)
    {
    }

    // mode Procedure: the statement is a procedure call of a block; it is
    // run as "SELECT name(args)".
    enum class Mode { Plain, Procedure };

    TranslatedStatement write(const std::vector<int>& sig, Mode mode)
    {
        m_sig = sig;
        checkCharacters();
        m_out.assign(m_sig.size(), QString());
        m_gap.assign(m_sig.size(), QString());
        matchPairs();
        for (size_t k = 0; k < m_sig.size(); ++k) {
            const Token& t = tok(k);
            m_out[k] = TokenText(m_text, t).toString();
            if (k > 0)
                m_gap[k] = gapText(m_sig[k - 1], m_sig[k]);
        }
        rewriteWords(mode);
        if (mode == Mode::Plain && word(0, u"DELETE") && !word(1, u"FROM"))
            m_out[0] = QStringLiteral("DELETE FROM");
        rewriteDivision();
        rewriteAdditive();
        checkTextAgainstNumbers();
        if (m_output == SqlOutput::PostgreSQL)
            likeText();
        rewriteOrderBy();
        nameResultColumns();
        nameDerivedTables();
        TranslatedStatement st;
        QString sql;
        if (mode == Mode::Procedure)
            sql = QStringLiteral("SELECT ");
        for (size_t k = 0; k < m_sig.size(); ++k) {
            const QString piece = m_gap[k] + m_out[k];
            // Two rewritten tokens side by side must not open a comment
            // ("a//b" would give "a * 1.0 /* 1.0 /b").
            if (!sql.isEmpty() && !piece.isEmpty()) {
                const QChar before = sql.back(), after = piece.front();
                if ((before == u'/' && after == u'*') || (before == u'-' && after == u'-'))
                    sql += QLatin1Char(' ');
            }
            sql += piece;
        }
        st.sql = sql;
        st.parameterOfSlot = m_slots;
        return st;
    }

private:
    const Token& tok(size_t k) const { return m_tokens[size_t(m_sig[k])]; }
    QStringView txt(size_t k) const { return TokenText(m_text, tok(k)); }
    bool word(size_t k, QStringView w) const { return k < m_sig.size() && isWord(m_text, tok(k), w); }
    bool punct(size_t k, char16_t c) const { return k < m_sig.size() && isPunct(m_text, tok(k), c); }
    bool op(size_t k, QStringView o) const
    {
        return k < m_sig.size() && tok(k).kind == TokenKind::Operator && txt(k) == o;
    }
    bool keyword(size_t k) const { return k < m_sig.size() && tok(k).kind == TokenKind::Word && isKeywordText(txt(k)); }
    bool nameToken(size_t k) const
    {
        return k < m_sig.size() && (tok(k).kind == TokenKind::Word || tok(k).kind == TokenKind::QuotedName);
    }
    bool sign(size_t k) const { return op(k, u"+") || op(k, u"-"); }

    // Characters the server does not know outside strings and comments, a
    // ";" inside the statement (it would start a second one), and a name
    // glued to a string (x'41', q'[..]'): refused, never passed on to
    // SQLite, which reads some of them as its own placeholders (?5, @x, $y),
    // names ([x]) or literals.
    void checkCharacters() const
    {
        static const char16_t* const operators[] = {u"+",  u"-",  u"*",  u"/",  u"=",  u"<",  u">", u"||",
                                                    u"<=", u">=", u"<>", u"!=", u"^=", u"=>", u":="};
        for (size_t k = 0; k < m_sig.size(); ++k) {
            const Token& t = tok(k);
            if (punct(k, u';'))
                throw DatabaseError(QStringLiteral("ORA-00911: invalid character"));
            if (t.kind == TokenKind::Operator) {
                const QStringView o = txt(k);
                if (std::any_of(std::begin(operators), std::end(operators),
                                [&](const char16_t* known) { return o == QStringView(known); }))
                    continue;
                if (o == u"?" || o == u"@" || o == u"$")
                    throw DatabaseError(QStringLiteral("ORA-01008: not all variables bound (%1)").arg(o));
                throw DatabaseError(QStringLiteral("ORA-00911: invalid character (%1)").arg(o));
            }
            if (t.kind == TokenKind::Word && k + 1 < m_sig.size() && tok(k + 1).kind == TokenKind::String
                && tok(k + 1).begin == t.begin + t.length)
                throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended (%1)")
                                        .arg(m_text.mid(t.begin, t.length + tok(k + 1).length)));
        }
    }

    // Blanks and comments between two significant tokens are kept (the
    // statement markers travel with the text), blanks folded to one when
    // they hold no comment.
    QString gapText(int a, int b) const
    {
        QString g;
        for (int i = a + 1; i < b; ++i) {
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

    // Matching parentheses, and CASE with its END.
    void matchPairs()
    {
        m_match.assign(m_sig.size(), -1);
        std::vector<int> parens, cases;
        for (size_t k = 0; k < m_sig.size(); ++k) {
            if (punct(k, u'(')) {
                parens.push_back(int(k));
            } else if (punct(k, u')')) {
                if (parens.empty())
                    throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended"));
                m_match[k] = parens.back();
                m_match[size_t(parens.back())] = int(k);
                parens.pop_back();
            } else if (word(k, u"CASE")) {
                cases.push_back(int(k));
            } else if (word(k, u"END") && !cases.empty()) {
                m_match[k] = cases.back();
                m_match[size_t(cases.back())] = int(k);
                cases.pop_back();
            }
        }
        if (!parens.empty())
            throw DatabaseError(QStringLiteral("ORA-00907: missing right parenthesis"));
    }

    // Every occurrence of a parameter is a slot of its own, written "?":
    // SQLite numbers them in order without looking anything up (with
    // "?NNN" it searches its list of names for each, which grows
    // quadratically with thousands of parameters).
    void addSlot(const QString& name) { m_slots.push_back(m_parameters.indexOf(name)); }

    // Parameters, strings, dotted names, pseudo-columns, Oracle-only words.
    void rewriteWords(Mode mode)
    {
        bool firstChain = mode == Mode::Procedure;
        for (size_t k = 0; k < m_sig.size(); ++k) {
            const Token& t = tok(k);
            if (t.kind == TokenKind::Parameter) {
                addSlot(ParameterName(m_text, t).toString());
                m_out[k] = QStringLiteral("?");
                continue;
            }
            if (t.kind == TokenKind::String) {
                // The server's empty text is NULL; N'...' is a text like any.
                const QString value = TokenValue(m_text, t);
                if (value.isEmpty())
                    m_out[k] = QStringLiteral("NULL");
                else if (txt(k).front() != u'\'')
                    m_out[k] = sqlLiteral(value);
                continue;
            }
            if (op(k, u"^=")) {
                m_out[k] = QStringLiteral("<>");
                continue;
            }
            if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName)
                continue;
            if (k > 0 && punct(k - 1, u'.'))
                continue; // inside a chain handled at its head
            // The dotted chain that starts here.
            size_t end = k + 1;
            while (end + 1 < m_sig.size() && punct(end, u'.') && nameToken(end + 1))
                end += 2;
            QStringList parts;
            for (size_t j = k; j < end; j += 2)
                parts << (tok(j).kind == TokenKind::QuotedName ? TokenValue(m_text, tok(j)) : txt(j).toString());
            const bool called = punct(end, u'(');
            const QString lowerChain = parts.join(QLatin1Char('.')).toLower();
            const bool procedure = firstChain;
            firstChain = false;
            if (parts.size() > 1 && m_dialect.schemas.contains(parts.first().toLower())) {
                QString flat = parts.join(QStringLiteral("__")).toLower();
                if (!called && (procedure || m_dialect.parameterless.contains(lowerChain)))
                    flat += QStringLiteral("()");
                m_out[k] = flat;
                for (size_t j = k + 1; j < end; ++j) {
                    m_out[j].clear();
                    m_gap[j].clear();
                }
                k = end - 1;
                continue;
            }
            if (parts.size() > 1) {
                for (size_t j = k; j < end; j += 2)
                    if (tok(j).kind == TokenKind::Word)
                        m_out[j] = txt(j).toString().toUpper();
                if (procedure && !called)
                    m_out[end - 1] += QStringLiteral("()");
                k = end - 1;
                continue; // alias.column: as written
            }
            if (t.kind == TokenKind::QuotedName)
                continue;
            const QString lower = lowerChain;
            if (procedure && !called) {
                m_out[k] = lower + QStringLiteral("()");
                continue;
            }
            if (!called) {
                const auto pseudo = m_dialect.pseudoColumns.constFind(lower);
                if (pseudo != m_dialect.pseudoColumns.constEnd()) {
                    m_out[k] = *pseudo + QStringLiteral("()");
                    continue;
                }
                if (lower == u"sysdate") {
                    m_out[k] = QStringLiteral("orvex_sysdate()");
                    continue;
                }
                if (lower == u"minus") {
                    m_out[k] = QStringLiteral("EXCEPT");
                    continue;
                }
            } else if (lower == u"nvl") {
                m_out[k] = QStringLiteral("coalesce");
                continue;
            }
            // Unquoted names fold to upper case, as on the server.
            m_out[k] = txt(k).toString().toUpper();
        }
    }

    // The server divides numbers as decimals; SQLite divides two integers
    // as integers. "a / b" becomes "a * 1.0 / b", which parses alike.
    void rewriteDivision()
    {
        for (size_t k = 0; k < m_sig.size(); ++k) {
            if (op(k, u"/"))
                m_out[k] = QStringLiteral("* 1.0 /");
        }
    }

    // Token k can end an operand: a name, literal, parameter, ")" or END.
    bool endsOperand(int k) const
    {
        if (k < 0 || k >= int(m_sig.size()))
            return false;
        const size_t i = size_t(k);
        const TokenKind kind = tok(i).kind;
        if (punct(i, u')') || kind == TokenKind::String || kind == TokenKind::Number || kind == TokenKind::Parameter
            || kind == TokenKind::QuotedName)
            return true;
        return kind == TokenKind::Word && (word(i, u"END") || !keyword(i));
    }

    // Start of the primary expression that ends at token k, or -1: a name
    // or dotted chain, a literal, a parameter, (...), a call f(...) with
    // its window OVER (...), CASE ... END.
    int primaryStart(int k) const
    {
        if (k < 0 || k >= int(m_sig.size()))
            return -1;
        const size_t i = size_t(k);
        const Token& t = tok(i);
        int start = -1;
        if (punct(i, u')')) {
            start = m_match[i];
            // f(...) OVER (...): back to the call.
            while (start >= 2 && word(size_t(start - 1), u"OVER") && punct(size_t(start - 2), u')'))
                start = m_match[size_t(start - 2)];
            if (start > 0 && nameToken(size_t(start - 1)) && !keyword(size_t(start - 1)))
                start = start - 1; // function call
        } else if (word(i, u"END")) {
            start = m_match[i];
        } else if ((t.kind == TokenKind::Word && !keyword(i)) || t.kind == TokenKind::QuotedName
                   || t.kind == TokenKind::String || t.kind == TokenKind::Number || t.kind == TokenKind::Parameter) {
            start = k;
        }
        // Dotted chain in front: a.b.c
        while (start >= 2 && punct(size_t(start - 1), u'.') && nameToken(size_t(start - 2)))
            start -= 2;
        return start;
    }

    // End (inclusive) of the primary expression that starts at token k, or -1.
    int primaryEnd(int k) const
    {
        if (k < 0 || k >= int(m_sig.size()))
            return -1;
        const size_t i = size_t(k);
        const Token& t = tok(i);
        if (punct(i, u'(') || word(i, u"CASE"))
            return m_match[i];
        if ((t.kind == TokenKind::Word && !keyword(i)) || t.kind == TokenKind::QuotedName) {
            int end = k;
            while (end + 2 < int(m_sig.size()) && punct(size_t(end + 1), u'.') && nameToken(size_t(end + 2)))
                end += 2;
            if (punct(size_t(end + 1), u'(')) {
                end = m_match[size_t(end + 1)];
                if (word(size_t(end + 1), u"OVER") && punct(size_t(end + 2), u'('))
                    end = m_match[size_t(end + 2)];
            }
            return end;
        }
        if (t.kind == TokenKind::String || t.kind == TokenKind::Number || t.kind == TokenKind::Parameter)
            return k;
        return -1;
    }

    // A term of + - ||: signed primaries joined by * and /. Walks token by
    // token (no recursion), so that any number of signs is read.
    int termEnd(int k) const
    {
        for (;;) {
            while (k < int(m_sig.size()) && sign(size_t(k)))
                ++k;
            const int end = primaryEnd(k);
            if (end < 0)
                return -1;
            if (op(size_t(end + 1), u"*") || op(size_t(end + 1), u"/")) {
                k = end + 2;
                continue;
            }
            return end;
        }
    }

    int termStart(int k) const
    {
        for (;;) {
            int start = primaryStart(k);
            if (start < 0)
                return -1;
            while (start > 0 && sign(size_t(start - 1)) && !endsOperand(start - 2))
                --start;
            if (start > 1 && (op(size_t(start - 1), u"*") || op(size_t(start - 1), u"/"))) {
                k = start - 2;
                continue;
            }
            return start;
        }
    }

    // Token k is a binary + - or ||.
    bool additive(size_t k) const { return op(k, u"||") || (sign(k) && endsOperand(int(k) - 1)); }

    // a || b - c + d: the server's ||, + and - share one precedence, left
    // to right, below * and /. Each run of || becomes one orvex_concat
    // (NULL as empty text), each + and - an orvex_add / orvex_sub (numbers,
    // and date +- days, date - date in days):
    // orvex_add(orvex_sub(orvex_concat(a, b), c), d).
    void rewriteAdditive()
    {
        std::vector<bool> done(m_sig.size(), false);
        for (size_t k = 0; k < m_sig.size(); ++k) {
            if (done[k] || !additive(k))
                continue;
            const int first = termStart(int(k) - 1);
            if (first < 0)
                throw DatabaseError(QStringLiteral("ORA-00936: missing expression"));
            QString opened;
            size_t at = k;
            for (;;) {
                const bool concat = op(at, u"||");
                int last = -1;
                // A run of || is one call; + and - take one operand each.
                for (;;) {
                    done[at] = true;
                    last = termEnd(int(at) + 1);
                    if (last < 0)
                        throw DatabaseError(QStringLiteral("ORA-00936: missing expression"));
                    m_out[at] = QStringLiteral(",");
                    if (!(concat && op(size_t(last) + 1, u"||")))
                        break;
                    at = size_t(last) + 1;
                }
                opened.prepend(concat                ? QStringLiteral("orvex_concat(")
                                   : txt(at) == u"+" ? QStringLiteral("orvex_add(")
                                                     : QStringLiteral("orvex_sub("));
                m_out[size_t(last)].append(QLatin1Char(')'));
                if (!additive(size_t(last) + 1))
                    break;
                at = size_t(last) + 1;
            }
            m_out[size_t(first)].prepend(opened);
        }
    }

    // A text compared with a number: the server converts the text and
    // raises ORA-01722 when it is no number; SQLite compares a number with
    // a text as different. "col = 'x'" becomes "CASE WHEN
    // orvex_number_text(col, 'x') THEN col = 'x' END", which raises on a
    // row whose column holds a number. One term: beside a separate
    // "col = 'x'" term SQLite would put 'x' in place of col in the check.
    // Texts that read as numbers are left alone (SQLite converts them as
    // the server does), and so are parameters (a number column compared
    // with a parameter keeps its index).
    void checkTextAgainstNumbers()
    {
        static const char16_t* const comparisons[] = {u"=", u"<>", u"!=", u"^=", u"<", u">", u"<=", u">="};
        auto comparison = [&](size_t k) {
            return std::any_of(std::begin(comparisons), std::end(comparisons),
                               [&](const char16_t* c) { return op(k, QStringView(c)); });
        };
        auto textOperand = [&](int k) {
            if (k < 0 || k >= int(m_sig.size()))
                return false;
            const Token& t = tok(size_t(k));
            if (t.kind != TokenKind::String)
                return false;
            bool number = false;
            TokenValue(m_text, t).trimmed().toDouble(&number);
            return !number && !TokenValue(m_text, t).isEmpty();
        };
        // Outside the comparison on that side: no operator that binds tighter.
        auto alone = [&](int k) {
            return k < 0 || k >= int(m_sig.size())
                || !(tok(size_t(k)).kind == TokenKind::Operator || punct(size_t(k), u'.') || punct(size_t(k), u'('));
        };
        const std::vector<bool> assigns = setLists();
        for (size_t k = 1; k + 1 < m_sig.size(); ++k) {
            if (!comparison(k) || assigns[k])
                continue;
            int nameFirst, nameLast, text;
            if (textOperand(int(k) + 1) && nameToken(k - 1) && !keyword(k - 1)) {
                nameLast = int(k) - 1;
                nameFirst = primaryStart(nameLast);
                text = int(k) + 1;
                if (nameFirst < 0 || !alone(nameFirst - 1) || !alone(text + 1))
                    continue;
            } else if (textOperand(int(k) - 1) && nameToken(k + 1) && !keyword(k + 1)) {
                text = int(k) - 1;
                nameFirst = int(k) + 1;
                nameLast = primaryEnd(nameFirst);
                if (nameLast < 0 || punct(size_t(nameLast), u')') || !alone(nameLast + 1) || !alone(text - 1))
                    continue;
            } else {
                continue;
            }
            QString name;
            for (int j = nameFirst; j <= nameLast; ++j)
                name += m_out[size_t(j)];
            const QString value = m_out[size_t(text)];
            const int from = std::min(nameFirst, text);
            const int to = std::max(nameLast, text);
            m_out[size_t(from)].prepend(QStringLiteral("CASE WHEN orvex_number_text(%1, %2) THEN ").arg(name, value));
            m_out[size_t(to)] += QStringLiteral(" END");
        }
    }

    // The server compares a number or a date with LIKE as text; PostgreSQL
    // has LIKE for texts only. The operand on the left of LIKE is read as
    // text (orvex.ora_text: a number as the server writes it).
    void likeText()
    {
        for (size_t k = 1; k < m_sig.size(); ++k) {
            if (!word(k, u"LIKE"))
                continue;
            // The whole operand: terms joined by ||, + and - (run after
            // rewriteAdditive, whose call opens at the same first token).
            const int last = word(k - 1, u"NOT") ? int(k) - 2 : int(k) - 1;
            int first = termStart(last);
            while (first > 1 && additive(size_t(first - 1)))
                first = termStart(first - 2);
            if (first < 0)
                continue;
            m_out[size_t(first)].prepend(QStringLiteral("orvex.ora_text("));
            m_out[size_t(last)].append(QLatin1Char(')'));
        }
    }

    // For each token, whether it lies in the SET list of an UPDATE (at
    // its own level of parentheses): an "=" there assigns.
    std::vector<bool> setLists() const
    {
        std::vector<bool> inSet(m_sig.size(), false);
        std::vector<bool> level{false};
        for (size_t k = 0; k < m_sig.size(); ++k) {
            if (punct(k, u'('))
                level.push_back(false);
            else if (punct(k, u')') && level.size() > 1)
                level.pop_back();
            else if (word(k, u"SET"))
                level.back() = true;
            else if (word(k, u"WHERE"))
                level.back() = false;
            inSet[k] = level.back();
        }
        return inSet;
    }

    // The server sorts NULL after every value in ascending order and before
    // them in descending order; SQLite does the opposite.
    void rewriteOrderBy()
    {
        for (size_t k = 0; k + 1 < m_sig.size(); ++k) {
            if (!(word(k, u"ORDER") && word(k + 1, u"BY")))
                continue;
            size_t j = k + 2;
            size_t itemStart = j;
            bool done = false;
            while (!done) {
                bool endItem = false;
                if (j >= m_sig.size() || punct(j, u')') || punct(j, u';')) {
                    endItem = done = true;
                } else if (punct(j, u',')) {
                    endItem = true;
                } else if ((punct(j, u'(') || word(j, u"CASE")) && m_match[j] >= 0) {
                    j = size_t(m_match[j]) + 1;
                    continue;
                } else if (word(j, u"LIMIT") || word(j, u"OFFSET") || word(j, u"FETCH") || word(j, u"FOR")
                           || word(j, u"ROWS") || word(j, u"RANGE") || word(j, u"GROUPS") || word(j, u"UNION")
                           || word(j, u"INTERSECT") || word(j, u"EXCEPT") || word(j, u"MINUS")) {
                    endItem = done = true;
                }
                if (endItem) {
                    if (j > itemStart) {
                        bool hasNulls = false;
                        for (size_t i = itemStart; i < j; ++i)
                            hasNulls = hasNulls || word(i, u"NULLS");
                        if (!hasNulls)
                            m_out[j - 1] +=
                                word(j - 1, u"DESC") ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
                    }
                    itemStart = j + 1;
                }
                ++j;
            }
            k = j > 0 ? j - 1 : j;
        }
    }

    // The server names a result column that has no alias after the
    // expression as written: unquoted text in capitals, blanks dropped
    // ("A||B", "SYSDATE+1", ":X", "NVL(A,0)"). Every such item gets that
    // name as its alias where SQLite would name it otherwise, so that no
    // rewriting shows in the names; plain columns (a, t.a, t.*) keep
    // SQLite's naming, which is the same.
    void nameResultColumns()
    {
        for (size_t k = 0; k < m_sig.size(); ++k) {
            if (!word(k, u"SELECT"))
                continue;
            size_t j = k + 1;
            if (word(j, u"DISTINCT") || word(j, u"ALL") || word(j, u"UNIQUE"))
                ++j;
            size_t itemStart = j;
            for (;;) {
                const bool listEnd = j >= m_sig.size() || punct(j, u')') || word(j, u"FROM") || word(j, u"INTO")
                    || word(j, u"UNION") || word(j, u"INTERSECT") || word(j, u"MINUS") || word(j, u"EXCEPT")
                    || word(j, u"WHERE") || word(j, u"ORDER") || word(j, u"GROUP") || word(j, u"HAVING");
                if (listEnd || punct(j, u',')) {
                    if (j > itemStart)
                        nameItem(itemStart, j);
                    if (listEnd)
                        break;
                    itemStart = j + 1;
                    ++j;
                    continue;
                }
                if ((punct(j, u'(') || word(j, u"CASE")) && m_match[j] >= 0) {
                    j = size_t(m_match[j]) + 1;
                    continue;
                }
                ++j;
            }
        }
    }

    // A subquery in FROM needs a name on PostgreSQL (up to 15); the server
    // reads one without. Each unnamed one gets orvex_from1, orvex_from2, ...
    void nameDerivedTables()
    {
        int named = 0;
        for (size_t k = 0; k + 1 < m_sig.size(); ++k) {
            if (!punct(k, u'(') || !(word(k + 1, u"SELECT") || word(k + 1, u"WITH")) || k == 0 || m_match[k] < 0)
                continue;
            bool inFrom = word(k - 1, u"FROM") || word(k - 1, u"JOIN");
            if (!inFrom && punct(k - 1, u',')) {
                // The clause this list belongs to, back at the same depth.
                for (int j = int(k) - 2; j >= 0; --j) {
                    if (punct(size_t(j), u')') && m_match[size_t(j)] >= 0) {
                        j = m_match[size_t(j)];
                        continue;
                    }
                    if (punct(size_t(j), u'('))
                        break;
                    if (word(size_t(j), u"FROM")) {
                        inFrom = true;
                        break;
                    }
                    if (word(size_t(j), u"SELECT") || word(size_t(j), u"WHERE") || word(size_t(j), u"SET")
                        || word(size_t(j), u"BY") || word(size_t(j), u"VALUES") || word(size_t(j), u"HAVING"))
                        break;
                }
            }
            const size_t close = size_t(m_match[k]);
            if (inFrom && !(nameToken(close + 1) && !keyword(close + 1)) && !word(close + 1, u"AS"))
                m_out[close] += QStringLiteral(" orvex_from") + QString::number(++named);
        }
    }

    // Select item sig[from, to).
    void nameItem(size_t from, size_t to)
    {
        const size_t last = to - 1;
        // Aliased: "expr alias", "expr AS alias".
        if (to - from >= 2 && nameToken(last) && !keyword(last) && !punct(last - 1, u'.')
            && (word(last - 1, u"AS") || endsOperand(int(last) - 1)))
            return;
        // A plain column: a name, a dotted chain, t.*, * (a chain written as
        // a call, such as a pseudo-column, is named as written).
        bool chain = true;
        for (size_t j = from; j < to && chain; ++j) {
            const bool even = (j - from) % 2 == 0;
            chain = even ? (nameToken(j) || (j == last && op(j, u"*"))) : punct(j, u'.');
        }
        if (chain && (to - from) % 2 == 1) {
            bool rewritten = false;
            for (size_t j = from; j < to; ++j)
                rewritten = rewritten || m_out[j].contains(u'(');
            if (!rewritten)
                return;
        }
        QString name, sqliteName;
        for (size_t j = from; j < to; ++j) {
            name += tok(j).kind == TokenKind::QuotedName ? txt(j).toString() : txt(j).toString().toUpper();
            sqliteName += (j > from ? m_gap[j] : QString()) + m_out[j];
        }
        if (name == sqliteName)
            return; // SQLite names it so already ("COUNT(*)", "1")
        m_out[last] += QStringLiteral(" AS \"") + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))
            + QLatin1Char('"');
    }

    QStringView m_text;
    const std::vector<Token>& m_tokens;
    const Dialect& m_dialect;
    ParameterNames& m_parameters;
    const SqlOutput m_output;
    std::vector<int> m_sig;
    std::vector<int> m_match;
    std::vector<QString> m_out;
    std::vector<QString> m_gap;
    std::vector<int> m_slots;
};

QString wordOrName(QStringView text, const Token& t)
{
    if (t.kind == TokenKind::QuotedName)
        return TokenValue(text, t);
    if (t.kind == TokenKind::Word)
        return TokenText(text, t).toString();
    throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended"));
}

} // namespace

Translation TranslateOracle(const QString& oracleText, const Dialect& dialect)
{
    return TranslateOracle(oracleText, dialect, SqlOutput::SQLite);
}

namespace {

Translation translate(const QString& oracleText, const Dialect& dialect, SqlOutput output)
{
    // SQLite stops reading a statement at a NUL: what follows would be
    // dropped without a word.
    if (oracleText.contains(QChar(0)))
        throw DatabaseError(QStringLiteral("ORA-00911: invalid character (NUL)"));
    const QStringView text(oracleText);
    const std::vector<Token> tokens = Tokenize(text);
    std::vector<int> sig;
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind != TokenKind::Space && tokens[i].kind != TokenKind::Comment)
            sig.push_back(int(i));
    auto sigTok = [&](size_t k) -> const Token& { return tokens[size_t(sig[k])]; };
    auto sigWord = [&](size_t k, QStringView w) { return k < sig.size() && isWord(text, sigTok(k), w); };
    auto sigPunct = [&](size_t k, char16_t c) { return k < sig.size() && isPunct(text, sigTok(k), c); };

    Translation tr;
    ParameterNames names(tr.parameters);
    using Mode = StatementWriter::Mode;

    if (sigWord(0, u"BEGIN")) {
        // Anonymous block: one statement per call or command inside.
        tr.block = true;
        size_t endAt = sig.size();
        for (size_t k = sig.size(); k-- > 1;) {
            if (sigWord(k, u"END")) {
                endAt = k;
                break;
            }
        }
        if (endAt == sig.size())
            throw DatabaseError(QStringLiteral("ORA-06550: PLS-00103: Encountered the symbol \"end-of-file\""));
        for (size_t k = endAt + 1; k < sig.size(); ++k) {
            if (!(sigPunct(k, u';') || (k == endAt + 1 && sigTok(k).kind == TokenKind::Word)))
                throw DatabaseError(QStringLiteral("ORA-06550: PLS-00103: Encountered the symbol \"%1\"")
                                        .arg(TokenText(text, sigTok(k))));
        }
        std::vector<int> piece;
        int depth = 0;
        for (size_t k = 1; k < endAt; ++k) {
            if (sigPunct(k, u'('))
                ++depth;
            else if (sigPunct(k, u')'))
                --depth;
            if (!(depth == 0 && sigPunct(k, u';'))) {
                piece.push_back(sig[k]);
                continue;
            }
            if (piece.empty())
                continue;
            const Token& head = tokens[size_t(piece.front())];
            const bool isNull = piece.size() == 1 && isWord(text, head, u"NULL");
            if (!isNull) {
                if (isWord(text, head, u"SELECT") || isWord(text, head, u"WITH"))
                    throw DatabaseError(
                        QStringLiteral("ORA-06550: PLS-00428: an INTO clause is expected in this SELECT statement"));
                const bool command =
                    isWord(text, head, u"DELETE") || isWord(text, head, u"INSERT") || isWord(text, head, u"UPDATE");
                StatementWriter w(text, tokens, dialect, names, output);
                tr.statements.push_back(w.write(piece, command ? Mode::Plain : Mode::Procedure));
            }
            piece.clear();
        }
        if (!piece.empty())
            throw DatabaseError(QStringLiteral("ORA-06550: PLS-00103: Encountered the symbol \"END\""));
        if (tr.statements.empty())
            tr.statements.push_back(TranslatedStatement{QStringLiteral("SELECT NULL"), {}, {}});
        return tr;
    }

    // A plain statement; one trailing ";" is allowed, nothing after it.
    size_t n = sig.size();
    if (n > 0 && sigPunct(n - 1, u';'))
        --n;
    for (size_t k = 0; k < n; ++k)
        if (sigPunct(k, u';'))
            throw DatabaseError(QStringLiteral("ORA-00911: invalid character"));
    if (n == 0)
        throw DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement"));
    sig.resize(n);

    if (sigWord(0, u"SET") && sigWord(1, u"ROLE")) {
        // SET ROLE r [IDENTIFIED BY p]: the host's orvex_set_role(r, p), the
        // password bound, so that no text made from the statement shows it.
        if (n < 3)
            throw DatabaseError(QStringLiteral("ORA-01919: role does not exist"));
        const QString role = wordOrName(text, sigTok(2));
        TranslatedStatement st;
        QString password = QStringLiteral("NULL");
        if (n > 3) {
            if (!(n == 6 && sigWord(3, u"IDENTIFIED") && sigWord(4, u"BY")))
                throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended"));
            st.boundTexts << wordOrName(text, sigTok(5));
            password = QStringLiteral("?");
        }
        st.sql = QStringLiteral("SELECT orvex_set_role(%1, %2)").arg(sqlLiteral(role), password);
        tr.statements.push_back(std::move(st));
        return tr;
    }

    // The server's statements only: SQLite's own (PRAGMA, ATTACH, VACUUM,
    // REPLACE, EXPLAIN, ...) are no statements of the dialect.
    static const char16_t* const statements[] = {u"SELECT", u"WITH",     u"INSERT",   u"UPDATE",    u"DELETE", u"MERGE",
                                                 u"VALUES", u"COMMIT",   u"ROLLBACK", u"SAVEPOINT", u"CREATE", u"ALTER",
                                                 u"DROP",   u"TRUNCATE", u"GRANT",    u"REVOKE",    u"LOCK"};
    if (!sigPunct(0, u'(')
        && std::none_of(std::begin(statements), std::end(statements), [&](const char16_t* w) { return sigWord(0, w); }))
        throw DatabaseError(QStringLiteral("ORA-00900: invalid SQL statement"));

    StatementWriter w(text, tokens, dialect, names, output);
    tr.statements.push_back(w.write(sig, Mode::Plain));
    tr.returnsRows = sigWord(0, u"SELECT") || sigWord(0, u"WITH") || sigWord(0, u"VALUES") || sigPunct(0, u'(');
    return tr;
}

// The SQLite text of a translation rewritten for PostgreSQL: names, slots
// and the engine's operator functions, outside literals, quoted names and
// comments. orvex_concat becomes PostgreSQL's concat (which skips NULLs as
// the server's || does; all of them NULL gives NULL, not an empty text;
// numbers written as the server writes them),
// orvex_sysdate() the local time in whole seconds; "FROM dual" goes
// (PostgreSQL selects without a table). The server's functions whose
// PostgreSQL namesakes differ (decode, to_char with a number mask,
// to_number, to_date, trim) are written in PostgreSQL's terms; those whose
// result depends on the operands' types, which the text does not tell (+
// and -, trunc, to_char without a mask, substr), call the host's
// orvex.ora_* functions (host/schema/postgresql/15_dialect.sql).
class PostgresWriter {
public:
    explicit PostgresWriter(const Dialect& dialect)
        : m_dialect(dialect)
    {
    }

    QString write(QStringView sql)
    {
        QString out;
        out.reserve(sql.size() + 16);
        const qsizetype n = sql.size();
        for (qsizetype i = 0; i < n;) {
            const QChar c = sql[i];
            if (c == u'\'' || c == u'"' || (c == u'/' && i + 1 < n && sql[i + 1] == u'*')) {
                const qsizetype stop = skipQuoted(sql, i);
                out += sql.mid(i, stop - i);
                i = stop;
            } else if (c == u'?') {
                qsizetype j = i + 1;
                while (j < n && sql[j].isDigit())
                    ++j;
                const int slot = j > i + 1 ? sql.mid(i + 1, j - i - 1).toInt() : m_nextSlot + 1;
                m_nextSlot = std::max(m_nextSlot, slot);
                out += QLatin1Char('$') + QString::number(slot);
                i = j;
            } else if (isNameChar(c) && !c.isDigit() && (i == 0 || !isNameChar(sql[i - 1]))) {
                qsizetype j = i;
                while (j < n && isNameChar(sql[j]))
                    ++j;
                const QString word = sql.mid(i, j - i).toString();
                const QString lower = word.toLower();
                qsizetype open = j;
                while (open < n && sql[open] == u' ')
                    ++open;
                if (open < n && sql[open] == u'(' && rewrites(lower)) {
                    const qsizetype close = matching(sql, open);
                    // As deep as SQLite lets expressions nest, and no deeper
                    // than the stack can take.
                    if (++m_depth > 1000)
                        throw DatabaseError(
                            QStringLiteral("ORA-00900: invalid SQL statement (expression nested too deeply)"));
                    QStringList args;
                    for (QStringView arg : splitArguments(sql.mid(open + 1, close - open - 1)))
                        args << write(arg).trimmed();
                    --m_depth;
                    out += call(word, lower, args);
                    i = close + 1;
                    continue;
                }
                if (lower == u"orvex_sysdate" && sql.mid(j).startsWith(QLatin1String("()"))) {
                    out += QStringLiteral("localtimestamp(0)");
                    i = j + 2;
                    continue;
                }
                if (lower == u"dual" && dropFrom(out)) { // PostgreSQL selects without a table
                    i = j;
                    continue;
                }
                const qsizetype cut = word.indexOf(QLatin1String("__"));
                if (cut > 0 && m_dialect.schemas.contains(word.left(cut).toLower()))
                    out += word.left(cut) + QLatin1Char('.') + word.mid(cut + 2);
                else if (lower == u"orvex_set_role")
                    out += QStringLiteral("orvex.set_role");
                else
                    out += word;
                i = j;
            } else {
                out += c;
                ++i;
            }
        }
        return out;
    }

private:
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

    static bool rewrites(const QString& lower)
    {
        static const QSet<QString> names{QStringLiteral("orvex_add"),    QStringLiteral("orvex_sub"),
                                         QStringLiteral("orvex_concat"), QStringLiteral("orvex_number_text"),
                                         QStringLiteral("decode"),       QStringLiteral("to_char"),
                                         QStringLiteral("to_number"),    QStringLiteral("to_date"),
                                         QStringLiteral("substr"),       QStringLiteral("trunc"),
                                         QStringLiteral("trim"),         QStringLiteral("ltrim"),
                                         QStringLiteral("rtrim"),        QStringLiteral("upper"),
                                         QStringLiteral("lower")};
        return names.contains(lower);
    }

    // The call name(args) in PostgreSQL, args already written for it.
    static QString call(const QString& name, const QString& lower, const QStringList& args)
    {
        const QString list = args.join(QStringLiteral(", "));
        const qsizetype argc = args.size();
        if (lower == u"orvex_concat") {
            QStringList texts;
            for (const QString& arg : args)
                texts << (literalText(arg) ? arg : QStringLiteral("orvex.ora_text(") + arg + QLatin1Char(')'));
            return QStringLiteral("nullif(concat(") + texts.join(QStringLiteral(", ")) + QStringLiteral("), '')");
        }
        // + and - depend on the operands' types (numbers, dates, texts read
        // as numbers), which only the server knows: the host's overloads.
        if ((lower == u"orvex_add" || lower == u"orvex_sub") && argc == 2) {
            if (args[0].trimmed() == u"NULL" || args[1].trimmed() == u"NULL")
                return QStringLiteral("NULL");
            return (lower == u"orvex_add" ? QStringLiteral("orvex.ora_add(") : QStringLiteral("orvex.ora_sub(")) + list
                + QLatin1Char(')');
        }
        // PostgreSQL converts the text itself, and raises as the server does.
        if (lower == u"orvex_number_text")
            return QStringLiteral("true");
        if (lower == u"decode" && argc >= 3) {
            // NULL matches NULL; the expression is compared with each search
            // value. The result has the type of the first: after a text, a
            // number is its text.
            const bool text = literalText(args[2]).has_value();
            const auto result = [&](const QString& r) {
                return text && !literalText(r) && r != u"NULL"
                    ? QStringLiteral("orvex.ora_text(") + r + QLatin1Char(')')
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
        if (lower == u"to_char" && argc == 2) {
            const std::optional<QString> mask = literalText(args[1]);
            if (mask && isNumberMask(*mask))
                return numberMask(args[0], *mask);
        }
        if (lower == u"to_number" && (argc == 1 || argc == 2))
            // Blanks around, the session's decimal comma.
            return QStringLiteral("CAST(nullif(btrim(translate(CAST(") + args[0]
                + QStringLiteral(" AS text), ',', '.')), '') AS numeric)");
        if (lower == u"to_date" && (argc == 1 || argc == 2))
            return QStringLiteral("CAST(to_timestamp(") + args[0] + QStringLiteral(", ")
                + (argc == 2 ? args[1] : QStringLiteral("'DD/MM/YYYY HH24:MI:SS'")) + QStringLiteral(") AS timestamp)");
        // A number in capitals is its text as the server writes it.
        if ((lower == u"upper" || lower == u"lower") && argc == 1)
            return lower + QStringLiteral("(orvex.ora_text(") + list + QStringLiteral("))");
        if (lower == u"substr" || lower == u"trunc")
            return QStringLiteral("orvex.ora_") + lower + QLatin1Char('(') + list + QLatin1Char(')');
        if ((lower == u"trim" || lower == u"ltrim" || lower == u"rtrim") && argc == 1)
            return QStringLiteral("nullif(") + (lower == u"trim" ? QStringLiteral("btrim") : lower)
                + QStringLiteral("(orvex.ora_text(") + list + QStringLiteral(")), '')");
        return name + QLatin1Char('(') + list + QLatin1Char(')');
    }

    // The value of a text literal 'x' (nothing for anything else).
    static std::optional<QString> literalText(const QString& arg)
    {
        const QString t = arg.trimmed();
        if (t.size() < 2 || t.front() != u'\'' || skipQuoted(t, 0) != t.size())
            return std::nullopt;
        return t.mid(1, t.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    }

    // A mask of digit positions (9, 0), group and decimal characters (",",
    // ".", G, D) and FM; raises ORA-01481 for digits among letters that no
    // date mask has ("XX9").
    static bool isNumberMask(const QString& mask)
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

    // to_char(x, 'mask') for a number mask: PostgreSQL's to_char of the
    // number as a decimal (2.675 rounds up as the server's NUMBER does),
    // the group and decimal characters fixed (G and D follow the server's
    // locale otherwise), and a number that does not fit written as the
    // server writes it: "#" in every position of the mask plus the sign's.
    static QString numberMask(const QString& value, const QString& mask)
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
        return QStringLiteral("regexp_replace(to_char(CAST(") + value + QStringLiteral(" AS numeric), ")
            + sqlLiteral(fixed) + QStringLiteral("), '^.*#.*$', '") + QString(width + 1, QLatin1Char('#'))
            + QStringLiteral("')");
    }

    // Removes a trailing "FROM " from out; false when out does not end so.
    static bool dropFrom(QString& out)
    {
        qsizetype end = out.size();
        while (end > 0 && out[end - 1].isSpace())
            --end;
        const qsizetype start = end - 4;
        if (start < 0 || QStringView(out).mid(start, 4).compare(QLatin1String("FROM"), Qt::CaseInsensitive) != 0
            || (start > 0 && isNameChar(out[start - 1])))
            return false;
        out.truncate(start);
        return true;
    }

    // The end of the literal, quoted name or comment that starts at i.
    static qsizetype skipQuoted(QStringView sql, qsizetype i)
    {
        const qsizetype n = sql.size();
        if (sql[i] == u'/') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            return end < 0 ? n : end + 2;
        }
        const QChar q = sql[i];
        qsizetype j = i + 1;
        while (j < n && !(sql[j] == q && !(j + 1 < n && sql[j + 1] == q)))
            j += sql[j] == q ? 2 : 1;
        return std::min(j + 1, n);
    }

    // The ")" that closes the "(" at open (the end of the text without one).
    static qsizetype matching(QStringView sql, qsizetype open)
    {
        int depth = 0;
        for (qsizetype i = open; i < sql.size();) {
            const QChar c = sql[i];
            if (c == u'\'' || c == u'"' || (c == u'/' && i + 1 < sql.size() && sql[i + 1] == u'*')) {
                i = skipQuoted(sql, i);
                continue;
            }
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth == 0)
                return i;
            ++i;
        }
        throw DatabaseError(QStringLiteral("ORA-00907: missing right parenthesis"));
    }

    static std::vector<QStringView> splitArguments(QStringView args)
    {
        std::vector<QStringView> out;
        int depth = 0;
        qsizetype from = 0;
        for (qsizetype i = 0; i < args.size();) {
            const QChar c = args[i];
            if (c == u'\'' || c == u'"' || (c == u'/' && i + 1 < args.size() && args[i + 1] == u'*')) {
                i = skipQuoted(args, i);
                continue;
            }
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            else if (c == u',' && depth == 0) {
                out.push_back(args.mid(from, i - from));
                from = i + 1;
            }
            ++i;
        }
        out.push_back(args.mid(from));
        return out;
    }

    const Dialect& m_dialect;
    int m_nextSlot = 0;
    int m_depth = 0;
};

} // namespace

Translation TranslateOracle(const QString& oracleText, const Dialect& dialect, SqlOutput output)
{
    if (output == SqlOutput::SQLite) {
        SqlTree tree = ParseOracle(oracleText);
        RewriteOracleMeaning(tree, dialect);
        Translation tr;
        ParameterNames names(tr.parameters);
        tr.statements = SqliteEmitter(tree, dialect, names).statements();
        tr.block = tree.root.kind == NodeKind::Block;
        tr.returnsRows = tree.root.kind == NodeKind::Query;
        return tr;
    }
    Translation tr = translate(oracleText, dialect, output);
    for (TranslatedStatement& st : tr.statements)
        st.sql = PostgresWriter(dialect).write(st.sql);
    return tr;
}

} // namespace orvex::db
