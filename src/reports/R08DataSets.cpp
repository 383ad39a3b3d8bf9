#include "R08DataSets.h"

#include "DbConnection.h"
#include "DbHelpers.h"
#include "Errors.h"
#include "R08Sql.h"
#include "SessionRun.h"

#include <QSet>

using r08sql::key;
using r08sql::ListKey;

// ---------------------------------------------------------------------------

QStringList splitLegendText(const QString &text)
{
    QStringList pieces;
    const int n = text.size();
    auto blank = [&](int i) { return i < n && text.at(i).unicode() >= 1 && text.at(i).unicode() <= 32; };
    int i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString piece;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        piece += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i; // closing quote
                    break;
                }
                piece += text.at(i++);
            }
        } else {
            const int start = i;
            while (i < n && text.at(i) != QLatin1Char(',') && text.at(i).unicode() > 32)
                ++i;
            piece = text.mid(start, i - start);
        }
        pieces << piece;
        while (blank(i))
            ++i;
        if (i < n && text.at(i) == QLatin1Char(',')) {
            if (i == n - 1)
                pieces << QString();
            ++i;
            while (blank(i))
                ++i;
        }
    }
    return pieces;
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

R08DataSets::R08DataSets(QObject *parent)
    : QObject(parent), cds_Relatorio(new DataSet(this)), cds_classificado(new DataSet(this)),
      cds_Resumo(new DataSet(this)), cds_lotes(new DataSet(this)), cds_Legenda(new DataSet(this)),
      cds_LegendaAnomalias(new DataSet(this)), cds_ConformePara(new DataSet(this)), cds_LinhaProducao(new DataSet(this))
{
    Q_Relatorio.setSql(r08sql::relatorio());
    Q_Classificado.setSql(r08sql::classificado());
    Q_Resumo.setSql(r08sql::resumo());
    Q_Lotes.setSql(r08sql::lotes());
    Q_Legenda.setSql(r08sql::legenda());
    Q_LegendaAnomallias.setSql(r08sql::legendaAnomalias());
    Q_ConformePara.setSql(r08sql::conformePara());
    Q_LinhaProducao.setSql(r08sql::linhaProducao());

    cds_Relatorio->setObjectName(QStringLiteral("cds_Relatorio"));
    cds_classificado->setObjectName(QStringLiteral("cds_classificado"));
    cds_Resumo->setObjectName(QStringLiteral("cds_Resumo"));
    cds_lotes->setObjectName(QStringLiteral("cds_lotes"));
    cds_Legenda->setObjectName(QStringLiteral("cds_Legenda"));
    cds_LegendaAnomalias->setObjectName(QStringLiteral("cds_LegendaAnomalias"));
    cds_ConformePara->setObjectName(QStringLiteral("cds_ConformePara"));
    cds_LinhaProducao->setObjectName(QStringLiteral("cds_LinhaProducao"));

    cds_Relatorio->setQuery(&Q_Relatorio);
    cds_classificado->setQuery(&Q_Classificado);
    cds_Resumo->setQuery(&Q_Resumo);
    cds_lotes->setQuery(&Q_Lotes);
    cds_Legenda->setQuery(&Q_Legenda);
    cds_LegendaAnomalias->setQuery(&Q_LegendaAnomallias);
    cds_ConformePara->setQuery(&Q_ConformePara);
    cds_LinhaProducao->setQuery(&Q_LinhaProducao);

    sqlResumoOriginal = Q_Resumo.sql();
    sqlClassificadoOriginal = Q_Classificado.sql();
}

R08DataSets::~R08DataSets()
{
    // Details first: a master link must not outlive its master.
    cds_classificado->setMasterSource(nullptr, QString());
    cds_lotes->setMasterSource(nullptr, QString());
}

namespace {
// The four parameters every half-carcass query shares.
void setRunParams(SqlQuery &q, const R08Filters &f)
{
    q.setParam(QStringLiteral("ID_LINHA_PRODUCAO"), f.idLinhaProducao);
    q.setParam(QStringLiteral("DATA_ABATE"),
               f.dataAbate.isValid() ? QVariant(f.dataAbate) : QVariant(QMetaType(QMetaType::QDate)));
    q.setParam(QStringLiteral("FILTRARPROCEDENCIA"), double(f.filtrarProcedencia));
    q.setParam(QStringLiteral("FILTRARLOTE"), double(f.filtrarLote));
}
} // namespace

void R08DataSets::openLinhaProducao()
{
    cds_LinhaProducao->close();
    cds_LinhaProducao->open();
}

void R08DataSets::sendRelatorio()
{
    requireRunSession();
    cds_Relatorio->close();
    setRunParams(Q_Relatorio, filters);
    Q_Relatorio.send();
}

