/*
 * Drives the report-content tests end to end and checks them against expectations it queries on
 * its own. init() builds the data sets, then the run and the template on top of them, plus a
 * temporary directory. prepare(), produce() and preview() all work on those shared objects, so
 * init() must succeed before any of them, and cleanup() tears them down before disconnecting. The
 * expectation helpers (halves, rooms, the legends) query through db() instead of the report's data
 * sets. The page readers pull printed text out of the generated page model by element name.
 */
#include "ContentFixture.h"

#include "DbHelpers.h"
#include "ErrorDisplay.h"
#include "Errors.h"
#include "ModalDriver.h"
#include "TestEnv.h"
#include "SqlQuery.h"
#include "TestSession.h"
#include "U_Preview7.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using namespace reportengine;

namespace content {

namespace {

// Prepares the statement, binds the values positionally in list order and runs it. Either failure
// becomes an R08Error carrying the driver's message, so a broken expectation query stops the test
// instead of yielding empty results. The number of binds must match the placeholders: kHalves has
// four, so halves() passes line and date twice.
QSqlQuery exec(const QSqlDatabase &db, const QString &sql, const QVariantList &binds = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw R08Error(QStringLiteral("prepare failed: ") + q.lastError().text());
    for (const QVariant &v : binds)
        q.addBindValue(v);
    if (!q.exec())
        throw R08Error(QStringLiteral("query failed: ") + q.lastError().text());
    return q;
}

// The half-carcasses of a line and date, straight from the tables: band A
// (or the whole carcass), then band B for companies that classify by band;
// a band B without an address of its own hangs where band A hangs.
const char *kHalves = R"SQL(
WITH halves AS (
  SELECT r.id_registro_abate,
         CASE WHEN coalesce(pr.utiliza_desclassificacao_banda, 0) = 1 THEN 'A' ELSE 'AB' END AS banda,
         r.id_tipificacao AS id_tip, r.id_endereco_almoxarifado AS id_end,
         coalesce(r.procedencia_camara, r.procedencia_classfinal, l.id_destino_abate) AS id_dest,
         coalesce(r.procedencia_classfinal, l.id_destino_abate) AS id_dest_lote,
         l.sequencia AS lote, r.sequencia_abate AS seq, r.id_dia, r.numero_brinco, r.resultado_classificacao
    FROM zovek_pec.registro_abate r
    JOIN zovek_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
    JOIN zovek_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado
    JOIN zovek_pcp.linha_producao lp ON lp.id_linha_producao = oc.id_linha_producao
                                    AND lp.codigo_empresa = r.codigo_empresa
    LEFT JOIN zovek_pec.parametros pr ON pr.codigo_empresa = oc.codigo_empresa
   WHERE lp.id_linha_producao = ? AND r.data_abate = ?
  UNION ALL
  SELECT r.id_registro_abate, 'B', r.id_tipificacao_b,
         coalesce(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado),
         coalesce(r.procedencia_camara_b, r.procedencia_classfinal_b, l.id_destino_abate),
         coalesce(r.procedencia_classfinal_b, l.id_destino_abate),
         l.sequencia, r.sequencia_abate, r.id_dia, r.numero_brinco, r.resultado_classificacao
    FROM zovek_pec.registro_abate r
    JOIN zovek_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate
    JOIN zovek_pec.ordem_compra_gado oc ON oc.id_ordem_compra_gado = l.id_ordem_compra_gado
    JOIN zovek_pcp.linha_producao lp ON lp.id_linha_producao = oc.id_linha_producao
                                    AND lp.codigo_empresa = r.codigo_empresa
    LEFT JOIN zovek_pec.parametros pr ON pr.codigo_empresa = oc.codigo_empresa
   WHERE lp.id_linha_producao = ? AND r.data_abate = ?
     AND coalesce(pr.utiliza_desclassificacao_banda, 0) = 1
)
SELECT c.id_camara, c.numero_camara, c.codigo_camara, c.numero_camara || ' - ' || c.descricao,
       h.lote, h.seq, h.banda, da.sigla, dl.sigla,
       coalesce(d.numero_dia, h.numero_brinco), coalesce(t.graxaria, 0),
       substr(CASE WHEN t.graxaria = 1 THEN t.motivo_desclassificacao
                   ELSE pkg_destino_abate.concatena_destino_camara(h.id_registro_abate, h.banda) END, 1, 100),
       substr(pkg_historico_anomalia.concatena_anomalias_ponto_ctrl(h.id_registro_abate, 'CAM', 0, 0, h.banda), 1, 40),
       EXISTS (SELECT 1
                 FROM zovek_pec.historico_anomalia hh
                 LEFT JOIN zovek_pec.ponto_controle pc ON pc.ponto_controle = hh.ponto_controle
                WHERE hh.id_registro_abate = h.id_registro_abate
                  AND coalesce(pc.ordem, 0) < 7
                  AND hh.resultado_classificacao IN ('NR', 'NE')
                  AND hh.banda = h.banda),
       h.resultado_classificacao
  FROM halves h
  JOIN zovek_pec.tipificacao_gado t ON t.id_tipificacao_gado = h.id_tip
  JOIN zovek_mat.endereco_almoxarifado e ON e.id_endereco_almoxarifado = h.id_end
  JOIN zovek_mat.camara c ON c.id_camara = e.id_camara AND c.ativo = 1 AND c.tipo_camara = 'C'
  JOIN zovek_pec.destino_abate da ON da.id_destino_abate = h.id_dest
  LEFT JOIN zovek_pec.destino_abate dl ON dl.id_destino_abate = h.id_dest_lote
  LEFT JOIN zovek_pec.dia d ON d.id_dia = h.id_dia
 ORDER BY c.numero_camara, h.lote, h.seq, h.banda
)SQL";

} // namespace

