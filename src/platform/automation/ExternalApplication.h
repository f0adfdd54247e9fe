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

    // Starts the program on document. AutomationError when it cannot start,
    // and, for the desktop's opener, when it answers within a few seconds
    // that it could not open the document (a non-zero exit); an opener
    // still busy then is left to finish by itself.
    void open(const QString& document) const;

    const QString& program() const { return m_program; }
    const QStringList& arguments() const { return m_arguments; }

private:
    ExternalApplication(QString program, QStringList arguments, bool waitsForAnswer)
        : m_program(std::move(program))
        , m_arguments(std::move(arguments))
        , m_waitsForAnswer(waitsForAnswer)
    {
    }
    QString m_program;
    QStringList m_arguments;
    bool m_waitsForAnswer;
};

// A document's address: "file://" and the absolute path (a relative one
// taken from the working folder), percent-encoded where an address needs
// it ("a b.xlsx" in /tmp gives "file:///tmp/a%20b.xlsx").
QString FileUrl(const QString& path);

} // namespace orvex::automation
