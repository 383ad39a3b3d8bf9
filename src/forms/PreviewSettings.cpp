#include "PreviewSettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
const QString ZoomKey = QStringLiteral("view/zoom");
const QString ThumbnailsKey = QStringLiteral("view/thumbnails");
const QString ContinuousKey = QStringLiteral("view/continuous");
const QString PdfFolderKey = QStringLiteral("pdf/folder");
} // namespace

QString PreviewSettings::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/r08/preview.conf");
}

PreviewView PreviewSettings::view()
{
    const QSettings settings(filePath(), QSettings::IniFormat);
    PreviewView view;
    view.zoomItem = settings.value(ZoomKey).toString();
    view.thumbnails = settings.value(ThumbnailsKey, false).toBool();
    view.continuous = settings.value(ContinuousKey, false).toBool();
    return view;
}

void PreviewSettings::saveView(const PreviewView &view)
{
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setValue(ZoomKey, view.zoomItem);
    settings.setValue(ThumbnailsKey, view.thumbnails);
    settings.setValue(ContinuousKey, view.continuous);
}

QString PreviewSettings::pdfFolder()
{
    return QSettings(filePath(), QSettings::IniFormat).value(PdfFolderKey).toString();
}

void PreviewSettings::savePdfFolder(const QString &folder)
{
    QSettings(filePath(), QSettings::IniFormat).setValue(PdfFolderKey, folder);
}
