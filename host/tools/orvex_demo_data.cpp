// orvex-demo-data: writes a demo host database.
#include "host/app/ToolSupport.h"
#include "host/db/HostSchema.h"
#include "host/db/PgHostSchema.h"
#include "host/demo/DemoData.h"
#include "host/tools/Usage.h"
#include "platform/settings/Installation.h"

#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace {

const char* const kUsage = "usage: orvex-demo-data (--out FILE | --db URI) [--scale N] [--seed S] [--force]\n"
                           "                       [--connect-timeout S]\n"
                           "\n"
                           "Writes a new host database with demo data of a meat-processing and\n"
                           "distribution group: companies (one without a logo, one with a code above\n"
                           "99), sales teams, users, agents, customers, products, price tables,\n"
                           "orders, invoices, receivable titles and agent current-account movements.\n"
                           "\n"
                           "  --out FILE   the database to write: it appears, complete, when done;\n"
                           "               an existing FILE is refused, and so is a FILE that\n"
                           "               another run is writing\n"
                           "  --db URI     a PostgreSQL database instead (a libpq connection URI,\n"
                           "               postgresql://...): the host schema is created in it and the\n"
                           "               rows loaded with COPY; a database that already holds the\n"
                           "               host schema is refused\n"
                           "  --scale N    size, a number above 0 (default 1). 1 gives about 4,000\n"
                           "               invoice items; 250 gives about 1,000,000 invoice items and\n"
                           "               200,000 current-account movements; 0.005 a few rows\n"
                           "  --seed S     the random seed (default 1): equal seeds and scales give\n"
                           "               equal databases\n"
                           "  --force      replace FILE when it exists, in one step (with --db: replace\n"
                           "               the host schema and everything in it, in one transaction)\n"
                           "  --connect-timeout S  with --db: give up connecting after S seconds\n"
                           "               (default 30; 0 waits as long as it takes)\n";

// Binds the tool's name and usage text, so that main can return the result directly as its exit
// status.
int usageError(const QString& message) { return orvex::host::usageError("orvex-demo-data", message, kUsage); }

// Writes the demo data into the PostgreSQL database at uri: generated into
// a SQLite file first, then copied.
orvex::host::DemoDataSummary writePostgresql(const QString& uri, const orvex::host::DemoDataOptions& options,
                                             bool force, int connectTimeout)
{
    // The lambda limits the life of waiting to the connection attempt: it is destroyed when
    // connect returns or throws, before the longer work below starts.
    const auto conn = [&] {
        const orvex::host::Waiting waiting(
            QStringLiteral("the database %1 to open").arg(orvex::host::shownArgument(uri)));
        return orvex::host::pg::connect(uri, QString(), connectTimeout);
    }();
    // Asked before the rows are generated, so a refusal costs no generating. The answer is kept,
    // since it also decides on the drop inside the transaction.
    const bool holds = orvex::host::pg::holdsHostSchema(conn.get());
    if (holds && !force)
        throw std::runtime_error("the database already holds the host schema (--force replaces it)");
    // Deletes itself and demo.db on return or throw. It is declared before source, and locals are
    // destroyed in reverse order, so the SQLite handle is closed before its file is removed.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw std::runtime_error("no temporary folder for the generated rows");
    const QString file = folder.filePath(QStringLiteral("demo.db"));
    orvex::host::DemoDataOptions rowsOnly = options; // read through once by COPY
    rowsOnly.indexes = false;
    // The path lies in a folder just created, so there is nothing to overwrite. The counts
    // returned to main are those of this generating step, not counted again in PostgreSQL.
    const auto summary = orvex::host::writeDemoDatabase(file, rowsOnly, false);
    sqlite3* from = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed;
        // closing a null one does nothing.
        sqlite3_close(from);
        throw std::runtime_error("cannot read the generated rows");
    }
    // Owns the handle from here on, so every later exit closes it; from stays in use as a plain
    // pointer to the same connection.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> source(from, &sqlite3_close);
    // One transaction: readers see the older data or the whole new one, and
    // a load cut short (a killed run, a lost connection) leaves the older.
    orvex::host::pg::runScript(conn.get(), QStringLiteral("BEGIN"));
    // The order matters: the old schema goes before the new one is created, and createIndexes runs
    // after the copy, so its indexes are built over loaded rows instead of being updated row by
    // row. All of it stays uncommitted until COMMIT, the password step included.
    try {
        if (holds)
            orvex::host::pg::dropHostSchema(conn.get());
        orvex::host::pg::createHostSchema(conn.get(), false);
        orvex::host::pg::copyHostData(from, conn.get());
        orvex::host::pg::createIndexes(conn.get());
        // A missing password does not stop the load: the warning goes to stderr and the data is
        // still committed.
        if (const auto password = orvex::settings::RolePassword())
            orvex::host::pg::setRolePassword(conn.get(), *password);
        else
            std::fprintf(stderr,
                         "orvex-demo-data: no password for role ORVEX_USER on this installation "
                         "(ORVEX_ROLE_PASSWORD or roles/ORVEX_USER in %s): SET ROLE will be refused\n",
                         orvex::settings::InstallationSettingsPath().toLocal8Bit().constData());
        orvex::host::pg::runScript(conn.get(), QStringLiteral("COMMIT"));
    } catch (...) {
        // The result is freed unchecked, so that the first error is the one reported. On a lost
        // connection ROLLBACK fails too, but the server then drops the uncommitted work itself.
        PQclear(PQexec(conn.get(), "ROLLBACK"));
        throw;
    }
    return summary;
}

} // namespace

