#pragma once
// Runs one of the host's tools as a user would, for the tests on the
// PostgreSQL test clusters.

#include "support/ProgramRun.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <string>

namespace orvex::test {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray file; // what the tool wrote to {out}
};

// Runs program with args, "{db}" replaced by db and "{out}" by a file
// name in a folder of its own; "{db}" stands again for db (quoted or not)
// in the output.
inline ToolRun runTool(const char* program, const QStringList& args, const QString& db,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("out"));
    QStringList actual;
    for (QString a : args)
        actual << a.replace(QStringLiteral("{db}"), db).replace(QStringLiteral("{out}"), out);
    const ProgramRun run = runProgram(QString::fromUtf8(program), actual, 120000, environment);
    ToolRun r{run.exitCode, run.out, run.err, {}};
    r.out
        .replace(QLatin1Char('\'') + db + QLatin1Char('\''), QStringLiteral("{db}")) // a URI quoted for the shell
        .replace(db, QStringLiteral("{db}"));
    if (QFile file(out); file.open(QIODevice::ReadOnly))
        r.file = file.readAll();
    return r;
}

inline std::string sortedLines(const QByteArray& text)
{
    QByteArrayList lines = text.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith(','))
            line.chop(1); // the last row of a list has none
    std::sort(lines.begin(), lines.end());
    return lines.join('\n').toStdString();
}

} // namespace orvex::test
