#pragma once
// Desktop programs that open a document for the user: the spreadsheet
// application (LibreOffice Calc) and the desktop's opener (xdg-open). They
// are found on PATH and started detached with an argument list, never
// through a shell, so that a path with blanks, quotes or accents reaches
// the program as one argument.

#include <QString>
#include <QStringList>

namespace orvex::automation {

class ExternalApplication {
public:
    // LibreOffice Calc: "localc", else "libreoffice --calc", else
    // "soffice --calc". AutomationError when none is installed.
    static ExternalApplication spreadsheet();
    // The desktop's opener, "xdg-open". AutomationError when it is missing.
    static ExternalApplication desktopOpener();

    // Starts the program on document. AutomationError when it cannot start.
    void open(const QString& document) const;

    const QString& program() const { return m_program; }
    const QStringList& arguments() const { return m_arguments; }

private:
    ExternalApplication(QString program, QStringList arguments)
        : m_program(std::move(program))
        , m_arguments(std::move(arguments))
    {
    }
    QString m_program;
    QStringList m_arguments;
};

// A document address: "file:///" followed by the path with every backslash
// made a slash, nothing escaped. An absolute path's own leading slash is
// not doubled ("/tmp/a b.xlsx" gives "file:///tmp/a b.xlsx").
QString FileUrl(const QString& path);

} // namespace orvex::automation
