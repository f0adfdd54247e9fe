#pragma once
// A private in-memory host database for the tests: the host schema, the
// session objects and the host functions on an engine connection, as the
// host prepares the connection it hands to the library.

#include "host/app/HostConnection.h"
#include "host/db/HostSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/Driver.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace orvex::test {

struct HostDatabase {
    std::unique_ptr<db::Connection> connection;
    std::shared_ptr<host::HostSession> session;

    explicit HostDatabase(std::shared_ptr<db::Faults> faults = nullptr, const QString& user = QStringLiteral("demo"))
    {
        connection = orvex::db::sqlite::Open(QStringLiteral(":memory:"), std::move(faults));
        {
            db::Connection::TrustedSetUp trusted(*connection);
            host::createHostSchema(orvex::db::sqlite::Handle(*connection));
        }
        session = host::prepareHostConnection(*connection, user);
    }

    sqlite3* native() const { return orvex::db::sqlite::Handle(*connection); }

    // Runs host statements straight on SQLite (fixture data).
    void exec(const std::string& sql) const
    {
        db::Connection::TrustedSetUp trusted(*connection);
        host::execScript(native(), sql.c_str());
    }

    // Statements still prepared on the connection.
    int openStatements() const
    {
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(native(), nullptr); s; s = sqlite3_next_stmt(native(), s))
            ++n;
        return n;
    }
};

} // namespace orvex::test
