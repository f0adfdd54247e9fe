/*
 * Writes a file through a locked temporary beside the target and renames it into place, or writes
 * straight through to a FIFO or terminal. inspect() chooses between the two, and the constructor
 * then prepares the descriptor that the device writes to. The device remembers its first error,
 * which commit() checks before it sets the mode, syncs and renames. Impl owns the descriptor and
 * the temporary names and cleans up whatever was not committed. The names also stand in a table
 * shared by the whole process, so they can be removed without running destructors. The locks are
 * advisory flock locks and hold back only writers that ask for them.
 */
#include "platform/files/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUuid>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex::files {

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray nativeName(const QString& path) { return QFile::encodeName(path); }

// Bytes written straight to a file descriptor, every write checked.
class DescriptorDevice : public QIODevice {
public:
    // Unbuffered, so each write reaches the descriptor at once and its error is known when the
    // write returns. The descriptor is borrowed: closing it is left to the owner.
    explicit DescriptorDevice(int fd)
        : m_fd(fd)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // The errno of the first failed write, or 0 while none has failed.
    int error() const { return m_error; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Writes all of data or fails, since write() may take only a part: of 100 bytes it may accept
    // 60, and the next turn sends the 40 that start at data + 60.
    qint64 writeData(const char* data, qint64 size) override
    {
        // The first error sticks. Accepting later bytes would leave a gap in the file that nobody
        // notices.
        if (m_error)
            return -1;
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, data + done, std::size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that takes nothing sets no errno, so it is reported as a full disk;
                // retrying it could loop for ever.
                m_error = n < 0 ? errno : ENOSPC;
                setErrorString(systemReason(m_error));
                return -1;
            }
            done += n;
        }
        return done;
    }

private:
    int m_fd;
    int m_error = 0;
};

// NewName and Regular both go through a temporary file and a rename; only Regular has an earlier
// mode to carry over. Stream is written directly.
enum class Kind { NewName, Regular, Stream };

struct Target {
    QString path; // symbolic links followed
    Kind kind = Kind::NewName;
    // Set for Kind::Regular only.
    mode_t mode = 0;
};

