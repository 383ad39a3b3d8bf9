#pragma once
// The single-pick search dialog: runs a caller's SELECT as a sub-query, lets
// the operator narrow it by one column and a word and sort it by a column
// title, and returns one value of the chosen row. Database failures while the
// statement is prepared reach the caller.
#include "SearchDialog.h"

#include <QVariant>

class QTableView;

class TF_PesquisaGlobal7 : public SearchDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7(QWidget *parent = nullptr);

    // ResultField, DefaultField and DefaultOperator are 1-based; DefaultField
    // counts in the full field list (ROWID included). Returns the value of
    // field ResultField of the accepted row, null when the operator leaves
    // without OK. Throws DatabaseError.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField);

    QTableView *DBGrid1 = nullptr; // the result grid

    // Handlers (the common ones are SearchDialog's).
    void B_LocalizaClick() override;
    void Pesquisar1Click() override;
    void Localizar1Click() override;
    void DBGrid1DblClick();
    void DBGrid1TitleClick(int column);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    void FormShow();
    void cdsMainAfterOpen();
    void afterOpen() override { cdsMainAfterOpen(); }
    void setCurrentRow(int row) override;
    void gridDoubleClick() override { DBGrid1DblClick(); }
};
