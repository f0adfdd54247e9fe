#pragma once
// The file-save dialog as a window component ("saveDialog" in window
// resources): asks for a file name to write, adding the default extension
// to a name typed without one.

#include "platform/forms/Resource.h"

#include <QObject>
#include <QString>

#include <functional>

namespace orvex::forms {

class TSaveDialog : public QObject {
    Q_OBJECT
public:
    explicit TSaveDialog(QObject* Parent = nullptr);

    // Without the dot ("xlsx"); empty for none.
    QString DefaultExt;
    QString Filter;
    QString Title;
    // The name offered when the dialog opens, and the one chosen.
    QString FileName;

    // Shows the dialog modally; true (and FileName set) when the user chose
    // a name. Exec replaces the real dialog (tests): it gets the name
    // offered and returns the one chosen, empty for a cancel.
    bool Execute();
    std::function<QString(const TSaveDialog& Dialog)> Exec;
};

// The component kind of window resources, registered where this header is
// included.
TComponentKind SaveDialogKind();
inline const bool SaveDialogKindRegistered = RegisterComponentKind(QStringLiteral("saveDialog"), SaveDialogKind());

} // namespace orvex::forms
