#pragma once
// What the preview window remembers for each user between openings: the
// zoom item, the thumbnails panel, continuous pages, the widths of the side
// panels, the place of the window when not maximised, and the folder a file
// was last saved in. Kept with QSettings in <config>/r08/preview.conf, where
// <config> is $XDG_CONFIG_HOME or ~/.config (looked up at every use).
#include <QRect>
#include <QString>

struct PreviewView {
    QString zoomItem; // the zoom list's item; empty: none remembered
    bool thumbnails = false;
    bool continuous = false;
};

namespace PreviewSettings {
// What was left the last time; the defaults (no item, one page at a time,
// no thumbnails) when nothing was.
PreviewView view();
void saveView(const PreviewView &view);
// The width a side panel (named by key) was left at; fallback when none.
int panelWidth(const QString &key, int fallback);
void savePanelWidth(const QString &key, int width);
// Where the window stands when not maximised (empty when never kept).
QRect windowGeometry();
void saveWindowGeometry(const QRect &geometry);
// The folder of the last file saved (PDF, spreadsheet or picture; empty
// when none).
QString saveFolder();
void saveSaveFolder(const QString &folder);
// The settings file.
QString filePath();
} // namespace PreviewSettings
