/*
 * Finds parameters by position or by name; the name index holds positions in the item list, so the
 * two must be filled together.
 */
#include "platform/db/ParamList.h"

#include "platform/db/Error.h"

namespace orvex::db {

Param& ParamList::operator[](int index)
{
    if (index < 0 || index >= Count())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[size_t(index)];
}

const Param& ParamList::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw DatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_items[size_t(index)];
}

Param* ParamList::FindParam(const QString& name) const
{
    const auto it = m_index.constFind(name.toLower());
    // The list keeps ownership: the pointer dies when the query makes its parameters again after a
    // change of text.
    return it == m_index.constEnd() ? nullptr : m_items[size_t(*it)].get();
}

Param& ParamList::ParamByName(const QString& name) const
{
    if (Param* p = FindParam(name))
        return *p;
    throw DatabaseError(QStringLiteral("ORA-01036: illegal variable name/number: %1").arg(name));
}

} // namespace orvex::db
