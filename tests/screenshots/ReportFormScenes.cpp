// The R08 filter form as the operator sees it: just opened, and with filters
// typed in the three memos (line 1 of the demo day).
#include "R08Widgets.h"
#include "Scenes.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"

#include <QCheckBox>
#include <QTest>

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
