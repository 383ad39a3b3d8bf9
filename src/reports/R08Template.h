#pragma once
// The printed chilling-room mapping ("R08"): the banded template ppRel built
// on the report engine, its pipelines over the report's data sets, and the
// band events that adjust captions, colours and visibility and re-query data
// while the report is generated.
//
// The filter form and the headless command both own one R08Report over their
// R08DataSets, so preview, printer and PDF share the same template and code.
//
// Data reads per generation: the half-carcasses of every room are fetched
// once by the run (R08DataSets::OpenClassifiedData) and followed per room by
// the master link; the lots of a room are queried once, when its room header
// is produced; the legend lists and the three legends once, at the summary's
// totals. The page count needs no second walk over the data.
#include "Report.h"

#include <memory>

class R08DataSets;

class R08Report {
public:
    // Builds ppRel over data (not owned; must outlive this object).
    explicit R08Report(R08DataSets &data);
    ~R08Report();
    R08Report(const R08Report &) = delete;
    R08Report &operator=(const R08Report &) = delete;

    reportengine::Report &ppRel() { return *ppRel_; }
    R08DataSets &data() const { return data_; }

    // The pipelines (user names "BDEPipeline1".."BDEPipeline6", "ResumoConformePara").
    reportengine::PipelineSource *ppBDEPipeline1 = nullptr;       // cds_Relatorio: one row per room
    reportengine::PipelineSource *ppBDEPipeline2 = nullptr;       // cds_classificado: half-carcasses
    reportengine::PipelineSource *ppBDEPipeline3 = nullptr;       // cds_Legenda
    reportengine::PipelineSource *ppBDEPipeline4 = nullptr;       // cds_Resumo
    reportengine::PipelineSource *ppBDEPipeline5 = nullptr;       // cds_lotes
    reportengine::PipelineSource *ppBDEPipeline6 = nullptr;       // cds_LegendaAnomalias
    reportengine::PipelineSource *ppResumoConformePara = nullptr; // cds_ConformePara

    // The switchable parts of the layout, from the form's two check boxes:
    // "Exibir Conforme Para" shows the Conforme Para cells, the per-lot
    // totals, the summary's Conforme Para column and its legend; "Exibir
    // Assinaturas" shows the signature lines.
    void setSwitchableParts(bool exibirConformePara, bool exibirAssinatura);
    // Only the signature region (the run sets it apart from the rest).
    void setAssinaturaVisible(bool visible);
    // Same, from the filter state the run keeps (exibirConformePara, exibirAssinatura).
    void applySwitchableParts();

    // ---- band events (bound by the constructor) -----------------------------
    // Start of every print job: the company logo (once per instance), the
    // filter captions of the header, the caption of the room total and the
    // document information of the PDF (R08DocumentInfo).
    void ppRelBeforePrint(reportengine::ReportComponent *Sender = nullptr);
    // Every page header: the footer's emission caption and date-time follow
    // ImprimiDataEmissao.
    void ppHeaderBand2BeforePrint(reportengine::ReportComponent *Sender = nullptr);
    // Every room header: the lot list of the room of the current room row.
    void ppGroupHeaderBand2BeforePrint(reportengine::ReportComponent *Sender = nullptr);
    // Every half-carcass line: red Conforme Para cell with white text for a
    // piece sent to rendering (GRAXARIA = 1), white and black otherwise.
    void ppDetailBand6BeforePrint(reportengine::ReportComponent *Sender = nullptr);
    // Summary totals: legend lists 5, 6, 7 and the three legends reopened.
    void ppSummaryBand5BeforePrint(reportengine::ReportComponent *Sender = nullptr);

    // Captions of the room total.
    static QString captionMeiasCarcacas() { return QStringLiteral("Total de Meias Carcaças na Câmara:"); }
    static QString captionCarcacas() { return QStringLiteral("Total de Carcaças na Câmara:"); }
    // The last SISBOV printed in the pages (the last room's), empty when
    // none is: what the benchmarks and the window pictures look for.
    static QString lastSisbovPrinted(const reportengine::PageModel &pages);

    // The names of the switchable parts shown by "Exibir Conforme Para".
    static QStringList conformeParaParts();

private:
    void build();
    void buildPageHeader();
    void buildRoomHeader(reportengine::Group *group);
    void buildHalfCarcassList(reportengine::Band *detail);
    void buildPageFooter();
    void buildSummary();
    void buildLegendsAndSignatures(reportengine::Band *sum);
    void buildLegend(reportengine::Band *parent, const QString &subName, const QString &childName, const QRectF &rect,
                     reportengine::PipelineSource *pipeline, const QString &title, const QStringList &bandNames);

    R08DataSets &data_;
    std::unique_ptr<reportengine::Report> ppRel_;
};
