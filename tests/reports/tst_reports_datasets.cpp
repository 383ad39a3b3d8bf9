// The report's data sets and the UI-free run against the small demo day:
// room rows, the one-fetch half-carcass list split per room, lots per room,
// the summary's room filter, the legend lists, and the memo rules.
#include "DbHelpers.h"
#include "Errors.h"
#include "R08DataSets.h"
#include "R08Run.h"
#include "SqlQuery.h"
#include "TestSession.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
const QDate kDay(2026, 11, 10);

// Independent counts through the superuser connection.
int scalar(const QString &sql)
{
    // A failed or empty query stops the whole test binary with qFatal instead of failing one
    // check, so an expected count can never quietly become zero. Only column 0 of the first row is
    // read, as an int.
    QSqlQuery q(TestSession::superuser());
    if (!q.exec(sql) || !q.next())
        qFatal("query failed: %s", qPrintable(q.lastError().text()));
    return q.value(0).toInt();
}

// This walks the data set from first() to eof() and collects one field as text per record. It
// leaves the cursor at eof, so a caller that then reads the current record must call first()
// again.
QStringList column(DataSet *ds, const QString &field)
{
    QStringList out;
    for (ds->first(); !ds->eof(); ds->next())
        out << ds->fieldByName(field)->asString();
    return out;
}
} // namespace

// Slots run in declaration order on one connection opened in initTestCase, so the pure rule tests
// (splitting, memo lines, room code list) also need the cluster. Each data test builds its own
// R08DataSets and R08Run, so no data set state carries between tests.
class TestR08DataSets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void splitLegendText_data();
    void splitLegendText();
    void memoLineToInteger_data();
    void memoLineToInteger();
    void buildRoomCodeList();

    void roomsAndTwoFetches();
    void roomSelectionAndSecondRun();
    void lotsPerRoom();
    void summaryRoomFilterAndLegends();
    void companyWithoutBands();
    void filterSwitches();
    void longFilterListsAreKeptWhole();
    void lotLineNotIntegerStopsBeforeQueries();
    void nothingFound();

private:
    R08RunInput day(double line = 1) const
    {
        R08RunInput in;
        in.idLinhaProducao = line;
        in.dataAbate = kDay;
        return in;
    }
};

void TestR08DataSets::initTestCase()
{
    // Without the test cluster, every test in this class fails here rather than being skipped.
    if (!TestSession::available())
        QFAIL(TestSession::MissingCluster);
    TestSession::connect();
}

void TestR08DataSets::cleanupTestCase()
{
    TestSession::disconnect();
}

// Commas and runs of blanks both separate pieces, and an empty piece between or after commas is
// kept. Leading blanks and tabs are dropped. Double quotes group a piece that holds commas, and a
// doubled quote inside them stands for one quote. An empty text gives no pieces, while "1,2,"
// gives three.
void TestR08DataSets::splitLegendText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("comma and blank") << "12, 15" << QStringList{QStringLiteral("12"), QStringLiteral("15")};
    QTest::newRow("plain list") << "HIL,UE,CHN"
                                << QStringList{QStringLiteral("HIL"), QStringLiteral("UE"), QStringLiteral("CHN")};
    QTest::newRow("blank separates") << "12 15" << QStringList{QStringLiteral("12"), QStringLiteral("15")};
    QTest::newRow("two commas") << "1,,2" << QStringList{QStringLiteral("1"), QStringLiteral(""), QStringLiteral("2")};
    QTest::newRow("trailing comma") << "1,2,"
                                    << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("")};
    QTest::newRow("leading blanks") << "  \t7" << QStringList{QStringLiteral("7")};
    QTest::newRow("quoted with comma") << "\"a,b\",c" << QStringList{QStringLiteral("a,b"), QStringLiteral("c")};
    QTest::newRow("doubled quote") << "\"a\"\"b\"" << QStringList{QStringLiteral("a\"b")};
    QTest::newRow("cut code") << "11,12,10"
                              << QStringList{QStringLiteral("11"), QStringLiteral("12"), QStringLiteral("10")};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("single") << "GRAX" << QStringList{QStringLiteral("GRAX")};
}

