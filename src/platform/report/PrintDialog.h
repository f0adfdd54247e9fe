#pragma once
// The print set-up dialog as a window component ("printDialog" in window
// resources): printer and, when PageRange is on, the pages to print. With
// no printer on the system it says so and changes nothing.

#include "platform/forms/Resource.h"

#include <QObject>

#include <functional>
#include <memory>

class QPrinter;

namespace orvex::report {

class TPrintDialog : public QObject {
    Q_OBJECT
public:
    explicit TPrintDialog(QObject* Parent = nullptr);
    ~TPrintDialog() override;

    bool PageRange = false;

    // Shows the dialog modally; true when the user confirmed. Without a
    // printer: a warning, false. Exec replaces the real dialog (tests).
    bool Execute();
    std::function<bool(QPrinter& Printer, bool PageRange)> Exec;

    // The printer as last set up (created on first use; null without one).
    QPrinter* Printer();
    // The pages chosen, 0 and 0 for all.
    int FromPage() const { return m_from; }
    int ToPage() const { return m_to; }

private:
    std::unique_ptr<QPrinter> m_printer;
    int m_from = 0;
    int m_to = 0;
};

// The component kind of window resources, registered where this header is
// included.
forms::TComponentKind PrintDialogKind();
inline const bool PrintDialogKindRegistered =
    forms::RegisterComponentKind(QStringLiteral("printDialog"), PrintDialogKind());

} // namespace orvex::report
