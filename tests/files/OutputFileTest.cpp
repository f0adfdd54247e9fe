// Files written whole or not at all: what is left in the folder after a
// commit, a failed write and a writer that never commits; which targets
// are written, written through or refused; leftovers and a second writer.

#include "platform/files/OutputFile.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using orvex::files::OutputFile;
using orvex::files::WriteError;
using orvex::test::FileSizeLimit;

namespace {

// Each test gets a temporary folder of its own, so a comparison with entries() accounts for every
// file that put() or the writer under test left there.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Hidden brings in dot-named files such as the temporary ones, and System brings in the FIFO;
    // without these flags a leftover would go unseen. QDir sorts by name unless told otherwise,
    // which is why the expected lists are written in name order.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // A failed ASSERT here returns from put() alone and the calling test goes on, though it is
    // marked as failed. The QFile closes on return, so the bytes have left its buffer by then.
    void put(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A file that can't be opened reads as "<missing>", so a lost target is told apart from an
    // empty one.
    QByteArray read(const char* name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir m_dir;
};

TEST_F(OutputFileTest, CommitReplacesTheFileInOneStepAndLeavesNothingBeside)
{
    put("r.json", "old");
    ::chmod(path("r.json").toLocal8Bit().constData(), 0640);
    {
        OutputFile out(path("r.json"));
        ASSERT_EQ(out.device().write("new contents"), 12);
        EXPECT_EQ(read("r.json"), "old"); // nothing shows before the commit
        out.commit();
    }
    EXPECT_EQ(read("r.json"), "new contents");
    EXPECT_EQ(entries(), QStringList{"r.json"});
    struct stat st { };
    ASSERT_EQ(::stat(path("r.json").toLocal8Bit().constData(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100640 becomes 0640. The mode was set
    // on the old file, so the file that took its place has to carry it over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    { // a new name
        OutputFile out(path("n.json"));
        out.device().write("n");
        out.commit();
    }
    EXPECT_EQ(read("n.json"), "n");
    EXPECT_EQ(entries(), (QStringList{"n.json", "r.json"}));
}

TEST_F(OutputFileTest, AFailedWriteOrNoCommitKeepsTheOlderFile)
{
    put("r.pdf", "old");
    {
        OutputFile out(path("r.pdf"));
        out.device().write("half written");
    } // gone without a commit: a report that failed midway
    EXPECT_EQ(read("r.pdf"), "old");
    EXPECT_EQ(entries(), QStringList{"r.pdf"});

    try {
        OutputFile out(path("r.pdf"));
        const QByteArray big(64 * 1024, 'x');
        {
            // The write of 65536 bytes runs into a limit of 16384. The limit's scope closes before
            // commit(), so the error expected below has to be remembered from the write and can't
            // come from commit() meeting the limit itself.
            const FileSizeLimit full(16 * 1024);
            EXPECT_EQ(out.device().write(big), -1);
        }
        out.commit();
        // Reached only when commit() returns normally after the failed write.
        ADD_FAILURE() << "a short write was committed";
    } catch (const WriteError& e) {
        EXPECT_EQ(e.fileName(), path("r.pdf"));
        EXPECT_EQ(e.message(),
                  QStringLiteral("Não foi possível gravar o arquivo %1: File too large").arg(path("r.pdf")));
    }
    EXPECT_EQ(read("r.pdf"), "old");
    EXPECT_EQ(entries(), QStringList{"r.pdf"});
}

TEST_F(OutputFileTest, TargetsThatAreNotRegularFilesAreRefusedOrWrittenThrough)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder")));
    // Each reason is only a part of the expected message, which has to name the target as well.
    const struct {
        QString target;
        const char* reason;
    } refused[] = {
        {path("folder"), "é uma pasta"},
        {QStringLiteral("/dev/null"), "não é um arquivo comum"},
        {path("missing/r.json"), "No such file or directory"},
        {QString(), "nome de arquivo vazio"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.target.toStdString());
        try {
            OutputFile out(c.target);
            ADD_FAILURE() << "accepted";
        } catch (const WriteError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.what();
            EXPECT_TRUE(e.message().contains(c.target)) << e.what();
        }
        // The static check() has to refuse the same targets without a writer being constructed.
        EXPECT_THROW(OutputFile::check(c.target), WriteError);
    }
    struct stat st { };
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    // Still a character device: putting a regular file in its place would have changed the type.
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // A FIFO gets the bytes as they are written, and stays a FIFO; so does
    // a file written by name for it.
    const QByteArray fifo = QFile::encodeName(path("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    for (bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "by name" : "device");
        QByteArray received;
        // Opening a FIFO blocks until the other end is opened too, so reader and writer need
        // separate threads. read() returns 0 once the last write end is closed, and that ends the
        // loop.
        std::thread reader([&] {
            const int fd = ::open(fifo.constData(), O_RDONLY);
            char buffer[256];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
                received.append(buffer, n);
            ::close(fd);
        });
        {
            OutputFile out(path("fifo"));
            if (byName) {
                // The QFile closes at the end of this branch, so its buffered bytes are in the
                // FIFO before commit() is called.
                QFile file(out.pendingPath());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("through a file");
            } else {
                out.device().write("straight through");
            }
            out.commit();
        }
        // Joined after the writer's block, because the reader waits for end of file while any
        // write end is open. Only after the join may this thread look at received, which the
        // reader fills without a lock.
        reader.join();
        EXPECT_EQ(received, byName ? "through a file" : "straight through");
        ASSERT_EQ(::stat(fifo.constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    EXPECT_EQ(entries(), (QStringList{"fifo", "folder"}));
}

TEST_F(OutputFileTest, AWriterByNameGetsItsFilePutInPlace)
{
    put("b.db", "old");
    OutputFile out(path("b.db"));
    const QString pending = out.pendingPath();
    // The same folder means the same file system, and only there can a rename put one file in
    // another's place in a single step.
    EXPECT_EQ(QFileInfo(pending).absolutePath(), QFileInfo(path("b.db")).absolutePath());
    QFile file(pending);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("written by name");
    // QFile buffers its writes; without the close the text could still be in memory when commit()
    // runs.
    file.close();
    out.commit();
    EXPECT_EQ(read("b.db"), "written by name");
    EXPECT_EQ(entries(), QStringList{"b.db"});
}

TEST_F(OutputFileTest, LeftoversOfAKilledWriterGoButNotThoseOfALiveOne)
{
    // What a writer killed midway leaves: its temporary file, unlocked.
    put(".~r.xlsx.0123456789ab", "leftover");
    // This file and the next have to survive: one carries the name of another target, the other
    // has the right target but a suffix of a different form from 0123456789ab.
    put(".~other.xlsx.0123456789ab", "another target's");
    put(".~r.xlsx.notours", "not ours");
    {
        OutputFile live(path("r.xlsx"));
        live.device().write("live");
        // Taken while the first writer is open, so that its temporary file is among the names
        // looked for after the second writer's commit.
        const QStringList during = entries();
        {
            OutputFile next(path("r.xlsx"));
            next.device().write("next");
            next.commit();
        }
        // The live writer's file is still there for it to commit.
        for (const QString& e : during)
            EXPECT_TRUE(entries().contains(e)) << e.toStdString();
        live.commit();
    }
    // Both commits succeed and the later one wins: "next" was in place until live.commit()
    // replaced it.
    EXPECT_EQ(read("r.xlsx"), "live");
    EXPECT_EQ(entries(), (QStringList{".~other.xlsx.0123456789ab", ".~r.xlsx.notours", "r.xlsx"}));
}

TEST_F(OutputFileTest, AnExclusiveWriterRefusesASecondOne)
{
    put("live.db", "old");
    {
        OutputFile first(path("live.db"), OutputFile::Access::Exclusive);
        try {
            // Must throw while first is still open, and must leave first able to write and commit
            // afterwards.
            OutputFile second(path("live.db"), OutputFile::Access::Exclusive);
            ADD_FAILURE() << "two writers at once";
        } catch (const WriteError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("outro processo está gravando"))) << e.what();
        }
        first.device().write("first");
        first.commit();
    }
    { // once the first is done, the next may write
        OutputFile third(path("live.db"), OutputFile::Access::Exclusive);
        third.device().write("third");
        third.commit();
    }
    EXPECT_EQ(read("live.db"), "third");
    EXPECT_EQ(entries(), QStringList{"live.db"});
}

} // namespace
