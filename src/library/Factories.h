#pragma once
// Creation of the forms the library owns. The search dialogs and the report
// form come from other modules; these functions are the one place that names
// their classes.
class QDialog;
class QWidget;

// A new report form (TF_RMapeamentoCamaraResfriamentoV6) owned by owner.
QDialog *createReportForm(QWidget *owner);
// Creates F_PesquisaGlobal7 and F_PesquisaGlobal7Report owned by owner when
// they do not exist yet.
void createSearchDialogs(QWidget *owner);
// Deletes both search dialogs and clears their references (no-op when clear).
void releaseSearchDialogs();
