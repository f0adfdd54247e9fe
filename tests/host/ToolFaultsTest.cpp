// The host's tools under faults, run as programs: databases that are not
// host databases, a server that never answers, passwords in connection
// URIs, output files on a full disk and on special files, two demo-data
// writers at once.

#include "host/HostFixture.h"
#include "host/demo/DemoData.h"
#include "support/ProgramRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

const QString Report = QStringLiteral(ORVEX_REPORT_PROGRAM);
const QString Sql = QStringLiteral(ORVEX_SQL_CONSOLE);
const QString Info = QStringLiteral(ORVEX_DEMO_INFO);
const QString Data = QStringLiteral(ORVEX_DEMO_DATA);
const QString Host = QStringLiteral(ORVEX_HOST_PROGRAM);

using orvex::test::ProgramRun;
using orvex::test::runProgram;

// The command lines of each tool on database db, writing (where it
// writes) to out.
QList<QPair<QString, QStringList>> everyToolOn(const QString& db, const QString& out)
{
    // Only the report command uses out. The host program must stay last, because the silent-server
    // test drops it with removeLast.
    return {
        {Sql, {"--db", db, "select 1 from dual"}},
        {Info, {"--db", db}},
        {Report, {"VEN111", "--db", db, "--from", "01/05/2024", "--to", "31/05/2024", "--json", out}},
        {Host, {"--db", db}},
    };
}

// The marker text keeps a file that cannot be opened distinct from an empty one when contents are
// compared.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(ToolFaults, EveryToolEndsPromptlyOnAFileThatIsNoHostDatabase)
{
    QTemporaryDir dir;
    // Three ways to be wrong: a file of zero bytes, which SQLite accepts as an empty database; a
    // real SQLite database with a foreign table; and plain text, which SQLite rejects.
    const QString empty = dir.filePath(QStringLiteral("empty.db"));
    const QString other = dir.filePath(QStringLiteral("other.db"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    {
        // This block ends before a tool runs, so the SQLite handle is closed and the text is
        // flushed to disk by the time the files are read.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(other.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('x');", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        QFile notes(text);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArray(4096, 'n'));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt's offscreen platform lets the window program start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& db : {empty, other, text}) {
        for (const auto& [program, args] : everyToolOn(db, dir.filePath(QStringLiteral("out.json")))) {
            SCOPED_TRACE((QFileInfo(program).fileName() + QLatin1Char(' ') + QFileInfo(db).fileName()).toStdString());
            const ProgramRun r = runProgram(program, args, 20000, env);
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("no host database in ") + db)) << r.err.toStdString();
            // The report must find out that the database is wrong before it creates its output.
            // The name is shared by the whole loop, so a file left by one run would also fail the
            // later ones.
            EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.json"))));
        }
    }
    // SQLite writes its header with the first change, so a tool that set up tables or settings
    // before checking would make the file grow.
    EXPECT_EQ(QFileInfo(empty).size(), 0) << "the empty file was written to";
}

TEST(ToolFaults, TheHostAnswersItsCommandLineWithoutADisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables Qt has no display to use, so the host must deal with its arguments
    // before it needs the window system.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    const ProgramRun help = runProgram(Host, {"--help"}, 20000, env);
    // Requested help goes to standard output with status 0; the unknown option below goes to
    // standard error with status 2.
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: orvex-host"))) << help.out.toStdString();
    const ProgramRun wrong = runProgram(Host, {"--colour", "blue"}, 20000, env);
    EXPECT_EQ(wrong.exitCode, 2) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.startsWith(QStringLiteral("orvex-host: unknown option --colour"))) << wrong.err.toStdString();
}

// A PostgreSQL server that takes connections and never answers: a Unix
// socket that listens and reads nothing.
class SilentServer {
public:
    // libpq takes a host that is a folder as the place of a Unix socket and looks there for
    // .s.PGSQL.5432, the name for the default port. Connecting works without an accept call,
    // because the kernel queues clients up to the listen backlog; the client then waits for a
    // reply that never comes.
    SilentServer()
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral(".s.PGSQL.5432")));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 16) != 0)
            throw std::runtime_error("cannot listen on " + path.toStdString());
    }
    // Closes the socket first; the folder, with the socket's file in it, goes afterwards when
    // m_dir is destroyed.
    ~SilentServer() { ::close(m_fd); }
    QString folder() const { return m_dir.path(); }