// Splits on commas, drops pieces made only of blanks and trims the rest, keeping order and
// duplicates; for example " 12, ,7," gives "12" and "7".
QStringList splitCodes(const QString &text)
{
    QStringList out;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!piece.trimmed().isEmpty())
            out << piece.trimmed();
    return out;
}

// The config home is reset before anything reads configuration. A missing cluster fails the
// current test through qFail and returns false, before connect() is tried. The data sets are built
// first because both the run and the template are constructed from *data_. The print dialog is
// switched off so generation never waits for a user.
bool Fixture::init()
{
    TestEnv::freshConfigHome();
    if (!TestSession::available()) {
        QTest::qFail(TestSession::MissingCluster, __FILE__, __LINE__);
        return false;
    }
    TestSession::connect();
    data_ = std::make_unique<R08DataSets>();
    data_->openLinhaProducao();
    run_ = std::make_unique<R08Run>(*data_);
    report_ = std::make_unique<R08Report>(*data_);
    report_->ppRel().setPrintDialogEnabled(false);
    dir_ = std::make_unique<QTemporaryDir>();
    return true;
}

// Resets in reverse order of construction, so the run and template built on the data sets go
// before them. dir_ is kept, so the written PDFs stay available until the fixture itself is
// destroyed.
void Fixture::cleanup()
{
    report_.reset();
    run_.reset();
    data_.reset();
    TestSession::disconnect();
}

// Fills only the line, the demo date and the three filter lists; every other R08RunInput field
// keeps its default. Empty lists are passed through as given.
R08RunInput Fixture::input(int line, const QStringList &destinos, const QStringList &lotes, const QStringList &camaras)
{
    R08RunInput in;
    in.idLinhaProducao = line;
    in.dataAbate = demoDate();
    in.destinos = destinos;
    in.lotes = lotes;
    in.camaras = camaras;
    return in;
}

// The line's company is looked up on the superuser session, and an unknown line yields company 0.
// The switchable parts are set only after run_->prepare succeeds, so a run that finds nothing
// leaves the template as it was.
bool Fixture::prepare(const R08RunInput &input)
{
    run_->readCompanyParameters(QVariant(double(companyOfLine(int(input.idLinhaProducao)))),
                                R08Run::CompanyParameters::WithBandFlag);
    if (!run_->prepare(input))
        return false;
    report_->setSwitchableParts(input.exibirConformePara, input.exibirAssinatura);
    return true;
}

