#pragma once
// The report of line 1 on 10/11/2026, run as the report form runs it, for
// the scenes that show its pages.
#include "R08DataSets.h"
#include "R08Run.h"
#include "R08Template.h"
#include "Scenes.h"

#include <memory>

class DemoRun {
public:
    DemoRun()
    {
        data_.openLinhaProducao();
        run_ = std::make_unique<R08Run>(data_);
        report_ = std::make_unique<R08Report>(data_);
    }

    // Runs the filters and opens the data sets; false (with the scene's
    // failure noted) when the day has no data.
    bool prepare(SceneContext &ctx, const QString &scene, R08Run::SummaryRows rows = R08Run::SummaryRows::Now)
    {
        R08RunInput input;
        input.idLinhaProducao = 1;
        input.dataAbate = QDate(2026, 11, 10);
        run_->readCompanyParameters(QVariant(1.0), R08Run::CompanyParameters::WithBandFlag);
        if (!run_->prepare(input, rows)) {
            ctx.fail(scene + QStringLiteral(": no data for line 1 on 10/11/2026"));
            return false;
        }
        report_->setSwitchableParts(input.exibirConformePara, input.exibirAssinatura);
        return true;
    }

    reportengine::Report &report() { return report_->ppRel(); }
    R08DataSets &data() { return data_; }

private:
    R08DataSets data_;
    std::unique_ptr<R08Run> run_;
    std::unique_ptr<R08Report> report_;
};
