/*
 * Cuts a statement into adjoining tokens in one pass from left to right, and gives the content of
 * quoted ones. Tokenize picks a branch from the character at i and the one after it, moves i past
 * the run and pushes its offset and length. The order of the branches settles shared beginnings,
 * such as "--" before the operator "-". Tokens copy no text, so TokenText and TokenValue need the
 * same text that was tokenized.
 */
#include "platform/db/Tokenizer.h"

#include "platform/db/Error.h"

namespace orvex::db {

namespace {

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
// Digits, "$" and "#" may continue a word but not start one.
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Offset just past the quote that closes a quoted run opened at open;
// a doubled quote stands for one. -1 when the run does not end.
int endOfQuoted(QStringView s, int open, QChar quote)
{
    const int n = int(s.size());
    for (int i = open + 1; i < n; ++i) {
        if (s[i] == quote) {
            // In 'it''s' opened at 0, the pair at 3 and 4 is skipped and the quote at 6 closes the
            // run, so the result is 7.
            if (i + 1 < n && s[i + 1] == quote) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return -1;
}

} // namespace

std::vector<Token> Tokenize(QStringView s)
{
    std::vector<Token> out;
    // One token per three characters is only a guess to spare reallocations; the vector still
    // grows when needed.
    out.reserve(size_t(s.size() / 3) + 4);
    const int n = int(s.size());
    int i = 0;
    auto push = [&](TokenKind k, int begin, int end) { out.push_back(Token{k, begin, end - begin}); };
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(TokenKind::Space, start, i);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            // The line break stays out of the comment and starts the next Space token, where
            // SqlTree::gap() finds it.
            while (i < n && s[i] != u'\n')
                ++i;
            push(TokenKind::Comment, start, i);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int close = int(s.indexOf(u"*/", i + 2));
            if (close < 0)
                throw DatabaseError(QStringLiteral("ORA-01742: comment not properly terminated"));
            i = close + 2;
            push(TokenKind::Comment, start, i);
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            // The N prefix is handled here, ahead of the word branch, which would otherwise split
            // it off as a Word. The token still begins at the N.
            const int open = c == u'\'' ? i : i + 1;
            const int end = endOfQuoted(s, open, u'\'');
            if (end < 0)
                throw DatabaseError(QStringLiteral("ORA-01756: quoted string not properly terminated"));
            i = end;
            push(TokenKind::String, start, i);
        } else if (c == u'"') {
            const int end = endOfQuoted(s, i, u'"');
            if (end < 0)
                throw DatabaseError(QStringLiteral("ORA-01740: missing double quote in identifier"));
            // Just the two quotes with nothing between them; """" ends at i + 4 and passes as a
            // name of one quote.
            if (end == i + 2)
                throw DatabaseError(QStringLiteral("ORA-01741: illegal zero-length identifier"));
            i = end;
            push(TokenKind::QuotedName, start, i);
        } else if (isWordStart(c)) {
            ++i;
            while (i < n && isWordPart(s[i]))
                ++i;
            push(TokenKind::Word, start, i);
        } else if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(s[i + 1]))) {
            while (i < n && isDigit(s[i]))
                ++i;
            // A dot followed by another dot is left alone, so 1..5 reads as "1", "." and ".5". A
            // single trailing dot, as in "1.", belongs to the number.
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && isDigit(s[i]))
                    ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                // j looks ahead and i moves only once a digit is found: 2e+3 is one number, while
                // 1e gives the number 1 and the word e.
                int j = i + 1;
                if (j < n && (s[j] == u'+' || s[j] == u'-'))
                    ++j;
                if (j < n && isDigit(s[j])) {
                    i = j;
                    while (i < n && isDigit(s[i]))
                        ++i;
                }
            }
            push(TokenKind::Number, start, i);
        } else if (c == u':' && i + 1 < n && (isWordPart(s[i + 1]))) {
            // The name may start with a digit (:1). In ":=" the second character is no word part,
            // so it reaches the operators below.
            ++i;
            while (i < n && isWordPart(s[i]))
                ++i;
            push(TokenKind::Parameter, start, i);
        } else if (c == u'(' || c == u')' || c == u',' || c == u';' || c == u'.') {
            ++i;
            push(TokenKind::Punct, start, i);
        } else {
            // A character no branch above knows also ends up here as a one-character operator, so
            // it raises nothing at this stage.
            static const char16_t* const two[] = {u"||", u"<=", u">=", u"<>", u"!=", u"^=", u"=>", u":="};
            ++i;
            if (i < n) {
                for (const char16_t* op : two) {
                    if (c == QChar(op[0]) && s[i] == QChar(op[1])) {
                        ++i;
                        break;
                    }
                }
            }
            push(TokenKind::Operator, start, i);
        }
    }
    return out;
}

QString TokenValue(QStringView s, const Token& t)
{
    QStringView body = TokenText(s, t);
    if (t.kind == TokenKind::String) {
        // Without the prefix the token starts with its quote, so an n inside the text is not
        // mistaken for it: N'it''s' gives it's.
        if (body.startsWith(u'N') || body.startsWith(u'n'))
            body = body.mid(1);
        return body.mid(1, body.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    if (t.kind == TokenKind::QuotedName)
        return body.mid(1, body.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return body.toString();
}

} // namespace orvex::db
