// Checking a chilling room against the map ("Conferência") in the preview
// of the small day, with the keys a barcode reader sends (digits, then
// Enter, at once) and the lots and sequences a person types: found, read
// twice, not on the map, in another room, a read before its page is made;
// closing and opening again, a day changed meanwhile, the spreadsheet read
// back with openpyxl, and the record on disk through a full disk and a
// damaged file. What the panel finds is checked against the database.
//
// The day is changed by one case, so the cases run on a cluster of their
// own (DAY small).
#include "CheckPanel.h"
#include "CheckStore.h"
#include "ContentFixture.h"
#include "ErrorDisplay.h"
#include "FileDialogKeys.h"
#include "ModalDriver.h"
#include "PageView.h"
#include "R08Check.h"
#include "SteppedGeneration.h"
#include "TestEnv.h"
#include "U_Preview7.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace content;

namespace {
constexpr int kHoldKey = 8435;

QWidget *focused()
{
    return QApplication::focusWidget();
}

// As a keyboard wedge sends it: the characters, then Enter, without pause.
void scan(CheckPanel *panel, const QString &text)
{
    QTest::keyClicks(panel->input(), text);
    QTest::keyClick(panel->input(), Qt::Key_Return);
}

QString lotSeq(const Half &h, bool band = false)
{
    return band ? QStringLiteral("%1/%2/%3").arg(h.lote).arg(h.seq).arg(h.banda)
                : QStringLiteral("%1/%2").arg(h.lote).arg(h.seq);
}

// The page (1-based) whose half-carcass list prints this half.
int pageOf(const reportengine::PageModel &model, const Half &h)
{
    const QStringList names{QStringLiteral("ppDBText8"), QStringLiteral("ppDBText9"), QStringLiteral("ppDBText10")};
    for (int page = 0; page < model.pageCount(); ++page) {
        for (const reportengine::PageItem *lot : model.itemsNamed(page, names[0])) {
            const auto at = [&](const QString &name) {
                for (const reportengine::PageItem *item : model.itemsNamed(page, name))
                    if (qAbs(item->rect.top() - lot->rect.top()) < 0.3 && item->rect.left() >= lot->rect.left()
                        && item->rect.left() < lot->rect.left() + 40)
                        return item->text;
                return QString();
            };
            if (lot->text == QString::number(h.lote) && at(names[1]) == QString::number(h.seq)
                && at(names[2]) == h.banda)
                return page + 1;
        }
    }
    return 0;
}

QString progressOf(CheckPanel *panel, const QString &room)
{
    for (int i = 0; i < panel->progress()->topLevelItemCount(); ++i) {
        const QString text = panel->progress()->topLevelItem(i)->text(0);
        if (text.startsWith(QStringLiteral("Câmara %1:").arg(room)))
            return text;
    }
    return {};
}

QTreeWidgetItem *roomItem(CheckPanel *panel, const QString &room)
{
    for (int i = 0; i < panel->progress()->topLevelItemCount(); ++i)
        if (panel->progress()->topLevelItem(i)->text(0).startsWith(QStringLiteral("Câmara %1:").arg(room)))
            return panel->progress()->topLevelItem(i);
    return nullptr;
}

// Reads a workbook back with openpyxl (xlsx_dump.py): sheet name -> rows of
// cell values as text.
QMap<QString, QVector<QStringList>> readBack(const QString &path, QStringList *names)
{
    QProcess p;
    // Debian's own Python, where openpyxl is installed.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    p.start(python, {TestEnv::sourceDir() + QStringLiteral("/tests/reports/xlsx_dump.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("xlsx_dump.py failed: %s", p.readAllStandardError().constData());
    QMap<QString, QVector<QStringList>> out;
    const QJsonObject book = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue &sheet : book.value(QStringLiteral("sheets")).toArray()) {
        const QString name = sheet.toObject().value(QStringLiteral("name")).toString();
        *names << name;
        for (const QJsonValue &row : sheet.toObject().value(QStringLiteral("rows")).toArray()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray()) {
                const QJsonValue v = cell.toObject().value(QStringLiteral("v"));
                QString text = v.isDouble() ? QString::number(v.toDouble(), 'f', 0) : v.toString();
                if (cell.toObject().value(QStringLiteral("t")).toString() == QLatin1String("s"))
                    text.prepend(QStringLiteral("s:"));
                cells << text;
            }
            out[name] << cells;
        }
    }
    return out;
}

