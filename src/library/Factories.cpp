#include "Factories.h"

#include "LibraryGlobals.h"

#if !defined(R08_WITHOUT_FORMS) && __has_include("reports/U_RMapeamentoCamaraResfriamentoV6.h")
#include "reports/U_RMapeamentoCamaraResfriamentoV6.h"
#define R08_HAVE_REPORT_FORM 1
#endif

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#if !defined(R08_WITHOUT_FORMS) && __has_include("search/C_PesquisaGlobal7.h")
#include "search/C_PesquisaGlobal7.h"
#define R08_HAVE_SINGLE_SEARCH 1
#endif
#if !defined(R08_WITHOUT_FORMS) && __has_include("search/C_PesquisaGlobal7Report.h")
#include "search/C_PesquisaGlobal7Report.h"
#define R08_HAVE_MULTI_SEARCH 1
#endif

QDialog *createReportForm(QWidget *owner)
{
#ifdef R08_HAVE_REPORT_FORM
    return new TF_RMapeamentoCamaraResfriamentoV6(owner);
#else
    // Stand-in for builds without the report module.
    auto *form = new QDialog(owner);
    form->setObjectName(QStringLiteral("F_RMapeamentoCamaraResfriamentoV6"));
    form->setWindowTitle(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    auto *layout = new QVBoxLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"), form));
    return form;
#endif
}

void createSearchDialogs(QWidget *owner)
{
#ifdef R08_HAVE_SINGLE_SEARCH
    if (!F_PesquisaGlobal7)
        F_PesquisaGlobal7 = new TF_PesquisaGlobal7(owner);
#endif
#ifdef R08_HAVE_MULTI_SEARCH
    if (!F_PesquisaGlobal7Report)
        F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report(owner);
#endif
    Q_UNUSED(owner);
}

void releaseSearchDialogs()
{
#ifdef R08_HAVE_SINGLE_SEARCH
    auto *single = F_PesquisaGlobal7;
    F_PesquisaGlobal7 = nullptr;
    delete single;
#endif
#ifdef R08_HAVE_MULTI_SEARCH
    auto *multi = F_PesquisaGlobal7Report;
    F_PesquisaGlobal7Report = nullptr;
    delete multi;
#endif
}
