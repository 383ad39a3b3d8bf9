#pragma once
// The day at a glance for the preview's overview: the half-carcasses of
// each room, by Habilitação, counted on the rows the run already fetched
// (no statement goes to the server).
#include "DayOverview.h"

class R08DataSets;
class TCF_Preview7;

namespace R08Overview {

// One bar per room of cds_Relatorio (its rows grouped on NUMERO_CAMARA, as
// the report groups them), in the report's order, titled as the
// room header prints the room; its parts are the rows of cds_classificado
// of the room by CLASSIFICACAO, the kinds most frequent first. Leaves
// cds_Relatorio on its first row, where the run leaves it.
OverviewData build(R08DataSets &data);

// Gives the window's overview the day's counts each time its report is
// complete: the rooms after the first are read while the pages are laid
// out, so every row is in only then (and no page is laid out any more, so
// moving the rooms' cursor disturbs nothing).
void followGeneration(TCF_Preview7 *window, R08DataSets &data);

} // namespace R08Overview
