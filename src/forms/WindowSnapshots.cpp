/*
 * Saves PNG grabs of top-level windows. An application-wide filter watches each Show event of a
 * window that is not a popup, tool tip, splash screen or desktop. 150 ms later, if that window
 * still exists and is visible, the filter grabs it into the folder named at install time. File
 * names join baseName with a per-name counter kept in the filter, so repeated shows give name-1,
 * name-2 and so on. A function-static guarded pointer holds the filter for install and uninstall.
 */
#include "WindowSnapshots.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Maps each character outside A-Z, a-z, 0-9, '-', '_' and '.' to '_' one for one, so the length is
// kept; "Sala 1/ü" becomes "Sala_1__". A leading '.' becomes '_' ("..x" gives "_.x"), and an empty
// name gives "window".
QString safeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                        || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                        || c == QLatin1Char('_') || c == QLatin1Char('.');
        out += ok ? c : QLatin1Char('_');
    }
    while (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("window") : out;
}

bool isSystemWindow(const QWidget *w)
{
    if (!w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

class SnapshotFilter : public QObject {
public:
    explicit SnapshotFilter(const QString &dir, QObject *parent) : QObject(parent), dir_(dir) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            if (isSystemWindow(w)) {
                // Wait until the window has been laid out and painted once.
                QPointer<QWidget> window(w);
                // The QPointer turns null if the window is destroyed during the delay, so a closed
                // window is skipped.
                QTimer::singleShot(150, this, [this, window] {
                    if (!window || !window->isVisible())
                        return;
                    const QString base = WindowSnapshots::baseName(window);
                    // The counter starts at 1 for each base name and is never reset while the
                    // filter lives.
                    const int n = ++counts_[base];
                    WindowSnapshots::save(window, dir_, base + QLatin1Char('-') + QString::number(n));
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString dir_;
    QHash<QString, int> counts_;
};

QPointer<SnapshotFilter> &installed()
{
    // The pointer becomes null if qApp, the filter's parent, deletes it, and installed() then
    // reports no filter.
    static QPointer<SnapshotFilter> filter;
    return filter;
}

} // namespace

namespace WindowSnapshots {

QString baseName(const QWidget *window)
{
    const QString name = window->objectName();
    return safeName(name.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : name);
}

QString save(QWidget *window, const QString &dir, const QString &name)
{
    if (!window || dir.isEmpty())
        return QString();
    if (!QDir().mkpath(dir))
        return QString();
    // A name passed in is sanitised here as well, so callers may pass raw text.
    QString file = QDir(dir).filePath(safeName(name.isEmpty() ? baseName(window) : name) + QStringLiteral(".png"));
    const QPixmap picture = window->grab();
    if (picture.isNull() || !picture.save(file, "PNG"))
        return QString();
    return file;
}

bool installFromEnvironment()
{
    if (installed())
        return true;
    const QString dir = qEnvironmentVariable("R08_SCREENSHOT_DIR");
    // Without qApp there is nothing to install on, so no filter is created.
    if (dir.isEmpty() || !qApp)
        return false;
    auto *filter = new SnapshotFilter(dir, qApp);
    qApp->installEventFilter(filter);
    installed() = filter;
    return true;
}

void uninstall()
{
    SnapshotFilter *filter = installed();
    // Cleared first, so a later install builds a fresh filter.
    installed() = nullptr;
    if (!filter)
        return;
    if (qApp)
        qApp->removeEventFilter(filter);
    delete filter; // its pending snapshot timers go with it
}

} // namespace WindowSnapshots
