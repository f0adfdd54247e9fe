#include "platform/automation/ExternalApplication.h"

#include "platform/automation/AutomationError.h"

#include <QProcess>
#include <QStandardPaths>

namespace orvex::automation {

ExternalApplication ExternalApplication::spreadsheet()
{
    const struct {
        const char* name;
        const char* option;
    } candidates[] = {{"localc", nullptr}, {"libreoffice", "--calc"}, {"soffice", "--calc"}};
    for (const auto& c : candidates) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(c.name));
        if (!path.isEmpty())
            return ExternalApplication(path, c.option ? QStringList{QLatin1String(c.option)} : QStringList{});
    }
    throw AutomationError(QStringLiteral("O LibreOffice Calc não está instalado"));
}

ExternalApplication ExternalApplication::desktopOpener()
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (path.isEmpty())
        throw AutomationError(QStringLiteral("Não há programa para abrir documentos (xdg-open)"));
    return ExternalApplication(path, {});
}

void ExternalApplication::open(const QString& document) const
{
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(m_arguments + QStringList{document});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        throw AutomationError(QStringLiteral("Não foi possível iniciar %1: %2").arg(m_program, process.errorString()));
}

QString FileUrl(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return QStringLiteral("file:///") + p;
}

} // namespace orvex::automation
