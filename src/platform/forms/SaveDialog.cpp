/*
 * Asks for a file name to save to, keeps the answer in FileName, and supplies the component kind
 * that creates and fills such a dialog from a window resource. The name comes from Exec when that
 * is set, else from a modal QFileDialog; both then pass the same cancel and extension steps.
 */
#include "platform/forms/SaveDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace orvex::forms {

TSaveDialog::TSaveDialog(QObject* Parent)
    : QObject(Parent)
{
}

bool TSaveDialog::Execute()
{
    QString chosen;
    if (Exec) {
        chosen = Exec(*this);
    } else {
        QFileDialog dialog(QApplication::activeWindow(), Title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!Filter.isEmpty())
            dialog.setNameFilter(Filter);
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    // A cancel leaves FileName as it was.
    if (chosen.isEmpty())
        return false;
    // With "xlsx" as the default, "report" becomes "report.xlsx", but "report.v2" stays, since
    // "v2" counts as a suffix.
    if (!DefaultExt.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + DefaultExt;
    FileName = chosen;
    return true;
}

TComponentKind SaveDialogKind()
{
    TComponentKind kind;
    kind.Create = [](QObject* parent) -> QObject* { return new TSaveDialog(parent); };
    kind.Apply = [](QObject* c, TProps& p) {
        auto* d = static_cast<TSaveDialog*>(c);
        d->DefaultExt = p.String("defaultExt");
        d->Filter = p.String("filter");
        d->Title = p.String("title");
        d->FileName = p.String("fileName");
    };
    return kind;
}

} // namespace orvex::forms
