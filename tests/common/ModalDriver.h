#pragma once
// Answers modal dialogs from inside their own message loop, as an operator
// would: a step runs once the application's active modal widget is there and
// ready; a watchdog closes whatever is still open so a failed step cannot
// leave a test waiting forever.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace ModalDriver {

using Step = std::function<void(QWidget *modal)>;
using Ready = std::function<bool(QWidget *modal)>;

// Runs step(modal) the first time the active modal widget satisfies ready
// (any modal widget when ready is empty). Polls every 10 ms for up to 10 s.
inline void when(const Ready &ready, const Step &step)
{
    auto *timer = new QTimer(qApp);
    timer->setObjectName(QStringLiteral("ModalDriverPoll"));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, ready, step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && (!ready || ready(modal))) {
            timer->stop();
            timer->deleteLater();
            step(modal);
            return;
        }
        if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

inline void whenModal(const Step &step)
{
    when({}, step);
}

// Runs step(window) once the active modal widget is a T.
template <class T>
void whenShown(const std::function<void(T *)> &step)
{
    when([](QWidget *modal) { return qobject_cast<T *>(modal) != nullptr; },
         [step](QWidget *modal) { step(static_cast<T *>(modal)); });
}

// Drops every step still waiting (for a dialog that closed on its own).
inline void cancelAll()
{
    const auto timers = qApp->findChildren<QTimer *>(QStringLiteral("ModalDriverPoll"), Qt::FindDirectChildrenOnly);
    for (QTimer *t : timers) {
        t->stop();
        t->deleteLater();
    }
}

// Runs step once a message box is the active modal widget.
inline void whenMessageBox(const Step &step)
{
    when([](QWidget *modal) { return modal->inherits("QMessageBox"); }, step);
}

// Answers the next message box with its OK button (accepts it when it has
// none) and returns through text, and icon and title when given, what it
// said.
inline void answerMessageBox(QString *text, QMessageBox::Icon *icon = nullptr, QString *title = nullptr)
{
    whenShown<QMessageBox>([text, icon, title](QMessageBox *box) {
        *text = box->text();
        if (icon)
            *icon = box->icon();
        if (title)
            *title = box->windowTitle();
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->accept();
    });
}

// Closes every modal widget still open after ms milliseconds.
class Watchdog {
public:
    explicit Watchdog(int ms = 15000)
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            for (int i = 0; i < 10; ++i) {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal)
                    break;
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
                else
                    modal->close();
            }
        });
        timer_.start(ms);
    }

private:
    QTimer timer_;
};

} // namespace ModalDriver
