// The R08 filter form as the operator sees it: just opened, with filters
// typed in the three memos (line 1 of the demo day), and waiting for the
// server while printing.
#include "R08Widgets.h"
#include "Scenes.h"
#include "SqlQuery.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"
#include "WaitingRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

namespace {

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
    QTimer::singleShot(300, &form, [&ctx] {
        if (auto *box = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()))
            ctx.save(box, QStringLiteral("WaitingRun"));
        else
            ctx.fail(QStringLiteral("the waiting box did not show"));
    });
    WaitingRun::run(&form, QStringLiteral("Consultando o banco de dados..."), [] {
        SqlQuery sleep;
        sleep.setSqlText(QStringLiteral("SELECT pg_sleep(1)"));
        sleep.run();
    });
}

const SceneRegistration waiting(QStringLiteral("report-form-waiting"), waitingBox);

} // namespace
