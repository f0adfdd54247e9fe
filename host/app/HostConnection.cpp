#include "host/app/HostConnection.h"

#include "host/db/HostSchema.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <stdexcept>

namespace orvex::host {

std::shared_ptr<HostSession> prepareHostConnection(db::Connection& connection, const QString& user)
{
    sqlite3* native = connection.native();
    {
        db::Connection::TrustedSetUp trusted(connection); // the host's own tables
        createSessionObjects(native);
    }
    trimPlannerStatistics(native);
    auto session = registerHostFunctions(native, user);
    for (const char* schema : {"ORVEX", "ORVEX_FIS", "ORVEX_VEN", "ORVEX_FIN", "ORVEX_MAT", "ORVEX_RH"})
        connection.registerSchema(QString::fromLatin1(schema));
    connection.registerPseudoColumn(QStringLiteral("USER"), QStringLiteral("orvex_user"));
    connection.registerParameterless(QStringLiteral("ORVEX.PKG_ORVEX.GET_EMPRESA"));
    return session;
}

void installHostConnectionPreparer(db::Session& session)
{
    session.setConnectionPreparer([](db::Connection& connection, const db::Database& database) {
        // The session lives as long as the functions registered with it.
        prepareHostConnection(connection, database.paramValue(QStringLiteral("USER NAME")));
    });
}

OpenedHostDatabase openHostDatabase(const QString& path, const QString& user)
{
    if (!QFileInfo(path).isFile())
        throw std::runtime_error("no host database at " + path.toStdString());
    OpenedHostDatabase opened;
    opened.connection = db::Connection::open(path);
    opened.session = prepareHostConnection(*opened.connection, user);
    return opened;
}

LentHandle::LentHandle(const db::Connection& connection)
    : m_dialect(connection.dialectText().toUtf8())
{
    m_handle.size = sizeof(OrvexDbHandle);
    m_handle.version = ORVEX_DB_HANDLE_VERSION;
    m_handle.driver = ORVEX_DB_SQLITE;
    m_handle.native = connection.native();
    m_handle.dialect = m_dialect.constData();
}

OpenedHostDatabase openHostSession(const QString& path, const QString& user, const QString& language,
                                   const QString& company)
{
    OpenedHostDatabase host = openHostDatabase(path, user);
    writeHandOver(*host.connection,
                  {{QStringLiteral("LANGUAGE"), language},
                   {QStringLiteral("DEFAULT COMPANY"), company},
                   {QStringLiteral("SERVER NAME"), QFileInfo(path).absoluteFilePath()},
                   {QStringLiteral("USER NAME"), user.toUpper()}});
    host.session->setEmpresa(company.toDouble());
    return host;
}

void writeHandOver(db::Connection& connection, const QList<QPair<QString, QString>>& parameters)
{
    sqlite3* native = connection.native();
    sqlite3_stmt* stmt = nullptr;
    check(native,
          sqlite3_prepare_v2(native, "INSERT INTO orvex__orvex_session (name, c_value, n_value) VALUES (?, ?, ?)", -1,
                             &stmt, nullptr),
          "preparing the hand-over rows");
    struct Finalize {
        sqlite3_stmt* s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};
    int order = 0;
    for (const auto& [name, value] : parameters) {
        const QByteArray n = (QStringLiteral("*BDE*") + name).toUtf8();
        const QByteArray v = value.toUtf8();
        sqlite3_bind_text(stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, ++order);
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE)
            check(native, rc, "writing a hand-over row");
        sqlite3_reset(stmt);
    }
}

} // namespace orvex::host
