#pragma once
// What the preview window remembers for each user between openings: the
// zoom item, the thumbnails panel, continuous pages, and the folder a PDF
// was last saved in. Kept with QSettings in <config>/r08/preview.conf, where
// <config> is $XDG_CONFIG_HOME or ~/.config (looked up at every use).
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
// The folder of the last PDF saved (empty when none).
QString pdfFolder();
void savePdfFolder(const QString &folder);
// The settings file.
QString filePath();
} // namespace PreviewSettings
