#include "R08Template.h"

#include "DbHelpers.h"
#include "Errors.h"
#include "R08DataSets.h"
#include "R08DocumentInfo.h"

#include <algorithm>
#include <exception>

using namespace reportengine;

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
constexpr double kPageWidth = 284.3; // A4 landscape less two margins of 6.35 mm

// Small builders: every element of the template is one call.
Label *addLabel(ElementContainer *parent, const QString &name, const QRectF &rect, const QString &caption, double size,
                bool bold = false, Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = parent->add<Label>(name, rect, caption);
    label->setFont(QStringLiteral("Arial"), size, bold);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

DataText *addDBText(ElementContainer *parent, const QString &name, const QRectF &rect, const QString &field,
                    PipelineSource *pipeline, double size, bool bold = false, Qt::Alignment align = Qt::AlignLeft)
{
    auto *text = parent->add<DataText>(name, rect, field, pipeline);
    text->setFont(QStringLiteral("Arial"), size, bold);
    text->setAlignment(align | Qt::AlignVCenter);
    return text;
}

Shape *addBox(ElementContainer *parent, const QString &name, const QRectF &rect, const QColor &fill = Qt::transparent,
              double frameWidthPt = 0.75)
{
    auto *shape = parent->add<Shape>(name, rect);
    shape->setFillColor(fill);
    shape->setFrameWidthPt(frameWidthPt);
    return shape;
}

Line *addLine(ElementContainer *parent, const QString &name, const QRectF &rect, Line::Position position,
              double widthPt = 0.75)
{
    auto *line = parent->add<Line>(name, rect, position);
    line->setWidthPt(widthPt);
    return line;
}

// A cell of the half-carcass list: its box grows with the line.
Shape *addCellBox(ElementContainer *parent, const QString &name, double x, double width, double height)
{
    Shape *box = addBox(parent, name, QRectF(x, 0, width, height), Qt::white);
    box->setStretchWithParent(true);
    return box;
}

// ---- the half-carcass list and the summary, column by column ------------------

// How the cells of a column print its field.
enum class Cell {
    Text,    // one line
    Wrapped, // broken at words; the line grows with it
    Memo,    // a memo broken anywhere; the line grows with it
};

// What the summary's totals row holds in a column's box.
enum class Foot { Empty, Caption, Sum };

// One column of the half-carcass list or of the summary, described once:
// where it stands, its heading, the field its cells print, and the names of
// its pieces. A name left empty is a piece the column does not have.
struct Column {
    double x = 0, width = 0;
    // Heading: a box and its caption, optionally on two lines.
    QStringView headBox{}, captionName{}, caption{};
    Qt::Alignment captionAlign = Qt::AlignHCenter;
    bool boldCaption = false;
    QStringView caption2Name{}, caption2{};
    // Cells: a box (the list's) and the field's text.
    QStringView cellBox{}, cellName{}, field{};
    Qt::Alignment align = Qt::AlignLeft;
    Cell cell = Cell::Text;
    // The regions "Exibir Conforme Para" switches: the heading's (the list
    // prints its caption once more in it), the cells' and the total's.
    QStringView headRegion{}, regionCaptionName{}, cellRegion{}, footRegion{};
    // The summary's totals row.
    QStringView footBox{}, footName{}, footCaption{};
    Foot foot = Foot::Empty;
};

// The text inside a box of a column, pad from its left and right edges.
QRectF inset(double x, double width, double pad, double y, double height)
{
    return QRectF(x + pad, y, width - 2 * pad, height);
}

// Where a column's pieces go: in its region, at the region's left edge, when
// the column has one; else in the band.
struct Place {
    ElementContainer *parent;
    double x;
    Region *region; // null in the band
};

Place placeIn(Band *band, const Column &c, QStringView regionName, double height)
{
    if (regionName.isEmpty())
        return {band, c.x, nullptr};
    auto *region = band->add<Region>(regionName.toString(), QRectF(c.x, 0, c.width, height));
    return {region, 0, region};
}

// The half-carcass list prints in two page columns of 145.325 mm; both fit
// in the printable width: 145.325 + 138 < 284.3. The widths give one line to
// the common row at 7 pt: "Conforme Para" holds the day's usual
// "HIL,UE,CHN,CHL,EUA,RUS,LST,MI" (39.8 mm), "SISBOV" a 15-digit number
// (20.7 mm), and each caption fits its heading box.
namespace list {
constexpr double headHeight = 8.2, lineHeight = 2.9, fontSize = 7, pad = 0.4;
constexpr double captionY = 2.5, captionHeight = 3.2, captionLinesY[] = {0.9, 4.1};

// clang-format off
constexpr Column columns[] = {
    {.x = 0, .width = 7.5, .headBox = u"ppShape27", .captionName = u"ppLabel11", .caption = u"Lote",
     .captionAlign = Qt::AlignRight, .cellBox = u"ppShape34", .cellName = u"ppDBText8", .field = u"SEQ_LOTE",
     .align = Qt::AlignRight},
    {.x = 7.5, .width = 9, .headBox = u"ppShape28", .captionName = u"ppLabel12", .caption = u"Seq.",
     .captionAlign = Qt::AlignRight, .cellBox = u"ppShape35", .cellName = u"ppDBText9", .field = u"SEQUENCIA_ABATE",
     .align = Qt::AlignRight},
    {.x = 16.5, .width = 8.5, .headBox = u"ppShape29", .captionName = u"ppLabel13", .caption = u"Banda",
     .captionAlign = Qt::AlignRight, .cellBox = u"ppShape36", .cellName = u"ppDBText10", .field = u"BANDA",
     .align = Qt::AlignRight},
    {.x = 25, .width = 14, .headBox = u"ppShape30", .captionName = u"ppLabel14", .caption = u"Habilitação",
     .cellBox = u"ppShape37", .cellName = u"ppDBText11", .field = u"CLASSIFICACAO"},
    {.x = 39, .width = 22.5, .headBox = u"ppShape31", .captionName = u"ppLabel15", .caption = u"SISBOV",
     .boldCaption = true, .cellBox = u"ppShape38", .cellName = u"ppDBText12", .field = u"NUMERO_DIA",
     .align = Qt::AlignHCenter},
    // Up to 40 characters of codes: wrapped rather than cut off at the box edge.
    {.x = 61.5, .width = 35, .headBox = u"ppShape32", .captionName = u"ppLabel16", .caption = u"Motivo Des-",
     .caption2Name = u"ppLabel19", .caption2 = u"classificação", .cellBox = u"ppShape39", .cellName = u"ppDBText13",
     .field = u"ANOMALIAS", .align = Qt::AlignHCenter, .cell = Cell::Wrapped},
    // Its box (ppShape45) turns red for a piece sent to rendering.
    {.x = 96.5, .width = 41.5, .headBox = u"ppShape33", .captionName = u"ppLabel17", .caption = u"Conforme Para",
     .cellBox = u"ppShape45", .cellName = u"ppDBText4", .field = u"STATUS", .align = Qt::AlignHCenter,
     .cell = Cell::Wrapped, .headRegion = u"ppRegionConformePara", .regionCaptionName = u"ppLabel33",
     .cellRegion = u"ppRegionDadosConformePara"},
};
// clang-format on
constexpr double width = std::end(columns)[-1].x + std::end(columns)[-1].width;
static_assert(width <= kPageWidth - 145.325, "the second column of the list fits the page");

// White boxes first, then the captions over them.
void addHeading(Band *head)
{
    for (const Column &c : columns)
        addBox(head, c.headBox.toString(), QRectF(c.x, 0, c.width, headHeight), Qt::white);
    auto caption = [](ElementContainer *parent, const Column &c, double x, QStringView name, QStringView text,
                      double y) {
        addLabel(parent, name.toString(), inset(x, c.width, pad, y, captionHeight), text.toString(), fontSize,
                 c.boldCaption, c.captionAlign);
    };
    for (const Column &c : columns) {
        if (c.caption2.isEmpty()) {
            caption(head, c, c.x, c.captionName, c.caption, captionY);
        } else {
            caption(head, c, c.x, c.captionName, c.caption, captionLinesY[0]);
            caption(head, c, c.x, c.caption2Name, c.caption2, captionLinesY[1]);
        }
        // The caption prints with or without the switchable region.
        if (!c.headRegion.isEmpty()) {
            const Place place = placeIn(head, c, c.headRegion, headHeight);
            caption(place.parent, c, place.x, c.regionCaptionName, c.caption, captionY);
        }
    }
}

void addCells(Band *line, PipelineSource *pipeline)
{
    for (const Column &c : columns) {
        const Place place = placeIn(line, c, c.cellRegion, lineHeight);
        if (place.region) {
            place.region->setKeepTogether(true);
            place.region->setStretch(true);
            // As tall as the line, with its box, when another cell wraps.
            place.region->setStretchWithParent(true);
        }
        addCellBox(place.parent, c.cellBox.toString(), place.x, c.width, lineHeight);
        DataText *text = addDBText(place.parent, c.cellName.toString(), inset(place.x, c.width, pad, 0, lineHeight),
                                   c.field.toString(), pipeline, fontSize, false, c.align);
        if (c.cell == Cell::Wrapped) {
            text->setWordWrap(true);
            text->setStretch(true);
            text->setAlignment(c.align | Qt::AlignTop);
        }
    }
}
// The count of the lot's lines, below the lot, across the whole width.
void addLotTotal(Band *footer, Group *lot, PipelineSource *pipeline)
{
    auto *region = footer->add<Region>(QStringLiteral("ppRegionTotalPorLote"), QRectF(0, 0, width, 3.4));
    addBox(region, QStringLiteral("ppShape46"), QRectF(0, 0, width, 3.4), Qt::white);
    addLabel(region, QStringLiteral("ppLabel20"), QRectF(0.4, 0.1, 18.2, 3.2), QStringLiteral("TOTAL:"), fontSize, true,
             Qt::AlignRight);
    auto *count = region->add<Calc>(QStringLiteral("ppDBCalc1"), QRectF(19.4, 0.1, 20, 3.2), CalcKind::Count,
                                    QStringLiteral("SEQUENCIA_ABATE"), pipeline);
    count->setFont(QStringLiteral("Arial"), fontSize, true);
    count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    count->setDisplayFormat(QStringLiteral("#,0;-#,0"));
    count->setResetGroup(lot);
}
} // namespace list

// The summary: one line per room and destination, and the totals below.
namespace summary {
constexpr double headHeight = 8.5, rowHeight = 4.5, totalHeight = 4.5, fontSize = 8;
constexpr double captionPad = 0.6, captionY = 0.3, pad = 0.8, textY = 0.5, textHeight = 3.5;

// clang-format off
constexpr Column columns[] = {
    {.x = 0, .width = 52, .headBox = u"ppShape6", .captionName = u"ppLabel23", .caption = u"Câmara",
     .captionAlign = Qt::AlignLeft, .cellName = u"ppDBText15", .field = u"CAMARA", .footBox = u"ppShape13",
     .footName = u"ppLabel30", .footCaption = u"Total", .foot = Foot::Caption},
    {.x = 52, .width = 21, .headBox = u"ppShape7", .captionName = u"ppLabel24", .caption = u"Habilitação",
     .cellName = u"ppDBText16", .field = u"classificacao_rastreabilidade", .footBox = u"ppShape14"},
    {.x = 73, .width = 61, .headBox = u"ppShape8", .captionName = u"ppLabel25", .caption = u"Conforme Para",
     .cellName = u"ppDBMemo1", .field = u"STATUS", .cell = Cell::Memo, .headRegion = u"ppRegionResumoConformePara",
     .cellRegion = u"ppRegionResumoDadosConformePara", .footRegion = u"ppRegionResumoTotalConformePara",
     .footBox = u"ppShape15"},
    {.x = 134, .width = 61, .headBox = u"ppShape9", .captionName = u"ppLabel26", .caption = u"Motivo Desclassificação",
     .cellName = u"ppDBMemo2", .field = u"ANOMALIAS", .cell = Cell::Memo, .footBox = u"ppShape16"},
    {.x = 195, .width = 17, .headBox = u"ppShape10", .captionName = u"ppLabel27", .caption = u"Total",
     .captionAlign = Qt::AlignRight, .cellName = u"ppDBText18", .field = u"TOTAL_CAMARA", .align = Qt::AlignRight,
     .footBox = u"ppShape17", .footName = u"ppDBCalc2", .foot = Foot::Sum},
    {.x = 212, .width = 34, .headBox = u"ppShape11", .captionName = u"ppLabel28", .caption = u"Desclassificadas Abate",
     .cellName = u"ppDBText20", .field = u"DESCLASSIFICADOS", .align = Qt::AlignRight, .footBox = u"ppShape18",
     .footName = u"ppDBCalc3", .foot = Foot::Sum},
    {.x = 246, .width = kPageWidth - 246, .headBox = u"ppShape12", .captionName = u"ppLabel29",
     .caption = u"Habilitadas p/ Exportação", .cellName = u"ppDBText21", .field = u"CLASSIFICADOS",
     .align = Qt::AlignRight, .footBox = u"ppShape19", .footName = u"ppDBCalc4", .foot = Foot::Sum},
};
// clang-format on

// Bold captions on silver boxes.
void addHeading(Band *title)
{
    for (const Column &c : columns) {
        const Place place = placeIn(title, c, c.headRegion, headHeight);
        addBox(place.parent, c.headBox.toString(), QRectF(place.x, 0, c.width, headHeight), kSilver);
        Label *caption = addLabel(place.parent, c.captionName.toString(),
                                  inset(place.x, c.width, captionPad, captionY, headHeight - 2 * captionY),
                                  c.caption.toString(), fontSize, true, c.captionAlign);
        caption->setWordWrap(true);
    }
}

// The vertical lines between the columns and the line below grow with the row.
void addRow(Band *row, PipelineSource *pipeline)
{
    int lineNo = 2;
    auto rule = [&](const QRectF &rect, Line::Position position) {
        addLine(row, QStringLiteral("ppLine%1").arg(lineNo++), rect, position)->setStretchWithParent(true);
    };
    for (const Column &c : columns)
        rule(QRectF(c.x, 0, 1, rowHeight), Line::Position::Left);
    rule(QRectF(kPageWidth - 1, 0, 1, rowHeight), Line::Position::Right);
    rule(QRectF(0, 0, kPageWidth, rowHeight), Line::Position::Bottom);

    for (const Column &c : columns) {
        const Place place = placeIn(row, c, c.cellRegion, rowHeight);
        if (place.region)
            place.region->setStretch(true);
        const QRectF rect = inset(place.x, c.width, pad, textY, textHeight);
        if (c.cell == Cell::Memo) {
            auto *memo = place.parent->add<DataMemo>(c.cellName.toString(), rect, c.field.toString(), pipeline);
            memo->setFont(QStringLiteral("Arial"), fontSize);
            memo->setCharWrap(true);
            memo->setStretch(true);
        } else {
            addDBText(place.parent, c.cellName.toString(), rect, c.field.toString(), pipeline, fontSize, false,
                      c.align);
        }
    }
}

// A white box under every column, with the caption or the sum of the column.
void addTotals(Band *sum, PipelineSource *pipeline)
{
    for (const Column &c : columns) {
        const Place place = placeIn(sum, c, c.footRegion, totalHeight);
        addBox(place.parent, c.footBox.toString(), QRectF(place.x, 0, c.width, totalHeight), Qt::white);
        const QRectF rect = inset(place.x, c.width, pad, textY, textHeight);
        if (c.foot == Foot::Caption) {
            addLabel(place.parent, c.footName.toString(), rect, c.footCaption.toString(), fontSize, true);
        } else if (c.foot == Foot::Sum) {
            auto *calc = place.parent->add<Calc>(c.footName.toString(), rect, CalcKind::Sum, c.field.toString(),
                                                 pipeline);
            calc->setFont(QStringLiteral("Arial"), fontSize, true);
            calc->setAlignment(c.align | Qt::AlignVCenter);
        }
    }
}
} // namespace summary

// The summary's rows, fetched when the summary starts to print.
class SummaryPipeline : public CursorPipeline<DataSet> {
public:
    SummaryPipeline(R08DataSets &data, const QString &name) : CursorPipeline(data.cds_Resumo, name), data_(data) {}
    void first() override
    {
        data_.fetchResumo();
        CursorPipeline::first();
    }

private:
    R08DataSets &data_;
};

} // namespace

