#pragma once
// Inside the engine only: the values edited in a query's cache (never in
// the database), by record and field, until the query closes or cancels
// them.

#include "platform/db/Value.h"

#include <QHash>

#include <cstdint>

namespace orvex::db {

class CachedEdits {
public:
    bool empty() const { return m_values.isEmpty(); }
    void clear() { m_values.clear(); }
    // The edit of field of record (0-based); nullptr when not edited.
    const Value* find(int record, int field) const
    {
        const auto it = m_values.constFind(key(record, field));
        return it == m_values.constEnd() ? nullptr : &*it;
    }
    void set(int record, int field, const Value& value) { m_values.insert(key(record, field), value); }

private:
    static std::int64_t key(int record, int field) { return (std::int64_t(record) << 16) | field; }
    QHash<std::int64_t, Value> m_values;
};

} // namespace orvex::db