// The rows of a sheet below its heading row (the one starting "Câmara").
QVector<QStringList> tableOf(const QVector<QStringList> &rows)
{
    QVector<QStringList> table;
    bool below = false;
    for (const QStringList &row : rows) {
        if (below)
            table << row;
        below = below || (!row.isEmpty() && row.first() == QStringLiteral("s:Câmara"));
    }
    return table;
}
} // namespace

class TestR08Check : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void readsAsTheReaderTypesThem();
    void resumesAndReportsAChangedDay();
    void savesTheCheckAsASpreadsheet();
    void keepsTheRecordThroughDiskFaults();

private:
    // Opens the preview of line 1 with the check offered and runs scenario
    // inside it; held: the rooms after the first wait on the server until
    // release() (the scenario starts with page 1 shown), else it starts once
    // every page is made.
    void preview(bool held, const std::function<void(TCF_Preview7 *)> &scenario);
    void hold();
    void release();
    CheckPanel *openCheck(TCF_Preview7 *w);
    QString recordPath() const;

    Fixture fixture;
    QVector<Half> halves;
    QStringList keptHalfCarcasses;
    bool holding = false;
    QTemporaryDir tmp;
};

void TestR08Check::init()
{
    clearLastApplicationError();
    TestEnv::freshDataHome();
    QVERIFY(fixture.init());
    halves = fixture.halves(kLineBand, demoDate());
    QVERIFY(halves.size() > 20);
}

void TestR08Check::cleanup()
{
    ModalDriver::cancelAll();
    release();
    fixture.cleanup();
}

QString TestR08Check::recordPath() const
{
    return CheckStore(R08Check::setup(kLineBand, QString(), demoDate()).recordName).path();
}

void TestR08Check::hold()
{
    QSqlDatabase db = fixture.db();
    QVERIFY(db.transaction());
    holding = true;
    QSqlQuery q(db);
    QVERIFY2(q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kHoldKey)),
             qPrintable(q.lastError().text()));
    // The first room's rows pass; the other rooms' wait for the lock.
    QStringList &text = fixture.data().sqlClassificadoOriginal;
    keptHalfCarcasses = text;
    text.prepend(QStringLiteral("SELECT s.* FROM ("));
    text.append(QStringLiteral(") s WHERE CASE WHEN s.ID_CAMARA = %1 THEN true"
                               " ELSE pg_advisory_xact_lock_shared(%2)::text = '' END")
                    .arg(halves.first().idCamara)
                    .arg(kHoldKey));
}

void TestR08Check::release()
{
    if (holding)
        fixture.db().rollback();
    holding = false;
    if (!keptHalfCarcasses.isEmpty())
        fixture.data().sqlClassificadoOriginal = keptHalfCarcasses;
    keptHalfCarcasses.clear();
}

void TestR08Check::preview(bool held, const std::function<void(TCF_Preview7 *)> &scenario)
{
    if (held)
        hold();
    // As the form prepares a preview: the summary is read when it prints,
    // so nothing reads the other rooms' answer before their pages.
    const R08RunInput input = Fixture::input(kLineBand);
    fixture.run().readCompanyParameters(QVariant(double(fixture.companyOfLine(kLineBand))),
                                        R08Run::CompanyParameters::WithBandFlag);
    QVERIFY(fixture.run().prepare(input, R08Run::SummaryRows::WhenPrinted));
    fixture.report().setSwitchableParts(input.exibirConformePara, input.exibirAssinatura);
    TCF_Preview7 window;
    window.setCheckSetup(R08Check::setup(kLineBand, QStringLiteral("1 - ABATE"), demoDate()));
    const ModalDriver::Watchdog watchdog(90000);
    bool ran = false;
    ModalDriver::when([&window](QWidget *modal) { return modal == &window; },
                      [&](QWidget *) {
                          ran = true;
                          const bool ready = QTest::qWaitFor(
                              [&] { return held ? window.ppViewer1->pageCount() > 0 : window.Executed; }, 60000);
                          if (ready)
                              scenario(&window);
                          else
                              QFAIL("the report was not generated");
                          if (window.isVisible())
                              window.B_Sair->click();
                      });
    window.Execute(&fixture.report().ppRel());
    QVERIFY(ran);
    QCOMPARE(lastApplicationError(), QString());
}

