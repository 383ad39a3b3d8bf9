#include "FormFonts.h"

#include "HeapText.h"

#include <QStringList>

using support::heapText;

namespace {
QFont font(const QString &family, int pixelSize, bool bold)
{
    QFont f;
    // Qt's font cache keeps these names after the windows are gone.
    f.setFamilies({heapText(family), heapText(QStringLiteral("Arial")), heapText(QStringLiteral("Liberation Sans"))});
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
