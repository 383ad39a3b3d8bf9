#include "FormFonts.h"

#include <QStringList>

namespace {
QFont font(const QString &family, int pixelSize, bool bold)
{
    QFont f;
    f.setFamilies({family, QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
} // namespace

namespace FormFonts {

QFont standard(bool bold)
{
    return font(QStringLiteral("MS Sans Serif"), 11, bold);
}

QFont tahoma(int pixelSize, bool bold)
{
    return font(QStringLiteral("Tahoma"), pixelSize, bold);
}

} // namespace FormFonts
