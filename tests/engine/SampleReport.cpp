/*
 * Builds a landscape A4 room report from SampleData. The constructor first fills four table
 * pipelines (rooms, lots, items, summary), then lays out a report driven by rooms: a page header
 * and footer, a ROOM group that starts each room on a new page, a lot grid and a page-spanning
 * two-column item list as sub-reports, and a summary page. Lots and items are filtered against the
 * row current in rooms, so each child report shows one room's rows. Before-print handlers read
 * showEmission, filterText and throwAtSeq, and they count calls in reportEvents and listEndEvents.
 */
#include "SampleReport.h"

#include <stdexcept>

using namespace reportengine;

namespace {
// Each list gives the column order that the appendRow calls below must follow. ROOM is column 0 in
// lots and items, and the row filters read row[0] for it.
const QStringList RoomFields = {QStringLiteral("ROOM"), QStringLiteral("NAME"), QStringLiteral("CLOSED"),
                                QStringLiteral("STATE"), QStringLiteral("TOTAL")};
const QStringList LotFields = {QStringLiteral("ROOM"), QStringLiteral("LOT")};
const QStringList ItemFields = {QStringLiteral("ROOM"), QStringLiteral("LOT"), QStringLiteral("SEQ"),
                                QStringLiteral("STATUS"), QStringLiteral("FLAG")};
const QStringList SummaryFields = {QStringLiteral("ROOM"), QStringLiteral("STATUS"), QStringLiteral("TOTAL")};
} // namespace

// A plain 80x30 image in one colour; the report's before-print sets it on imgLogo.
QImage SampleReport::logo()
{
    QImage image(80, 30, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 160));
    return image;
}

