// Any statement text the parser reads: written back from its tree and read
// again, it gives the same tree. A text the parser refuses is fine; a tree
// whose text cannot be read again, or reads as another tree, ends the run.

#include "platform/db/Error.h"
#include "platform/db/SqlParser.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<orvex::db::SqlTree> tree;
    try {
        tree.emplace(orvex::db::ParseOracle(text));
    } catch (const orvex::db::DatabaseError&) {
        return 0; // a clean refusal
    }
    const QString written = orvex::db::WriteOracle(*tree, tree->root);
    try {
        const orvex::db::SqlTree again = orvex::db::ParseOracle(written);
        if (!orvex::db::SameShape(*tree, tree->root, again, again.root))
            std::abort();
    } catch (const orvex::db::DatabaseError&) {
        std::abort();
    }
    return 0;
}