// Reads the whole command line before any database work, then runs one of the two writers. Returns
// 0 when done or after --help, 2 for a refused command line and 1 when the work throws.
int main(int argc, char** argv)
{
    orvex::host::setToolName("orvex-demo-data");
    const QStringList args = orvex::host::takeArguments(argc, argv);
    // Owns the bytes that arg and v point into, so it must not change once the loop below has
    // started. It is indexed like argv, with the program name at 0.
    std::vector<QByteArray> texts; // the arguments, passwords hidden in argv
    for (const QString& a : args)
        texts.push_back(a.toLocal8Bit());
    QString out;
    QString uri;
    orvex::host::DemoDataOptions options;
    bool force = false;
    int connectTimeout = 30;
    for (int i = 1; i < argc; ++i) {
        const char* arg = texts[std::size_t(i)].constData();
        // Takes the next argument and moves i onto it, so the loop does not read it as an option.
        // With --scale 2 at i = 1, it returns "2" with i = 2, and the loop goes on at 3. After the
        // last argument it returns null and leaves i alone.
        auto value = [&]() -> const char* { return i + 1 < argc ? texts[std::size_t(++i)].constData() : nullptr; };
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!std::strcmp(arg, "--out")) {
            const char* v = value();
            if (!v)
                return usageError(QStringLiteral("--out needs a file name"));
            out = QString::fromLocal8Bit(v);
        } else if (!std::strcmp(arg, "--db")) {
            const char* v = value();
            if (!v || !orvex::host::pg::isConnectionUri(QString::fromLocal8Bit(v)))
                return usageError(QStringLiteral("--db needs a postgresql:// connection URI"));
            uri = QString::fromLocal8Bit(v);
        } else if (!std::strcmp(arg, "--scale")) {
            const char* v = value();
            bool ok = false;
            options.scale = v ? QString::fromLatin1(v).toDouble(&ok) : 0;
            // A missing value leaves ok false, so it gets the same message as a malformed one.
            // Written as !(scale > 0), the test also refuses NaN, which scale <= 0 would let
            // through.
            if (!ok || !(options.scale > 0))
                return usageError(QStringLiteral("--scale needs a number above 0"));
        } else if (!std::strcmp(arg, "--seed")) {
            const char* v = value();
            bool ok = false;
            options.seed = v ? QString::fromLatin1(v).toULongLong(&ok) : 0;
            // Only ok decides here, because 0 is a valid seed as well as the filler for a missing
            // value.
            if (!ok)
                return usageError(QStringLiteral("--seed needs a whole number"));
        } else if (!std::strcmp(arg, "--force")) {
            force = true;
        } else if (!std::strcmp(arg, "--connect-timeout")) {
            const char* v = value();
            // A missing value becomes -1 and so shares the refusal below; 0 passes, as it means no
            // limit.
            connectTimeout = v ? orvex::host::secondsOption(QString::fromLocal8Bit(v)) : -1;
            if (connectTimeout < 0)
                return usageError(QStringLiteral("--connect-timeout needs a number of seconds"));
        } else {
            return usageError(QStringLiteral("unknown argument: ")
                              + orvex::host::shownArgument(QString::fromLocal8Bit(arg)));
        }
    }
    // Equal emptiness means that neither or both were given. With --out a.db alone, false == true
    // does not hold and the run goes on.
    if (out.isEmpty() == uri.isEmpty())
        return usageError(QStringLiteral("give either --out or --db"));

    try {
        QElapsedTimer timer;
        timer.start();
        // Exactly one of out and uri is set here, so testing uri is enough. For a file, force
        // becomes the overwrite flag and connectTimeout is unused.
        const auto s = uri.isEmpty() ? orvex::host::writeDemoDatabase(out, options, force)
                                     : writePostgresql(uri, options, force, connectTimeout);
        // Reached only after the chosen writer has returned, so the counts describe a finished
        // database. The temporary behind constData() lives until the end of this statement, long
        // enough for printf.
        std::printf("%s: %lld companies, %lld teams, %lld users, %lld agents, %lld customers, %lld products,\n"
                    "  %lld price tables, %lld orders (%lld items), %lld invoices (%lld items),\n"
                    "  %lld receivable titles, %lld current-account movements; %.1f s\n",
                    (uri.isEmpty() ? out : QStringLiteral("PostgreSQL database")).toLocal8Bit().constData(),
                    s.companies, s.teams, s.users, s.agents, s.customers, s.products, s.priceTables, s.orders,
                    s.orderItems, s.invoices, s.invoiceItems, s.titles, s.movements, double(timer.elapsed()) / 1000.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-demo-data: %s\n", e.what());
        return 1;
    }
}