SampleReport::SampleReport(const SampleData &data)
    : rooms(QStringLiteral("rooms"), RoomFields), lots(QStringLiteral("lots"), LotFields),
      items(QStringLiteral("items"), ItemFields), summary(QStringLiteral("summary"), SummaryFields)
{
    // seq runs across all rooms and lots, starting at 1, so longStatus and flagged are keyed by
    // this running number. For example, lotsPerRoom {{2,1},{3}} gives lot 101 with seq 1 and 2,
    // lot 102 with seq 3, and lot 201 with seq 4 to 6; both rooms get total 3.
    int seq = 0;
    for (int r = 0; r < data.lotsPerRoom.size(); ++r) {
        const int room = r + 1;
        int total = 0;
        for (int l = 0; l < data.lotsPerRoom[r].size(); ++l) {
            // Lot numbers are room*100 plus the 1-based lot index (101, 102, 201...). They stay
            // distinct while a room has fewer than 100 lots.
            const int lot = room * 100 + l + 1;
            lots.appendRow({room, lot});
            for (int i = 0; i < data.lotsPerRoom[r][l]; ++i) {
                ++seq;
                ++total;
                // STATUS falls back to "UE" when longStatus has no entry for this seq. FLAG is 1
                // only for seq values in flagged.
                items.appendRow({room, lot, seq, data.longStatus.value(seq, QStringLiteral("UE")),
                                 data.flagged.contains(seq) ? 1 : 0});
            }
        }
        // Room 2 gets a null CLOSED value. The other rooms get a timestamp whose day of the month
        // is the room number. Odd rooms read MATURAÇÃO and even rooms SEM MATURAÇÃO.
        rooms.appendRow({room, QStringLiteral("Sala %1").arg(room),
                         room == 2 ? QVariant() : QVariant(QDateTime(QDate(2026, 3, room), QTime(17, 5))),
                         room % 2 ? QStringLiteral("MATURAÇÃO") : QStringLiteral("SEM MATURAÇÃO"), total});
        // Repeats the room number in a long status text so that the summary memo has to wrap.
        // TOTAL equals the rooms row's TOTAL.
        summary.appendRow({room, QStringLiteral("UE-%1, CHN-%1, RUSSIA-%1, EGITO-%1").arg(room), total});
    }
    // Detail tables follow the room row current in the rooms pipeline.
    auto currentRoom = [this] { return rooms.value(QStringLiteral("ROOM")); };
    // The lambda reads rooms' current ROOM at filter time, not at construction, so each move of
    // the rooms pipeline changes which lot rows pass.
    lots.setFilter([currentRoom](const TablePipeline::Row &row) { return row[0] == currentRoom(); });
    items.setFilter([currentRoom](const TablePipeline::Row &row) { return row[0] == currentRoom(); });

    report.setPageSetup(PageSetup::a4(Orientation::Landscape));
    report.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    report.setPageNoDescFormat(QStringLiteral("Página %1 de %2"));
    // rooms drives the main report; lots and items are read only through the sub-reports wired
    // below.
    report.setPipeline(&rooms);
    // A fixed print time makes the PrintDateTime variable render the same text on every run.
    report.setPrintDateTime(QDateTime(QDate(2026, 3, 10), QTime(8, 30, 15)));
    // Runs when printing starts, after every component named here has been added. The tag marks
    // that the logo was already loaded: it is 0 on the first run and 1 afterwards, so later runs
    // keep the existing picture.
    report.setBeforePrint([this] {
        ++reportEvents;
        report.get<Label>(QStringLiteral("lblFilter"))->setCaption(filterText);
        auto *image = report.get<Image>(QStringLiteral("imgLogo"));
        if (image->tag() == 0) {
            image->setTag(1);
            image->setPicture(logo());
        }
    });

    // Page header.
    Band *header = report.addBand(BandKind::PageHeader, QStringLiteral("pageHeader"), 30);
    header->setStretch(true);
    header->add<Image>(QStringLiteral("imgLogo"), QRectF(0, 0, 40.7, 15.3));
    header->add<Label>(QStringLiteral("lblTitle"), QRectF(150, 0, 134.3, 7), QStringLiteral("Mapa de Salas"))
        ->setFont(QStringLiteral("Arial"), 14, true);
    auto *frame = header->add<Shape>(QStringLiteral("headerBox"), QRectF(0, 17, 284.3, 12));
    frame->setFillColor(Qt::transparent);
    header->add<Label>(QStringLiteral("capFilter"), QRectF(2, 18, 30, 4), QStringLiteral("Filtro:"))
        ->setAlignment(Qt::AlignRight | Qt::AlignTop);
    header->add<Label>(QStringLiteral("lblFilter"), QRectF(33, 18, 100, 4), QStringLiteral("lblFilter"));
    header->add<DataText>(QStringLiteral("headerRoom"), QRectF(33, 23, 100, 4), QStringLiteral("NAME"));
    auto *code = header->add<Label>(QStringLiteral("lblCode"), QRectF(270, 23, 14, 5), QStringLiteral("S01"));
    code->setFont(QStringLiteral("Arial"), 11, true);
    code->setBackground(Qt::lightGray);
    // lblEmission and varEmission sit in the footer band but are looked up by name, so this header
    // handler shows or hides them on each page according to showEmission.
    header->setBeforePrint([this] {
        report.get<Label>(QStringLiteral("lblEmission"))->setVisible(showEmission);
        report.get<SystemVariable>(QStringLiteral("varEmission"))->setVisible(showEmission);
    });

    // Page footer.
    Band *footer = report.addBand(BandKind::PageFooter, QStringLiteral("pageFooter"), 7.9);
    footer->add<Line>(QStringLiteral("footerLine"), QRectF(0, 0, 284.3, 1));
    footer->add<Label>(QStringLiteral("lblSoftware"), QRectF(0, 2, 40, 4), QStringLiteral("Sample Software"));
    footer->add<Label>(QStringLiteral("lblEmission"), QRectF(100, 2, 18, 4), QStringLiteral("Emissão:"));
    footer->add<SystemVariable>(QStringLiteral("varEmission"), QRectF(118, 2, 40, 4),
                                SystemVariableKind::PrintDateTime);
    footer->add<SystemVariable>(QStringLiteral("varPage"), QRectF(234.3, 2, 50, 4), SystemVariableKind::PageNoDesc)
        ->setAlignment(Qt::AlignRight | Qt::AlignTop);

    // Group per room, each on a new page.
    Group *roomGroup = report.addGroup(QStringLiteral("roomGroup"), QStringLiteral("ROOM"));
    // Each new ROOM value starts a group, and setNewPage puts each room on its own page.
    roomGroup->setNewPage(true);
    Band *roomHeader = roomGroup->addHeader(QStringLiteral("roomHeader"), 17.5);
    roomHeader->setStretch(true);
    // The frame grows with the header when the header stretches. The grey bar and state box above
    // it keep their fixed height.
    roomHeader->add<Shape>(QStringLiteral("roomFrame"), QRectF(0, 0, 284.3, 17.5))->setStretchWithParent(true);
    auto *bar = roomHeader->add<Shape>(QStringLiteral("roomBar"), QRectF(0, 0, 284.3, 5));
    bar->setFillColor(QColor(192, 192, 192));
    roomHeader->add<Label>(QStringLiteral("capRoom"), QRectF(2, 0.5, 20, 4), QStringLiteral("Sala:"))
        ->setFont(QStringLiteral("Arial"), 8, true);
    roomHeader->add<DataText>(QStringLiteral("roomName"), QRectF(22, 0.5, 60, 4), QStringLiteral("NAME"))
        ->setFont(QStringLiteral("Arial"), 8, true);
    auto *stateBox = roomHeader->add<Shape>(QStringLiteral("stateBox"), QRectF(244.3, 0, 40, 5));
    stateBox->setFillColor(Qt::black);
    auto *state = roomHeader->add<DataText>(QStringLiteral("roomState"), QRectF(244.3, 0.5, 40, 4),
                                            QStringLiteral("STATE"));
    state->setFont(QStringLiteral("Arial"), 8, true);
    state->setColor(Qt::white);
    state->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    roomHeader->add<Label>(QStringLiteral("capClosed"), QRectF(2, 6, 30, 4), QStringLiteral("Data Fechamento:"));
    auto *closed = roomHeader->add<DataText>(QStringLiteral("roomClosed"), QRectF(32, 6, 30, 4),
                                             QStringLiteral("CLOSED"));
    closed->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    closed->setFont(QStringLiteral("Arial"), 8, true);
    roomHeader->add<Label>(QStringLiteral("lblTotal"), QRectF(150, 6, 60, 4), QStringLiteral("Total:"));
    auto *total = roomHeader->add<DataText>(QStringLiteral("roomTotal"), QRectF(210, 6, 20, 4),
                                            QStringLiteral("TOTAL"));
    total->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // A room with no items shows an empty total instead of 0.
    total->setBlankWhenZero(true);
    roomHeader->add<Label>(QStringLiteral("capLots"), QRectF(2, 12, 40, 4), QStringLiteral("Lotes:"));
    auto *grid = roomHeader->add<SubReport>(QStringLiteral("lotGrid"), QRectF(42, 12, 48.7, 4),
                                            QStringLiteral("lotGridChild"));
    Report *gridChild = grid->childReport();
    gridChild->setPipeline(&lots);
    PageSetup &gridSetup = gridChild->pageSetup();
    // The grid is an 8-column strip 47.889 mm wide. The margins of 3.81 mm on each side leave
    // 40.269 mm, enough for 8 × 5.033 = 40.264 mm. Column positions include the left margin and
    // step by about 5.032 mm from 3.810. LeftToRight fills a row of 8 lots before starting the
    // next.
    gridSetup.paper = Paper::Custom;
    gridSetup.customWidthMm = 47.889;
    gridSetup.marginLeftMm = gridSetup.marginRightMm = 3.81;
    gridSetup.columnCount = 8;
    gridSetup.columnWidthMm = 5.033;
    gridSetup.columnPositionsMm = {3.810, 8.842, 13.874, 18.905, 23.937, 28.969, 34.001, 39.032};
    gridSetup.columnFill = ColumnFill::LeftToRight;
    Band *cell = gridChild->addBand(BandKind::Detail, QStringLiteral("lotCell"), 3.5);
    auto *lotText = cell->add<DataText>(QStringLiteral("lotNumber"), QRectF(0, 0, 5.033, 3.5), QStringLiteral("LOT"));
    lotText->setFont(QStringLiteral("Arial"), 7, false);
    lotText->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Hides any zero LOT value.
    lotText->setBlankWhenZero(true);

    // Detail: the item list of the room, two columns top to bottom.
    Band *detail = report.addBand(BandKind::Detail, QStringLiteral("roomDetail"), 3);
    auto *list = detail->add<SubReport>(QStringLiteral("itemList"), QRectF(0, 1, 284.3, 2),
                                        QStringLiteral("itemListChild"));
    // The item list may run past the page end and continue on later pages.
    list->setSpanPages(true);
    Report *child = list->childReport();
    child->setPipeline(&items);
    PageSetup &childSetup = child->pageSetup();
    // Starts from A4 landscape, so only the left margin and the columns differ from the main page.
    // The two 145.325 mm columns begin at 0 and 145.325, and TopToBottom fills the left column
    // before the right.
    childSetup = PageSetup::a4(Orientation::Landscape);
    childSetup.marginLeftMm = 0;
    childSetup.columnCount = 2;
    childSetup.columnWidthMm = 145.325;
    childSetup.columnPositionsMm = {0, 145.325};
    childSetup.columnFill = ColumnFill::TopToBottom;

    Band *columnHeader = child->addBand(BandKind::ColumnHeader, QStringLiteral("itemHeader"), 8.2);
    // Three header cells sit side by side at x 0, 20 and 40, ending at 100 mm. Only "Seq." (i ==
    // 1) is bold.
    const double widths[] = {20, 20, 60};
    const QStringList headings = {QStringLiteral("Lote"), QStringLiteral("Seq."), QStringLiteral("Conforme Para")};
    double x = 0;
    for (int i = 0; i < 3; ++i) {
        columnHeader->add<Shape>(QStringLiteral("headBox%1").arg(i), QRectF(x, 0, widths[i], 8.2));
        auto *caption = columnHeader->add<Label>(QStringLiteral("headCaption%1").arg(i), QRectF(x, 2, widths[i], 4),
                                                 headings[i]);
        caption->setFont(QStringLiteral("Arial"), 7, i == 1);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        x += widths[i];
    }
    Band *line = child->addBand(BandKind::Detail, QStringLiteral("itemLine"), 2.9);
    line->setStretch(true);
    line->add<Shape>(QStringLiteral("lotBox"), QRectF(0, 0, 20, 2.9))->setStretchWithParent(true);
    auto *lotCell = line->add<DataText>(QStringLiteral("itemLot"), QRectF(0, 0, 19.5, 2.9), QStringLiteral("LOT"));
    lotCell->setFont(QStringLiteral("Arial"), 7, false);
    lotCell->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto *seqCell = line->add<DataText>(QStringLiteral("itemSeq"), QRectF(20, 0, 19.5, 2.9), QStringLiteral("SEQ"));
    seqCell->setFont(QStringLiteral("Arial"), 7, false);
    seqCell->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The status region starts at x 40 and is 60 wide, matching the third heading cell. It
    // stretches with its wrapped text.
    auto *region = line->add<Region>(QStringLiteral("regionStatus"), QRectF(40, 0, 60, 2.9));
    region->setStretch(true);
    region->add<Shape>(QStringLiteral("statusBox"), QRectF(0, 0, 60, 2.9))->setStretchWithParent(true);
    auto *status = region->add<DataText>(QStringLiteral("statusText"), QRectF(0.5, 0, 59, 2.9),
                                         QStringLiteral("STATUS"));
    status->setFont(QStringLiteral("Arial"), 7, false);
    status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    status->setWordWrap(true);
    status->setStretch(true);
    // Runs for each item row. A nonzero throwAtSeq throws at that seq, and 0 turns the throw off.
    // statusBox and statusText are single components reused for every row, so both colours are set
    // on each call. Otherwise a flagged row's red fill would carry into the rows after it.
    line->setBeforePrint([this] {
        const int seq = items.value(QStringLiteral("SEQ")).toInt();
        if (throwAtSeq && seq == throwAtSeq)
            throw std::runtime_error("falha no evento da linha");
        const bool flag = items.value(QStringLiteral("FLAG")).toInt() == 1;
        report.get<Shape>(QStringLiteral("statusBox"))->setFillColor(flag ? Qt::red : Qt::white);
        report.get<DataText>(QStringLiteral("statusText"))->setColor(flag ? Qt::white : Qt::black);
    });

    // Groups items by LOT and keeps each lot's rows together. The zero-height header adds no
    // space.
    Group *lotGroup = child->addGroup(QStringLiteral("lotGroup"), QStringLiteral("LOT"));
    lotGroup->setKeepTogether(true);
    lotGroup->addHeader(QStringLiteral("lotHeader"), 0);
    Band *lotFooter = lotGroup->addFooter(QStringLiteral("lotFooter"), 4);
    auto *totalRegion = lotFooter->add<Region>(QStringLiteral("regionTotal"), QRectF(0, 0, 100, 4));
    totalRegion->add<Shape>(QStringLiteral("totalBox"), QRectF(0, 0.5, 100, 3));
    totalRegion->add<Label>(QStringLiteral("totalCaption"), QRectF(2, 0.8, 15, 3), QStringLiteral("TOTAL:"))
        ->setFont(QStringLiteral("Arial"), 7, true);
    auto *count = totalRegion->add<Calc>(QStringLiteral("totalCount"), QRectF(20, 0.8, 19.5, 3), CalcKind::Count,
                                         QStringLiteral("SEQ"));
    // Resetting on lotGroup makes the count restart at each lot. Lot 101 with seq 1 and 2 shows 2
    // in its footer.
    count->setResetGroup(lotGroup);
    // The format has a positive section and a negative section, split at ';'.
    count->setDisplayFormat(QStringLiteral("#,0;-#,0"));
    count->setAlignment(Qt::AlignRight | Qt::AlignTop);
    count->setFont(QStringLiteral("Arial"), 7, true);
    Band *listEnd = child->addBand(BandKind::Summary, QStringLiteral("itemListEnd"), 0);
    // A zero-height summary band whose handler only counts how often the item list ends.
    listEnd->setBeforePrint([this] { ++listEndEvents; });

    // Summary on a new page: one line per room, a wrapped memo, the sum and
    // the signatures anchored to the bottom of the band.
    Band *reportSummary = report.addBand(BandKind::Summary, QStringLiteral("reportSummary"), 30);
    // The summary starts a new page and grows with the summary sub-report inside it.
    reportSummary->setNewPage(true);
    reportSummary->setStretch(true);
    auto *sumSub = reportSummary->add<SubReport>(QStringLiteral("summaryList"), QRectF(0, 0, 200, 5),
                                                 QStringLiteral("summaryChild"));
    // The summary sub-report is kept together rather than split.
    sumSub->setKeepTogether(true);
    Report *sumChild = sumSub->childReport();
    sumChild->setPipeline(&summary);
    Band *title = sumChild->addBand(BandKind::Title, QStringLiteral("summaryTitle"), 5);
    title->add<Label>(QStringLiteral("sumHeadRoom"), QRectF(0, 0, 20, 4), QStringLiteral("Sala"))
        ->setFont(QStringLiteral("Arial"), 8, true);
    title->add<Label>(QStringLiteral("sumHeadStatus"), QRectF(20, 0, 30, 4), QStringLiteral("Conforme Para"))
        ->setFont(QStringLiteral("Arial"), 8, true);
    title->add<Label>(QStringLiteral("sumHeadTotal"), QRectF(50, 0, 20, 4), QStringLiteral("Total"))
        ->setFont(QStringLiteral("Arial"), 8, true);
    Band *sumLine = sumChild->addBand(BandKind::Detail, QStringLiteral("summaryLine"), 4.5);
    sumLine->setStretch(true);
    sumLine->add<DataText>(QStringLiteral("sumRoom"), QRectF(0, 0, 20, 4), QStringLiteral("ROOM"));
    // The separator grows with the line when the status memo wraps to more lines.
    sumLine->add<Line>(QStringLiteral("sumSep"), QRectF(20, 0, 0.1, 4.5), Line::Position::Left)
        ->setStretchWithParent(true);
    auto *memo = sumLine->add<DataMemo>(QStringLiteral("sumStatus"), QRectF(20.5, 0, 29, 4), QStringLiteral("STATUS"));
    // Lets the long status list break inside words to fit the 29 mm width.
    memo->setCharWrap(true);
    auto *sumTotal = sumLine->add<DataText>(QStringLiteral("sumTotal"), QRectF(50, 0, 20, 4), QStringLiteral("TOTAL"));
    sumTotal->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Band *sumEnd = sumChild->addBand(BandKind::Summary, QStringLiteral("summaryEnd"), 6);
    sumEnd->add<Label>(QStringLiteral("sumEndCaption"), QRectF(0, 1, 20, 4), QStringLiteral("Total"))
        ->setFont(QStringLiteral("Arial"), 8, true);
    // Sums TOTAL over all summary rows, which equals the number of items in all rooms.
    auto *sum = sumEnd->add<Calc>(QStringLiteral("sumAll"), QRectF(50, 1, 20, 4), CalcKind::Sum,
                                  QStringLiteral("TOTAL"));
    sum->setAlignment(Qt::AlignRight | Qt::AlignTop);

    auto *signatures = reportSummary->add<Region>(QStringLiteral("regionSignatures"), QRectF(0, 20, 284.3, 10));
    // Keeps the signatures at the bottom of the band as the summary list makes the band taller.
    signatures->setAnchorBottom(true);
    signatures->add<Line>(QStringLiteral("signLeft"), QRectF(20, 2, 81.8, 1));
    signatures->add<Label>(QStringLiteral("signLeftCaption"), QRectF(20, 3, 81.8, 4), QStringLiteral("Inspetor"))
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    signatures->add<Line>(QStringLiteral("signRight"), QRectF(180, 2, 81.8, 1));
    signatures->add<Label>(QStringLiteral("signRightCaption"), QRectF(180, 3, 81.8, 4), QStringLiteral("Supervisor"))
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}