// Throws when prepare finds nothing, so a test cannot silently check an empty report. The tweak
// runs after prepare, so it edits the filter state prepare left, and before generate, so the
// report sees the change. statements counts only SQL issued during generate(): a counter at 120
// before and 135 after gives 15. Each call writes a new r08-N.pdf from the incremented pdfCount_,
// so the first call writes r08-1.pdf.
Produced Fixture::produce(const R08RunInput &input, const std::function<void(R08Filters &)> &tweak)
{
    Produced out;
    if (!prepare(input))
        throw R08Error(QStringLiteral("the run found nothing"));
    if (tweak)
        tweak(data_->filters);
    const qint64 before = SqlQuery::statementCount();
    out.model = report_->ppRel().generate();
    out.statements = SqlQuery::statementCount() - before;
    out.pdfPath = dir_->filePath(QStringLiteral("r08-%1.pdf").arg(++pdfCount_));
    report_->ppRel().writePdf(out.model, out.pdfPath);
    out.pages = pdfPages(out.pdfPath);
    // For a look at what a failing case printed.
    const QString keep = qEnvironmentVariable("R08_CONTENT_KEEP");
    // When R08_CONTENT_KEEP names a directory, a copy is saved there as <test function>-<N>.pdf.
    // QFile::copy does not overwrite, so an existing file of that name is kept.
    if (!keep.isEmpty())
        QFile::copy(
            out.pdfPath,
            QDir(keep).filePath(
                QStringLiteral("%1-%2.pdf").arg(QString::fromLatin1(QTest::currentTestFunction())).arg(pdfCount_)));
    return out;
}

// The handler must be registered before Execute, because Execute only returns once the modal
// window is closed. When this window goes modal, the handler waits up to 60 s for Executed, runs
// the scenario and then clicks exit. Afterwards ran proves the handler fired, and no application
// error may have been recorded.
void Fixture::preview(const std::function<void(TCF_Preview7 *)> &scenario)
{
    TCF_Preview7 window;
    const ModalDriver::Watchdog watchdog(90000);
    bool ran = false;
    ModalDriver::when([&window](QWidget *modal) { return modal == &window; },
                      [&](QWidget *) {
                          ran = true;
                          if (QTest::qWaitFor([&window] { return window.Executed; }, 60000))
                              scenario(&window);
                          else
                              QFAIL("the report was not generated");
                          // Clicks exit only when the scenario left the window open.
                          if (window.isVisible())
                              window.B_Sair->click();
                      });
    window.Execute(&report_->ppRel());
    QVERIFY(ran);
    QCOMPARE(lastApplicationError(), QString());
}

// Each call asks TestSession for the connection named content-superuser, which keeps the
// expectations on a session apart from the report's.
QSqlDatabase Fixture::db() const
{
    return TestSession::superuser(QStringLiteral("content-superuser"));
}

int Fixture::companyOfLine(int line) const
{
    QSqlQuery q = exec(
        db(), QStringLiteral("SELECT codigo_empresa FROM zovek_pcp.linha_producao WHERE id_linha_producao = ?"),
        {line});
    // An unknown line gives company 0 rather than an error.
    return q.next() ? q.value(0).toInt() : 0;
}

QVector<Half> Fixture::halves(int line, const QDate &date) const
{
    // Each branch of the query takes line and date, hence the pair is bound twice in placeholder
    // order. Rows come ordered by room number, lot, sequence and band, which rooms() relies on.
    // Columns are read by position, so reordering the SELECT list means renumbering here.
    QSqlQuery q = exec(db(), QString::fromUtf8(kHalves), {line, date, line, date});
    QVector<Half> out;
    while (q.next()) {
        Half h;
        h.idCamara = q.value(0).toInt();
        h.numeroCamara = q.value(1).toInt();
        h.codigoCamara = q.value(2).toInt();
        h.camara = q.value(3).toString();
        h.lote = q.value(4).toInt();
        h.seq = q.value(5).toInt();
        h.banda = q.value(6).toString();
        h.sigla = q.value(7).toString();
        h.siglaLote = q.value(8).toString();
        h.numeroDia = q.value(9).toString();
        h.graxaria = q.value(10).toInt();
        h.status = q.value(11).toString();
        h.anomalias = q.value(12).toString();
        // This column is true when an NR or NE result was recorded for the same band at a control
        // point whose order is below 7. An anomaly with no matching control point counts as order
        // 0 and is included.
        h.naoConforme = q.value(13).toBool();
        h.resultado = q.value(14).toString();
        out << h;
    }
    return out;
}

