/*
 * Keeps one QTranslator for Qt's own texts and swaps it on each call: the earlier one goes first,
 * then the next is loaded, so a failed load leaves none installed.
 */
#include "platform/forms/QtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace orvex::forms {

namespace {
QPointer<QTranslator>& installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}
} // namespace

bool UseQtLanguage(const QLocale& Language)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // The translator is a child of the application, and the QPointer turns null when it dies with
    // it, so a destroyed one is not deleted again.
    if (QTranslator* old = installed()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    if (Language.language() == QLocale::English)
        return true;
    auto* translator = new QTranslator(app);
    if (!translator->load(Language, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed() = translator;
    return true;
}

} // namespace orvex::forms
