// orvex-host: the demo host of the report library. It opens the demo
// database as a demo user, prepares the connection, writes its session
// parameters as hand-over rows, loads the library and opens report VEN111,
// modal (default) or modeless, then ends the library and unloads it.

#include "host/app/HostConnection.h"
#include "host/app/ReportLibrary.h"
#include "host/app/ToolSupport.h"
#include "platform/db/Connection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Goes to stdout for --help and to stderr after a usage error. The defaults named here are the
// initial values of Options, so a change to one belongs in both places.
const char* const kUsage = "usage: orvex-host [--db FILE|URI] [--user NAME] [--language N] [--company N]\n"
                           "                  [--library FILE] [--modeless] [--connect-timeout S]\n"
                           "                  [--statement-timeout S]\n"
                           "\n"
                           "Opens report VEN111 of the report library on a host database.\n"
                           "\n"
                           "  --db FILE|URI   the host database (default demo/orvex-demo.db; write one\n"
                           "                  with orvex-demo-data --out FILE), or a PostgreSQL one: a\n"
                           "                  libpq connection URI postgresql://... (orvex-demo-data --db)\n"
                           "  --user NAME     the database user of the session (default MARCIA)\n"
                           "  --language N    1 Portuguese (default), 2 Spanish, 3 English\n"
                           "  --company N     the session's default company (default 1)\n"
                           "  --library FILE  the report library (default: libven111.so of this build)\n"
                           "  --modeless      open the window modeless and wait until it is closed\n"
                           "  --connect-timeout S    give up connecting to a server after S seconds\n"
                           "                  (default 0: as long as it takes)\n"
                           "  --statement-timeout S  the server stops a statement that runs longer\n"
                           "                  than S seconds (default 0: no limit)\n";

// Returns exit status 2, which keeps a refused command line apart from a run that failed and ended
// with 1.
int usageError(const std::string& message)
{
    std::fprintf(stderr, "orvex-host: %s\n\n%s", message.c_str(), kUsage);
    return 2;
}

// Language and company stay text because openHostSession takes them so; main checks that they are
// numbers before run() sees them. An empty library means that defaultLibrary() chooses.
struct Options {
    QString db = QStringLiteral("demo/orvex-demo.db");
    QString user = QStringLiteral("MARCIA");
    QString language = QStringLiteral("1");
    QString company = QStringLiteral("1");
    QString library;
    bool modeless = false;
    orvex::host::HostTimeouts timeouts;
};

// A library lying beside the executable wins over the path set at build time. applicationDirPath()
// needs the application object, so this is called after main has created it.
QString defaultLibrary()
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libven111.so"));
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(ORVEX_DEFAULT_LIBRARY);
}

// Runs the event loop until no window of the process is visible.
void waitForWindowsClosed()
{
    QTimer poll;
    // Looks ten times a second and returns at the first visible window, so quit() is reached when
    // none is left. A hidden window counts as closed. The first look comes from inside exec(),
    // where quit() takes effect.
    QObject::connect(&poll, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                return;
        QCoreApplication::quit();
    });
    poll.start(100);
    QCoreApplication::exec();
}

int run(const Options& options)
{
    // Declared before the library and the handle, so that it is destroyed after both: the
    // connection outlives what borrows it.
    auto host =
        orvex::host::openHostSession(options.db, options.user, options.language, options.company, options.timeouts);

    orvex::host::ReportLibrary library(options.library.isEmpty() ? defaultLibrary() : options.library);
    const orvex::host::LentHandle handle(*host.connection);
    try {
        library.DBSync(0, handle.get(), 0);
        // The second argument is 1 for modal and 0 for modeless. In the modeless case the wait
        // below keeps LibExit from running while the window is still open.
        library.Ex_F_RComissoesFaturamentoLiquidacao(0, options.modeless ? 0 : 1);
        if (options.modeless)
            waitForWindowsClosed();
    } catch (...) {
        // The library is ended on the failure path too, while handle and connection still exist;
        // the exception then goes on to main.
        library.LibExit();
        throw;
    }
    library.LibExit();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is answered before the window system is needed.
    const QStringList args = orvex::host::takeArguments(argc, argv);
    Options options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the argument after the option and moves i past it: for "--user ANA --modeless", i
        // goes from 1 to 2 and the loop continues at 3. With nothing left it returns false and the
        // option keeps its value.
        auto value = [&](QString& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == QLatin1String("--db"))
            ok = value(options.db);
        else if (arg == QLatin1String("--user"))
            ok = value(options.user);
        else if (arg == QLatin1String("--language"))
            ok = value(options.language);
        else if (arg == QLatin1String("--company"))
            ok = value(options.company);
        else if (arg == QLatin1String("--library"))
            ok = value(options.library);
        else if (arg == QLatin1String("--modeless"))
            options.modeless = true;
        else if (arg == QLatin1String("--connect-timeout") || arg == QLatin1String("--statement-timeout")) {
            QString text;
            ok = value(text);
            // A missing value also gives -1 here, but then ok is false and the check after the
            // chain returns before run() could use it.
            const int seconds = ok ? orvex::host::secondsOption(text) : -1;
            if (ok && seconds < 0)
                return usageError(arg.toStdString() + " needs a number of seconds");
            (arg == QLatin1String("--connect-timeout") ? options.timeouts.connect : options.timeouts.statement) =
                seconds;
        } else
            return usageError("unknown option " + orvex::host::shownArgument(arg).toStdString());
        if (!ok)
            return usageError(arg.toStdString() + " needs a value");
    }
    bool numeric = false;
    // toInt() gives 0 for text that is not a number, so "abc" fails the first test just as "0"
    // does, and "4" fails the last.
    if (options.language.toInt(&numeric) < 1 || !numeric || options.language.toInt() > 3)
        return usageError("--language takes 1, 2 or 3");
    if (options.company.toInt(&numeric) < 1 || !numeric)
        return usageError("--company takes a company code above 0");
    if (options.user.trimmed().isEmpty())
        return usageError(orvex::host::kUserNeedsAName);

    QApplication app(argc, argv);
    try {
        return run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex-host: %s\n", e.what());
        return 1;
    }
}