QStringList R08Report::conformeParaParts()
{
    return {QStringLiteral("ppRegionConformePara"),
            QStringLiteral("ppRegionDadosConformePara"),
            QStringLiteral("ppRegionTotalPorLote"),
            QStringLiteral("ppRegionResumoConformePara"),
            QStringLiteral("ppRegionResumoDadosConformePara"),
            QStringLiteral("ppRegionResumoTotalConformePara"),
            QStringLiteral("ppSubReport3")};
}

R08Report::R08Report(R08DataSets &data) : data_(data), ppRel_(std::make_unique<Report>(QStringLiteral("ppRel")))
{
    build();
}

R08Report::~R08Report() = default;

void R08Report::build()
{
    Report &rel = *ppRel_;
    rel.setPageSetup(PageSetup::a4(Orientation::Landscape, 6.35));
    rel.setDocumentTitle(QStringLiteral("R08 - Mapeamento de Câmaras de Resfriamento"));
    rel.setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    rel.setPageNoDescFormat(QStringLiteral("Página %1 de %2"));
    rel.setPrintDialogEnabled(true);

    auto pipeline = [&](DataSet *set, const char *userName) {
        return rel.addPipeline(std::make_unique<CursorPipeline<DataSet>>(set, QString::fromLatin1(userName)));
    };
    ppBDEPipeline1 = pipeline(data_.cds_Relatorio, "BDEPipeline1");
    ppBDEPipeline2 = pipeline(data_.cds_classificado, "BDEPipeline2");
    ppBDEPipeline3 = pipeline(data_.cds_Legenda, "BDEPipeline3");
    ppBDEPipeline4 = rel.addPipeline(std::make_unique<SummaryPipeline>(data_, QStringLiteral("BDEPipeline4")));
    ppBDEPipeline5 = pipeline(data_.cds_lotes, "BDEPipeline5");
    ppBDEPipeline6 = pipeline(data_.cds_LegendaAnomalias, "BDEPipeline6");
    ppResumoConformePara = pipeline(data_.cds_ConformePara, "ResumoConformePara");
    rel.setPipeline(ppBDEPipeline1);

    buildPageHeader();

    Group *ppGroup2 = rel.addGroup(QStringLiteral("ppGroup2"), QStringLiteral("NUMERO_CAMARA"), ppBDEPipeline1);
    ppGroup2->setNewPage(true);
    // Every page of a room names it: the header, lots and total as on its
    // first page, which alone is the room's entry of the outline.
    ppGroup2->setReprintHeader(true);
    buildRoomHeader(ppGroup2);
    Band *footer2 = ppGroup2->addFooter(QStringLiteral("ppGroupFooterBand2"), 0);
    footer2->setVisible(false);

    Band *ppDetailBand3 = rel.addBand(BandKind::Detail, QStringLiteral("ppDetailBand3"), 2.5);
    buildHalfCarcassList(ppDetailBand3);

    buildPageFooter();
    buildSummary();

    rel.setBeforePrint([this] { ppRelBeforePrint(ppRel_.get()); });
}

