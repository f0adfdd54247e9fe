/*
 * Keeps one printer for the life of the component, so what is set up in one Execute is still there
 * for the next. Execute passes that printer to Exec, or to Qt's dialog when Exec is empty, and
 * reads the chosen pages back from it. PrintDialogKind supplies the creation and property hooks
 * for window resources.
 */
#include "platform/report/PrintDialog.h"

#include "platform/forms/Dialogs.h"
#include "platform/report/Devices.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace orvex::report {

TPrintDialog::TPrintDialog(QObject* Parent)
    : QObject(Parent)
{
}

TPrintDialog::~TPrintDialog() = default;

QPrinter* TPrintDialog::Printer()
{
    // A null result is not remembered: the next call tries again.
    if (!m_printer)
        m_printer = NewPrinter();
    return m_printer.get();
}

bool TPrintDialog::Execute()
{
    QPrinter* printer = Printer();
    if (!printer) {
        forms::ShowWarning(
            QStringLiteral("Nenhuma impressora está instalada. Instale uma impressora para configurar a impressão."));
        return false;
    }
    bool accepted = false;
    if (Exec) {
        accepted = Exec(*printer, PageRange);
    } else {
        QPrintDialog dialog(printer, QApplication::activeWindow());
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, PageRange);
        dialog.setMinMax(1, 9999);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // Cancelling leaves the page range of the last confirmed run in place.
    if (accepted) {
        m_from = printer->fromPage();
        m_to = printer->toPage();
    }
    return accepted;
}

forms::TComponentKind PrintDialogKind()
{
    forms::TComponentKind kind;
    kind.Create = [](QObject* parent) -> QObject* { return new TPrintDialog(parent); };
    kind.Apply = [](QObject* c, forms::TProps& p) { static_cast<TPrintDialog*>(c)->PageRange = p.Bool("pageRange"); };
    return kind;
}

} // namespace orvex::report