void R08DataSets::openRelatorio()
{
    requireRunSession();
    // A statement sent ahead (sendRelatorio) is read here; otherwise it goes out now.
    if (!Q_Relatorio.isSent()) {
        cds_Relatorio->close();
        setRunParams(Q_Relatorio, filters);
    }
    cds_Relatorio->open();
}

void R08DataSets::bindRunSession()
{
    DbConnection *connection = SessionRun::libraryConnection();
    if (!connection)
        throw DatabaseError(QStringLiteral("There is no database connection."));
    connection->pgConnection();
    runSession_ = connection->sessionSerial();
}

void R08DataSets::requireRunSession() const
{
    if (runSession_ == 0)
        return;
    const DbConnection *connection = SessionRun::libraryConnection();
    if (connection && connection->isOpen() && connection->sessionSerial() == runSession_)
        return;
    if (connection && !connection->runLoss().isEmpty())
        throw DatabaseError(connection->runLoss());
    throw DatabaseError(QStringLiteral("A conexão com o banco de dados do relatório foi perdida; o relatório não "
                                       "foi gerado. Gere-o de novo."));
}

void R08DataSets::OpenClassifiedData()
{
    requireRunSession();
    roomIds_.clear();
    for (cds_Relatorio->first(); !cds_Relatorio->eof(); cds_Relatorio->next())
        roomIds_ << cds_Relatorio->fieldByName(QStringLiteral("id_camara"))->asString();
    cds_Relatorio->first();

    Q_ClassificadoOutrasCamaras.cancelSent();
    otherRoomsPending_ = false;
    cds_classificado->close();
    cds_classificado->setIndexFieldNames(QStringLiteral("ID_CAMARA;SEQ_LOTE;SEQUENCIA_ABATE;BANDA"));
    cds_classificado->setMasterSource(cds_Relatorio, QStringLiteral("ID_CAMARA"));

    // The first page needs only the first room: its rows come first, and the
    // others' while its pages are laid out. Each statement counts its own
    // rooms' rows (TOTAL_CAMARA), so the split changes no value.
    firstRoomId_ = roomIds_.isEmpty() ? QString() : roomIds_.first();
    QStringList otherIds;
    for (const QString &id : std::as_const(roomIds_))
        if (id != firstRoomId_)
            otherIds << id;
    const QStringList firstIds = otherIds.isEmpty() ? roomIds_ : QStringList{firstRoomId_};

    Q_Classificado.setSql(r08sql::withRoomList(sqlClassificadoOriginal, firstIds));
    Q_Classificado.clearParams();
    setRunParams(Q_Classificado, filters);
    if (!otherIds.isEmpty()) {
        Q_ClassificadoOutrasCamaras.setSql(r08sql::withRoomList(sqlClassificadoOriginal, otherIds));
        Q_ClassificadoOutrasCamaras.clearParams();
        setRunParams(Q_ClassificadoOutrasCamaras, filters);
    }
    cds_classificado->open();
    otherRoomsPending_ = !otherIds.isEmpty();

    // The lots of these rooms are fetched when the first room header asks.
    cds_lotes->close();
    lotesFetched_ = false;
    legendsOfRun_ = false;
}

void R08DataSets::addOtherRoomsWhenReached()
{
    if (otherRoomsPending_ && !cds_Relatorio->eof()
        && cds_Relatorio->fieldByName(QStringLiteral("id_camara"))->asString() != firstRoomId_)
        addOtherRooms();
}

void R08DataSets::addOtherRooms()
{
    if (!otherRoomsPending_)
        return;
    requireRunSession();
    otherRoomsPending_ = false;
    // The summary goes out as soon as the rows are in, before they are
    // converted and added: the server works on it meanwhile.
    if (!Q_ClassificadoOutrasCamaras.isSent())
        Q_ClassificadoOutrasCamaras.send();
    Q_ClassificadoOutrasCamaras.receive();
    sendAhead();
    cds_classificado->appendRows(Q_ClassificadoOutrasCamaras.run());
}

// One statement at a time goes ahead: the other rooms' half-carcasses, then
// the summary's rows, so that the server prepares them while pages are laid
// out. Nothing else goes out before them.
void R08DataSets::sendAhead()
{
    if (otherRoomsPending_) {
        if (!Q_ClassificadoOutrasCamaras.isSent())
            Q_ClassificadoOutrasCamaras.send();
        return;
    }
    if (resumoPrepared_ && !cds_Resumo->isOpen() && !Q_Resumo.isSent())
        Q_Resumo.send();
}

