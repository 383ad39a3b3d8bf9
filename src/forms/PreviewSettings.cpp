/*
 * Reads and writes the preview's remembered state as keys in one INI file, opening the file anew
 * for each call.
 */
#include "PreviewSettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace {
const QString ZoomKey = QStringLiteral("view/zoom");
const QString ThumbnailsKey = QStringLiteral("view/thumbnails");
const QString ContinuousKey = QStringLiteral("view/continuous");
const QString PanelsGroup = QStringLiteral("panels/");
const QString GeometryKey = QStringLiteral("window/geometry");
const QString SaveFolderKey = QStringLiteral("save/folder");
// Where the folder was kept when only PDFs were saved.
const QString PdfFolderKey = QStringLiteral("pdf/folder");

QSettings settings()
{
    // A fresh QSettings for each use; its changes are written out when it is destroyed, at the end
    // of each save function.
    return {PreviewSettings::filePath(), QSettings::IniFormat};
}
} // namespace

QString PreviewSettings::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/r08/preview.conf");
}

PreviewView PreviewSettings::view()
{
    const QSettings kept = settings();
    PreviewView view;
    view.zoomItem = kept.value(ZoomKey).toString();
    // Absent keys give false, so a first opening has no thumbnails and single pages.
    view.thumbnails = kept.value(ThumbnailsKey, false).toBool();
    view.continuous = kept.value(ContinuousKey, false).toBool();
    return view;
}

void PreviewSettings::saveView(const PreviewView &view)
{
    QSettings kept = settings();
    kept.setValue(ZoomKey, view.zoomItem);
    kept.setValue(ThumbnailsKey, view.thumbnails);
    kept.setValue(ContinuousKey, view.continuous);
}

int PreviewSettings::panelWidth(const QString &key, int fallback)
{
    bool ok = false;
    const int width = settings().value(PanelsGroup + key).toInt(&ok);
    // A missing or non-numeric value (ok false) or a width of 0 or less falls back, so a bad entry
    // never collapses a panel.
    return ok && width > 0 ? width : fallback;
}

void PreviewSettings::savePanelWidth(const QString &key, int width)
{
    settings().setValue(PanelsGroup + key, width);
}

QRect PreviewSettings::windowGeometry()
{
    return settings().value(GeometryKey).toRect();
}

void PreviewSettings::saveWindowGeometry(const QRect &geometry)
{
    settings().setValue(GeometryKey, geometry);
}

QString PreviewSettings::saveFolder()
{
    const QSettings kept = settings();
    // The current key first, then the older PDF-only key, else an empty string.
    return kept.value(SaveFolderKey, kept.value(PdfFolderKey)).toString();
}

void PreviewSettings::saveSaveFolder(const QString &folder)
{
    settings().setValue(SaveFolderKey, folder);
}
