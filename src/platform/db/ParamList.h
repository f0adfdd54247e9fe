#pragma once
// The parameters of a query's statement, in order of first appearance;
// names match without regard to case.

#include "platform/db/Param.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace orvex::db {

class ParamList {
public:
    int Count() const { return int(m_items.size()); }
    Param& operator[](int index);
    const Param& operator[](int index) const;
    // nullptr when the statement has no parameter of that name.
    Param* FindParam(const QString& name) const;
    // Raises DatabaseError "ORA-01036: illegal variable name/number" for an
    // unknown name.
    Param& ParamByName(const QString& name) const;

private:
    friend class Query;
    std::vector<std::unique_ptr<Param>> m_items;
    QHash<QString, int> m_index; // name in lower case -> item
};

} // namespace orvex::db
