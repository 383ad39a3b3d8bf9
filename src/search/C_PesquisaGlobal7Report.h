#pragma once
// The multi-select search dialog: runs a caller's SELECT as a sub-query, lets
// the operator narrow it by one column and a word (and by the active flag),
// and returns the key values of the marked rows (multi-select mode) or of the
// row under the cursor (single mode).
//
// Calling protocol: set parametrosPesquisa.Sql (and utilizaMultiplasSelecao,
// optionally the other fields), call Open(). The parameters are back at their
// defaults after every call, whatever its outcome.
#include "SearchDialog.h"

#include <QStringList>
#include <QVariant>
#include <optional>

class QCheckBox;
class QTableView;
class QWidget;
class SearchRowDelegate;

struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;     // not read by the dialog
    QVariant DefaultField = 2;    // 1-based position in the column box
    QVariant DefaultOperator = 3; // 1-based position in the operator box ("Contendo")
    QString nomeCampoAtivo;       // upper-case name of the active-flag column; empty: none
    pgStyle Style = pgWordSearch; // not read by this dialog
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal7Report : public SearchDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal7Report(QWidget *parent = nullptr);

    TParametrosPesquisa parametrosPesquisa;

    // Shows the dialog modally. Nothing when the operator leaves without OK or
    // when the dialog fails (no message); otherwise the chosen values, an
    // empty list when nothing is marked.
    std::optional<QStringList> Open();

    void LimparParametros();
    void B_LocalizaClick() override;

    // Components of this dialog besides SearchDialog's, by their form names.
    QFrame *pnlAtivo = nullptr;
    QCheckBox *chkAtivos = nullptr;
    QCheckBox *chkInativos = nullptr;
    QTableView *cxGrid1 = nullptr; // the result grid, with the SEL marks
    QFrame *pnlMultiplasSelecao = nullptr;
    QToolButton *b_SelecionarTodos = nullptr;
    QToolButton *b_DesmarcarTodos = nullptr;
    QToolButton *b_InverterSelecao = nullptr;

    SearchRowDelegate *rowDelegate() const { return delegate_; }

    // Handlers (the common ones are SearchDialog's).
    void Pesquisar1Click() override;
    void Localizar1Click() override;
    void chkAtivosClick();
    void chkInativosClick();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildLayout();
    void FormShow();
    void MontarConsulta(bool openRows);
    void applyColumns();
    void afterOpen() override { applyColumns(); }
    void markRows(int mode); // 0 all, 1 none, 2 invert
    void setCurrentRow(int row) override;
    void gridDoubleClick() override { cxGrid1DBTableView1DblClick(); }

    SearchRowDelegate *delegate_ = nullptr;
    bool vAtualizandoCheck = false;
    int ResultField = 0;
    int shownColumns_ = 0;
    bool parametrosMulti_ = false;
    // The statement of the last call and the word it left in the box.
    QString lastSql_;
    QString leftWord_;
};
