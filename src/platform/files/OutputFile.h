#pragma once
// A file written so that it appears complete or not at all. The bytes go to
// a hidden temporary file beside the target (".~NAME.xxxxxxxxxxxx"); commit()
// checks that every byte was written, flushes it to the disk and renames it
// over the target in one step. Until then, and whenever the writing fails,
// a file that was there before stays as it was, and the temporary file goes
// away with the object. A temporary file left behind by a writer that was
// killed is removed by the next writer of the same target.
//
// A FIFO or a terminal is written through directly (a rename would replace
// it); anything else that is not a regular file (a folder, a device) is
// refused, and so is a name in a folder that does not exist.

#include <QString>

#include <memory>
#include <stdexcept>

class QIODevice;

namespace orvex::files {

// A file that could not be written: its name and the operating system's
// reason. what() says both: "Não foi possível gravar o arquivo NAME: REASON".
class WriteError : public std::runtime_error {
public:
    WriteError(const QString& fileName, const QString& reason);
    const QString& fileName() const { return m_fileName; }
    const QString& reason() const { return m_reason; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_fileName;
    QString m_reason;
};

class OutputFile {
public:
    enum class Access {
        Shared, // writers of the same target replace each other's file
        Exclusive, // a second writer of the same target is refused while one writes
    };

    // Raises WriteError when target cannot be written (see above).
    explicit OutputFile(const QString& target, Access access = Access::Shared);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const QString& target() const { return m_target; }

    // Where the bytes go, open for writing. A write that fails is reported
    // by the write and again by commit().
    QIODevice& device();

    // For writers that open a file by its name (databases, zip archives):
    // an empty file that commit() puts in place of the target.
    QString pendingPath() const;

    // Raises WriteError when a write to device() has failed.
    void checkWrites() const;

    // Puts the file in place. Raises WriteError, and the target stays as
    // it was, when any write failed or the file cannot reach the disk.
    void commit();

    // Whether target can be written as above; raises WriteError with the
    // reason when not. Writes nothing.
    static void check(const QString& target);

    // Removes the temporary files of every output file of the process that
    // is not committed yet: for a process that ends at once (a signal, a
    // time limit), without unwinding. Safe in a signal handler.
    static void discardAllPending() noexcept;

    struct Impl;

private:
    QString m_target;
    std::unique_ptr<Impl> d;
};

} // namespace orvex::files