private:
    // The template is short and fixed because a Unix socket address has little room, 108 bytes on
    // Linux. The full path here takes 38, whatever the temporary folder of the environment is.
    QTemporaryDir m_dir{QStringLiteral("/tmp/orvex-silent-XXXXXX")};
    int m_fd = -1;
};

// Linux gives the arguments as they stand in the process's memory now, separated by zero bytes, so
// a program that overwrites its own arguments changes what is read here. The result is empty when
// the process is gone.
QByteArray commandLineOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ToolFaults, AToolWaitingForAServerSaysForWhatGivesUpAndHidesThePassword)
{
    const SilentServer server;
    QTemporaryDir dir;
    // The password is in the URI, so it starts out on the command line that other users of the
    // machine can list.
    const QString uri = QStringLiteral("postgresql://maria:Secret99@/orvex?host=") + server.folder();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // 300 milliseconds lie well within the 2 second connect timeout given below, so the waiting
    // notice is due before the tool gives up.
    env.insert(QStringLiteral("ORVEX_WAIT_NOTICE_MS"), QStringLiteral("300"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString out = dir.filePath(QStringLiteral("out.json"));
    QList<QPair<QString, QStringList>> tools = everyToolOn(uri, out);
    tools.removeLast(); // the window waits as long as the user wants
    // The demo-data writer is not in everyToolOn, so it is added here with the server as its
    // target.
    tools.append({Data, {"--db", uri}});
    // The loop binds by reference because the timeout option is appended to each stored argument
    // list.
    for (auto& [program, args] : tools) {
        SCOPED_TRACE(QFileInfo(program).fileName().toStdString());
        args << QStringLiteral("--connect-timeout") << QStringLiteral("2");
        // QProcess is used directly, not through runProgram, because the command line must be read
        // while the tool is still running.
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        ASSERT_TRUE(p.waitForStarted());
        // 800 milliseconds fall after the 300 of the notice and before the 2 seconds of the
        // timeout, so the process should still be there to look at.
        QThread::msleep(800); // the tool is waiting for the server by now
        const QByteArray shown = commandLineOf(p.processId());
        // Finding the user name proves that a command line was really read; an empty one would
        // pass the password check below.
        EXPECT_TRUE(shown.contains("maria")) << shown.toStdString();
        EXPECT_FALSE(shown.contains("Secret99")) << shown.toStdString();
        // Far longer than the connect timeout: a tool that ignores the timeout fails here instead
        // of hanging the test.
        ASSERT_TRUE(p.waitForFinished(20000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        // The notice names the database with the password cut out: maria:Secret99@ becomes maria@.
        EXPECT_TRUE(err.contains(QStringLiteral(": waiting for the database postgresql://maria@/orvex?host=")))
            << err.toStdString();
        // This is libpq's own wording for a connection attempt that ran out of time.
        EXPECT_TRUE(err.contains(QStringLiteral("timeout expired"))) << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("Secret99"))) << err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(ToolFaults, APasswordInAUriIsNeverPrinted)
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString out = dir.filePath(QStringLiteral("out.json"));
    // %ZZ is no valid percent escape, so the first two URIs fail while being parsed, with the
    // password before the host and as a query parameter. The third parses but has an unknown
    // sslmode. Parser messages tend to quote the text they reject, which is how a password could
    // reach the output.
    for (const QString& uri : {QStringLiteral("postgresql://maria:Qpass77%ZZ@/orvex?host=/nonexistent"),
                               QStringLiteral("postgresql://maria@/orvex?host=/nonexistent&password=Qpass77%ZZ"),
                               QStringLiteral("postgresql://maria:Qpass77@/orvex?host=/nonexistent&sslmode=bogus")}) {
        QList<QPair<QString, QStringList>> tools = everyToolOn(uri, out);
        tools.append({Data, {"--db", uri}});
        // Without --db the URI stands where the statement belongs, so an error that quotes the
        // statement would show it.
        tools.append({Sql, {uri}}); // a URI in the wrong place
        for (const auto& [program, args] : tools) {
            SCOPED_TRACE((QFileInfo(program).fileName() + QLatin1Char(' ') + uri).toStdString());
            const ProgramRun r = runProgram(program, args, 20000, env);
            // The exact status is left open, since the tools and the misplaced URI can fail at
            // different stages.
            EXPECT_NE(r.exitCode, 0);
            EXPECT_FALSE(r.err.isEmpty());
            // The search is for Qpass77 without %ZZ, so a message quoting just part of the
            // password is caught too.
            EXPECT_FALSE(r.err.contains(QStringLiteral("Qpass77"))) << r.err.toStdString();
            EXPECT_FALSE(r.out.contains(QStringLiteral("Qpass77"))) << r.out.toStdString();
        }
    }
}

// The database is built once and shared by the tests of this suite, which use it as input for
// reports. The output folder m_dir is a normal member, so each test starts with an empty one.
class ReportOutputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { file_ = new orvex::test::HostFile("ven111.sql"); }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }
    // Builds the same report command each time; only the output option and its target differ, so
    // differences in outcome come from those two.
    QStringList report(const QString& option, const QString& target) const
    {
        return {"VEN111",     "--db", file_->path(), "--user", "GERENTE", "--from",
                "01/05/2024", "--to", "31/05/2024",  option,   target};
    }
    QStringList entries() const
    {
        // Qt lists FIFOs and device nodes only with the System flag, and dot files only with
        // Hidden. Both are needed to notice special files and leftover temporary ones.
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static orvex::test::HostFile* file_;
    QTemporaryDir m_dir;
};

orvex::test::HostFile* ReportOutputs::file_ = nullptr;

TEST_F(ReportOutputs, SpecialFilesAreWrittenThroughOrRefusedNeverReplaced)
{
    // A FIFO gets the JSON, and stays a FIFO.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    // Opening a FIFO blocks until the other end is opened as well, so the reader needs a thread of
    // its own while the tool runs. Its readAll ends when the writer closes.
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly))
            received = f.readAll();
    });
    const ProgramRun json = runProgram(Report, report(QStringLiteral("--json"), fifo));
    // The thread writes received, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(json.exitCode, 0) << json.err.toStdString();
    EXPECT_TRUE(received.startsWith("{\n  \"report\": \"VEN111\"")) << received.left(80).toStdString();
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    // Writing a temporary file and renaming it over the target would leave a regular file under
    // this name.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A device node (the null device) and a folder are refused, untouched.
    const QString device = m_dir.filePath(QStringLiteral("device"));
    // Creating a device node takes privileges that an ordinary user lacks. Without them the device
    // cases are skipped and the folder cases still run.
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    for (const char* option : {"--pdf", "--json", "--xlsx"}) {
        for (const QString& target : {device, m_dir.filePath(QStringLiteral("folder"))}) {
            if (target == device && !haveDevice)
                continue;
            SCOPED_TRACE(std::string(option) + " " + target.toStdString());
            const ProgramRun r = runProgram(Report, report(QString::fromLatin1(option), target));
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("Não foi possível gravar o arquivo ") + target))
                << r.err.toStdString();
        }
    }
    if (haveDevice) {
        ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("folder"))).isDir());
    // The FIFO and the folder make 2, the device node makes 3. A temporary file left by a refused
    // write would raise the number.
    EXPECT_EQ(entries().size(), haveDevice ? 3 : 2) << entries().join(u' ').toStdString();
}

