/*
 * Sets up Brazilian Portuguese for Qt's own texts and dates: the default locale, and Qt's qtbase
 * translation loaded from Qt's translations folder.
 */
#include "QtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
// Made when asked for: the plug-in's start runs before the statics of its
// other files are made.
QLocale brazilianPortuguese()
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}
} // namespace

void QtLanguage::useBrazilianPortuguese()
{
    QLocale::setDefault(brazilianPortuguese());
}

bool QtLanguage::qtTextsTranslated()
{
    // Still the English text means no translation of Qt's texts is installed.
    return QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel");
}

std::unique_ptr<QTranslator> QtLanguage::loadQtTranslation()
{
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Looks for qtbase_pt_BR.qm, falling back to less specific names by the "_" separator, in Qt's
    // translations folder.
    if (!translator->load(brazilianPortuguese(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qWarning("r08: Qt's Portuguese translation (qtbase_pt_BR.qm) was not found in %s", qPrintable(folder));
        return nullptr;
    }
    return translator;
}
