// The R08 filter form as the operator sees it: just opened, with filters
// typed in the three memos (line 1 of the demo day), waiting for the server
// while printing, with an impossible date typed, and its calendar.
#include "R08Widgets.h"
#include "Scenes.h"
#include "SqlQuery.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"
#include "WaitingRun.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

namespace {

// Saves the form twice: as it opens, and after the date of the demo day and the filters are set.
// In the destination and room memos, Ctrl+Return is typed between the two values, so each of those
// memos holds two entries and the lot memo holds one.
void reportForm(SceneContext &ctx)
{
    TF_RMapeamentoCamaraResfriamentoV6 form;
    form.show();
    ctx.save(&form, QStringLiteral("F_RMapeamentoCamaraResfriamentoV6"));

    form.cxDateEditDataAbate->setDate(QDate(2026, 11, 10));
    form.edtDestinos->setFocus();
    QTest::keyClicks(form.edtDestinos, QStringLiteral("UE"));
    QTest::keyClick(form.edtDestinos, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(form.edtDestinos, QStringLiteral("CHN"));
    form.edtLote->setFocus();
    QTest::keyClicks(form.edtLote, QStringLiteral("3"));
    form.edtCamara->setFocus();
    QTest::keyClicks(form.edtCamara, QStringLiteral("101"));
    QTest::keyClick(form.edtCamara, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(form.edtCamara, QStringLiteral("110"));
    // Moves the focus out of the room memo before the second picture, so no memo has the focus in
    // it.
    form.chkExibirAssinatura->setFocus();
    ctx.save(&form, QStringLiteral("F_RMapeamentoCamaraResfriamentoV6-filters"));
}

const SceneRegistration reg(QStringLiteral("report-form"), reportForm);

} // namespace

// The box printing from the form shows while the server answers.
namespace {

void waitingBox(SceneContext &ctx)
{
    TF_RMapeamentoCamaraResfriamentoV6 form;
    form.show();
    // Armed before the run starts. At 300 ms the one-second query below is still running, and the
    // progress box is expected to be the active modal widget by then. With &form as the context,
    // the timer is dropped if the form is destroyed first.
    QTimer::singleShot(300, &form, [&ctx] {
        if (auto *box = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()))
            ctx.save(box, QStringLiteral("WaitingRun"));
        else
            ctx.fail(QStringLiteral("the waiting box did not show"));
    });
    // pg_sleep(1) makes the server take one second to answer, which keeps the box on screen long
    // enough for the timer.
    WaitingRun::run(&form, QStringLiteral("Consultando o banco de dados..."), [] {
        SqlQuery sleep;
        sleep.setSqlText(QStringLiteral("SELECT pg_sleep(1)"));
        sleep.run();
    });
}

const SceneRegistration waiting(QStringLiteral("report-form-waiting"), waitingBox);

} // namespace

// 31/11/2026 typed: it stays, framed in red with its tool tip, and Visualiza
// refuses it with the focus back in the date.
namespace {

void dateInvalid(SceneContext &ctx)
{
    TF_RMapeamentoCamaraResfriamentoV6 form;
    form.show();
    R08DateEdit *edit = form.cxDateEditDataAbate;
    edit->setFocus();
    // Ctrl+A selects the whole text, so the digits typed next replace the old date instead of
    // being added to it. November has 30 days, so 31/11/2026 can't be a real date.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("31112026"));
    // Tab takes the focus out of the editor before the check reads its state and text.
    QTest::keyClick(edit, Qt::Key_Tab);
    if (!edit->hasInvalidDate() || edit->text() != QLatin1String("31/11/2026"))
        ctx.fail(QStringLiteral("date-invalid: the editor shows '%1'").arg(edit->text()));
    ctx.save(&form, QStringLiteral("F_RMapeamentoCamaraResfriamentoV6-date-invalid"));

    // The tool tip is shown by hand, 4 px below the editor, with the editor's own text. The wait
    // lets the tip window appear.
    QToolTip::showText(edit->mapToGlobal(QPoint(8, edit->height() + 4)), edit->toolTip(), edit);
    QTest::qWait(100);
    QWidget *tip = nullptr;
    // QTipLabel is the class of the window Qt uses for tool tips. If more than one is visible, the
    // last one in the list is kept.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    if (tip)
        ctx.save(tip, QStringLiteral("date-invalid-tooltip"));
    else
        ctx.fail(QStringLiteral("date-invalid: no tool tip"));
    QToolTip::hideText();

    // Registered before the click, because the message box is shown with exec and the click would
    // not return until the box is accepted.
    ctx.whenModal([](QWidget *m) { return m->inherits("QMessageBox"); },
                  [&ctx](QWidget *m) {
                      ctx.save(m, QStringLiteral("date-invalid-message"));
                      static_cast<QMessageBox *>(m)->accept();
                  });
    QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);

    // The click has returned at this point, so the message box has already been accepted.
    if (form.focusWidget() != edit)
        ctx.fail(QStringLiteral("date-invalid: the focus is not back in the date"));
    ctx.save(&form, QStringLiteral("F_RMapeamentoCamaraResfriamentoV6-date-refused"));
}

// The date editor's calendar, in Portuguese.
void calendar(SceneContext &ctx)
{
    TF_RMapeamentoCamaraResfriamentoV6 form;
    form.show();
    R08DateEdit *edit = form.cxDateEditDataAbate;
    edit->setDate(QDate(2026, 11, 10));
    // Clicks 6 px from the right edge, halfway down, to open the calendar.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 6, edit->height() / 2));
    QCalendarWidget *calendar = edit->calendarWidget();
    // Processes events for up to 3 s while waiting for the calendar to show. It returns false if
    // the time runs out.
    if (!QTest::qWaitFor([calendar] { return calendar->isVisible(); }, 3000)) {
        ctx.fail(QStringLiteral("calendar: the calendar did not open"));
        return;
    }
    ctx.save(calendar->window(), QStringLiteral("calendar"));
    calendar->window()->close();
}

const SceneRegistration invalid(QStringLiteral("date-invalid"), dateInvalid);
const SceneRegistration calendarScene(QStringLiteral("calendar"), calendar);

} // namespace
