/*
 * Passes text and HTML to and from the system clipboard through QGuiApplication, which must exist
 * before any call.
 */
#include "platform/forms/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace orvex::forms {

void SetClipboardText(const QString& Text) { QGuiApplication::clipboard()->setText(Text); }

QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

void SetClipboardTable(const QString& Text, const QString& Html)
{
    auto* data = new QMimeData; // the clipboard owns it
    data->setText(Text);
    data->setHtml(Html);
    // Both formats go in with one call, since each call replaces the whole contents.
    QGuiApplication::clipboard()->setMimeData(data);
}

QString ClipboardHtml()
{
    // May be nullptr, which reads as an empty string.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasHtml() ? data->html() : QString();
}

} // namespace orvex::forms
