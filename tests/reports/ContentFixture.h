#pragma once
// Shared fixture of the report-content tests: runs the report as the product
// does (R08Run + R08Report), writes the PDF, reads it back with pdftotext,
// and counts what the pages should show with queries of its own on a
// separate superuser session.
#include "R08DataSets.h"
#include "R08Run.h"
#include "R08Template.h"

#include <QDate>
#include <QMap>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>
#include <functional>
#include <memory>

class TCF_Preview7;

namespace content {

// The demo day of the test cluster.
inline QDate demoDate()
{
    return QDate(2026, 11, 10);
}
constexpr int kLineBand = 1;  // company 1: classifies by band, has a logo
constexpr int kLineWhole = 4; // company 2: whole carcasses, no logo

// One half-carcass (or carcass) line as the database says it should print.
struct Half {
    int idCamara = 0;
    int numeroCamara = 0;
    int codigoCamara = 0;
    QString camara; // "1 - CÂMARA ..."
    int lote = 0;
    int seq = 0;
    QString banda;
    QString sigla;     // destination the piece is counted under
    QString siglaLote; // destination without the chilling-room one (lot list)
    QString numeroDia;
    int graxaria = 0;
    QString status;
    QString anomalias;
    bool naoConforme = false;
    QString resultado; // resultado_classificacao
};

// The header a room prints (its first report row).
struct RoomHead {
    int idCamara = 0;
    int codigoCamara = 0;
    QString camara;
    QString maturacao;  // "MATURAÇÃO" / "SEM MATURAÇÃO"
    QString fechamento; // "dd/MM/yyyy HH:mm" or empty
    int reportRows = 1; // rows of the room in the report (one per opening record)
};

struct Produced {
    reportengine::PageModel model;
    QStringList pages; // pdftotext -layout, one entry per page
    QString pdfPath;
    qint64 statements = 0; // statements run while generating
};

class Fixture {
public:
    // Connects the library session and builds data sets, run and template;
    // false (the test failed) when the test cluster is missing.
    [[nodiscard]] bool init();
    void cleanup();

    R08DataSets &data() { return *data_; }
    R08Run &run() { return *run_; }
    R08Report &report() { return *report_; }

    // The run as the form does it: company parameters of the line's
    // company, filters, data sets, switchable parts. False: nothing found.
    bool prepare(const R08RunInput &input);
    // prepare() (must find rows), then tweak the filter state, generate,
    // write the PDF and read it back.
    Produced produce(const R08RunInput &input, const std::function<void(R08Filters &)> &tweak = {});
    // Opens the preview window of the prepared run, modal as the form opens
    // it, and runs scenario inside it once every page is made; the window is
    // closed afterwards.
    void preview(const std::function<void(TCF_Preview7 *)> &scenario);

    static R08RunInput input(int line, const QStringList &destinos = {}, const QStringList &lotes = {},
                             const QStringList &camaras = {});

    // ---- independent expectations (superuser session) ----
    QSqlDatabase db() const;
    int companyOfLine(int line) const;
    // Every half-carcass of the line and date in active chilling rooms,
    // ordered room number, lot, sequence, band.
    QVector<Half> halves(int line, const QDate &date) const;
    // The rooms in report order with their header values.
    QVector<RoomHead> rooms(int line, const QDate &date, const QVector<Half> &halves) const;
    // DESCRICAO texts of the three legends for the given summary rows.
    QStringList legendHabilitacoes(const QStringList &siglas) const;
    QStringList legendAnomalias(const QStringList &anomalias) const;
    QStringList legendConformePara(const QStringList &status) const;

    // ---- reading pages ----
    static QStringList pdfPages(const QString &pdfPath);
    // Texts of the items of an element, page by page in painting order.
    static QStringList itemTexts(const reportengine::PageModel &model, const QString &name, int fromPage = 0,
                                 int toPage = -1);
    // One text per printed line of a band: for every item of anchor, the
    // texts of the items named in names on the same page and line (empty
    // when an element printed nothing), joined by '|'. Wrapped lines are
    // joined without a break.
    static QStringList rowCells(const reportengine::PageModel &model, const QString &anchor, const QStringList &names,
                                int fromPage = 0);
    // Pages where a room starts (its outline entry), with the room text of its header.
    static QVector<QPair<int, QString>> roomStarts(const reportengine::PageModel &model);
    // First page of the summary (where ppDBText15 items or the totals appear).
    static int summaryPage(const reportengine::PageModel &model);

private:
    std::unique_ptr<R08DataSets> data_;
    std::unique_ptr<R08Run> run_;
    std::unique_ptr<R08Report> report_;
    std::unique_ptr<QTemporaryDir> dir_;
    int pdfCount_ = 0;
};

// Splits a code list the simple way: comma separated, blanks trimmed.
QStringList splitCodes(const QString &text);

} // namespace content
