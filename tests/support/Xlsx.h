/*
 * Turns a workbook into plain values that a test can compare. ReadXlsx runs the script, parses the
 * JSON it prints and builds one XlsxSheet for each entry of "sheets"; str() and lines() then
 * flatten cells and rows to text. ORVEX_SOURCE_DIR has to be set, since the script's path is built
 * from it.
 */
#pragma once
// Workbooks read back with a real reader (openpyxl, through
// tests/support/read_xlsx.py) for the tests' assertions.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <stdexcept>

namespace orvex::test {

struct XlsxCell {
    QString Type; // "n", "d", "s", "b", "null"
    QJsonValue Value;
    QString Format;
    // "n:1.5", "d:2024-01-31T00:00:00", "s:text", "null"
    QString str() const
    {
        if (Type == QLatin1String("null"))
            return Type;
        // Fifteen significant digits keep 9000000000 out of exponent form and print 1234.565
        // without binary noise. A boolean comes out as 1 or 0, so true reads "b:1".
        QString v = Value.isString() ? Value.toString()
            : Value.isDouble()       ? QString::number(Value.toDouble(), 'g', 15)
                                     : QString::number(Value.toBool());
        return Type + QLatin1Char(':') + v;
    }
};

struct XlsxSheet {
    QString Name;
    std::vector<std::vector<XlsxCell>> Rows;
    QJsonObject Widths; // column letter -> width
    // Each row's cells as str(), joined by " | ".
    QStringList lines() const
    {
        QStringList out;
        for (const auto& row : Rows) {
            QStringList cells;
            for (const auto& c : row)
                cells << c.str();
            out << cells.join(QStringLiteral(" | "));
        }
        return out;
    }
};

inline std::vector<XlsxSheet> ReadXlsx(const QString& path)
{
    QProcess p;
    const QString script =
        QString::fromLocal8Bit(std::getenv("ORVEX_SOURCE_DIR")) + QStringLiteral("/tests/support/read_xlsx.py");
    // The absolute path matters: under a FakePrograms, PATH leads to no real python3.
    p.start(QStringLiteral("/usr/bin/python3"), {script, path});
    // An interpreter that can't start, a timeout, a crash and a non-zero exit all throw, so no
    // test goes on to compare an empty result.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("read_xlsx.py failed: " + p.readAllStandardError().toStdString());
    const QJsonObject root = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    std::vector<XlsxSheet> sheets;
    for (const QJsonValue& s : root.value(QLatin1String("sheets")).toArray()) {
        XlsxSheet sheet;
        sheet.Name = s[QLatin1String("name")].toString();
        sheet.Widths = s[QLatin1String("widths")].toObject();
        for (const QJsonValue& row : s[QLatin1String("rows")].toArray()) {
            std::vector<XlsxCell> cells;
            // A cell arrives as the array [type, value, format]; the value stays JSON until str()
            // formats it.
            for (const QJsonValue& c : row.toArray())
                cells.push_back({c[0].toString(), c[1], c[2].toString()});
            sheet.Rows.push_back(std::move(cells));
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

} // namespace orvex::test
