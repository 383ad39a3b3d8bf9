#pragma once
// R08 - Mapeamento de Câmaras de Resfriamento: the report's filter form.
// The operator picks the production line and the slaughter date, lists
// destinations, lots and rooms (typed one per line or picked with the search
// buttons / F3) and previews or prints the report.
#include "C_Print_Form7.h"
#include "R08DataSets.h"
#include "R08Run.h"
#include "Report.h"

#include <QString>
#include <functional>
#include <memory>

namespace r08sql {
enum class ListKey;
}

class QCheckBox;
class QLabel;
class QToolButton;
class R08DateEdit;
class R08LookupComboBox;
class R08Memo;
class R08Report;
class TF_PesquisaGlobal7Report;

class TF_RMapeamentoCamaraResfriamentoV6 : public TCF_Print_Form7 {
    Q_OBJECT
public:
    explicit TF_RMapeamentoCamaraResfriamentoV6(QWidget *owner = nullptr);
    ~TF_RMapeamentoCamaraResfriamentoV6() override;

    // Controls, by their form names.
    QLabel *Label1 = nullptr; // "Linha Produção"
    R08LookupComboBox *DBLookupComboBoxLinha = nullptr;
    QLabel *Label2 = nullptr; // "Data do Abate"
    R08DateEdit *cxDateEditDataAbate = nullptr;
    QLabel *lblDestino = nullptr;
    R08Memo *edtDestinos = nullptr;
    QToolButton *b_pesquisaDestino = nullptr;
    QLabel *lblDestinos = nullptr;
    QLabel *lblLote = nullptr;
    R08Memo *edtLote = nullptr;
    QToolButton *btnLote = nullptr;
    QLabel *txtLote = nullptr;
    QLabel *lblCamara = nullptr;
    R08Memo *edtCamara = nullptr;
    QToolButton *btnCamara = nullptr;
    QLabel *txtCamara = nullptr;
    QCheckBox *chkExibirConformePara = nullptr;
    QCheckBox *chkExibirAssinatura = nullptr;

    // Data sets, filter state and kept SQL texts.
    R08DataSets &data() { return *data_; }
    const R08Filters &filters() const { return data_->filters; }
    // The report template (built on first use, kept for the form's life).
    reportengine::Report *ppRel();
    R08Report *r08Report()
    {
        ppRel();
        return report_.get();
    }
    // The production line chosen (0 when the list is empty).
    double lineKeyValue() const;
    // The name the preview proposes for its files: "R08 <line> <yyyy-mm-dd>".
    QString saveName() const;

    // Handlers.
    void FormShow();
    void DBLookupComboBoxLinhaCloseUp(QObject *sender);
    void b_pesquisaDestinoClick(QObject *sender);
    void btnLoteClick(QObject *sender);
    void btnCamaraClick(QObject *sender);
    void edtDestinosExit(QObject *sender);
    void edtLoteExit(QObject *sender);
    void edtCamaraExit(QObject *sender);
    void edtDestinosKeyDown(QObject *sender, int key, Qt::KeyboardModifiers shift);
    void edtLoteKeyDown(QObject *sender, int key, Qt::KeyboardModifiers shift);
    void edtCamaraKeyDown(QObject *sender, int key, Qt::KeyboardModifiers shift);

    void LoadDestinationFilter();
    void LoadLotFilter();
    void BuildRoomCodeList(QString &list);

    // The run, for both B_Visualiza and B_Imprime (the sender decides).
    void B_VisualizaClick(QObject *sender) override;

    // The search texts of the three buttons (public for tests).
    QString destinationSearchSql() const;
    QString roomSearchSql() const;
    QString lotSearchSql() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void OpenClassifiedData();
    // firstPageShown runs once the preview has its first page (or has
    // stopped without one).
    void previewReport(reportengine::Report *report, const std::function<void()> &firstPageShown);
    void FillLegendLists();
    // Steps of a search button after its own checks: the memo's lines go to
    // the list, as texts or as integers, so the search leaves them out.
    enum class ListValues { Texts, Integers };
    void runSearch(R08Memo *memo, r08sql::ListKey list, ListValues values, const QString &sql,
                   void (TF_RMapeamentoCamaraResfriamentoV6::*exitHandler)(QObject *));
    TF_PesquisaGlobal7Report *searchDialog();
    // The checks before a search or a run: the date shown must be a real
    // date, and every line of a lot or room memo an integer. A failure is
    // shown, naming the field, with the focus put back where it is mended,
    // and ends the action (SilentAbort).
    void requireRealDate();
    void requireIntegerLines(R08Memo *memo, const QLabel *field);
    void syncLineRow();
    QString companyNumber() const;
    R08RunInput runInput() const;

    std::unique_ptr<R08DataSets> data_;
    R08Run run_;
    std::unique_ptr<R08Report> report_;
    TF_PesquisaGlobal7Report *ownSearch_ = nullptr;
};