// What the target is, or WriteError when it cannot be written.
Target inspect(const QString& target)
{
    if (target.isEmpty())
        throw WriteError(target, QStringLiteral("nome de arquivo vazio"));
    Target t;
    t.path = target;
    struct stat st { };
    // The link is resolved first so that the rename replaces the file it points to and not the
    // link. A dangling link resolves to an empty path, so its own name is kept and is treated as a
    // new file.
    if (::lstat(nativeName(target).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const QString resolved = QFileInfo(target).canonicalFilePath();
        if (!resolved.isEmpty())
            t.path = resolved;
    }
    const QByteArray path = nativeName(t.path);
    if (::stat(path.constData(), &st) != 0) {
        // ENOENT may mean a missing file or a missing folder; the checks on the folder below tell
        // them apart.
        if (errno != ENOENT)
            throw WriteError(target, systemReason(errno));
        const QString folder = QFileInfo(t.path).absolutePath();
        struct stat dir { };
        if (::stat(nativeName(folder).constData(), &dir) != 0)
            throw WriteError(target, systemReason(errno));
        if (!S_ISDIR(dir.st_mode))
            throw WriteError(target, systemReason(ENOTDIR));
        if (::access(nativeName(folder).constData(), W_OK | X_OK) != 0)
            throw WriteError(target, systemReason(errno));
        return t;
    }
    if (S_ISDIR(st.st_mode))
        throw WriteError(target, QStringLiteral("é uma pasta"));
    if (S_ISFIFO(st.st_mode)) {
        t.kind = Kind::Stream;
        return t;
    }
    if (S_ISCHR(st.st_mode)) {
        // Opened only to ask whether it is a terminal. O_NOCTTY keeps it from becoming the
        // controlling terminal of the process, and O_NONBLOCK keeps the open from waiting on the
        // device.
        const int fd = ::open(path.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        const bool terminal = fd >= 0 && ::isatty(fd);
        if (fd >= 0)
            ::close(fd);
        if (terminal) {
            t.kind = Kind::Stream;
            return t;
        }
    }
    if (!S_ISREG(st.st_mode))
        throw WriteError(target, QStringLiteral("não é um arquivo comum (um dispositivo ou outro arquivo especial)"));
    // The rename needs write access to the folder only. The file's own permission is tested as
    // well, so that a read-only file is refused and not silently replaced.
    const QString folder = QFileInfo(t.path).absolutePath();
    if (::access(path.constData(), W_OK) != 0 || ::access(nativeName(folder).constData(), W_OK | X_OK) != 0)
        throw WriteError(target, systemReason(errno));
    t.kind = Kind::Regular;
    // Drops the file type and keeps the permission bits: 0100640 becomes 0640.
    t.mode = st.st_mode & 07777;
    return t;
}

// The hidden temporary files of target: ".~NAME." and 12 hexadecimal digits.
QString temporaryPrefix(const QString& path)
{
    // For "/tmp/a.txt" this gives ".~a.txt.".
    const QFileInfo info(path);
    return QStringLiteral(".~") + info.fileName() + QLatin1Char('.');
}

bool isTemporaryOf(const QString& entry, const QString& prefix)
{
    // The exact length also keeps the lock file out: ".~a.txt.lock" has 4 characters after the
    // prefix, not 12.
    if (entry.size() != prefix.size() + 12 || !entry.startsWith(prefix))
        return false;
    // isxdigit() accepts only values that fit an unsigned char, so a character outside ASCII is
    // replaced by 'x', which is no hexadecimal digit.
    for (QChar c : entry.mid(prefix.size()))
        if (!std::isxdigit(c.unicode() < 128 ? c.unicode() : 'x'))
            return false;
    return true;
}

// Removes temporary files of target that no writer holds: a writer keeps
// its temporary file locked while it lives, so a file without a lock is
// one that a killed writer left behind.
void removeLeftovers(const QString& path)
{
    // Best effort: a folder or file that cannot be opened is skipped without an error, as
    // leftovers do not hinder the new file.
    const QString folder = QFileInfo(path).absolutePath();
    const QString prefix = temporaryPrefix(path);
    DIR* dir = ::opendir(nativeName(folder).constData());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (!isTemporaryOf(name, prefix))
            continue;
        const QByteArray full = nativeName(folder + QLatin1Char('/') + name);
        // O_NOFOLLOW skips symbolic links, and O_NONBLOCK keeps a FIFO of such a name from
        // blocking the open.
        const int fd = ::open(full.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(full.constData());
        ::close(fd);
    }
    ::closedir(dir);
}

// Takes the lock file ".~NAME.lock" beside target for as long as it lives,
// or raises WriteError when another writer holds it.
class TargetLock {
public:
    explicit TargetLock(const QString& target, const QString& path)
        : m_path(nativeName(QFileInfo(path).absolutePath() + QStringLiteral("/.~") + QFileInfo(path).fileName()
                            + QStringLiteral(".lock")))
    {
        // Repeats only when the lock file was removed or replaced between the open and the lock; a
        // lock held by another writer raises at once, without waiting. The descriptor is closed by
        // hand before each throw, because the destructor does not run for a constructor that
        // fails.
        for (;;) {
            m_fd = ::open(m_path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (m_fd < 0)
                throw WriteError(target, systemReason(errno));
            if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(m_fd);
                throw WriteError(target,
                                 error == EWOULDBLOCK ? QStringLiteral("outro processo está gravando o arquivo")
                                                      : systemReason(error));
            }
            // The lock counts only if the file is still the one of that name:
            // the holder before us may have removed it in between.
            struct stat held {
            }, named{};
            if (::fstat(m_fd, &held) == 0 && ::stat(m_path.constData(), &named) == 0 && held.st_dev == named.st_dev
                && held.st_ino == named.st_ino)
                return;
            ::close(m_fd);
        }
    }
    // The name goes while the lock is still held. Closing first would let another writer lock this
    // file and then lose its name to our unlink, so a third could lock a new file beside it.
    ~TargetLock()
    {
        ::unlink(m_path.constData());
        ::close(m_fd);
    }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

private:
    QByteArray m_path;
    int m_fd = -1;
};

// The temporary files not committed yet, for discardAllPending(): copies
// of their names in fixed slots, which a signal handler can read.
class PendingNames {
public:
    static constexpr int kSlots = 16;
    // Returns the slot, or -1 when the name is too long or every slot is taken. The file can still
    // be written then; only unlinkAll() will not know of it.
    int add(const QByteArray& name) noexcept
    {
        if (name.size() >= kLength)
            return -1;
        for (int i = 0; i < kSlots; ++i) {
            bool expected = false;
            // m_taken reserves the slot against other threads, and m_used is set only once the
            // name is complete, so unlinkAll() never reads a half-copied one.
            if (m_taken[i].compare_exchange_strong(expected, true)) {
                std::memcpy(m_names[i], name.constData(), std::size_t(name.size()) + 1);
                m_used[i].store(true);
                return i;
            }
        }
        return -1;
    }
    void remove(int slot) noexcept
    {
        // Accepts the -1 of a failed add(), so callers need not check.
        if (slot < 0)
            return;
        // The reverse order of add(): the name is withdrawn before the slot can be reserved and
        // overwritten by another file.
        m_used[slot].store(false);
        m_taken[slot].store(false);
    }
    // Limited to atomic loads and unlink(), with no allocation or mutex, because it may run inside
    // a signal handler.
    void unlinkAll() noexcept
    {
        for (int i = 0; i < kSlots; ++i)
            if (m_used[i].load())
                ::unlink(m_names[i]);
    }

private:
    static constexpr int kLength = 4096;
    std::atomic<bool> m_taken[kSlots]{};
    std::atomic<bool> m_used[kSlots]{};
    char m_names[kSlots][kLength]{};
};

PendingNames& pendingNames()
{
    static PendingNames names;
    return names;
}

} // namespace

// Both values go into one arg() call, so a "%2" inside the file name is not taken for the place of
// the reason.
WriteError::WriteError(const QString& fileName, const QString& reason)
    : std::runtime_error(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, reason).toStdString())
    , m_fileName(fileName)
    , m_reason(reason)
{
}