// Page header: logo, title, the filter box, SIF and the report code.
void R08Report::buildPageHeader()
{
    Band *band = ppRel_->addBand(BandKind::PageHeader, QStringLiteral("ppHeaderBand2"), 42.3);
    band->setStretch(true);
    band->setBeforePrint([this, band] { ppHeaderBand2BeforePrint(band); });

    auto *logo = band->add<Image>(QStringLiteral("ppImage2"), QRectF(0, 0, 40.7, 15.3));
    logo->setKeepAspectRatio(false);

    addLabel(band, QStringLiteral("ppLabel1"), QRectF(120, 3, kPageWidth - 120, 7),
             QStringLiteral("Mapeamento de Câmaras de Resfriamento"), 14, true, Qt::AlignRight);

    Shape *frame = addBox(band, QStringLiteral("ppShape1"), QRectF(0, 15.6, kPageWidth, 26.7));
    frame->setStretchWithParent(true);

    const double captionX = 1, captionW = 26, valueX = 28.5, lineH = 3.6;
    const double y0 = 17.0, step = 4.6;
    const struct {
        const char *captionName;
        const char *caption;
    } captions[] = {
        {"ppLabel2", "Linha Produção:"}, {"ppLabel3", "Data do Abate:"}, {"ppLabel4", "Habilitação:"},
        {"ppLabel5", "Lote:"},           {"ppLabel6", "Câmara:"},
    };
    for (int i = 0; i < 5; ++i)
        addLabel(band, QString::fromLatin1(captions[i].captionName), QRectF(captionX, y0 + i * step, captionW, lineH),
                 QString::fromUtf8(captions[i].caption), 8, true, Qt::AlignRight);

    addDBText(band, QStringLiteral("ppDBText1"), QRectF(valueX, y0, 200, lineH), QStringLiteral("DESCRICAO_LINHA"),
              ppBDEPipeline1, 8);
    DataText *data = addDBText(band, QStringLiteral("ppDBText2"), QRectF(valueX, y0 + step, 60, lineH),
                               QStringLiteral("DATA_ABATE"), ppBDEPipeline1, 8);
    data->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));

    // Filter texts print whole: they wrap and push the lines below down, and
    // the box grows. The last one shares its line with the SIF, whose box
    // starts at 120 mm: it wraps before it. A list longer than its lines
    // hold (some 250 lots on eight lines) is cut there, the cut marked, so
    // that the page keeps room for its rows.
    const double sifX = 120;
    Label *procedencia = addLabel(band, QStringLiteral("pplblProcedencia"), QRectF(valueX, y0 + 2 * step, 225, lineH),
                                  QStringLiteral("lblProcedencia"), 8);
    Label *lote = addLabel(band, QStringLiteral("pplblLote"), QRectF(valueX, y0 + 3 * step, 225, lineH),
                           QStringLiteral("lblLote"), 8);
    DataText *camara = addDBText(band, QStringLiteral("pplblCamara"),
                                 QRectF(valueX, y0 + 4 * step, sifX - 1.5 - valueX, lineH),
                                 QStringLiteral("DESCRICAOFILTROCAMARA"), ppBDEPipeline1, 8);
    const std::pair<TextElement *, int> filters[] = {{procedencia, 4}, {lote, 8}, {camara, 4}};
    for (const auto &[text, lines] : filters) {
        text->setWordWrap(true);
        text->setStretch(true);
        text->setMaxLines(lines);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // Bottom right of the box, where it stays as the box grows: SIF and the
    // report code in a small silver box.
    DataText *sif = addDBText(band, QStringLiteral("ppDBText3"), QRectF(sifX, 37.0, 141.5, lineH),
                              QStringLiteral("SIF"), ppBDEPipeline1, 8, false, Qt::AlignRight);
    Shape *codeBox = addBox(band, QStringLiteral("ppShape2"), QRectF(263.3, 36.1, 20.5, 5.7), kSilver);
    Label *code = addLabel(band, QStringLiteral("ppLabel7"), QRectF(263.3, 36.3, 20.5, 5.3), QStringLiteral("R08"), 11,
                           true, Qt::AlignHCenter);
    for (Element *e : {static_cast<Element *>(sif), static_cast<Element *>(codeBox), static_cast<Element *>(code)})
        e->setAnchorBottom(true);
}

