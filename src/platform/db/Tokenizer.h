#pragma once
// Splits an Oracle-dialect statement text into tokens. Every character of
// the text belongs to exactly one token, so the text can be rebuilt from
// them. Raises DatabaseError for an unterminated string, quoted name or
// comment.

#include <QString>
#include <QStringView>

#include <vector>

namespace orvex::db {

enum class TokenKind {
    Space, // blanks and line breaks
    Comment, // -- to end of line, /* ... */
    Word, // identifier or keyword: letter or _ then letters, digits, _ $ #
    QuotedName, // "Name" ("" inside stands for ")
    String, // 'text' ('' inside stands for '), also N'text'
    Number, // 12, 1.5, .5, 1e-3
    Parameter, // :name or :1
    Operator, // || <= >= <> != ^= and one-character operators
    Punct // ( ) , ; .
};

struct Token {
    TokenKind kind;
    int begin; // offset in the text
    int length;
};

std::vector<Token> Tokenize(QStringView text);

inline QStringView TokenText(QStringView text, const Token& t) { return text.mid(t.begin, t.length); }
// The content of a String or QuotedName token with the doubled quotes undone.
QString TokenValue(QStringView text, const Token& t);
// The name of a Parameter token (without ":").
inline QStringView ParameterName(QStringView text, const Token& t) { return text.mid(t.begin + 1, t.length - 1); }

} // namespace orvex::db
