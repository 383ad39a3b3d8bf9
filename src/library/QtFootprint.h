#pragma once
// What the library leaves in Qt's process-wide state, taken back at LibExit.
// The host's QApplication, and Qt's caches and registries with it, outlive
// the library: nothing there may point into the library's code or data once
// the host unloads it (a later load lands at another address).
//
// - Translators: a translator the library installs goes through
//   installTranslator() (or has the library's main window as its parent);
//   LibExit removes it from the application and deletes it.
// - The default QLocale is put back as it was when the library loaded.
// - Meta-types whose description lies in the library (Q_DECLARE_METATYPE,
//   moc's types) are unregistered.
// - A message handler whose code lies in the library is removed.
// - Objects of the library whose deletion was posted (deleteLater) are
//   deleted now, while their destructors are still mapped.
// Font families and icon names kept by Qt's caches are heap copies where
// the library makes them (support::heapText), so they need nothing here.
#include <QLocale>

class QTranslator;
class QObject;

namespace QtFootprint {

// At load: what LibExit puts back.
void remember();
// Installs translator in the application; the library owns it from now on.
void installTranslator(QTranslator *translator);
// At LibExit (and again at unload): takes everything back. Translators that
// are children of owner count as the library's too.
void release(QObject *owner);

} // namespace QtFootprint
