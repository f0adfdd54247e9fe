#include "platform/db/Translator.h"

#include "platform/db/Error.h"
#include "platform/db/Tokenizer.h"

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

// One statement's translation over the significant tokens sig[from, to).
class StatementWriter {
public:
    StatementWriter(QStringView text, const std::vector<Token>& tokens, const Dialect& dialect,
                    QStringList& parameters)
        : m_text(text), m_tokens(tokens), m_dialect(dialect), m_parameters(parameters)
    {
    }

    // mode Procedure: the statement is a procedure call of a block; it is
    // run as "SELECT name(args)".
    enum class Mode { Plain, Procedure };

    TranslatedStatement write(const std::vector<int>& sig, Mode mode)
    {
        m_sig = sig;
        // One statement: a ";" inside it (even in parentheses) would start
        // a second one.
        for (size_t k = 0; k < m_sig.size(); ++k)
            if (punct(k, u';'))
                throw DatabaseError(QStringLiteral("ORA-00911: invalid character"));
        m_out.assign(m_sig.size(), QString());
        m_gap.assign(m_sig.size(), QString());
        matchParens();
        for (size_t k = 0; k < m_sig.size(); ++k) {
            const Token& t = tok(k);
            m_out[k] = TokenText(m_text, t).toString();
            if (k > 0)
                m_gap[k] = gapText(m_sig[k - 1], m_sig[k]);
        }
        TranslatedStatement st;
        rewriteWords(mode, st);
        if (mode == Mode::Plain && word(0, u"DELETE") && !word(1, u"FROM"))
            m_out[0] = QStringLiteral("DELETE FROM");
        rewriteDivision();
        rewriteConcat();
        rewriteOrderBy();
        QString sql;
        if (mode == Mode::Procedure)
            sql = QStringLiteral("SELECT ");
        for (size_t k = 0; k < m_sig.size(); ++k) {
            sql += m_gap[k];
            sql += m_out[k];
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
                    c = QStringLiteral("/*") + c.mid(2).replace(QLatin1String("*/"), QLatin1String("* /")) + QStringLiteral("*/");
                g += c;
            } else {
                g += TokenText(m_text, t).contains(u'\n') ? QStringLiteral("\n") : QStringLiteral(" ");
            }
        }
        return g;
    }

    void matchParens()
    {
        m_match.assign(m_sig.size(), -1);
        std::vector<int> stack;
        for (size_t k = 0; k < m_sig.size(); ++k) {
            if (punct(k, u'(')) {
                stack.push_back(int(k));
            } else if (punct(k, u')')) {
                if (stack.empty())
                    throw DatabaseError(QStringLiteral("ORA-00933: SQL command not properly ended"));
                m_match[k] = stack.back();
                m_match[size_t(stack.back())] = int(k);
                stack.pop_back();
            }
        }
        if (!stack.empty())
            throw DatabaseError(QStringLiteral("ORA-00907: missing right parenthesis"));
    }

    int slotOf(const QString& name)
    {
        int global = -1;
        for (int i = 0; i < m_parameters.size(); ++i) {
            if (m_parameters[i].compare(name, Qt::CaseInsensitive) == 0) {
                global = i;
                break;
            }
        }
        if (global < 0) {
            m_parameters << name;
            global = int(m_parameters.size()) - 1;
        }
        const auto it = std::find(m_slots.begin(), m_slots.end(), global);
        if (it != m_slots.end())
            return int(it - m_slots.begin()) + 1;
        m_slots.push_back(global);
        return int(m_slots.size());
    }

    // Parameters, dotted names, pseudo-columns, Oracle-only words.
    void rewriteWords(Mode mode, TranslatedStatement&)
    {
        bool firstChain = mode == Mode::Procedure;
        for (size_t k = 0; k < m_sig.size(); ++k) {
            const Token& t = tok(k);
            if (t.kind == TokenKind::Parameter) {
                m_out[k] = QStringLiteral("?") + QString::number(slotOf(ParameterName(m_text, t).toString()));
                continue;
            }
            if (t.kind == TokenKind::String) {
                // The server's empty text is NULL.
                if (TokenValue(m_text, t).isEmpty())
                    m_out[k] = QStringLiteral("NULL");
                continue;
            }
            if (t.kind == TokenKind::Operator && txt(k) == u"^=") {
                m_out[k] = QStringLiteral("<>");
                continue;
            }
            if (t.kind != TokenKind::Word && t.kind != TokenKind::QuotedName)
                continue;
            if (k > 0 && punct(k - 1, u'.'))
                continue; // inside a chain handled at its head
            // The dotted chain that starts here.
            size_t end = k + 1;
            while (end + 1 < m_sig.size() && punct(end, u'.')
                   && (tok(end + 1).kind == TokenKind::Word || tok(end + 1).kind == TokenKind::QuotedName))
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
                const QString call = pseudo != m_dialect.pseudoColumns.constEnd() ? *pseudo + QStringLiteral("()")
                                     : lower == u"sysdate"                      ? QStringLiteral("orvex_sysdate()")
                                                                                : QString();
                if (!call.isEmpty()) {
                    // Selected as it stands, the column keeps the server's
                    // name for it (USER, SYSDATE).
                    m_out[k] = wholeSelectItem(k) ? call + QStringLiteral(" \"") + lower.toUpper() + QLatin1Char('"') : call;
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
            // Unquoted names fold to upper case, as on the server: result
            // columns are named "NOME", "COUNT(*)".
            m_out[k] = txt(k).toString().toUpper();
        }
    }

    // Token k alone makes an item of a select list: "select user from",
    // "select a, sysdate, b from", not "select user u", "f(a, user)" or
    // "where x = user".
    bool wholeSelectItem(size_t k) const
    {
        const size_t next = k + 1;
        if (!(next >= m_sig.size() || punct(next, u',') || punct(next, u')') || word(next, u"FROM")))
            return false;
        if (k == 0 || !(punct(k - 1, u',') || word(k - 1, u"SELECT") || word(k - 1, u"DISTINCT") || word(k - 1, u"ALL")
                        || word(k - 1, u"UNIQUE")))
            return false;
        // Back to the SELECT of this level, stepping over parentheses.
        for (size_t j = k; j-- > 0;) {
            if (punct(j, u')')) {
                j = size_t(m_match[j]);
                continue;
            }
            if (word(j, u"SELECT"))
                return true;
            static const char16_t* const elsewhere[] = {u"FROM", u"WHERE", u"GROUP", u"ORDER", u"BY",     u"HAVING",
                                                        u"ON",   u"USING", u"SET",   u"VALUES", u"INTO",  u"JOIN"};
            if (punct(j, u'('))
                return false;
            for (const char16_t* w : elsewhere)
                if (word(j, w))
                    return false;
        }
        return false;
    }

    // The server divides numbers as decimals; SQLite divides two integers
    // as integers. "a / b" becomes "a * 1.0 / b", which parses alike.
    void rewriteDivision()
    {
        for (size_t k = 0; k < m_sig.size(); ++k) {
            if (tok(k).kind == TokenKind::Operator && txt(k) == u"/")
                m_out[k] = QStringLiteral("* 1.0 /");
        }
    }

    // Start of the primary expression that ends at token k, or -1.
    int primaryStart(int k) const
    {
        if (k < 0)
            return -1;
        const Token& t = tok(size_t(k));
        int start = -1;
        if (punct(size_t(k), u')')) {
            start = m_match[size_t(k)];
            if (start > 0 && (tok(size_t(start - 1)).kind == TokenKind::Word
                              || tok(size_t(start - 1)).kind == TokenKind::QuotedName)
                && !isKeywordBeforeParen(start - 1))
                start = start - 1; // function call
        } else if (t.kind == TokenKind::Word && word(size_t(k), u"END")) {
            int depth = 0;
            for (int j = k; j >= 0; --j) {
                if (word(size_t(j), u"END"))
                    ++depth;
                else if (word(size_t(j), u"CASE") && --depth == 0) {
                    start = j;
                    break;
                }
            }
        } else if ((t.kind == TokenKind::Word && !isClauseWord(k)) || t.kind == TokenKind::QuotedName
                   || t.kind == TokenKind::String || t.kind == TokenKind::Number || t.kind == TokenKind::Parameter) {
            start = k;
        }
        // Dotted chain in front: a.b.c
        while (start >= 2 && punct(size_t(start - 1), u'.')
               && (tok(size_t(start - 2)).kind == TokenKind::Word
                   || tok(size_t(start - 2)).kind == TokenKind::QuotedName))
            start -= 2;
        return start;
    }

    // Words that end or join expressions, never operands of ||.
    bool isClauseWord(int k) const
    {
        static const char16_t* const keywords[] = {u"SELECT", u"FROM",  u"WHERE",  u"AND",    u"OR",    u"NOT",
                                                   u"IN",     u"IS",    u"LIKE",   u"BETWEEN", u"THEN", u"ELSE",
                                                   u"WHEN",   u"AS",    u"ON",     u"JOIN",   u"GROUP", u"ORDER",
                                                   u"BY",     u"HAVING", u"UNION", u"ALL",    u"DISTINCT", u"ESCAPE"};
        for (const char16_t* w : keywords)
            if (word(size_t(k), w))
                return true;
        return false;
    }

    bool isKeywordBeforeParen(int k) const
    {
        static const char16_t* const keywords[] = {u"IN", u"EXISTS", u"AND", u"OR", u"NOT", u"SELECT", u"FROM",
                                                   u"WHERE", u"ON", u"AS", u"THEN", u"ELSE", u"WHEN", u"OVER"};
        for (const char16_t* w : keywords)
            if (word(size_t(k), w))
                return true;
        return false;
    }

    // End (inclusive) of the primary expression that starts at token k, or -1.
    int primaryEnd(int k) const
    {
        if (k >= int(m_sig.size()))
            return -1;
        const Token& t = tok(size_t(k));
        int end = -1;
        if (punct(size_t(k), u'(')) {
            end = m_match[size_t(k)];
        } else if (word(size_t(k), u"CASE")) {
            int depth = 0;
            for (size_t j = size_t(k); j < m_sig.size(); ++j) {
                if (word(j, u"CASE"))
                    ++depth;
                else if (word(j, u"END") && --depth == 0) {
                    end = int(j);
                    break;
                }
            }
        } else if ((t.kind == TokenKind::Word && !isClauseWord(k)) || t.kind == TokenKind::QuotedName) {
            end = k;
            while (end + 2 < int(m_sig.size()) && punct(size_t(end + 1), u'.')
                   && (tok(size_t(end + 2)).kind == TokenKind::Word
                       || tok(size_t(end + 2)).kind == TokenKind::QuotedName))
                end += 2;
            if (punct(size_t(end + 1), u'('))
                end = m_match[size_t(end + 1)];
        } else if (t.kind == TokenKind::String || t.kind == TokenKind::Number || t.kind == TokenKind::Parameter) {
            end = k;
        } else if (t.kind == TokenKind::Operator && (txt(size_t(k)) == u"-" || txt(size_t(k)) == u"+")) {
            end = primaryEnd(k + 1); // a signed operand
        }
        return end;
    }

    // a || b || c  ->  orvex_concat(a, b, c): the server's || takes NULL as
    // empty text. Operands are SQLite's own (|| binds tightest there).
    void rewriteConcat()
    {
        for (size_t k = 0; k < m_sig.size(); ++k) {
            if (!(tok(k).kind == TokenKind::Operator && txt(k) == u"||"))
                continue;
            const int first = primaryStart(int(k) - 1);
            if (first < 0)
                throw DatabaseError(QStringLiteral("ORA-00936: missing expression"));
            size_t op = k;
            int last = -1;
            for (;;) {
                last = primaryEnd(int(op) + 1);
                if (last < 0)
                    throw DatabaseError(QStringLiteral("ORA-00936: missing expression"));
                m_out[op] = QStringLiteral(",");
                const size_t next = size_t(last) + 1;
                if (next < m_sig.size() && tok(next).kind == TokenKind::Operator && txt(next) == u"||")
                    op = next;
                else
                    break;
            }
            m_out[size_t(first)].prepend(QStringLiteral("orvex_concat("));
            m_out[size_t(last)].append(QStringLiteral(")"));
            k = size_t(last);
        }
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
                } else if (punct(j, u'(')) {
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
                            m_out[j - 1] += word(j - 1, u"DESC") ? QStringLiteral(" NULLS FIRST")
                                                                  : QStringLiteral(" NULLS LAST");
                    }
                    itemStart = j + 1;
                }
                ++j;
            }
            k = j > 0 ? j - 1 : j;
        }
    }

    QStringView m_text;
    const std::vector<Token>& m_tokens;
    const Dialect& m_dialect;
    QStringList& m_parameters;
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
    using Mode = StatementWriter::Mode;

    if (sigWord(0, u"BEGIN")) {
        // Anonymous block: one statement per call or command inside.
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
                    throw DatabaseError(QStringLiteral(
                        "ORA-06550: PLS-00428: an INTO clause is expected in this SELECT statement"));
                const bool command = isWord(text, head, u"DELETE") || isWord(text, head, u"INSERT")
                                     || isWord(text, head, u"UPDATE");
                StatementWriter w(text, tokens, dialect, tr.parameters);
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
            password = QStringLiteral("?1");
        }
        st.sql = QStringLiteral("SELECT orvex_set_role(%1, %2)").arg(sqlLiteral(role), password);
        tr.statements.push_back(std::move(st));
        return tr;
    }

    StatementWriter w(text, tokens, dialect, tr.parameters);
    tr.statements.push_back(w.write(sig, Mode::Plain));
    tr.returnsRows = sigWord(0, u"SELECT") || sigWord(0, u"WITH") || sigWord(0, u"VALUES") || sigPunct(0, u'(');
    return tr;
}

} // namespace orvex::db
