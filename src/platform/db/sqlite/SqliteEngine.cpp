#include "platform/db/sqlite/SqliteEngine.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/sqlite/SqliteDriver.h"
#include "platform/db/sqlite/SqliteEmitter.h"
#include "platform/db/sqlite/SqliteErrors.h"

#include <sqlite3.h>

namespace orvex::db {

namespace sqlite {

namespace {

std::vector<TranslatedStatement> writeStatements(const SqlTree& tree, const Dialect& dialect,
                                                 ParameterNames& parameters)
{
    return SqliteEmitter(tree, dialect, parameters).statements();
}

std::shared_ptr<Driver> adopt(void* native, QString& location)
{
    auto* db = static_cast<sqlite3*>(native);
    if (const char* file = sqlite3_db_filename(db, "main"))
        location = QString::fromUtf8(file);
    return std::make_shared<SqliteDriver>(db, false);
}

std::unique_ptr<Connection> open(const QString& path, std::shared_ptr<Faults> faults, bool create)
{
    const DatabaseError unresolved(QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));
    if (path.isEmpty())
        throw unresolved;
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc =
        sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), nullptr);
    if (rc != SQLITE_OK) {
        const DatabaseError e = create ? errorFor(db, rc) : unresolved;
        sqlite3_close_v2(db);
        throw e;
    }
    auto driver = std::make_shared<SqliteDriver>(db, true); // closes db if guarding fails
    driver->guard();
    driver->setFaults(std::move(faults));
    return Connection::wrap(std::move(driver), path);
}

} // namespace

std::unique_ptr<Connection> Open(const QString& path, std::shared_ptr<Faults> faults)
{
    return open(path, std::move(faults), true);
}

std::unique_ptr<Connection> OpenExisting(const QString& path, std::shared_ptr<Faults> faults)
{
    return open(path, std::move(faults), false);
}

std::unique_ptr<Connection> Adopt(sqlite3* native, std::shared_ptr<Faults> faults)
{
    return Connection::adopt(SqliteEngine, native, std::move(faults));
}

sqlite3* Handle(const Connection& connection)
{
    return &connection.engine() == &SqliteEngine ? static_cast<sqlite3*>(connection.nativeHandle()) : nullptr;
}

} // namespace sqlite

const Engine SqliteEngine = {"SQLite", 1, &sqlite::writeStatements, &sqlite::adopt};

} // namespace orvex::db
