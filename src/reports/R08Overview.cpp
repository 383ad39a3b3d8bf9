#include "R08Overview.h"

#include "R08DataSets.h"
#include "SteppedGeneration.h"
#include "U_Preview7.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace R08Overview {

OverviewData build(R08DataSets &data)
{
    OverviewData overview;
    const R08Filters &f = data.filters;
    overview.caption = f.considerar_carcaca_A_AB != 0 ? QStringLiteral("Meias carcaças por câmara e habilitação")
                                                      : QStringLiteral("Carcaças por câmara e habilitação");
    DataSet *rooms = data.cds_Relatorio;
    DataSet *rows = data.cds_classificado;
    if (!rooms->isOpen() || rooms->isEmpty() || !rows->isOpen())
        return overview;

    rooms->first();
    overview.subtitle =
        QStringLiteral("Linha: %1\nData do Abate: %2")
            .arg(rooms->value(QStringLiteral("DESCRICAO_LINHA")).toString(),
                 rooms->value(QStringLiteral("DATA_ABATE")).toDate().toString(QStringLiteral("dd/MM/yyyy")));
    const int kindColumn = rows->fieldByName(QStringLiteral("CLASSIFICACAO"))->index();
    QHash<QString, int> kindIndex;
    QStringList kinds;
    // The master link shows the rows of the current room only. A room
    // opened more than once that day has a row per opening, and one header,
    // as the report groups them on its number.
    QVariant previousRoom;
    for (; !rooms->eof(); rooms->next()) {
        const QVariant room = rooms->value(QStringLiteral("NUMERO_CAMARA"));
        if (!overview.bars.empty() && room == previousRoom)
            continue;
        previousRoom = room;
        OverviewData::Bar bar;
        bar.title = rooms->value(QStringLiteral("CAMARA")).toString().simplified();
        bar.counts.assign(size_t(kinds.size()), 0);
        const int count = rows->recordCount();
        for (int row = 0; row < count; ++row) {
            const QVariant value = rows->value(row, kindColumn);
            const QString kind = value.isNull() || value.toString().trimmed().isEmpty()
                                     ? QStringLiteral("(sem habilitação)")
                                     : value.toString().trimmed();
            auto found = kindIndex.constFind(kind);
            if (found == kindIndex.constEnd()) {
                found = kindIndex.insert(kind, int(kinds.size()));
                kinds << kind;
                bar.counts.push_back(0);
            }
            ++bar.counts[size_t(found.value())];
        }
        overview.bars.push_back(std::move(bar));
    }
    rooms->first();

    // The kinds most frequent first (then by name), so the colours that
    // matter most come first in the legend and at the start of every bar.
    std::vector<int> totals(size_t(kinds.size()), 0);
    for (OverviewData::Bar &bar : overview.bars) {
        bar.counts.resize(size_t(kinds.size()), 0);
        for (size_t k = 0; k < totals.size(); ++k)
            totals[k] += bar.counts[k];
    }
    std::vector<int> order(size_t(kinds.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (totals[size_t(a)] != totals[size_t(b)])
            return totals[size_t(a)] > totals[size_t(b)];
        return kinds[a] < kinds[b];
    });
    for (int k : order)
        overview.kinds << kinds[k];
    for (OverviewData::Bar &bar : overview.bars) {
        std::vector<int> sorted;
        sorted.reserve(order.size());
        for (int k : order)
            sorted.push_back(bar.counts[size_t(k)]);
        bar.counts = std::move(sorted);
    }
    return overview;
}

void followGeneration(TCF_Preview7 *window, R08DataSets &data)
{
    SteppedGeneration *generation = window->generation;
    QObject::connect(generation, &SteppedGeneration::ended, window, [window, generation, &data] {
        // A run that did not end shows no overview: it would count rows of
        // a report that does not exist.
        window->overview->setData(generation->isComplete() ? build(data) : OverviewData());
    });
}

} // namespace R08Overview