struct OutputFile::Impl {
    Target target;
    std::unique_ptr<TargetLock> lock;
    int fd = -1; // the temporary file, or the stream written through
    QByteArray temporary; // beside the target; empty for a stream
    QByteArray spool; // pendingPath() of a stream: a temporary file elsewhere
    std::unique_ptr<DescriptorDevice> device;
    bool committed = false;
    int temporarySlot = -1; // in pendingNames()
    int spoolSlot = -1;

    // The lock is a member and is destroyed after this body, so an exclusive writer keeps others
    // out until its temporary file is gone.
    ~Impl()
    {
        pendingNames().remove(temporarySlot);
        pendingNames().remove(spoolSlot);
        // After a commit the temporary name has already become the target, so there is nothing to
        // remove.
        if (!committed && !temporary.isEmpty())
            ::unlink(temporary.constData());
        if (!spool.isEmpty())
            ::unlink(spool.constData());
        device.reset();
        if (fd >= 0)
            ::close(fd);
    }

    // A new temporary file beside the target, locked before it has a name
    // where the file system allows it, so that no other writer takes it
    // for a leftover.
    void createTemporary(const QString& original)
    {
        const QString folder = QFileInfo(target.path).absolutePath();
        const QString prefix = folder + QLatin1Char('/') + temporaryPrefix(target.path);
        // A new random name is tried only when the last one already exists; any other failure to
        // create the file raises at once.
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QByteArray name = nativeName(prefix + QUuid::createUuid().toString(QUuid::Id128).left(12).toLower());
            // O_TMPFILE makes a file without a name, which can be locked before anyone sees it.
            // Where that is refused, or the link below fails for a reason other than an existing
            // name, the file is created by name further down.
            int created = ::open(nativeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
            if (created >= 0) {
                ::flock(created, LOCK_EX | LOCK_NB);
                const QByteArray proc = "/proc/self/fd/" + QByteArray::number(created);
                // The /proc entry is itself a symbolic link, so AT_SYMLINK_FOLLOW is needed to
                // link the open file behind it. linkat() never replaces an existing name; it fails
                // with EEXIST.
                if (::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                    fd = created;
                    temporary = name;
                    temporarySlot = pendingNames().add(temporary);
                    return;
                }
                // Saved because close() may change errno.
                const int error = errno;
                ::close(created);
                if (error == EEXIST)
                    continue;
            }
            created = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (created < 0) {
                if (errno == EEXIST)
                    continue;
                throw WriteError(original, systemReason(errno));
            }
            ::flock(created, LOCK_EX | LOCK_NB);
            fd = created;
            temporary = name;
            temporarySlot = pendingNames().add(temporary);
            return;
        }
        throw WriteError(original, systemReason(EEXIST));
    }

