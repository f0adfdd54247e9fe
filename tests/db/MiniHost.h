#pragma once
// A tiny host database for the engine's tests: the tables and views that
// the library's statements read, with only the columns they use, a few
// rows, and stand-ins for the host's functions (session user, current
// company, role, error messages, accounting inconsistencies).

#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Driver.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Readable QString in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orvex::db::test {

struct MiniHostState {
    QString user = QStringLiteral("ANA");
    double empresa = 0;
    bool empresaSet = false;
    QString role;
    QString rolePassword;
    int nlsCalls = 0;
};

// An in-memory connection with the schema words, pseudo-columns and host
// functions registered, and the rows of the fixture inserted.
std::unique_ptr<Connection> OpenMiniHost(MiniHostState& state, std::shared_ptr<Driver> driver = nullptr);

// The mini host lent to a database under an alias for the length of a
// test, as a host program lends its connection.
struct MiniHostSession {
    explicit MiniHostSession(const QString& alias = QStringLiteral("Data_Base"),
                             std::shared_ptr<Driver> driver = nullptr)
        : conn(OpenMiniHost(state, std::move(driver)))
        , db(alias)
    {
        db.SetHandle(conn.get());
    }
    MiniHostState state;
    std::unique_ptr<Connection> conn;
    Database db;
};

// The lines of a statement text.
QStringList Lines(const QString& text);

// Every row of an open query from the current one on, fields joined by
// "|" (AsString; null as "<null>").
QStringList ReadRows(class Query& q);

} // namespace orvex::db::test
