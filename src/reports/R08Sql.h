#pragma once
// The design-time SQL texts (PostgreSQL) of the chilling-room mapping
// report's data sets. They are kept as lines because the run edits them line
// by line (room IN-lists, marker comments).
#include <QStringList>

namespace r08sql {

// The scratch lists (CLAUSULA_IN, one list per CHAVE) that the texts below
// read through their sub-selects.
enum class ListKey {
    Rooms = 1,              // chilling-room codes: the room memo
    Destinations = 3,       // destination codes: the destination memo
    Lots = 4,               // lot sequence numbers: the lot memo
    LegendDestinations = 5, // the summary's destination codes
    LegendAnomalies = 6,    // the summary's anomaly codes
    LegendConformePara = 7, // the summary's conforming-destination codes
};
// The CHAVE of a list, for ClearInList and AddInListValue.
constexpr int key(ListKey list)
{
    return static_cast<int>(list);
}

QStringList linhaProducao();
QStringList relatorio();
QStringList classificado();
QStringList resumo();
QStringList lotes();
QStringList legenda();
QStringList legendaAnomalias();
QStringList conformePara();

// The room condition " = :ID_CAMARA" (any letter case) turned into the
// IN-list of the given rooms. The identifiers come from the database, never
// from the operator.
QStringList withRoomList(QStringList lines, const QStringList &ids);

} // namespace r08sql