    // Without O_NONBLOCK, opening a FIFO waits until a reader has it open, so constructing the
    // OutputFile can block here.
    void openStream(const QString& original)
    {
        do
            fd = ::open(nativeName(target.path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            throw WriteError(original, systemReason(errno));
    }

    // Always throws. It removes the temporary file first and clears its name, so the destructor
    // does not unlink it a second time; a stream has none and goes straight to the throw.
    void fail(const QString& original, int error)
    {
        pendingNames().remove(temporarySlot);
        temporarySlot = -1;
        if (!temporary.isEmpty()) {
            ::unlink(temporary.constData());
            temporary.clear();
        }
        throw WriteError(original, systemReason(error));
    }

    // The spooled file of a stream target, copied through.
    void copySpool(const QString& original)
    {
        const int in = ::open(spool.constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            fail(original, errno);
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int error = errno;
                ::close(in);
                fail(original, error);
            }
            if (n == 0)
                break;
            // The device writes everything or fails, so a count other than n means that its
            // error() is set.
            if (device->write(buffer, n) != n) {
                ::close(in);
                fail(original, device->error());
            }
        }
        ::close(in);
    }
};

// The order matters: inspect() gives the resolved path that the lock and the temporary are named
// after, and the exclusive lock is taken before anything in the folder is touched. If a later step
// throws, d is already complete and its destructor undoes the earlier ones.
OutputFile::OutputFile(const QString& target, Access access)
    : m_target(target)
    , d(std::make_unique<Impl>())
{
    d->target = inspect(target);
    if (d->target.kind == Kind::Stream) {
        d->openStream(target);
    } else {
        if (access == Access::Exclusive)
            d->lock = std::make_unique<TargetLock>(target, d->target.path);
        removeLeftovers(d->target.path);
        d->createTemporary(target);
    }
    d->device = std::make_unique<DescriptorDevice>(d->fd);
}

OutputFile::~OutputFile() = default;

QIODevice& OutputFile::device() { return *d->device; }

// A writer that uses this name must fill the file in place: commit() sets the mode and syncs
// through the descriptor opened at construction, which would miss a file put there instead. For a
// stream, the first call creates the spool and later calls return the same name.
QString OutputFile::pendingPath() const
{
    if (d->target.kind != Kind::Stream)
        return QFile::decodeName(d->temporary);
    if (d->spool.isEmpty()) {
        const QByteArray name = nativeName(QDir::temp().filePath(
            QStringLiteral(".~orvex-spool.") + QUuid::createUuid().toString(QUuid::Id128).left(12).toLower()));
        // Mode 0600 because the spool lies in the common temporary folder; O_EXCL refuses a name
        // that already exists.
        const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            throw WriteError(m_target, systemReason(errno));
        ::close(fd);
        d->spool = name;
        d->spoolSlot = pendingNames().add(name);
    }
    return QFile::decodeName(d->spool);
}

void OutputFile::checkWrites() const
{
    if (d->device->error())
        throw WriteError(m_target, systemReason(d->device->error()));
}

// A second call after a success does nothing. Every failure up to the rename leaves through
// fail(), with the earlier target untouched.
void OutputFile::commit()
{
    if (d->committed)
        return;
    if (d->device->error())
        d->fail(m_target, d->device->error());
    if (d->target.kind == Kind::Stream) {
        // The spool is copied after anything written to device(), so those bytes come first in the
        // stream.
        if (!d->spool.isEmpty())
            d->copySpool(m_target);
        d->committed = true;
        return;
    }
    // The temporary was created with the process's default permissions, so a target that was 0640
    // gets that mode back here; a new name keeps the default.
    if (d->target.kind == Kind::Regular && ::fchmod(d->fd, d->target.mode) != 0)
        d->fail(m_target, errno);
    // Must come before the rename: otherwise a crash could leave the target's name on a file whose
    // bytes never reached the disk.
    if (::fsync(d->fd) != 0)
        d->fail(m_target, errno);
    if (::rename(d->temporary.constData(), nativeName(d->target.path).constData()) != 0)
        d->fail(m_target, errno);
    d->committed = true;
    pendingNames().remove(d->temporarySlot);
    d->temporarySlot = -1;
    // The new name reaches the disk with the folder.
    const int folder =
        ::open(nativeName(QFileInfo(d->target.path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure here is not reported, because the target has already been replaced and could not
    // be put back.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Runs the same checks as the constructor, but takes no lock and creates no file, so the answer
// holds only for the moment of the call.
void OutputFile::check(const QString& target) { inspect(target); }

void OutputFile::discardAllPending() noexcept { pendingNames().unlinkAll(); }

} // namespace orvex::files
