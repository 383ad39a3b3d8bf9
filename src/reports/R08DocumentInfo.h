#pragma once
// What the PDF of a run says about itself, for the records office that
// files it: the report's title; the line and the slaughter date as the page
// header prints them (subject); the database user the footer prints
// (author); every filter of the header (keywords).
#include "DocumentInfo.h"

#include <QStringList>

class R08DataSets;

namespace R08DocumentInfo {

// The filters as the page header prints them, each "Caption: value":
// Linha Produção, Data do Abate, Habilitação, Lote, Câmara.
QStringList headerFilters(const R08DataSets &data);

// The document information of the run data holds, under title.
reportengine::DocumentInfo of(const R08DataSets &data, const QString &title);

} // namespace R08DocumentInfo
