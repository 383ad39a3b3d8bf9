#pragma once
// The design-time SQL texts (PostgreSQL) of the chilling-room mapping
// report's data sets. They are kept as lines because the run edits them line
// by line (room IN-lists, marker comments).
#include <QStringList>

namespace r08sql {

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
