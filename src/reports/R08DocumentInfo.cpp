/*
 * Builds the PDF document information of a run from the first row of cds_Relatorio and the
 * report's filters. headerFilters gives the five header captions with their values, and of() puts
 * the first two in the subject, the database user in the author and all five in the keywords.
 */
#include "R08DocumentInfo.h"

#include "DisplayFormat.h"
#include "R08DataSets.h"

namespace R08DocumentInfo {

namespace {
// A field of the first room row, the one the page header and footer print.
QVariant headerValue(const R08DataSets &data, const QString &field)
{
    const DataSet *rooms = data.cds_Relatorio;
    // With no room row the value is a null QVariant, whose text is empty, so each caption still
    // prints with nothing after it.
    return rooms->isEmpty() ? QVariant() : rooms->value(0, rooms->fieldByName(field)->index());
}
} // namespace

QStringList headerFilters(const R08DataSets &data)
{
    const QString date = reportengine::DisplayFormat::format(headerValue(data, QStringLiteral("DATA_ABATE")),
                                                             QStringLiteral("dd/mm/yyyy"), QLocale::c());
    return {QStringLiteral("Linha Produção: ") + headerValue(data, QStringLiteral("DESCRICAO_LINHA")).toString(),
            QStringLiteral("Data do Abate: ") + date,
            QStringLiteral("Habilitação: ") + data.filters.listaProcedenciaFiltro,
            QStringLiteral("Lote: ") + data.filters.listaLoteFiltro,
            QStringLiteral("Câmara: ") + headerValue(data, QStringLiteral("DESCRICAOFILTROCAMARA")).toString()};
}

reportengine::DocumentInfo of(const R08DataSets &data, const QString &title)
{
    const QStringList filters = headerFilters(data);
    reportengine::DocumentInfo info;
    info.title = title;
    // The subject joins line and date, for example "Linha Produção: X; Data do Abate: 05/03/2024".
    info.subject = filters.mid(0, 2).join(QStringLiteral("; "));
    info.author = headerValue(data, QStringLiteral("USUARIO")).toString();
    info.keywords = filters;
    info.creator = QStringLiteral("KORLEVAN Software R08");
    info.language = QStringLiteral("pt-BR");
    return info;
}

} // namespace R08DocumentInfo
