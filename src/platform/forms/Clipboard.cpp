#include "platform/forms/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvex::forms {

void SetClipboardText(const QString& Text) { QGuiApplication::clipboard()->setText(Text); }

QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

} // namespace orvex::forms