// Skips a half when it belongs to the same room as the previous head, so it depends on halves
// being grouped by room; rooms 3, 3, 5 give two heads.
QVector<RoomHead> Fixture::rooms(int, const QDate &date, const QVector<Half> &halves) const
{
    QVector<RoomHead> out;
    for (const Half &h : halves) {
        if (!out.isEmpty() && out.last().idCamara == h.idCamara)
            continue;
        RoomHead room;
        room.idCamara = h.idCamara;
        room.codigoCamara = h.codigoCamara;
        room.camara = h.camara;
        // Issues one query per room, fetching its opening records for the date. Records with no
        // closing time sort as the current timestamp, so they normally follow those already
        // closed.
        QSqlQuery q = exec(
            db(),
            QStringLiteral("SELECT data_fechamento_camara, maturacao FROM zovek_pec.historico_abertura_camara "
                           " WHERE id_camara = ? AND data_abate = ? "
                           " ORDER BY coalesce(data_fechamento_camara, localtimestamp(0))"),
            {h.idCamara, date});
        // The header values come from the first record in that order. reportRows counts distinct
        // closing/maturation pairs, with a minimum of 1. For example, records (10:00, 1), (10:00,
        // 1), (12:00, 0) give 2 rows and a header of MATURAÇÃO at 10:00. A room with no records
        // gets one row, an empty fechamento and SEM MATURAÇÃO.
        QSet<QString> distinct;
        bool first = true;
        room.maturacao = QStringLiteral("SEM MATURAÇÃO");
        while (q.next()) {
            const QDateTime closed = q.value(0).toDateTime();
            const int maturacao = q.value(1).toInt();
            distinct.insert(closed.toString(Qt::ISODate) + QLatin1Char('/') + QString::number(maturacao));
            if (first) {
                room.fechamento = closed.isValid() ? closed.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
                room.maturacao = maturacao == 1 ? QStringLiteral("MATURAÇÃO") : QStringLiteral("SEM MATURAÇÃO");
                first = false;
            }
        }
        room.reportRows = qMax(1, int(distinct.size()));
        out << room;
    }
    return out;
}

// Only destinations of type P are candidates, and siglas are compared exactly. The result is
// sorted as strings, not in table order.
QStringList Fixture::legendHabilitacoes(const QStringList &siglas) const
{
    QStringList out;
    QSqlQuery q = exec(db(), QStringLiteral("SELECT sigla, sigla || ' - ' || descricao FROM zovek_pec.destino_abate "
                                            "WHERE tipo_destino = 'P'"));
    while (q.next())
        if (siglas.contains(q.value(0).toString()))
            out << q.value(1).toString();
    out.sort();
    return out;
}

// Pieces that do not parse as integers are dropped. Codes are compared numerically, so "07" and
// "7" are the same code.
QStringList Fixture::legendAnomalias(const QStringList &anomalias) const
{
    QSet<int> codes;
    for (const QString &text : anomalias)
        for (const QString &piece : splitCodes(text)) {
            bool ok = false;
            const int code = piece.toInt(&ok);
            if (ok)
                codes.insert(code);
        }
    QStringList out;
    QSqlQuery q = exec(
        db(), QStringLiteral("SELECT codigo, codigo || ' - ' || descricao FROM zovek_pec.motivo_desclassificacao"));
    while (q.next())
        if (codes.contains(q.value(0).toInt()))
            out << q.value(1).toString();
    out.sort();
    return out;
}

