#pragma once
// Qt's own texts (the file and print dialogs, the overwrite question, the
// standard buttons and context menus of Qt's widgets) in the windows'
// language, from the translations installed with Qt.

#include <QLocale>

namespace orvex::forms {

// Installs Qt's translations for Language in the application, in place of
// those installed by an earlier call. English, or a language Qt has no
// translations for (false), leaves Qt's own English texts.
bool UseQtLanguage(const QLocale& Language);

} // namespace orvex::forms
