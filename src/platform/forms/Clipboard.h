#pragma once
// The system clipboard as plain text, or as a table (text and HTML).

#include <QString>

namespace orvex::forms {

// Replaces the clipboard's contents with Text.
void SetClipboardText(const QString& Text);
QString ClipboardText();
// Replaces the clipboard's contents with a table: Text for plain-text
// readers (cells separated by tabs), Html for those that read tables.
void SetClipboardTable(const QString& Text, const QString& Html);
QString ClipboardHtml();

} // namespace orvex::forms