// Room header: room and maturation, closing date and room total, lot grid.
void R08Report::buildRoomHeader(Group *group)
{
    Band *band = group->addHeader(QStringLiteral("ppGroupHeaderBand2"), 17.5);
    band->setStretch(true);
    band->setBeforePrint([this, band] { ppGroupHeaderBand2BeforePrint(band); });

    Shape *frame = addBox(band, QStringLiteral("ppShape3"), QRectF(0, 0, kPageWidth, 17.5));
    frame->setStretchWithParent(true);

    // Line 1: silver bar with the room, black box with the maturation state.
    addBox(band, QStringLiteral("ppShape4"), QRectF(0, 0, kPageWidth, 4.6), kSilver);
    addLabel(band, QStringLiteral("ppLabel8"), QRectF(1, 0.5, 14, 3.6), QStringLiteral("Câmara:"), 8, true);
    DataText *camara = addDBText(band, QStringLiteral("ppDBText5"), QRectF(15.5, 0.5, 200, 3.6),
                                 QStringLiteral("CAMARA"), ppBDEPipeline1, 8, true);
    // Each room is an entry of the outline, titled as its header prints it.
    band->setOutlineTitleFrom(camara);
    addBox(band, QStringLiteral("ppShape5"), QRectF(kPageWidth - 45, 0, 45, 4.6), Qt::black);
    DataText *maturacao = addDBText(band, QStringLiteral("ppDBText6"), QRectF(kPageWidth - 45, 0.5, 45, 3.6),
                                    QStringLiteral("DESC_MATURACAO"), ppBDEPipeline1, 8, true, Qt::AlignHCenter);
    maturacao->setColor(Qt::white);

    // Line 2: closing date; the room total (rows of the half-carcass set).
    addLabel(band, QStringLiteral("ppLabel9"), QRectF(1, 5.4, 26, 3.6), QStringLiteral("Data Fechamento:"), 8);
    DataText *fechamento = addDBText(band, QStringLiteral("ppDBText7"), QRectF(28.5, 5.4, 40, 3.6),
                                     QStringLiteral("DATA_FECHAMENTO_CAMARA"), ppBDEPipeline1, 8, true);
    fechamento->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    addLabel(band, QStringLiteral("ppLabel18"), QRectF(170, 5.4, 72, 3.6), captionMeiasCarcacas(), 8, true,
             Qt::AlignRight);
    DataText *total = addDBText(band, QStringLiteral("ppDBText17"), QRectF(243, 5.4, 18, 3.6),
                                QStringLiteral("TOTAL_CAMARA"), ppBDEPipeline2, 8, true, Qt::AlignRight);
    total->setBlankWhenZero(true);

    // Line 3: the room's lots, eight to a line, left to right.
    addLabel(band, QStringLiteral("ppLabel10"), QRectF(1, 10.3, 34, 3.6), QStringLiteral("Identificação dos Lotes:"),
             8);
    auto *sub = band->add<SubReport>(QStringLiteral("ppSubReport1"), QRectF(36, 10.3, 48.7, 6.4),
                                     QStringLiteral("ppChildReport1"));
    Report *child = sub->childReport();
    PageSetup setup;
    setup.paper = Paper::Custom;
    setup.orientation = Orientation::Portrait;
    setup.customWidthMm = 47.889;
    setup.customHeightMm = 297.0;
    setup.marginLeftMm = 3.81;
    setup.marginRightMm = 3.81;
    setup.marginTopMm = 0;
    setup.marginBottomMm = 0;
    setup.columnCount = 8;
    setup.columnWidthMm = 5.033;
    setup.columnPositionsMm = {3.810, 8.842, 13.874, 18.905, 23.937, 28.969, 34.001, 39.032};
    setup.columnFill = ColumnFill::LeftToRight;
    child->setPageSetup(setup);
    child->setPipeline(ppBDEPipeline5);
    Band *cell = child->addBand(BandKind::Detail, QStringLiteral("ppDetailBand2"), 3.2);
    DataText *lote = addDBText(cell, QStringLiteral("ppDBText19"), QRectF(0, 0, 5.033, 3.2), QStringLiteral("LOTE"),
                               ppBDEPipeline5, 7, false, Qt::AlignRight);
    lote->setBlankWhenZero(true);
}

