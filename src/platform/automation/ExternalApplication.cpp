/*
 * Finds a desktop program on PATH and starts it on a document. The two factories fix the program,
 * its leading arguments and whether open waits for an answer. The spreadsheet is started and left
 * alone, while the opener is watched for a short time, because its exit code tells whether the
 * document was opened. Failures come out as AutomationError.
 */
#include "platform/automation/ExternalApplication.h"

#include "platform/automation/AutomationError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace orvex::automation {

namespace {
// How long the desktop's opener may take to say whether it opened a
// document.
constexpr int OpenerAnswerMs = 3000;
} // namespace

ExternalApplication ExternalApplication::spreadsheet()
{
    const struct {
        const char* name;
        const char* option;
    } candidates[] = {{"localc", nullptr}, {"libreoffice", "--calc"}, {"soffice", "--calc"}};
    // The first program found wins. The two general launchers need --calc to start the spreadsheet
    // part; localc needs no option.
    for (const auto& c : candidates) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(c.name));
        if (!path.isEmpty())
            return ExternalApplication(path, c.option ? QStringList{QLatin1String(c.option)} : QStringList{}, false);
    }
    throw AutomationError(QStringLiteral("O LibreOffice Calc não está instalado"));
}

ExternalApplication ExternalApplication::desktopOpener()
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (path.isEmpty())
        throw AutomationError(QStringLiteral("Não há programa para abrir documentos (xdg-open)"));
    return ExternalApplication(path, {}, true);
}

void ExternalApplication::open(const QString& document) const
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(m_program);
    process->setArguments(m_arguments + QStringList{document});
    // The child gets no share of this program's standard streams, so its messages do not mix with
    // ours.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    if (!m_waitsForAnswer) {
        // A detached process outlives this object and reports no exit code, so only a failure to
        // start can be noticed here.
        if (!process->startDetached())
            throw AutomationError(
                QStringLiteral("Não foi possível iniciar %1: %2").arg(m_program, process->errorString()));
        return;
    }
    process->start();
    if (!process->waitForStarted())
        throw AutomationError(QStringLiteral("Não foi possível iniciar %1: %2").arg(m_program, process->errorString()));
    if (!process->waitForFinished(OpenerAnswerMs)) {
        // Still at work (some openers wait for the program they started):
        // it ends by itself; the process object goes with it.
        QProcess* running = process.release();
        // Destroying a QProcess kills a program that is still running, so ownership leaves the
        // unique_ptr. The object deletes itself when the program finishes, or goes with the
        // application object if that ends first.
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        running->setParent(QCoreApplication::instance());
        return;
    }
    // A crash counts as failure too, since its exit code alone would not be meaningful.
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        throw AutomationError(
            QStringLiteral("%1 não conseguiu abrir %2 (código %3)").arg(m_program, document).arg(process->exitCode()));
}

QString FileUrl(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

} // namespace orvex::automation
