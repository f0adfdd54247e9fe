#pragma once
// The system clipboard as plain text.

#include <QString>

namespace orvex::forms {

// Replaces the clipboard's contents with Text.
void SetClipboardText(const QString& Text);
QString ClipboardText();

} // namespace orvex::forms