CheckPanel *TestR08Check::openCheck(TCF_Preview7 *w)
{
    [&] { QVERIFY(w->conferenceButton->isVisible()); }();
    QTest::mouseClick(w->conferenceButton, Qt::LeftButton);
    [&] {
        QVERIFY(w->conference->isVisible());
        QCOMPARE(focused(), w->conference->input());
    }();
    return w->conference;
}

// The reads of one check, as they come: each answered at once, the focus
// kept in the input line.
void TestR08Check::readsAsTheReaderTypesThem()
{
    // A piece of the last room, both halves carrying its SISBOV, and two of
    // the first room.
    const Half last = halves.last();
    const QString lastRoom = last.camara, firstRoom = halves.first().camara;
    QVERIFY(lastRoom != firstRoom);
    QVector<Half> halvesOfLast; // its two halves, A then B
    for (const Half &h : halves)
        if (h.numeroDia == last.numeroDia && h.camara == lastRoom)
            halvesOfLast << h;
    QCOMPARE(halvesOfLast.size(), 2);
    const Half first = halves.at(0), firstB = halves.at(1);
    QCOMPARE(first.lote, firstB.lote);
    QCOMPARE(first.seq, firstB.seq);
    const int firstRoomTotal = int(
        std::count_if(halves.begin(), halves.end(), [&](const Half &h) { return h.camara == firstRoom; }));
    Half otherRoom;
    for (const Half &h : halves)
        if (h.camara != firstRoom && h.camara != lastRoom)
            otherRoom = h;
    QVERIFY(!otherRoom.camara.isEmpty());

    preview(true, [&](TCF_Preview7 *w) {
        PageView *viewer = w->ppViewer1;
        CheckPanel *panel = openCheck(w);
        QVERIFY(w->generation->isRunning());

        // Before its page exists: it waits, and is not lost.
        scan(panel, last.numeroDia);
        QVERIFY2(panel->resultText().startsWith(QStringLiteral("AGUARDANDO")), qPrintable(panel->resultText()));
        QCOMPARE(panel->session().reads().back().outcome, CheckOutcome::Waiting);
        QCOMPARE(focused(), panel->input());
        release();
        QVERIFY(QTest::qWaitFor([&] { return w->Executed; }, 60000));
        const CheckRead &waited = panel->session().reads().front();
        QCOMPARE(waited.outcome, CheckOutcome::Checked);
        QCOMPARE(waited.room, lastRoom);
        QCOMPARE(waited.key.lot, QString::number(last.lote));
        QCOMPARE(waited.key.sequence, QString::number(last.seq));
        QCOMPARE(waited.key.band, QStringLiteral("A"));
        QCOMPARE(waited.kind, halvesOfLast[0].sigla);
        // The view went to it when its page came.
        QCOMPARE(viewer->absolutePageNo(), pageOf(viewer->pageModel(), halvesOfLast[0]));

        // The same SISBOV again: the other half; then nothing more.
        scan(panel, last.numeroDia);
        QVERIFY2(panel->resultText().startsWith(QStringLiteral("✔ CONFERIDA")), qPrintable(panel->resultText()));
        QVERIFY(panel->resultText().contains(QStringLiteral("Banda: B")));
        QCOMPARE(panel->session().checkedIn(lastRoom), 2);
        scan(panel, last.numeroDia);
        QVERIFY2(panel->resultText().startsWith(QStringLiteral("JÁ CONFERIDA")), qPrintable(panel->resultText()));
        QCOMPARE(panel->session().checkedIn(lastRoom), 2);

        // Lot and sequence, typed: the first half, then the band asked for.
        scan(panel, lotSeq(firstB, true));
        QVERIFY(panel->resultText().contains(
            QStringLiteral("Lote: %1   Seq.: %2   Banda: %3").arg(firstB.lote).arg(firstB.seq).arg(firstB.banda)));
        QVERIFY(panel->resultText().contains(QStringLiteral("Câmara: %1").arg(firstRoom)));
        QVERIFY(panel->resultText().contains(QStringLiteral("Habilitação: %1").arg(firstB.sigla)));
        QCOMPARE(viewer->absolutePageNo(), pageOf(viewer->pageModel(), firstB));
        scan(panel, lotSeq(first));
        QVERIFY(panel->resultText().contains(QStringLiteral("Banda: %1").arg(first.banda)));
        QCOMPARE(progressOf(panel, firstRoom), QStringLiteral("Câmara %1: 2 de %2").arg(firstRoom).arg(firstRoomTotal));

        // Not on the map: said in red, with what was read.
        scan(panel, QStringLiteral("999999999999999"));
        QVERIFY(panel->resultText().startsWith(QStringLiteral("✖ NÃO CONSTA NO MAPEAMENTO")));
        QListWidgetItem *top = panel->readList()->item(0);
        QVERIFY2(top->text().endsWith(QStringLiteral("Não consta no mapeamento: 999999999999999")),
                 qPrintable(top->text()));
        QCOMPARE(top->foreground().color(), QColor(200, 0, 0));
        scan(panel, QStringLiteral("abc"));
        QVERIFY(panel->resultText().startsWith(QStringLiteral("✖ LEITURA NÃO RECONHECIDA")));

        // The first room chosen with the mouse: a piece of another room is
        // listed, not counted.
        QComboBox *rooms = panel->roomList();
        const int index = rooms->findData(firstRoom);
        QVERIFY(index > 0);
        QTest::mouseClick(rooms, Qt::LeftButton);
        QAbstractItemView *list = rooms->view();
        QVERIFY(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));
        list->setCurrentIndex(rooms->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(panel->session().room(), firstRoom);
        QCOMPARE(focused(), panel->input());
        const int before = panel->session().checkedIn(otherRoom.camara);
        scan(panel, lotSeq(otherRoom, true));
        QVERIFY2(panel->resultText().startsWith(QStringLiteral("⚠ EM OUTRA CÂMARA")), qPrintable(panel->resultText()));
        QVERIFY(
            panel->readList()->item(0)->text().contains(QStringLiteral("Em outra câmara: %1").arg(otherRoom.camara)));
        QCOMPARE(panel->session().checkedIn(otherRoom.camara), before);

        // What is missing in the room, on request; a click goes to it.
        QTreeWidgetItem *room = roomItem(panel, firstRoom);
        QVERIFY(room);
        QTreeWidget *tree = panel->progress();
        tree->scrollToItem(room);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(room).center());
        QVERIFY(room->isExpanded());
        QCOMPARE(room->childCount(), firstRoomTotal - 2);
        const QTreeWidgetItem *missing = room->child(room->childCount() - 1);
        tree->scrollToItem(missing);
        const Half &lastOfRoom = *std::find_if(halves.rbegin(), halves.rend(),
                                               [&](const Half &h) { return h.camara == firstRoom; });
        QCOMPARE(missing->text(0),
                 QStringLiteral("%1 %2 - SISBOV %3").arg(lotSeq(lastOfRoom), lastOfRoom.banda, lastOfRoom.numeroDia));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(missing).center());
        QCOMPARE(viewer->absolutePageNo(), pageOf(viewer->pageModel(), lastOfRoom));
        QCOMPARE(focused(), panel->input());

        // Esc closes the panel first, the window next.
        QTest::keyClick(panel->input(), Qt::Key_Escape);
        QVERIFY(!panel->isVisible());
        QVERIFY(w->isVisible());
        QCOMPARE(focused(), w->NumEdit1);
        QTest::keyClick(w->NumEdit1, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    });
    // Everything is on disk.
    CheckStore store(R08Check::setup(kLineBand, QString(), demoDate()).recordName);
    const CheckStore::Loaded loaded = store.load();
    QCOMPARE(loaded.problem, QString());
    QCOMPARE(int(loaded.record.checks.size()), 4);
}

