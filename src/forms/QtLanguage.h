#pragma once
// Qt's own windows and texts in Brazilian Portuguese: the file and print
// dialogs, the stock buttons, the line edits' context menus (Qt's qtbase
// translation) and the calendar's months and weekdays (pt_BR as the default
// locale, whose short date stays dd/mm/yyyy). Whoever installs them takes
// them back (the plug-in does so at LibExit, through QtFootprint).
#include <QString>
#include <memory>

class QTranslator;

namespace QtLanguage {

// Makes pt_BR the default locale.
void useBrazilianPortuguese();
// The application already shows a translated text for Qt's own "Cancel"
// (a host with a translation of Qt keeps its own).
bool qtTextsTranslated();
// Qt's Brazilian Portuguese translation (qtbase_pt_BR.qm, from Qt's
// translations folder), loaded and not installed; null, with a warning,
// when the file is not there.
std::unique_ptr<QTranslator> loadQtTranslation();

} // namespace QtLanguage
