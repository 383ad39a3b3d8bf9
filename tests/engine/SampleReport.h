#pragma once
// A sample report (rooms of a warehouse with their numbered items) that uses
// every feature of the engine: page header/footer, a group per room on a new
// page, a lot grid of eight columns left to right inside the group header, a
// two-column item list spanning pages with a kept-together group per lot and
// a count per lot, stretching memos inside regions, band events that change
// captions, colours and visibility, and a summary on a new page with a sum,
// a wrapped memo and a signature region anchored to the bottom.
#include "Report.h"

#include <QImage>
#include <memory>

struct SampleData {
    // Per room: list of lots, each with its item count.
    QVector<QVector<int>> lotsPerRoom;
    // Optional long STATUS texts by item sequence number (1-based, global).
    QHash<int, QString> longStatus;
    // Items whose FLAG is 1 (printed white on red).
    QSet<int> flagged;
};

class SampleReport {
public:
    explicit SampleReport(const SampleData &data);

    reportengine::Report report{QStringLiteral("sampleReport")};
    reportengine::TablePipeline rooms;
    reportengine::TablePipeline lots;
    reportengine::TablePipeline items;
    reportengine::TablePipeline summary;

    // Set by report code before printing.
    bool showEmission = true;
    QString filterText = QStringLiteral("<Todas>");
    // Throws from the item line event at this sequence number (0: never).
    int throwAtSeq = 0;

    int listEndEvents = 0;
    int reportEvents = 0;

    static QImage logo();
};
