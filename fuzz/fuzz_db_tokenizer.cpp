// Any text given to the tokenizer: no crash; either a clean refusal or a
// token list that covers the text exactly, each token of a sound kind.

#include "platform/db/Error.h"
#include "platform/db/Tokenizer.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::vector<orvex::db::Token> tokens;
    try {
        tokens = orvex::db::Tokenize(text);
    } catch (const orvex::db::DatabaseError&) {
        return 0;
    }
    int at = 0;
    for (const orvex::db::Token& t : tokens) {
        if (t.begin != at || t.length <= 0)
            std::abort();
        at += t.length;
        if (t.kind == orvex::db::TokenKind::String || t.kind == orvex::db::TokenKind::QuotedName)
            (void)orvex::db::TokenValue(text, t);
    }
    if (at != text.size())
        std::abort();
    return 0;
}