// The two-column list of the room's half-carcasses with a total per lot.
void R08Report::buildHalfCarcassList(Band *detail)
{
    auto *sub = detail->add<SubReport>(QStringLiteral("ppSubReport4"), QRectF(0, 0.5, kPageWidth, 2),
                                       QStringLiteral("ppChildReport4"));
    sub->setSpanPages(true);
    Report *child = sub->childReport();
    PageSetup setup = PageSetup::a4(Orientation::Landscape, 6.35);
    setup.marginLeftMm = 0;
    setup.columnCount = 2;
    setup.columnWidthMm = 145.325;
    setup.columnPositionsMm = {0, 145.325};
    setup.columnFill = ColumnFill::TopToBottom;
    child->setPageSetup(setup);
    child->setPipeline(ppBDEPipeline2);

    list::addHeading(child->addBand(BandKind::ColumnHeader, QStringLiteral("ppColumnHeaderBand1"), list::headHeight));
    Band *line = child->addBand(BandKind::Detail, QStringLiteral("ppDetailBand6"), list::lineHeight);
    line->setStretch(true);
    line->setBeforePrint([this, line] { ppDetailBand6BeforePrint(line); });
    list::addCells(line, ppBDEPipeline2);

    // Lots: kept together, with the count of the lot's lines in the footer.
    Group *ppGroup1 = child->addGroup(QStringLiteral("ppGroup1"), QStringLiteral("SEQ_LOTE"), ppBDEPipeline2);
    ppGroup1->setKeepTogether(true);
    // A lot cut across columns leaves no row alone on either side.
    ppGroup1->setMinRowsAtCut(2);
    ppGroup1->addHeader(QStringLiteral("ppGroupHeaderBand1"), 0);
    list::addLotTotal(ppGroup1->addFooter(QStringLiteral("ppGroupFooterBand1"), 3.6), ppGroup1, ppBDEPipeline2);

    Band *columnFooter = child->addBand(BandKind::ColumnFooter, QStringLiteral("ppColumnFooterBand1"), 0);
    columnFooter->setAlignToBottom(true);
    // Nothing is re-queried at the end of a room: the run fetched the first
    // room's half-carcasses and sends the other rooms' while the first pages
    // are laid out; the master link follows the room row, and the lots are
    // read when a room header prints.
    child->addBand(BandKind::Summary, QStringLiteral("ppSummaryBand6"), 0);
}