// Unlike the habilitações legend, destinations of every type are candidates here. GRAX is added as
// a fixed entry whenever a status lists it, and is then sorted in with the rest.
QStringList Fixture::legendConformePara(const QStringList &status) const
{
    QSet<QString> codes;
    for (const QString &text : status)
        for (const QString &piece : splitCodes(text))
            codes.insert(piece);
    QStringList out;
    QSqlQuery q = exec(db(), QStringLiteral("SELECT sigla, sigla || ' - ' || descricao FROM zovek_pec.destino_abate"));
    while (q.next())
        if (codes.contains(q.value(0).toString()))
            out << q.value(1).toString();
    if (codes.contains(QStringLiteral("GRAX")))
        out << QStringLiteral("GRAX - GRAXARIA");
    out.sort();
    return out;
}

// With -layout and "-" as the output, pdftotext writes the text to stdout with a form feed after
// each page. The empty piece after the final feed is dropped, so three pages give three entries. A
// start failure, a run past 60 s or a nonzero exit all raise R08Error.
QStringList Fixture::pdfPages(const QString &pdfPath)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw R08Error(QStringLiteral("pdftotext failed on ") + pdfPath);
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A negative or too-large toPage is clamped to the last page. fromPage is used as given. Only Text
// items are collected, so outline entries of the same name are skipped.
QStringList Fixture::itemTexts(const PageModel &model, const QString &name, int fromPage, int toPage)
{
    QStringList out;
    if (toPage < 0 || toPage >= model.pageCount())
        toPage = model.pageCount() - 1;
    for (int page = fromPage; page <= toPage; ++page)
        for (const PageItem *item : model.itemsNamed(page, name))
            if (item->kind == PageItem::Kind::Text)
                out << item->text;
    return out;
}

// An item joins an anchor's row when their top edges differ by less than 0.3. When several items
// match, the last one in painting order wins, and a name with no match leaves an empty cell; cells
// "12" and nothing give "12|".
QStringList Fixture::rowCells(const PageModel &model, const QString &anchor, const QStringList &names, int fromPage)
{
    QStringList rows;
    for (int page = fromPage; page < model.pageCount(); ++page) {
        for (const PageItem *a : model.itemsNamed(page, anchor)) {
            QStringList cells;
            for (const QString &name : names) {
                QString text;
                for (const PageItem *item : model.itemsNamed(page, name))
                    if (item->kind == PageItem::Kind::Text && qAbs(item->rect.top() - a->rect.top()) < 0.3)
                        text = item->text;
                cells << text.remove(QLatin1Char('\n'));
            }
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return rows;
}

QVector<QPair<int, QString>> Fixture::roomStarts(const PageModel &model)
{
    // Every page of a room shows its header; the room's outline entry marks
    // where it starts, and the header's room text lies at its top.
    QVector<QPair<int, QString>> out;
    // For each outline mark, the room text is the ppDBText5 item whose top is at or below the
    // mark's top and closest to it. A page with two marks yields two entries, and a mark with no
    // such item yields an empty string.
    for (int page = 0; page < model.pageCount(); ++page)
        for (const PageItem *mark : model.itemsNamed(page, QStringLiteral("ppGroupHeaderBand2"))) {
            if (mark->kind != PageItem::Kind::Outline)
                continue;
            const PageItem *room = nullptr;
            for (const PageItem *item : model.itemsNamed(page, QStringLiteral("ppDBText5")))
                if (item->rect.top() >= mark->rect.top() && (!room || item->rect.top() < room->rect.top()))
                    room = item;
            out << qMakePair(page, room ? room->text : QString());
        }
    return out;
}

// Returns the first page showing either ppLabel30 or ppLabel23, or -1 when neither printed
// anywhere.
int Fixture::summaryPage(const PageModel &model)
{
    for (int page = 0; page < model.pageCount(); ++page)
        if (!model.itemsNamed(page, QStringLiteral("ppLabel30")).empty()
            || !model.itemsNamed(page, QStringLiteral("ppLabel23")).empty())
            return page;
    return -1;
}

} // namespace content
