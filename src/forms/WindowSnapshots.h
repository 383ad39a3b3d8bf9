#pragma once
// PNG pictures of the system's windows as the user sees them, for review.
//
// When the environment variable R08_SCREENSHOT_DIR names a folder,
// installFromEnvironment() puts an application-wide event filter in place
// that saves every top-level window shortly after it is shown and laid out,
// as <objectName or class>-<n>.png in that folder.
#include <QString>

class QWidget;

namespace WindowSnapshots {

// Installs the filter once when R08_SCREENSHOT_DIR is set and a QApplication
// exists; returns whether the filter is installed.
bool installFromEnvironment();

// Removes and destroys the filter, if installed. A plug-in calls this before
// it is unloaded: the filter's code lives in the plug-in, while the host's
// QApplication that holds it lives on.
void uninstall();

// Saves a picture of window in folder dir (created when missing) as
// <name>.png; name defaults to the object name or class name. Characters
// other than letters, digits, '-', '_' and '.' are replaced by '_'. Returns
// the file path, or an empty text when the picture could not be written.
QString save(QWidget *window, const QString &dir, const QString &name = QString());

// The file name part used for window: its object name, else its class name.
QString baseName(const QWidget *window);

} // namespace WindowSnapshots
