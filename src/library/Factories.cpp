/*
 * Makes the library's forms: a new report form per call, and two search dialogs made once and kept
 * globally.
 */
#include "Factories.h"

#include "LibraryGlobals.h"
#include "U_RMapeamentoCamaraResfriamentoV6.h"
#include "C_PesquisaGlobal7.h"
#include "C_PesquisaGlobal7Report.h"

QDialog *createReportForm(QWidget *owner)
{
    return new TF_RMapeamentoCamaraResfriamentoV6(owner);
}

void createSearchDialogs(QWidget *owner)
{
    if (!F_PesquisaGlobal7)
        F_PesquisaGlobal7 = new TF_PesquisaGlobal7(owner);
    if (!F_PesquisaGlobal7Report)
        F_PesquisaGlobal7Report = new TF_PesquisaGlobal7Report(owner);
}

void releaseSearchDialogs()
{
    // Each reference is cleared before its dialog is deleted, so code reached from the destructor
    // finds null.
    auto *single = F_PesquisaGlobal7;
    F_PesquisaGlobal7 = nullptr;
    delete single;
    auto *multi = F_PesquisaGlobal7Report;
    F_PesquisaGlobal7Report = nullptr;
    delete multi;
}