void R08DataSets::openResumo(const QString &roomCodeList)
{
    prepareResumo(roomCodeList);
    fetchResumo();
}

void R08DataSets::prepareResumo(const QString &roomCodeList)
{
    Q_Resumo.cancelSent();
    cds_Resumo->close();
    Q_Resumo.sql().clear();
    Q_Resumo.setSql(sqlResumoOriginal);
    if (!roomCodeList.trimmed().isEmpty())
        ReplaceInQuerySQL(Q_Resumo, QStringLiteral("/*FILTRO_ID_CAMARAS*/"),
                          QStringLiteral(" AND C.CODIGO_CAMARA IN ( ") + roomCodeList + QStringLiteral(" ) "));
    setRunParams(Q_Resumo, filters);
    resumoPrepared_ = true;
}

void R08DataSets::fetchResumo()
{
    if (!resumoPrepared_ || cds_Resumo->isOpen())
        return;
    requireRunSession();
    addOtherRooms();
    cds_Resumo->open();
    resumoPrepared_ = false;
}

void R08DataSets::openLotesForRoom()
{
    // The lots of every room of the run come in one fetch, the first time a
    // room header asks; the master link then shows the lots of the room of
    // cds_Relatorio's current row, like the half-carcasses.
    if (lotesFetched_ && cds_lotes->isOpen())
        return;
    requireRunSession();
    cds_lotes->close();
    if (!cds_Relatorio->isOpen() || cds_Relatorio->isEmpty() || roomIds_.isEmpty())
        return;
    cds_lotes->setIndexFieldNames(QStringLiteral("ID_CAMARA;LOTE"));
    cds_lotes->setMasterSource(cds_Relatorio, QStringLiteral("ID_CAMARA"));
    Q_Lotes.setSql(r08sql::withRoomList(r08sql::lotes(), roomIds_));
    Q_Lotes.clearParams();
    setRunParams(Q_Lotes, filters);
    cds_lotes->open();
    lotesFetched_ = true;
    sendAhead();
}

void R08DataSets::addLegendValue(r08sql::ListKey list, const QVariant &value)
{
    // A value the list cannot hold is left out of the legends; a lost
    // session is not.
    try {
        AddInListValue(key(list), value);
    } catch (const R08Error &) {
        PassOnSessionLoss(SqlQuery());
    }
}

void R08DataSets::FillLegendLists()
{
    requireRunSession();
    ClearInList(key(ListKey::LegendDestinations));
    ClearInList(key(ListKey::LegendAnomalies));
    ClearInList(key(ListKey::LegendConformePara));
    DataSetField *sigla = cds_Resumo->fieldByName(QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"));
    DataSetField *anomalias = cds_Resumo->fieldByName(QStringLiteral("ANOMALIAS"));
    DataSetField *status = cds_Resumo->fieldByName(QStringLiteral("STATUS"));
    // The lists are only read through IN sub-selects, so each value is
    // written once: a summary of a thousand rows repeats the same few codes.
    QSet<QString> seen5, seen7;
    QSet<int> seen6;
    for (cds_Resumo->first(); !cds_Resumo->eof(); cds_Resumo->next()) {
        const QString code = sigla->asString();
        if (!seen5.contains(code)) {
            seen5.insert(code);
            AddInListValue(key(ListKey::LegendDestinations), QVariant(code));
        }
        if (!anomalias->isNull()) {
            for (const QString &piece : splitLegendText(anomalias->asString())) {
                // A piece that is not an integer (or cannot be stored) is skipped.
                bool ok = false;
                const int value = piece.toInt(&ok);
                if (!ok || seen6.contains(value))
                    continue;
                seen6.insert(value);
                addLegendValue(ListKey::LegendAnomalies, QVariant(value));
            }
        }
        if (!status->isNull()) {
            for (const QString &piece : splitLegendText(status->asString())) {
                if (seen7.contains(piece))
                    continue;
                seen7.insert(piece);
                addLegendValue(ListKey::LegendConformePara, QVariant(piece));
            }
        }
    }
}

void R08DataSets::reopenLegends()
{
    requireRunSession();
    cds_Legenda->close();
    cds_Legenda->open();
    cds_LegendaAnomalias->close();
    cds_LegendaAnomalias->open();
    cds_ConformePara->close();
    cds_ConformePara->open();
    legendsOfRun_ = true;
}

void R08DataSets::fetchSummaryAndLegends()
{
    fetchResumo();
    if (legendsOfRun_)
        return;
    FillLegendLists();
    reopenLegends();
}

void R08DataSets::cancelSentStatements()
{
    Q_Relatorio.cancelSent();
    Q_ClassificadoOutrasCamaras.cancelSent();
    Q_Resumo.cancelSent();
}