// Page footer: company, user, emission date-time and page N of M.
void R08Report::buildPageFooter()
{
    Band *band = ppRel_->addBand(BandKind::PageFooter, QStringLiteral("ppFooterBand2"), 7.9);
    addLine(band, QStringLiteral("ppLine1"), QRectF(0, 0.5, kPageWidth, 1), Line::Position::Top, 0.75);
    addLabel(band, QStringLiteral("ppLabel21"), QRectF(0, 2.2, 40, 3.6), QStringLiteral("KORLEVAN Software"), 8);
    addLabel(band, QStringLiteral("ppLabel22"), QRectF(60, 2.2, 18, 3.6), QStringLiteral("Usuário:"), 8, false,
             Qt::AlignRight);
    addDBText(band, QStringLiteral("ppDBText14"), QRectF(79, 2.2, 50, 3.6), QStringLiteral("USUARIO"), ppBDEPipeline1,
              8);
    addLabel(band, QStringLiteral("ppLabel40"), QRectF(135, 2.2, 18, 3.6), QStringLiteral("Emissão:"), 8, false,
             Qt::AlignRight);
    auto *when = band->add<SystemVariable>(QStringLiteral("ppSystemVariable2"), QRectF(154, 2.2, 40, 3.6),
                                           SystemVariableKind::PrintDateTime);
    when->setFont(QStringLiteral("Arial"), 8);
    when->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *page = band->add<SystemVariable>(QStringLiteral("ppSystemVariable4"), QRectF(kPageWidth - 60, 2.2, 60, 3.6),
                                           SystemVariableKind::PageNoDesc);
    page->setFont(QStringLiteral("Arial"), 8);
    page->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Summary on a new page: counts per room and destination, totals, the three
// legends and the signature lines.
void R08Report::buildSummary()
{
    Band *band = ppRel_->addBand(BandKind::Summary, QStringLiteral("ppSummaryBand4"), 12);
    band->setNewPage(true);
    band->setStretch(true);
    band->setOutlineTitle(QStringLiteral("Resumo"));
    auto *sub = band->add<SubReport>(QStringLiteral("ppSubReport5"), QRectF(0, 0, kPageWidth, 10),
                                     QStringLiteral("ppChildReport5"));
    sub->setKeepTogether(true);
    Report *child = sub->childReport();
    // The child's columns start at the sub-report's left edge.
    PageSetup setup = PageSetup::a4(Orientation::Landscape, 6.35);
    setup.marginLeftMm = 0;
    setup.marginRightMm = 297 - kPageWidth;
    child->setPageSetup(setup);
    child->setPipeline(ppBDEPipeline4);

    summary::addHeading(child->addBand(BandKind::Title, QStringLiteral("ppTitleBand1"), summary::headHeight));
    Band *row = child->addBand(BandKind::Detail, QStringLiteral("ppDetailBand7"), summary::rowHeight);
    row->setStretch(true);
    summary::addRow(row, ppBDEPipeline4);

    // Totals row, legends and signatures.
    Band *sum = child->addBand(BandKind::Summary, QStringLiteral("ppSummaryBand5"), 68.5);
    sum->setStretch(true);
    sum->setBeforePrint([this, sum] { ppSummaryBand5BeforePrint(sum); });
    summary::addTotals(sum, ppBDEPipeline4);
    buildLegendsAndSignatures(sum);
}

// Below the totals: the legends stack and the signature lines.
void R08Report::buildLegendsAndSignatures(Band *sum)
{
    // The legends stack: each one pushes the next down by what it grows, so
    // a hidden legend leaves no gap worth mentioning.
    buildLegend(sum, QStringLiteral("ppSubReport6"), QStringLiteral("ppChildReport6"), QRectF(0, 8, 107, 1),
                ppBDEPipeline3, QStringLiteral("Legenda Habilitações"),
                {QStringLiteral("ppTitleBand2"), QStringLiteral("ppDetailBand8"), QStringLiteral("ppSummaryBand7"),
                 QStringLiteral("ppShape20"), QStringLiteral("ppLabel31"), QStringLiteral("ppDBText22")});
    buildLegend(sum, QStringLiteral("ppSubReport3"), QStringLiteral("ppChildReport3"), QRectF(0, 10, 107, 1),
                ppResumoConformePara, QStringLiteral("Legenda Conforme Para"),
                {QStringLiteral("ppTitleBand3"), QStringLiteral("ppDetailBand9"), QStringLiteral("ppSummaryBand8"),
                 QStringLiteral("ppShape21"), QStringLiteral("ppLabel32"), QStringLiteral("ppDBText23")});
    buildLegend(sum, QStringLiteral("ppSubReport2"), QStringLiteral("ppChildReport2"), QRectF(0, 12, 107, 1),
                ppBDEPipeline6, QStringLiteral("Legenda Anomalias"),
                {QStringLiteral("ppTitleBand4"), QStringLiteral("ppDetailBand10"), QStringLiteral("ppSummaryBand9"),
                 QStringLiteral("ppShape22"), QStringLiteral("ppLabel34"), QStringLiteral("ppDBText24")});

    // Signatures, anchored to the bottom left of the band.
    auto *sign = sum->add<Region>(QStringLiteral("ppRegionAssinatura"), QRectF(0, 50, kPageWidth, 18.5));
    sign->setAnchorBottom(true);
    sign->setVisible(false);
    const double lineW = 81.8, leftX = 25, rightX = kPageWidth - 25 - lineW;
    addLine(sign, QStringLiteral("ppLine20"), QRectF(leftX, 10, lineW, 1), Line::Position::Top);
    addLabel(sign, QStringLiteral("ppLabel35"), QRectF(leftX, 11, lineW, 3.6),
             QStringLiteral("Inspetor da Rastreabilidade"), 8, false, Qt::AlignHCenter);
    addLine(sign, QStringLiteral("ppLine21"), QRectF(rightX, 10, lineW, 1), Line::Position::Top);
    addLabel(sign, QStringLiteral("ppLabel36"), QRectF(rightX, 11, lineW, 3.6),
             QStringLiteral("Supervisor da Rastreabilidade"), 8, false, Qt::AlignHCenter);
}

// A legend: silver title bar, one DESCRICAO per row between two vertical
// lines, closed by a horizontal line. names: title band, detail band,
// summary band, title box, title label, description text.
void R08Report::buildLegend(Band *parent, const QString &subName, const QString &childName, const QRectF &rect,
                            PipelineSource *pipeline, const QString &title, const QStringList &names)
{
    const double width = 107;
    auto *sub = parent->add<SubReport>(subName, rect, childName);
    sub->setKeepTogether(true);
    Report *child = sub->childReport();
    PageSetup setup;
    setup.paper = Paper::Custom;
    setup.customWidthMm = width;
    setup.customHeightMm = 297;
    setup.marginLeftMm = setup.marginRightMm = setup.marginTopMm = setup.marginBottomMm = 0;
    child->setPageSetup(setup);
    child->setPipeline(pipeline);

    Band *titleBand = child->addBand(BandKind::Title, names.at(0), 5.5);
    addBox(titleBand, names.at(3), QRectF(0, 0, width, 5.5), kSilver);
    Label *caption = addLabel(titleBand, names.at(4), QRectF(1.5, 0.6, width - 3, 4.3), title, 9, true);
    titleBand->setOutlineTitleFrom(caption);

    Band *detail = child->addBand(BandKind::Detail, names.at(1), 4);
    detail->setStretch(true);
    Line *left = addLine(detail, names.at(1) + QStringLiteral("Left"), QRectF(0, 0, width, 4), Line::Position::Left);
    left->setStretchWithParent(true);
    Line *right = addLine(detail, names.at(1) + QStringLiteral("Right"), QRectF(0, 0, width, 4), Line::Position::Right);
    right->setStretchWithParent(true);
    DataText *text = addDBText(detail, names.at(5), QRectF(1.5, 0.3, width - 3, 3.4), QStringLiteral("DESCRICAO"),
                               pipeline, 8);
    text->setWordWrap(true);
    text->setStretch(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Band *close = child->addBand(BandKind::Summary, names.at(2), 0.5);
    addLine(close, names.at(2) + QStringLiteral("Line"), QRectF(0, 0, width, 0.5), Line::Position::Top);
}

// ---- switchable parts ---------------------------------------------------------

void R08Report::setSwitchableParts(bool exibirConformePara, bool exibirAssinatura)
{
    for (const QString &name : conformeParaParts())
        ppRel_->get<ReportComponent>(name)->setVisible(exibirConformePara);
    setAssinaturaVisible(exibirAssinatura);
}

void R08Report::setAssinaturaVisible(bool visible)
{
    ppRel_->get<Region>(QStringLiteral("ppRegionAssinatura"))->setVisible(visible);
}

void R08Report::applySwitchableParts()
{
    setSwitchableParts(data_.filters.exibirConformePara, data_.filters.exibirAssinatura);
}

// ---- band events --------------------------------------------------------------

void R08Report::ppRelBeforePrint(ReportComponent *)
{
    auto *image = ppRel_->get<Image>(QStringLiteral("ppImage2"));
    if (image->isVisible() && image->tag() == 0) {
        // Marked first: a logo that failed to load is not tried again by this report.
        image->setTag(1);
        try {
            const std::optional<QImage> logo = GetCompanyLogo();
            image->setPicture(logo ? *logo : QImage());
        } catch (const R08Error &) {
            // The report goes on without a logo (a stopped run does not).
        }
    }
    const R08Filters &f = data_.filters;
    ppRel_->get<Label>(QStringLiteral("pplblProcedencia"))->setCaption(f.listaProcedenciaFiltro);
    ppRel_->get<Label>(QStringLiteral("pplblLote"))->setCaption(f.listaLoteFiltro);
    ppRel_->get<Label>(QStringLiteral("ppLabel18"))
        ->setCaption(f.considerar_carcaca_A_AB != 0 ? captionMeiasCarcacas() : captionCarcacas());
    ppRel_->setDocumentInfo(R08DocumentInfo::of(data_, ppRel_->documentTitle()));
}

void R08Report::ppHeaderBand2BeforePrint(ReportComponent *)
{
    const bool show = data_.filters.ImprimiDataEmissao;
    ppRel_->get<SystemVariable>(QStringLiteral("ppSystemVariable2"))->setVisible(show);
    ppRel_->get<Label>(QStringLiteral("ppLabel40"))->setVisible(show);
}

void R08Report::ppGroupHeaderBand2BeforePrint(ReportComponent *)
{
    // The header shows its own room's total and lots: the room row is current now.
    data_.addOtherRoomsWhenReached();
    data_.openLotesForRoom();
}

void R08Report::ppDetailBand6BeforePrint(ReportComponent *)
{
    const QVariant graxaria = data_.cds_classificado->value(QStringLiteral("GRAXARIA"));
    const bool rendering = !graxaria.isNull() && graxaria.toDouble() == 1.0;
    ppRel_->get<Shape>(QStringLiteral("ppShape45"))->setFillColor(rendering ? Qt::red : Qt::white);
    ppRel_->get<DataText>(QStringLiteral("ppDBText4"))->setColor(rendering ? Qt::white : Qt::black);
}

void R08Report::ppSummaryBand5BeforePrint(ReportComponent *)
{
    data_.FillLegendLists();
    data_.reopenLegends();
}

QString R08Report::lastSisbovPrinted(const PageModel &pages)
{
    for (int page = pages.pageCount() - 1; page >= 0; --page) {
        const auto items = pages.itemsNamed(page, QStringLiteral("ppDBText12"));
        const auto shown = std::find_if(items.rbegin(), items.rend(),
                                        [](const PageItem *item) { return !item->text.trimmed().isEmpty(); });
        if (shown != items.rend())
            return (*shown)->text.trimmed();
    }
    return {};
}
