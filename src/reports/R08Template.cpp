#include "R08Template.h"

#include "DbHelpers.h"
#include "Errors.h"
#include "R08DataSets.h"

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

    // Filter texts can be long: they wrap and push the lines below down.
    Label *procedencia = addLabel(band, QStringLiteral("pplblProcedencia"), QRectF(valueX, y0 + 2 * step, 225, lineH),
                                  QStringLiteral("lblProcedencia"), 8);
    Label *lote = addLabel(band, QStringLiteral("pplblLote"), QRectF(valueX, y0 + 3 * step, 225, lineH),
                           QStringLiteral("lblLote"), 8);
    DataText *camara = addDBText(band, QStringLiteral("pplblCamara"), QRectF(valueX, y0 + 4 * step, 225, lineH),
                                 QStringLiteral("DESCRICAOFILTROCAMARA"), ppBDEPipeline1, 8);
    for (TextElement *t : {static_cast<TextElement *>(procedencia), static_cast<TextElement *>(lote),
                           static_cast<TextElement *>(camara)}) {
        t->setWordWrap(true);
        t->setStretch(true);
        t->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // Bottom right of the box: SIF and the report code in a small silver box.
    addDBText(band, QStringLiteral("ppDBText3"), QRectF(120, 37.0, 141.5, lineH), QStringLiteral("SIF"), ppBDEPipeline1,
              8, false, Qt::AlignRight);
    addBox(band, QStringLiteral("ppShape2"), QRectF(263.3, 36.1, 20.5, 5.7), kSilver);
    addLabel(band, QStringLiteral("ppLabel7"), QRectF(263.3, 36.3, 20.5, 5.3), QStringLiteral("R08"), 11, true,
             Qt::AlignHCenter);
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

    // Column x positions and widths inside a column of 145.325 mm.
    struct Col {
        double x, w;
    };
    // Both columns fit in the printable width: 145.325 + 138 < 284.3.
    const Col lote{0, 9}, seq{9, 10}, banda{19, 9}, hab{28, 16}, sisbov{44, 27}, motivo{71, 35}, conforme{106, 32};
    const double headH = 8.2, lineH = 2.9;

    Band *head = child->addBand(BandKind::ColumnHeader, QStringLiteral("ppColumnHeaderBand1"), headH);
    auto headBox = [&](const char *name, const Col &c) {
        addBox(head, QString::fromLatin1(name), QRectF(c.x, 0, c.w, headH), Qt::white);
    };
    headBox("ppShape27", lote);
    headBox("ppShape28", seq);
    headBox("ppShape29", banda);
    headBox("ppShape30", hab);
    headBox("ppShape31", sisbov);
    headBox("ppShape32", motivo);
    headBox("ppShape33", conforme);
    const double capY = 2.5, capH = 3.2;
    addLabel(head, QStringLiteral("ppLabel11"), QRectF(lote.x + 0.4, capY, lote.w - 0.8, capH), QStringLiteral("Lote"),
             7, false, Qt::AlignRight);
    addLabel(head, QStringLiteral("ppLabel12"), QRectF(seq.x + 0.4, capY, seq.w - 0.8, capH), QStringLiteral("Seq."), 7,
             false, Qt::AlignRight);
    addLabel(head, QStringLiteral("ppLabel13"), QRectF(banda.x + 0.4, capY, banda.w - 0.8, capH),
             QStringLiteral("Banda"), 7, false, Qt::AlignRight);
    addLabel(head, QStringLiteral("ppLabel14"), QRectF(hab.x + 0.4, capY, hab.w - 0.8, capH),
             QStringLiteral("Habilitação"), 7, false, Qt::AlignHCenter);
    addLabel(head, QStringLiteral("ppLabel15"), QRectF(sisbov.x + 0.4, capY, sisbov.w - 0.8, capH),
             QStringLiteral("SISBOV"), 7, true, Qt::AlignHCenter);
    addLabel(head, QStringLiteral("ppLabel16"), QRectF(motivo.x + 0.4, 0.9, motivo.w - 0.8, capH),
             QStringLiteral("Motivo Des-"), 7, false, Qt::AlignHCenter);
    addLabel(head, QStringLiteral("ppLabel19"), QRectF(motivo.x + 0.4, 4.1, motivo.w - 0.8, capH),
             QStringLiteral("classificação"), 7, false, Qt::AlignHCenter);
    // The caption of the last column prints with or without the switchable region.
    addLabel(head, QStringLiteral("ppLabel17"), QRectF(conforme.x + 0.4, capY, conforme.w - 0.8, capH),
             QStringLiteral("Conforme Para"), 7, false, Qt::AlignHCenter);
    auto *regionHead = head->add<Region>(QStringLiteral("ppRegionConformePara"),
                                         QRectF(conforme.x, 0, conforme.w, headH));
    addLabel(regionHead, QStringLiteral("ppLabel33"), QRectF(0.4, capY, conforme.w - 0.8, capH),
             QStringLiteral("Conforme Para"), 7, false, Qt::AlignHCenter);

    Band *line = child->addBand(BandKind::Detail, QStringLiteral("ppDetailBand6"), lineH);
    line->setStretch(true);
    line->setBeforePrint([this, line] { ppDetailBand6BeforePrint(line); });
    auto cellText = [&](const char *boxName, const char *textName, const Col &c, const char *field,
                        Qt::Alignment align) {
        addCellBox(line, QString::fromLatin1(boxName), c.x, c.w, lineH);
        return addDBText(line, QString::fromLatin1(textName), QRectF(c.x + 0.4, 0, c.w - 0.8, lineH),
                         QString::fromLatin1(field), ppBDEPipeline2, 7, false, align);
    };
    cellText("ppShape34", "ppDBText8", lote, "SEQ_LOTE", Qt::AlignRight);
    cellText("ppShape35", "ppDBText9", seq, "SEQUENCIA_ABATE", Qt::AlignRight);
    cellText("ppShape36", "ppDBText10", banda, "BANDA", Qt::AlignRight);
    cellText("ppShape37", "ppDBText11", hab, "CLASSIFICACAO", Qt::AlignLeft);
    cellText("ppShape38", "ppDBText12", sisbov, "NUMERO_DIA", Qt::AlignHCenter);
    // Up to 40 characters of codes: wrapped rather than cut off at the box edge.
    DataText *anomalias = cellText("ppShape39", "ppDBText13", motivo, "ANOMALIAS", Qt::AlignHCenter);
    anomalias->setWordWrap(true);
    anomalias->setStretch(true);
    anomalias->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto *regionData = line->add<Region>(QStringLiteral("ppRegionDadosConformePara"),
                                         QRectF(conforme.x, 0, conforme.w, lineH));
    regionData->setKeepTogether(true);
    regionData->setStretch(true);
    Shape *statusBox = addBox(regionData, QStringLiteral("ppShape45"), QRectF(0, 0, conforme.w, lineH), Qt::white);
    statusBox->setStretchWithParent(true);
    DataText *status = addDBText(regionData, QStringLiteral("ppDBText4"), QRectF(0.4, 0, conforme.w - 0.8, lineH),
                                 QStringLiteral("STATUS"), ppBDEPipeline2, 7, false, Qt::AlignHCenter);
    status->setWordWrap(true);
    status->setStretch(true);
    status->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Lots: kept together, with the count of the lot's lines in the footer.
    Group *ppGroup1 = child->addGroup(QStringLiteral("ppGroup1"), QStringLiteral("SEQ_LOTE"), ppBDEPipeline2);
    ppGroup1->setKeepTogether(true);
    ppGroup1->addHeader(QStringLiteral("ppGroupHeaderBand1"), 0);
    Band *lotFooter = ppGroup1->addFooter(QStringLiteral("ppGroupFooterBand1"), 3.6);
    const double totalW = conforme.x + conforme.w;
    auto *regionTotal = lotFooter->add<Region>(QStringLiteral("ppRegionTotalPorLote"), QRectF(0, 0, totalW, 3.4));
    addBox(regionTotal, QStringLiteral("ppShape46"), QRectF(0, 0, totalW, 3.4), Qt::white);
    addLabel(regionTotal, QStringLiteral("ppLabel20"), QRectF(0.4, 0.1, 18.2, 3.2), QStringLiteral("TOTAL:"), 7, true,
             Qt::AlignRight);
    auto *count = regionTotal->add<Calc>(QStringLiteral("ppDBCalc1"), QRectF(19.4, 0.1, 20, 3.2), CalcKind::Count,
                                         QStringLiteral("SEQUENCIA_ABATE"), ppBDEPipeline2);
    count->setFont(QStringLiteral("Arial"), 7, true);
    count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    count->setDisplayFormat(QStringLiteral("#,0;-#,0"));
    count->setResetGroup(ppGroup1);

    Band *columnFooter = child->addBand(BandKind::ColumnFooter, QStringLiteral("ppColumnFooterBand1"), 0);
    columnFooter->setAlignToBottom(true);
    Band *summary = child->addBand(BandKind::Summary, QStringLiteral("ppSummaryBand6"), 0);
    summary->setBeforePrint([this, summary] { ppSummaryBand6BeforePrint(summary); });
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

    struct Col {
        double x, w;
    };
    const Col camara{0, 52}, hab{52, 21}, conforme{73, 61}, motivo{134, 61}, total{195, 17}, desc{212, 34},
        habil{246, kPageWidth - 246};
    const double headH = 8.5, rowH = 4.5, totalH = 4.5;

    // Headings: bold captions on silver boxes.
    Band *title = child->addBand(BandKind::Title, QStringLiteral("ppTitleBand1"), headH);
    auto heading = [&](ElementContainer *parent, const char *boxName, const char *labelName, const Col &c, double x,
                       const QString &caption, Qt::Alignment align) {
        addBox(parent, QString::fromLatin1(boxName), QRectF(x, 0, c.w, headH), kSilver);
        Label *l = addLabel(parent, QString::fromLatin1(labelName), QRectF(x + 0.6, 0.3, c.w - 1.2, headH - 0.6),
                            caption, 8, true, align);
        l->setWordWrap(true);
        return l;
    };
    heading(title, "ppShape6", "ppLabel23", camara, camara.x, QStringLiteral("Câmara"), Qt::AlignLeft);
    heading(title, "ppShape7", "ppLabel24", hab, hab.x, QStringLiteral("Habilitação"), Qt::AlignHCenter);
    auto *regionHead = title->add<Region>(QStringLiteral("ppRegionResumoConformePara"),
                                          QRectF(conforme.x, 0, conforme.w, headH));
    heading(regionHead, "ppShape8", "ppLabel25", conforme, 0, QStringLiteral("Conforme Para"), Qt::AlignHCenter);
    heading(title, "ppShape9", "ppLabel26", motivo, motivo.x, QStringLiteral("Motivo Desclassificação"),
            Qt::AlignHCenter);
    heading(title, "ppShape10", "ppLabel27", total, total.x, QStringLiteral("Total"), Qt::AlignRight);
    heading(title, "ppShape11", "ppLabel28", desc, desc.x, QStringLiteral("Desclassificadas Abate"), Qt::AlignHCenter);
    heading(title, "ppShape12", "ppLabel29", habil, habil.x, QStringLiteral("Habilitadas p/ Exportação"),
            Qt::AlignHCenter);

    // One line per summary row; vertical lines grow with the line.
    Band *row = child->addBand(BandKind::Detail, QStringLiteral("ppDetailBand7"), rowH);
    row->setStretch(true);
    int lineNo = 2;
    for (double x : {camara.x, hab.x, conforme.x, motivo.x, total.x, desc.x, habil.x}) {
        Line *l = addLine(row, QStringLiteral("ppLine%1").arg(lineNo++), QRectF(x, 0, 1, rowH), Line::Position::Left);
        l->setStretchWithParent(true);
    }
    Line *right = addLine(row, QStringLiteral("ppLine%1").arg(lineNo++), QRectF(kPageWidth - 1, 0, 1, rowH),
                          Line::Position::Right);
    right->setStretchWithParent(true);
    Line *bottom = addLine(row, QStringLiteral("ppLine%1").arg(lineNo++), QRectF(0, 0, kPageWidth, rowH),
                           Line::Position::Bottom);
    bottom->setStretchWithParent(true);
    const double ty = 0.5, th = 3.5;
    addDBText(row, QStringLiteral("ppDBText15"), QRectF(camara.x + 0.8, ty, camara.w - 1.6, th),
              QStringLiteral("CAMARA"), ppBDEPipeline4, 8);
    addDBText(row, QStringLiteral("ppDBText16"), QRectF(hab.x + 0.8, ty, hab.w - 1.6, th),
              QStringLiteral("classificacao_rastreabilidade"), ppBDEPipeline4, 8);
    auto *regionData = row->add<Region>(QStringLiteral("ppRegionResumoDadosConformePara"),
                                        QRectF(conforme.x, 0, conforme.w, rowH));
    regionData->setStretch(true);
    auto *status = regionData->add<DataMemo>(QStringLiteral("ppDBMemo1"), QRectF(0.8, ty, conforme.w - 1.6, th),
                                             QStringLiteral("STATUS"), ppBDEPipeline4);
    status->setFont(QStringLiteral("Arial"), 8);
    status->setCharWrap(true);
    status->setStretch(true);
    auto *anomalias = row->add<DataMemo>(QStringLiteral("ppDBMemo2"), QRectF(motivo.x + 0.8, ty, motivo.w - 1.6, th),
                                         QStringLiteral("ANOMALIAS"), ppBDEPipeline4);
    anomalias->setFont(QStringLiteral("Arial"), 8);
    anomalias->setCharWrap(true);
    anomalias->setStretch(true);
    addDBText(row, QStringLiteral("ppDBText18"), QRectF(total.x + 0.8, ty, total.w - 1.6, th),
              QStringLiteral("TOTAL_CAMARA"), ppBDEPipeline4, 8, false, Qt::AlignRight);
    addDBText(row, QStringLiteral("ppDBText20"), QRectF(desc.x + 0.8, ty, desc.w - 1.6, th),
              QStringLiteral("DESCLASSIFICADOS"), ppBDEPipeline4, 8, false, Qt::AlignRight);
    addDBText(row, QStringLiteral("ppDBText21"), QRectF(habil.x + 0.8, ty, habil.w - 1.6, th),
              QStringLiteral("CLASSIFICADOS"), ppBDEPipeline4, 8, false, Qt::AlignRight);

    // Totals row, legends and signatures.
    Band *sum = child->addBand(BandKind::Summary, QStringLiteral("ppSummaryBand5"), 68.5);
    sum->setStretch(true);
    sum->setBeforePrint([this, sum] { ppSummaryBand5BeforePrint(sum); });
    addBox(sum, QStringLiteral("ppShape13"), QRectF(camara.x, 0, camara.w, totalH), Qt::white);
    addLabel(sum, QStringLiteral("ppLabel30"), QRectF(camara.x + 0.8, 0.5, camara.w - 1.6, 3.5),
             QStringLiteral("Total"), 8, true);
    addBox(sum, QStringLiteral("ppShape14"), QRectF(hab.x, 0, hab.w, totalH), Qt::white);
    auto *regionTotal = sum->add<Region>(QStringLiteral("ppRegionResumoTotalConformePara"),
                                         QRectF(conforme.x, 0, conforme.w, totalH));
    addBox(regionTotal, QStringLiteral("ppShape15"), QRectF(0, 0, conforme.w, totalH), Qt::white);
    addBox(sum, QStringLiteral("ppShape16"), QRectF(motivo.x, 0, motivo.w, totalH), Qt::white);
    const struct {
        const char *boxName, *calcName, *field;
        Col col;
    } sums[] = {
        {"ppShape17", "ppDBCalc2", "TOTAL_CAMARA", total},
        {"ppShape18", "ppDBCalc3", "DESCLASSIFICADOS", desc},
        {"ppShape19", "ppDBCalc4", "CLASSIFICADOS", habil},
    };
    for (const auto &s : sums) {
        addBox(sum, QString::fromLatin1(s.boxName), QRectF(s.col.x, 0, s.col.w, totalH), Qt::white);
        auto *calc = sum->add<Calc>(QString::fromLatin1(s.calcName), QRectF(s.col.x + 0.8, 0.5, s.col.w - 1.6, 3.5),
                                    CalcKind::Sum, QString::fromLatin1(s.field), ppBDEPipeline4);
        calc->setFont(QStringLiteral("Arial"), 8, true);
        calc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }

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

void R08Report::ppSummaryBand6BeforePrint(ReportComponent *)
{
    // Nothing to re-query at the end of a room: the half-carcasses of every
    // room were fetched once by the run and the master link already follows
    // the room row; the lots are read when the next room header prints.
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
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (!(*it)->text.trimmed().isEmpty())
                return (*it)->text.trimmed();
    }
    return {};
}
