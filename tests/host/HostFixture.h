#pragma once
// A host database file for the host-side tests: the host schema, optional
// fixture SQL from tests/fixtures, and engine connections prepared as the
// host prepares them, each with its own session user.

#include "host/app/HostConnection.h"
#include "host/db/HostSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace orvex::test {

inline QString fixturePath(const char* name)
{
    return QStringLiteral(ORVEX_FIXTURES_DIR "/") + QString::fromLatin1(name);
}

// Creates the host database in a temporary folder.
class HostFile {
public:
    explicit HostFile(const char* fixture = nullptr)
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder");
        path_ = dir_.filePath(QStringLiteral("host.db"));
        auto conn = orvex::db::sqlite::Open(path_);
        db::Connection::TrustedSetUp trusted(*conn); // the host's own schema and rows
        host::createHostSchema(orvex::db::sqlite::Handle(*conn));
        if (fixture) {
            QFile file(fixturePath(fixture));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("missing fixture " + file.fileName().toStdString());
            host::execScript(orvex::db::sqlite::Handle(*conn), file.readAll().constData());
        }
    }
    const QString& path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// One prepared connection registered under its own alias.
struct HostSessionDb {
    HostSessionDb(const QString& path, const QString& user, const QString& alias)
        : opened(host::openHostDatabase(path, user))
        , database(alias)
    {
        database.SetHandle(opened.connection.get());
    }
    ~HostSessionDb() { database.SetHandle(nullptr); }

    host::OpenedHostDatabase opened;
    db::Database database;
};

} // namespace orvex::test
