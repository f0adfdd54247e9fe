// Any statement text given to the Oracle-dialect translator: no crash;
// either a clean refusal or statements whose parameter slots all point at
// known parameters, each readable again as one statement (no ";" outside
// strings and comments). The first byte picks what the host registered and
// the engine written for.

#include "platform/db/Error.h"
#include "platform/db/Tokenizer.h"
#include "platform/db/Translator.h"
#include "platform/db/postgresql/PostgresEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    orvex::db::Dialect dialect;
    const orvex::db::Engine* engine = &orvex::db::SqliteEngine;
    if (size > 0) {
        if (data[0] & 1)
            dialect.schemas = {QStringLiteral("orvex"), QStringLiteral("orvex_fis"), QStringLiteral("a")};
        if (data[0] & 2)
            dialect.pseudoColumns.insert(QStringLiteral("user"), QStringLiteral("orvex_user"));
        if (data[0] & 4)
            dialect.parameterless.insert(QStringLiteral("orvex.pkg_orvex.get_empresa"));
        if (data[0] & 8)
            engine = &orvex::db::PostgresEngine;
        ++data;
        --size;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<orvex::db::Translation> t;
    try {
        t = orvex::db::TranslateOracle(text, dialect, *engine);
    } catch (const orvex::db::DatabaseError&) {
        return 0; // a clean refusal
    }
    // From here on nothing may throw: a translation the tokenizer cannot
    // read again is a fault, and ends the run.
    if (t->statements.empty())
        std::abort();
    for (const auto& st : t->statements) {
        for (int p : st.parameterOfSlot)
            if (p < 0 || p >= t->parameters.size())
                std::abort();
        std::vector<orvex::db::Token> tokens;
        try {
            tokens = orvex::db::Tokenize(st.sql);
        } catch (const orvex::db::DatabaseError&) {
            std::abort();
        }
        for (const orvex::db::Token& tok : tokens)
            if (tok.kind == orvex::db::TokenKind::Punct && st.sql[tok.begin] == u';')
                std::abort();
    }
    (void)t->text();
    return 0;
}