void TestR08DataSets::splitLegendText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, pieces);
    QCOMPARE(::splitLegendText(text), pieces);
}

// Only an optional sign, digits and leading spaces are accepted. A trailing blank, a leading tab,
// a fraction, a lone sign or 2147483648 (one past the int maximum) is rejected. 2147483647 itself
// still converts.
void TestR08DataSets::memoLineToInteger_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "12" << true << 12;
    QTest::newRow("leading blanks") << "   12" << true << 12;
    QTest::newRow("sign") << "-3" << true << -3;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("letters") << "1a" << false << 0;
    QTest::newRow("decimal") << "1.5" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("overflow") << "2147483648" << false << 0;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("tab") << "\t5" << false << 0;
}

void TestR08DataSets::memoLineToInteger()
{
    QFETCH(QString, line);
    QFETCH(bool, ok);
    QFETCH(int, value);
    if (ok) {
        QCOMPARE(R08Rules::memoLineToInteger(line), value);
    } else {
        // A rejection must come as ConvertError with the offending line quoted in its message. Any
        // other exception type escapes this catch and fails the test.
        try {
            R08Rules::memoLineToInteger(line);
            QFAIL("accepted");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("'%1' não é um valor inteiro válido.").arg(line));
        }
    }
}

void TestR08DataSets::buildRoomCodeList()
{
    // Empty and whitespace-only codes are dropped and the others trimmed; an empty list gives an
    // empty string. memoLines drops the empty piece after a trailing newline and gives no lines
    // for an empty text.
    QCOMPARE(R08Rules::BuildRoomCodeList(
                 {QStringLiteral("12"), QStringLiteral(" 15"), QStringLiteral(""), QStringLiteral("  ")}),
             QStringLiteral("12,15"));
    QCOMPARE(R08Rules::BuildRoomCodeList({}), QString());
    QCOMPARE(R08Rules::memoLines(QStringLiteral("1\n2\n")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(R08Rules::memoLines(QStringLiteral("")), QStringList());
}

void TestR08DataSets::roomsAndTwoFetches()
{
    R08DataSets data;
    R08Run run(data);
    // With WhenPrinted, prepare fetches the room rows and the first room's half-carcasses. The
    // statement counts checked below show that the summary's statement goes out only during the
    // walk.
    QVERIFY(run.prepare(day(), R08Run::SummaryRows::WhenPrinted));
    // One row per room and opening state; room 2 has two opening records.
    QCOMPARE(column(data.cds_Relatorio, QStringLiteral("NUMERO_CAMARA")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("3"),
                          QStringLiteral("10")}));
    // column() left the cursor at eof, so the first room row must be selected again before its
    // fields are read.
    data.cds_Relatorio->first();
    QCOMPARE(data.cds_Relatorio->value(QStringLiteral("DESCRICAOFILTROCAMARA")).toString(), QStringLiteral("<Todas>"));
    QCOMPARE(data.cds_Relatorio->value(QStringLiteral("DESC_MATURACAO")).toString(), QStringLiteral("MATURAÇÃO"));

    // The first room's half-carcasses came with the run, the other rooms' come
    // in one more statement when the walk reaches the second room (as its
    // header asks); the master link shows each room's rows.
    const qint64 before = SqlQuery::statementCount();
    int total = 0;
    for (data.cds_Relatorio->first(); !data.cds_Relatorio->eof(); data.cds_Relatorio->next()) {
        data.addOtherRoomsWhenReached();
        if (data.cds_Relatorio->value(QStringLiteral("NUMERO_CAMARA")).toInt() == 1)
            QCOMPARE(SqlQuery::statementCount(), before);
        const int idCamara = data.cds_Relatorio->value(QStringLiteral("ID_CAMARA")).toInt();
        // The expected count is the sum of two independent counts. Side A of a record counts in
        // the room of its own address, through id_tipificacao. Side B counts through
        // id_tipificacao_b in the room of its B address, or of its A address when B is null. So a
        // record with both sides in room 1 adds 2 there.
        const int expected =
            scalar(
                QStringLiteral(
                    "select count(*) from zovek_pec.registro_abate r "
                    "join zovek_pec.lote_abate l on l.id_lote_abate = r.id_lote_abate "
                    "join zovek_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = l.id_ordem_compra_gado "
                    "join zovek_pec.tipificacao_gado t on t.id_tipificacao_gado = r.id_tipificacao "
                    "join zovek_mat.endereco_almoxarifado e on e.id_endereco_almoxarifado = r.id_endereco_almoxarifado "
                    "where oc.id_linha_producao = 1 and r.data_abate = '2026-11-10' and e.id_camara = %1")
                    .arg(idCamara))
            + scalar(QStringLiteral(
                         "select count(*) from zovek_pec.registro_abate r "
                         "join zovek_pec.lote_abate l on l.id_lote_abate = r.id_lote_abate "
                         "join zovek_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = l.id_ordem_compra_gado "
                         "join zovek_pec.tipificacao_gado t on t.id_tipificacao_gado = r.id_tipificacao_b "
                         "join zovek_mat.endereco_almoxarifado e on e.id_endereco_almoxarifado = "
                         "coalesce(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado) "
                         "where oc.id_linha_producao = 1 and r.data_abate = '2026-11-10' and e.id_camara = %1")
                         .arg(idCamara));
        DataSet *c = data.cds_classificado;
        QCOMPARE(c->recordCount(), expected);
        QVERIFY(expected > 0);
        // Within a room, rows must be ordered by lot sequence, then by slaughter sequence inside a
        // lot. Starting both trackers at -1 lets the first row pass.
        int prevLot = -1, prevSeq = -1;
        for (c->first(); !c->eof(); c->next()) {
            QCOMPARE(c->value(QStringLiteral("ID_CAMARA")).toInt(), idCamara);
            QCOMPARE(c->value(QStringLiteral("TOTAL_CAMARA")).toInt(), expected);
            const int lot = c->value(QStringLiteral("SEQ_LOTE")).toInt(),
                      seq = c->value(QStringLiteral("SEQUENCIA_ABATE")).toInt();
            QVERIFY(lot > prevLot || (lot == prevLot && seq >= prevSeq));
            prevLot = lot;
            prevSeq = seq;
        }
        total += expected;
    }
    // One statement for all the other rooms, then the summary's goes ahead.
    QCOMPARE(SqlQuery::statementCount(), before + 2);
    QVERIFY(data.Q_Resumo.isSent());
    QVERIFY(total > 0);
    data.addOtherRooms(); // nothing left to add
    QCOMPARE(SqlQuery::statementCount(), before + 2);
    // The room condition became an IN-list: the first room, then the others.
    data.cds_Relatorio->first();
    const QString firstRoom = data.cds_Relatorio->value(QStringLiteral("ID_CAMARA")).toString();
    QVERIFY(data.Q_Classificado.text().contains(QStringLiteral("E.ID_CAMARA                IN (%1)").arg(firstRoom)));
    QVERIFY(data.Q_ClassificadoOutrasCamaras.text().contains(QStringLiteral("E.ID_CAMARA                IN (")));
    QVERIFY(!data.Q_ClassificadoOutrasCamaras.text().contains(QStringLiteral("(%1,").arg(firstRoom)));
    QVERIFY(!data.Q_Classificado.text().contains(QStringLiteral(":ID_CAMARA"), Qt::CaseInsensitive));
}

void TestR08DataSets::roomSelectionAndSecondRun()
{
    R08DataSets data;
    R08Run run(data);
    R08RunInput in = day();
    // Codes are trimmed and the empty one is ignored. The description shows them sorted
    // ("101,110"), while the summary SQL keeps the order they were given (110,101).
    in.camaras = {QStringLiteral("110"), QStringLiteral(" 101"), QStringLiteral("")};
    QVERIFY(run.prepare(in));
    QCOMPARE(column(data.cds_Relatorio, QStringLiteral("NUMERO_CAMARA")),
             (QStringList{QStringLiteral("1"), QStringLiteral("10")}));
    QCOMPARE(data.cds_Relatorio->value(QStringLiteral("DESCRICAOFILTROCAMARA")).toString(), QStringLiteral("101,110"));
    QVERIFY(data.Q_Resumo.text().contains(QStringLiteral(" AND C.CODIGO_CAMARA IN ( 110,101 ) ")));
    const QStringList summaryRooms = column(data.cds_Resumo, QStringLiteral("CAMARA"));
    QCOMPARE(QSet<QString>(summaryRooms.begin(), summaryRooms.end()).size(), 2);

    // A second run with another selection shows exactly its rooms.
    in.camaras = {QStringLiteral("103")};
    QVERIFY(run.prepare(in));
    QCOMPARE(column(data.cds_Relatorio, QStringLiteral("NUMERO_CAMARA")), QStringList{QStringLiteral("3")});
    // Removing the master link makes cds_classificado show all of its rows. The set of ID_CAMARA
    // values therefore proves that the second prepare kept only the newly selected room.
    data.cds_classificado->setMasterSource(nullptr, QString());
    QSet<QString> rooms;
    for (const QString &r : column(data.cds_classificado, QStringLiteral("ID_CAMARA")))
        rooms << r;
    QCOMPARE(rooms.size(), 1);
    QVERIFY(!data.Q_Resumo.text().contains(QStringLiteral("110,101")));

    // Room codes without half-carcasses on the day drop out: nothing found.
    in.camaras = {QStringLiteral("150")};
    // prepare returns false when no room row is left after filtering.
    QVERIFY(!run.prepare(in));
}

void TestR08DataSets::lotsPerRoom()
{
    R08DataSets data;
    R08Run run(data);
    QVERIFY(run.prepare(day()));
    data.cds_Relatorio->first(); // room 1 holds lots 1..10
    data.openLotesForRoom();
    QCOMPARE(column(data.cds_lotes, QStringLiteral("LOTE")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                          QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                          QStringLiteral("9"), QStringLiteral("10")}));
    // Each room's lot rows must match the distinct lot sequences that have a classification result
    // and whose A or B address lies in that room.
    for (data.cds_Relatorio->first(); !data.cds_Relatorio->eof(); data.cds_Relatorio->next()) {
        const int id = data.cds_Relatorio->value(QStringLiteral("ID_CAMARA")).toInt();
        data.openLotesForRoom();
        const int expected = scalar(
            QStringLiteral(
                "select count(distinct l.sequencia) from zovek_pec.registro_abate r "
                "join zovek_pec.lote_abate l on l.id_lote_abate = r.id_lote_abate "
                "join zovek_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = l.id_ordem_compra_gado "
                "join zovek_mat.endereco_almoxarifado e on e.id_endereco_almoxarifado in "
                "(r.id_endereco_almoxarifado, coalesce(r.id_endereco_almoxarifado_b, r.id_endereco_almoxarifado)) "
                "where oc.id_linha_producao = 1 and r.data_abate = '2026-11-10' and e.id_camara = %1 "
                "and r.resultado_classificacao is not null")
                .arg(id));
        QCOMPARE(data.cds_lotes->recordCount(), expected);
    }
}

