#pragma once
// Scenes of r08-screenshots: each one opens windows of the system offscreen
// and saves pictures of them through the context. To add scenes, put a .cpp
// file in this folder with
//
//     static const SceneRegistration reg(QStringLiteral("my-scene"), [](SceneContext &ctx) {
//         MyWindow w; w.show(); ctx.save(&w, QStringLiteral("MyWindow"));
//     });
//
// Scenes run in name order, each inside the application's message loop and
// with the database session connected.
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QWidget;

class SceneContext {
public:
    explicit SceneContext(const QString &outDir) : outDir_(outDir) {}
    QString outDir() const { return outDir_; }
    // Lays the window out, lets it paint, and saves <name>.png; records the file.
    QString save(QWidget *window, const QString &name);
    // Runs step on the active modal widget once ready() says so (for dialogs
    // shown with exec); the step must close the dialog.
    void whenModal(const std::function<bool(QWidget *)> &ready, const std::function<void(QWidget *)> &step);
    QStringList files() const { return files_; }
    QStringList failures() const { return failures_; }
    void fail(const QString &what) { failures_ << what; }

private:
    QString outDir_;
    QStringList files_;
    QStringList failures_;
};

struct Scene {
    QString name;
    std::function<void(SceneContext &)> run;
};

QVector<Scene> &scenes();

struct SceneRegistration {
    SceneRegistration(const QString &name, std::function<void(SceneContext &)> run)
    {
        scenes().append({name, std::move(run)});
    }
};
