// Runs one of our programs as a user would and keeps what it said.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace orvex::test {

struct ProgramRun {
    int exitCode = -1; // -1: killed, or did not finish in time
    QString out, err;
    qint64 ms = 0;
};

inline ProgramRun runProgram(const QString& program, const QStringList& args, int timeoutMs = 30000,
                             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish within %1 ms: ").arg(timeoutMs);
    }
    r.ms = clock.elapsed();
    if (p.exitStatus() == QProcess::NormalExit && r.err.isEmpty())
        r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err += QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace orvex::test