void TestR08DataSets::summaryRoomFilterAndLegends()
{
    R08DataSets data;
    R08Run run(data);
    QVERIFY(run.prepare(day()));
    // Rooms sort by their text: room 10 before room 2.
    const QStringList rooms = column(data.cds_Resumo, QStringLiteral("CAMARA"));
    QVERIFY(rooms.indexOf(QRegularExpression(QStringLiteral("^10 - .*")))
            < rooms.indexOf(QRegularExpression(QStringLiteral("^2 - .*"))));
    // Every summary row must split its total exactly into classified plus declassified. The summed
    // totals must be positive yet below the half-carcass rows summed over all room rows, because
    // room 2 appears twice among the room rows.
    int total = 0;
    for (data.cds_Resumo->first(); !data.cds_Resumo->eof(); data.cds_Resumo->next()) {
        QCOMPARE(data.cds_Resumo->value(QStringLiteral("TOTAL_CAMARA")).toInt(),
                 data.cds_Resumo->value(QStringLiteral("CLASSIFICADOS")).toInt()
                     + data.cds_Resumo->value(QStringLiteral("DESCLASSIFICADOS")).toInt());
        total += data.cds_Resumo->value(QStringLiteral("TOTAL_CAMARA")).toInt();
    }
    int classified = 0;
    for (data.cds_Relatorio->first(); !data.cds_Relatorio->eof(); data.cds_Relatorio->next())
        classified += data.cds_classificado->recordCount();
    // Room 2 is listed twice in the room rows (two opening records).
    QVERIFY(total > 0 && total < classified);

    // FillLegendLists leaves the summary at eof, so reopenLegends is needed before the legends are
    // read. The legend codes must equal the set of codes in the summary.
    data.FillLegendLists();
    QVERIFY(data.cds_Resumo->eof());
    data.reopenLegends();
    const QStringList legend = column(data.cds_Legenda, QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"));
    QSet<QString> summaryCodes;
    for (const QString &c : column(data.cds_Resumo, QStringLiteral("CLASSIFICACAO_RASTREABILIDADE")))
        summaryCodes << c;
    QCOMPARE(QSet<QString>(legend.begin(), legend.end()), summaryCodes);
    const QStringList conforme = column(data.cds_ConformePara, QStringLiteral("CLASSIFICACAO_RASTREABILIDADE"));
    QVERIFY(conforme.contains(QStringLiteral("GRAX")));
    QVERIFY(column(data.cds_ConformePara, QStringLiteral("DESCRICAO")).contains(QStringLiteral("GRAX - GRAXARIA")));
    QVERIFY(conforme.contains(QStringLiteral("HIL")));
    const QStringList anomalias = column(data.cds_LegendaAnomalias, QStringLiteral("CODIGO"));
    QVERIFY(anomalias.contains(QStringLiteral("11")) && anomalias.contains(QStringLiteral("102")));
    QVERIFY(!anomalias.contains(QStringLiteral("103"))); // cut off at 40 characters
    QVERIFY(column(data.cds_LegendaAnomalias, QStringLiteral("DESCRICAO")).first().startsWith(QStringLiteral("11 - ")));

    // The lists are rebuilt, not appended to.
    data.FillLegendLists();
    data.reopenLegends();
    QCOMPARE(column(data.cds_Legenda, QStringLiteral("CLASSIFICACAO_RASTREABILIDADE")), legend);
}

void TestR08DataSets::companyWithoutBands()
{
    R08DataSets data;
    R08Run run(data);
    QVERIFY(run.prepare(day(4)));
    for (data.cds_Relatorio->first(); !data.cds_Relatorio->eof(); data.cds_Relatorio->next())
        for (data.cds_classificado->first(); !data.cds_classificado->eof(); data.cds_classificado->next())
            QCOMPARE(data.cds_classificado->value(QStringLiteral("BANDA")).toString(), QStringLiteral("AB"));
    // The SIF of a line without SIF and place comes from the company.
    data.cds_Relatorio->first();
    QVERIFY(data.cds_Relatorio->value(QStringLiteral("SIF"))
                .toString()
                .startsWith(QStringLiteral("Serviço de Inspeção Federal - 1811 - ")));
}

void TestR08DataSets::filterSwitches()
{
    R08DataSets data;
    R08Run run(data);
    R08RunInput in = day();
    in.destinos = {QStringLiteral("CHN"), QStringLiteral(" UE")}; // a line with blanks matches nothing but counts
    in.lotes = {QStringLiteral("1"), QStringLiteral(" 2")};
    QVERIFY(run.prepare(in));
    // Any non-empty line switches a filter on (value 1). The description joins the raw lines with
    // ", ", so " UE" shows with two spaces. Only CHN rows with lot 2 or lower may come back.
    QCOMPARE(data.filters.filtrarProcedencia, qint16(1));
    QCOMPARE(data.filters.filtrarLote, qint16(1));
    QCOMPARE(data.filters.listaProcedenciaFiltro, QStringLiteral("CHN,  UE"));
    QCOMPARE(data.filters.listaLoteFiltro, QStringLiteral("1,  2"));
    for (data.cds_Relatorio->first(); !data.cds_Relatorio->eof(); data.cds_Relatorio->next())
        for (data.cds_classificado->first(); !data.cds_classificado->eof(); data.cds_classificado->next()) {
            QCOMPARE(data.cds_classificado->value(QStringLiteral("CLASSIFICACAO")).toString(), QStringLiteral("CHN"));
            QVERIFY(data.cds_classificado->value(QStringLiteral("SEQ_LOTE")).toInt() <= 2);
        }
    // When every line is blank, the destination filter switches off and its description falls back
    // to "<Todas>".
    run.LoadDestinationFilter({QStringLiteral(""), QStringLiteral("  ")});
    QCOMPARE(data.filters.filtrarProcedencia, qint16(0));
    QCOMPARE(data.filters.listaProcedenciaFiltro, QStringLiteral("<Todas>"));
}

void TestR08DataSets::longFilterListsAreKeptWhole()
{
    R08DataSets data;
    R08Run run(data);
    QStringList lots, destinations;
    // This uses 400 lots and 400 destinations. Both filters are loaded without prepare, so no
    // report query runs here.
    for (int i = 1; i <= 400; ++i) {
        lots << QString::number(i);
        destinations << QStringLiteral("D%1").arg(i);
    }
    run.LoadLotFilter(lots);
    run.LoadDestinationFilter(destinations);
    // The page header prints them whole, wrapped: no value is cut.
    QCOMPARE(data.filters.listaLoteFiltro, lots.join(QStringLiteral(", ")));
    QCOMPARE(data.filters.listaProcedenciaFiltro, destinations.join(QStringLiteral(", ")));
    // And every value filters.
    SqlQuery q;
    // The loaded lot values become rows of zovek.clausula_in under key 4, one per value, all 400
    // of them.
    q.setSqlText(QStringLiteral("select count(*) from zovek.clausula_in where chave = 4"));
    SqlResult r = q.run();
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toInt(), 400);
}

