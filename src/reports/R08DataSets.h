#pragma once
// The eight read-only data sets of the chilling-room mapping report and the
// lists they read from the scratch table. Their SQL texts are in R08Sql.h.
//
// Who opens what:
//   openLinhaProducao()   form show (production-line combo box)
//   openRelatorio()       the run: one row per room
//   OpenClassifiedData()  the run: the half-carcasses of the first room, then
//                         those of every other room in one more fetch, sent
//                         ahead and read when the second room's header prints
//                         (addOtherRooms()); linked to cds_Relatorio on
//                         ID_CAMARA (the master link shows the current room's
//                         rows; never reopened per room)
//   openResumo()          the run: summary, optional room filter spliced in
//   openLotesForRoom()    when a room header is produced: the lots of the room
//                         of cds_Relatorio's current row (all rooms' lots in one
//                         fetch per run, followed by the master link); the
//                         other rooms' half-carcasses are sent right after
//                         them, then a prepared summary's statement, whose
//                         rows are read when the summary prints
//   FillLegendLists() + reopenLegends()   when the summary's totals are produced
#include "DataSet.h"
#include "SqlQuery.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

namespace r08sql {
enum class ListKey;
}

// The report's filter state (read by the template and the run).
struct R08Filters {
    bool ImprimiDataEmissao = false; // footer prints "Emissão:" and the print date-time
    int considerar_carcaca_A_AB = 0; // non-zero: the company counts half-carcasses
    qint16 filtrarProcedencia = 0;   // 1 when list 3 (destinations) is in force
    qint16 filtrarLote = 0;          // 1 when list 4 (lots) is in force
    QString listaProcedenciaFiltro = QStringLiteral("<Todas>");
    QString listaLoteFiltro = QStringLiteral("<Todas>");
    bool exibirConformePara = true; // chkExibirConformePara
    bool exibirAssinatura = false;  // chkExibirAssinatura

    // Query parameters of the run.
    double idLinhaProducao = 0; // ID_LINHA_PRODUCAO
    QDate dataAbate;            // DATA_ABATE; null = empty date editor
};

// Splits a comma separated text the way the legend lists need it: comma
// delimiter, blanks (codes 1..32) also separate, double quote as quote
// character (a doubled quote inside stands for one). "12, 15" -> {12, 15};
// "1,,2" -> {1, "", 2}; a trailing comma adds one empty piece.
QStringList splitLegendText(const QString &text);

class R08DataSets : public QObject {
    Q_OBJECT
public:
    explicit R08DataSets(QObject *parent = nullptr);
    ~R08DataSets() override;

    // Queries (text + parameters) ...
    SqlQuery Q_Relatorio;
    SqlQuery Q_Classificado;
    SqlQuery Q_ClassificadoOutrasCamaras; // the half-carcasses of the rooms after the first
    SqlQuery Q_Resumo;
    SqlQuery Q_Lotes;
    SqlQuery Q_Legenda;
    SqlQuery Q_LegendaAnomallias;
    SqlQuery Q_ConformePara;
    SqlQuery Q_LinhaProducao;

    // ... and their in-memory data sets (owned by this object).
    DataSet *cds_Relatorio;
    DataSet *cds_classificado;
    DataSet *cds_Resumo;
    DataSet *cds_lotes;
    DataSet *cds_Legenda;
    DataSet *cds_LegendaAnomalias;
    DataSet *cds_ConformePara;
    DataSet *cds_LinhaProducao;

    R08Filters filters;
    // Kept design-time texts; the run rebuilds both queries from them.
    QStringList sqlResumoOriginal;
    QStringList sqlClassificadoOriginal;

    // Opens cds_LinhaProducao (lines of the session's company first).
    void openLinhaProducao();
    // Sets Q_Relatorio's parameters from filters and opens cds_Relatorio.
    void openRelatorio();
    // Sends the rooms' statement and returns at once; openRelatorio() then
    // reads its answer.
    void sendRelatorio();
    // The half-carcasses of the rooms in cds_Relatorio, master-linked to it
    // on ID_CAMARA, ordered ID_CAMARA;SEQ_LOTE;SEQUENCIA_ABATE;BANDA. The
    // first room's rows are read now, so that its pages can be laid out
    // while the server reads the others; addOtherRooms() adds them.
    // Leaves cds_Relatorio on its first row.
    void OpenClassifiedData();
    // Adds the other rooms' half-carcasses to cds_classificado when the room
    // of cds_Relatorio's current row is not the first one (and they are not
    // in yet). Called before anything of that room is printed.
    void addOtherRoomsWhenReached();
    // Adds them whatever the current room: afterwards cds_classificado holds
    // every room's rows.
    void addOtherRooms();
    // Rebuilds Q_Resumo from sqlResumoOriginal; roomCodeList (integers that
    // passed conversion, "12,15") replaces the room marker when not blank.
    void openResumo(const QString &roomCodeList);
    // The same statement and parameters, but cds_Resumo stays closed until
    // fetchResumo: the summary prints last, so the first pages need not wait
    // for its query.
    void prepareResumo(const QString &roomCodeList);
    // Opens cds_Resumo as prepared, once; does nothing when it is open.
    void fetchResumo();
    // Makes cds_lotes show the lots of the room of cds_Relatorio's current
    // row. The lots of all the run's rooms are fetched in one query the first
    // time (after OpenClassifiedData); later calls only rely on the master
    // link on ID_CAMARA, so every room header lists its own room's lots.
    void openLotesForRoom();
    // Lists 5, 6 and 7 of the scratch table from the rows of cds_Resumo
    // (each value once); leaves cds_Resumo after its last row.
    void FillLegendLists();
    // Close and reopen cds_Legenda, cds_LegendaAnomalias, cds_ConformePara.
    void reopenLegends();
    // The summary and the three legends of the run, as its summary page
    // shows them: fetched now unless the report's generation already did.
    // What a spreadsheet of the run needs besides the rooms and half-carcasses.
    void fetchSummaryAndLegends();

    // The run reads through the session open now (connecting first when
    // none is); every later step of the run checks that it still does, so
    // that no row of another session (without the run's lists and company)
    // enters the report.
    void bindRunSession();
    // Throws DatabaseError when the run's session is gone or was replaced.
    void requireRunSession() const;

    // Gives up, on the server too, the statements sent ahead and not read
    // (the rooms', the other rooms' and the summary's, when the run stopped
    // early).
    void cancelSentStatements();

private:
    void sendAhead();
    void addLegendValue(r08sql::ListKey list, const QVariant &value);

    QStringList roomIds_;            // ID_CAMARA of the run's rooms, as fetched
    QString firstRoomId_;            // the room whose half-carcasses are read first
    bool otherRoomsPending_ = false; // cds_classificado lacks the other rooms' rows
    bool lotesFetched_ = false;      // cds_lotes holds the lots of roomIds_
    bool resumoPrepared_ = false;    // Q_Resumo is shaped and cds_Resumo not fetched yet
    bool legendsOfRun_ = false;      // the legends were reopened from this run's summary
    quint64 runSession_ = 0;         // the session the run reads through (0: none bound)
};