// Closed and opened again, the check goes on where it was; a day changed
// meanwhile says which checked pieces are no longer on the map.
void TestR08Check::resumesAndReportsAChangedDay()
{
    const Half a = halves.at(0), b = halves.at(1), c = halves.at(halves.size() / 2);
    preview(false, [&](TCF_Preview7 *w) {
        CheckPanel *panel = openCheck(w);
        for (const Half &h : {a, b, c})
            scan(panel, lotSeq(h, true));
        scan(panel, QStringLiteral("12345"));
        QCOMPARE(panel->session().checkedCount(), 3);
    });
    QVERIFY(QFileInfo::exists(recordPath()));
    preview(false, [&](TCF_Preview7 *w) {
        CheckPanel *panel = w->conference;
        QCOMPARE(panel->session().checkedCount(), 3);
        QCOMPARE(progressOf(panel, a.camara).section(QLatin1Char(':'), -1).section(QLatin1Char(' '), 1, 1),
                 QStringLiteral("2"));
        QVERIFY(panel->readList()->item(0)->text().endsWith(QStringLiteral("Não consta no mapeamento: 12345")));
        scan(openCheck(w), lotSeq(a, true));
        QVERIFY(panel->resultText().startsWith(QStringLiteral("JÁ CONFERIDA")));
    });

    // The carcass of a and b slaughtered another day; c hung in another room.
    QSqlDatabase db = fixture.db();
    QSqlQuery q(db);
    const QString carcass = QStringLiteral("SELECT r.id_registro_abate FROM zovek_pec.registro_abate r "
                                           "JOIN zovek_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate "
                                           "WHERE l.sequencia = %1 AND r.sequencia_abate = %2 AND r.data_abate = '%3'");
    const QString day = demoDate().toString(Qt::ISODate);
    QVERIFY2(q.exec(QStringLiteral("UPDATE zovek_pec.registro_abate SET data_abate = data_abate + 1 "
                                   "WHERE id_registro_abate IN (%1)")
                        .arg(carcass.arg(a.lote).arg(a.seq).arg(day))),
             qPrintable(q.lastError().text()));
    Half otherRoom;
    for (const Half &h : halves)
        if (h.camara != c.camara)
            otherRoom = h;
    const QString column = c.banda == QLatin1String("B") ? QStringLiteral("id_endereco_almoxarifado_b")
                                                         : QStringLiteral("id_endereco_almoxarifado");
    QVERIFY2(q.exec(QStringLiteral("UPDATE zovek_pec.registro_abate SET %1 = (SELECT min(id_endereco_almoxarifado) "
                                   "FROM zovek_mat.endereco_almoxarifado WHERE id_camara = %2) "
                                   "WHERE id_registro_abate IN (%3)")
                        .arg(column)
                        .arg(otherRoom.idCamara)
                        .arg(carcass.arg(c.lote).arg(c.seq).arg(day))),
             qPrintable(q.lastError().text()));
    const auto restore = qScopeGuard([&] {
        QSqlQuery undo(db);
        undo.exec(QStringLiteral("UPDATE zovek_pec.registro_abate SET data_abate = data_abate - 1 "
                                 "WHERE id_registro_abate IN (%1)")
                      .arg(carcass.arg(a.lote).arg(a.seq).arg(demoDate().addDays(1).toString(Qt::ISODate))));
    });
    halves = fixture.halves(kLineBand, demoDate());

    preview(false, [&](TCF_Preview7 *w) {
        CheckPanel *panel = w->conference;
        QCOMPARE(panel->session().checkedCount(), 0);
        QStringList problems;
        for (const CheckRead &r : panel->session().reads())
            if (r.outcome == CheckOutcome::LeftMap || r.outcome == CheckOutcome::MovedRoom)
                problems << r.message();
        QCOMPARE(problems.size(), 3);
        QVERIFY2(problems[0].startsWith(
                     QStringLiteral("Não consta mais no mapeamento: %1").arg(lotSeq(a) + QLatin1Char(' ') + a.banda)),
                 qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY(problems[1].startsWith(
            QStringLiteral("Não consta mais no mapeamento: %1").arg(lotSeq(b) + QLatin1Char(' ') + b.banda)));
        QVERIFY2(
            problems[2].startsWith(QStringLiteral("Mudou de câmara: %1").arg(lotSeq(c) + QLatin1Char(' ') + c.banda)),
            qPrintable(problems[2]));
        QVERIFY(problems[2].endsWith(QStringLiteral("agora na câmara %1").arg(otherRoom.camara)));
    });
    // Nothing of the operator's work was dropped from the record.
    CheckStore store(R08Check::setup(kLineBand, QString(), demoDate()).recordName);
    QCOMPARE(int(store.load().record.checks.size()), 3);
    // Put back for the other cases: c's room too.
    QVERIFY(q.exec(QStringLiteral("UPDATE zovek_pec.registro_abate SET %1 = (SELECT min(id_endereco_almoxarifado) "
                                  "FROM zovek_mat.endereco_almoxarifado WHERE id_camara = %2) "
                                  "WHERE id_registro_abate IN (%3)")
                       .arg(column)
                       .arg(c.idCamara)
                       .arg(carcass.arg(c.lote).arg(c.seq).arg(day))));
}

// "Salvar conferência...": the file dialog, then the three sheets, read
// back as a spreadsheet program reads them.
void TestR08Check::savesTheCheckAsASpreadsheet()
{
    const Half a = halves.at(0), b = halves.at(3);
    Half otherRoom;
    for (const Half &h : halves)
        if (h.camara != a.camara)
            otherRoom = h;
    const int roomTotal = int(
        std::count_if(halves.begin(), halves.end(), [&](const Half &h) { return h.camara == a.camara; }));
    const QString path = tmp.filePath(QStringLiteral("conferencia.xlsx"));
    preview(false, [&](TCF_Preview7 *w) {
        CheckPanel *panel = openCheck(w);
        QComboBox *rooms = panel->roomList();
        rooms->setCurrentIndex(rooms->findData(a.camara));
        Q_EMIT rooms->activated(rooms->currentIndex());
        scan(panel, a.numeroDia);
        scan(panel, lotSeq(b, true));
        scan(panel, QStringLiteral("4242"));
        scan(panel, lotSeq(otherRoom, true));
        ModalDriver::when([](QWidget *modal) { return modal->inherits("QFileDialog"); },
                          [&](QWidget *modal) { answerFileDialog(modal, path); });
        QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
        QCOMPARE(lastApplicationError(), QString());
    });
    QStringList names;
    const auto book = readBack(path, &names);
    QCOMPARE(names,
             (QStringList{QStringLiteral("Conferidas"), QStringLiteral("Faltando"), QStringLiteral("Não consta")}));
    const QVector<QStringList> checked = tableOf(book.value(QStringLiteral("Conferidas")));
    QCOMPARE(checked.size(), 2);
    // In the order of the map: a (band A of its SISBOV), then b.
    for (int i = 0; i < 2; ++i) {
        const Half &h = i == 0 ? a : b;
        const QStringList &row = checked[i];
        QCOMPARE(row.mid(0, 6), (QStringList{QStringLiteral("s:") + h.camara, QString::number(h.lote),
                                             QString::number(h.seq), QStringLiteral("s:") + h.banda,
                                             QStringLiteral("s:") + h.sigla, QStringLiteral("s:") + h.numeroDia}));
        QVERIFY2(QDateTime::fromString(row[6], Qt::ISODate).isValid(), qPrintable(row[6]));
    }
    QCOMPARE(checked[0][7], QStringLiteral("s:") + a.numeroDia);
    QCOMPARE(tableOf(book.value(QStringLiteral("Faltando"))).size(), roomTotal - 2);
    const QVector<QStringList> notOnMap = tableOf(book.value(QStringLiteral("Não consta")));
    QCOMPARE(notOnMap.size(), 2);
    QCOMPARE(notOnMap[0][7], QStringLiteral("s:4242"));
    QCOMPARE(notOnMap[0][8], QStringLiteral("s:Não consta no mapeamento: 4242"));
    QCOMPARE(notOnMap[1][0], QStringLiteral("s:") + otherRoom.camara);
    QVERIFY(notOnMap[1][8].startsWith(QStringLiteral("s:Em outra câmara: ") + otherRoom.camara));
}

// The record is the operator's work: a damaged one is put aside, not
// overwritten; a full disk loses no read, and the window does not close
// over reads not on disk without asking.
void TestR08Check::keepsTheRecordThroughDiskFaults()
{
    const QString path = recordPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QByteArray damaged("{\"formato\": 1, \"conferidas\": [{\"lote\": ");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    // Writes past this size fail as on a full disk (EFBIG, the signal ignored).
    const auto limitFileSize = [](rlim_t bytes) {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    std::signal(SIGXFSZ, SIG_IGN);
    const auto unlimited = qScopeGuard([&] { limitFileSize(RLIM_INFINITY); });
    const Half a = halves.at(0), b = halves.at(1), c = halves.at(2);
    preview(false, [&](TCF_Preview7 *w) {
        CheckPanel *panel = openCheck(w);
        QVERIFY2(panel->storeText().contains(QStringLiteral("não pôde ser lido (arquivo danificado)")),
                 qPrintable(panel->storeText()));
        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList(
                                          {QFileInfo(path).completeBaseName() + QStringLiteral(".danificado-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(QFileInfo(path).absoluteDir().filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);

        const QString failed = QStringLiteral("Não foi possível gravar a conferência em ");
        limitFileSize(200);
        scan(panel, lotSeq(a, true));
        QVERIFY2(QTest::qWaitFor([&] { return panel->storeText().contains(failed); }, 5000),
                 qPrintable(panel->storeText()));
        QVERIFY(panel->resultText().startsWith(QStringLiteral("✔ CONFERIDA")));
        // Closing now asks; "Não" keeps the window and the reads.
        QString asked;
        ModalDriver::whenShown<QMessageBox>([&](QMessageBox *box) {
            asked = box->text();
            box->button(QMessageBox::No)->click();
        });
        QTest::keyClick(panel->input(), Qt::Key_Escape);
        QTest::keyClick(w->NumEdit1, Qt::Key_Escape);
        QVERIFY2(asked.contains(QStringLiteral("Fechar a janela e perdê-las?")), qPrintable(asked));
        QVERIFY(w->isVisible());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));

        limitFileSize(RLIM_INFINITY);
        scan(openCheck(w), lotSeq(b, true));
        QVERIFY(QTest::qWaitFor([&] { return !panel->storeText().contains(failed); }, 5000));
        limitFileSize(200);
        scan(panel, lotSeq(c, true));
        QVERIFY(QTest::qWaitFor([&] { return panel->storeText().contains(failed); }, 5000));
        limitFileSize(RLIM_INFINITY);
        // Closing writes what is left.
    });
    CheckStore store(R08Check::setup(kLineBand, QString(), demoDate()).recordName);
    const CheckStore::Loaded loaded = store.load();
    QCOMPARE(loaded.problem, QString());
    QCOMPARE(int(loaded.record.checks.size()), 3);
}

QTEST_MAIN(TestR08Check)
#include "tst_reports_check.moc"