void TestR08DataSets::lotLineNotIntegerStopsBeforeQueries()
{
    R08DataSets data;
    R08Run run(data);
    R08RunInput in = day();
    // Conversion stops at "12 " because of its trailing blank. cds_Relatorio never opens, and list
    // 4 keeps only "3", the one value inserted before the failure.
    in.lotes = {QStringLiteral("3"), QStringLiteral("12 "), QStringLiteral("4")};
    try {
        run.prepare(in);
        QFAIL("accepted");
    } catch (const ConvertError &e) {
        QCOMPARE(e.message(), QStringLiteral("'12 ' não é um valor inteiro válido."));
    }
    QVERIFY(!data.cds_Relatorio->isOpen());
    // The values before the bad line stay in list 4.
    SqlQuery q;
    q.setSqlText(QStringLiteral("select count(*) from zovek.clausula_in where chave = 4"));
    SqlResult r = q.run();
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toInt(), 1);

    in.lotes.clear();
    // Room codes follow the same integer rule, so "x" throws before any data set opens.
    in.camaras = {QStringLiteral("101"), QStringLiteral("x")};
    QVERIFY_THROWS_EXCEPTION(ConvertError, run.prepare(in));
    QVERIFY(!data.cds_Relatorio->isOpen());
}

void TestR08DataSets::nothingFound()
{
    R08DataSets data;
    R08Run run(data);
    R08RunInput in = day();
    // On a day with no slaughter, the room rows open empty, while the half-carcasses and the
    // summary stay closed.
    in.dataAbate = QDate(2020, 1, 1);
    QVERIFY(!run.prepare(in));
    QVERIFY(data.cds_Relatorio->isOpen());
    QVERIFY(!data.cds_classificado->isOpen());
    QVERIFY(!data.cds_Resumo->isOpen());
    // An invalid QDate also makes prepare return false rather than throw.
    in.dataAbate = QDate(); // empty date editor
    QVERIFY(!run.prepare(in));
}

QTEST_MAIN(TestR08DataSets)
#include "tst_reports_datasets.moc"
