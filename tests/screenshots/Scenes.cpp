/*
 * Keeps the list of registered scenes and implements the context. Saving shows the window, waits
 * for it to paint, and records either the file written or a failure.
 */
#include "Scenes.h"

#include "ModalDriver.h"
#include "WindowSnapshots.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

QVector<Scene> &scenes()
{
    // A function-local static, so registrations in other files can append to it whatever their
    // order of static initialization.
    static QVector<Scene> all;
    return all;
}

QString SceneContext::save(QWidget *window, const QString &name)
{
    if (!window->isVisible())
        window->show();
    QTest::qWait(60); // layout and first paint
    const QString file = WindowSnapshots::save(window, outDir_, name);
    if (file.isEmpty())
        failures_ << QStringLiteral("could not save %1").arg(name);
    else
        files_ << file;
    return file;
}

void SceneContext::whenModal(const std::function<bool(QWidget *)> &ready, const std::function<void(QWidget *)> &step)
{
    ModalDriver::when(ready, step);
}