// Whether this machine lets a process mount a file system of its own
// (a user and mount namespace).
bool canMountPrivately()
{
    // Tries the real thing with a command that does nothing: -U and -m ask for new user and mount
    // namespaces, -r maps the caller to root inside. A missing unshare program also gives false,
    // as waitForFinished fails when nothing started.
    QProcess p;
    p.start(QStringLiteral("unshare"), {"-Urm", "true"});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST_F(ReportOutputs, AFullDiskFailsTheRunAndKeepsTheOlderFile)
{
    if (!canMountPrivately())
        GTEST_SKIP() << "no private mounts here (unshare -Urm)";
    // In a namespace of its own: a small tmpfs, the older file on it, the
    // rest filled up; then the report; then what is left, copied out.
    const QString script = QStringLiteral("set -e; disk=$1; shift; out=$1; shift; name=$1; shift\n"
                                          "mount -t tmpfs -o size=256k tmpfs \"$disk\"\n"
                                          "printf older > \"$disk/$name\"\n"
                                          "dd if=/dev/zero of=\"$disk/filler\" bs=1k count=1000 2>/dev/null || true\n"
                                          "set +e; \"$@\" 2> \"$out/err\"; echo $? > \"$out/status\"\n"
                                          "cp \"$disk/$name\" \"$out/after\"; ls -A \"$disk\" > \"$out/listing\"\n");
    for (const char* option : {"--json", "--pdf", "--xlsx"}) {
        SCOPED_TRACE(option);
        // The tmpfs is mounted over disk inside the namespace only and vanishes with it, so the
        // results are copied to out, which lies on the normal file system.
        QTemporaryDir disk, out;
        // Adding 2 skips the dashes: --json gives the name r.json.
        const QString name = QStringLiteral("r.") + QString::fromLatin1(option + 2);
        const QString target = disk.filePath(name);
        // The sh after the script becomes its $0. The next three values are taken off by the
        // shifts, and what remains in "$@" is the report program with its arguments.
        QStringList args{"-Urm", "sh", "-c", script, "sh", disk.path(), out.path(), name, Report};
        args << report(QString::fromLatin1(option), target);
        const ProgramRun r = runProgram(QStringLiteral("unshare"), args, 60000);
        // This is the status of the script, not of the report. The script turns off set -e before
        // the report, so it goes on after the expected failure and stores that status in a file.
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString err = QString::fromUtf8(contents(out.filePath(QStringLiteral("err"))));
        EXPECT_EQ(contents(out.filePath(QStringLiteral("status"))), "1\n") << err.toStdString();
        EXPECT_TRUE(
            err.contains(QStringLiteral("Não foi possível gravar o arquivo %1: No space left on device").arg(target)))
            << err.toStdString();
        // The older text survives only if the target is left alone until the new content is
        // completely written.
        EXPECT_EQ(contents(out.filePath(QStringLiteral("after"))), "older");
        // ls sorts by name, so filler comes before r.json, r.pdf or r.xlsx. A third name would be
        // a partial file left behind.
        EXPECT_EQ(contents(out.filePath(QStringLiteral("listing"))), "filler\n" + name.toUtf8() + "\n");
    }
}

TEST(ToolFaults, TwoDemoDataWritersAtOnceLeaveOneWholeDatabase)
{
    QTemporaryDir dir;
    const QString live = dir.filePath(QStringLiteral("live.db"));
    orvex::host::DemoDataOptions older;
    older.scale = 0.01;
    orvex::host::writeDemoDatabase(live, older, false);

    // The number of invoice items: 40 before, 4,000 after; a reader in
    // between must see one or the other.
    auto items = [&]() -> qint64 {
        // Opened read-only so that the reader cannot create or change the file. The count stays -1
        // if the database cannot be opened or queried, which the check of the seen values then
        // reports.
        sqlite3* db = nullptr;
        qint64 n = -1;
        if (sqlite3_open_v2(live.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM orvex_ven__item_saida_produto", -1, &s, nullptr)
                    == SQLITE_OK
                && sqlite3_step(s) == SQLITE_ROW)
                n = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
        }
        // SQLite usually hands out a handle even when opening fails, so it is closed on both
        // paths.
        sqlite3_close(db);
        return n;
    };
    const qint64 before = items();
    // Rules out the -1 of a failed read as well as an empty table, either of which would make the
    // later comparisons meaningless.
    ASSERT_GT(before, 0);

    QProcess first, second;
    // Both are started without waiting in between, so that their runs overlap.
    for (QProcess* p : {&first, &second})
        p->start(Data, {"--out", live, "--scale", "1", "--force"});
    QList<qint64> seen;
    // No event loop runs here, so the short waits are what lets QProcess notice that a program has
    // ended. They also space the reads a few milliseconds apart.
    while (first.state() != QProcess::NotRunning || second.state() != QProcess::NotRunning) {
        seen << items();
        first.waitForFinished(5);
        second.waitForFinished(5);
    }
    first.waitForFinished();
    second.waitForFinished();
    const qint64 after = items();
    EXPECT_GT(after, before);
    // With 40 items before and 4,000 after, a value such as 1,700 would be a half-written database
    // and -1 an unreadable one.
    for (qint64 n : seen)
        EXPECT_TRUE(n == before || n == after) << "a reader saw " << n << " items";

    // Timing decides the outcome: the writers may take turns and both succeed, or one finds the
    // other at work and is refused with the message below. So the test asks for at least one
    // success, not exactly one.
    int written = 0;
    for (QProcess* p : {&first, &second}) {
        const QString err = QString::fromUtf8(p->readAllStandardError());
        if (p->exitCode() == 0)
            ++written;
        else
            EXPECT_TRUE(err.contains(QStringLiteral("outro processo está gravando"))) << err.toStdString();
    }
    EXPECT_GE(written, 1);
    // Hidden files are listed too, so a lock, journal or temporary file left by the winner or by
    // the refused writer fails the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("live.db")});
}

} // namespace
