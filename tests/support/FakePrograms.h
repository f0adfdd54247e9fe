#pragma once
// Programs on PATH that record the arguments they are started with, for
// tests of what the library starts. While a FakePrograms lives, PATH is its
// folder alone (so no real program is found); the old PATH comes back after.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace orvex::test {

class FakePrograms {
public:
    FakePrograms()
        : m_path(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(m_bin.path()));
    }
    ~FakePrograms() { qputenv("PATH", m_path); }
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;

    QString path(const QString& name) const { return m_bin.filePath(name); }

    // A program NAME that writes its arguments, one a line, to NAME.args,
    // and ends with exitCode.
    void add(const QString& name, int exitCode = 0)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\nexit "
                + QByteArray::number(exitCode) + "\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // What NAME received, once it has run (waits up to 10 s for expected lines).
    QStringList received(const QString& name, int expected) const
    {
        QDeadlineTimer deadline(10000);
        QStringList lines;
        while (!deadline.hasExpired()) {
            QFile f(path(name + QStringLiteral(".args")));
            if (f.open(QIODevice::ReadOnly)) {
                lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (lines.size() >= expected)
                    return lines;
            }
            QThread::msleep(20);
        }
        return lines;
    }

private:
    QTemporaryDir m_bin;
    QByteArray m_path;
};

} // namespace orvex::test
