// The in-memory data set on real results of the test day: index order on
// several fields, the master link across several rooms, case-blind field
// lookup, editing in memory, the data-type map and the grid model.
#include "DataSet.h"
#include "DataSetModel.h"
#include "Errors.h"
#include "SqlQuery.h"
#include "TestSession.h"

#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Yields two rows per registro_abate row: one tagged 'A' with peso and one tagged 'B' with peso_b.
// Each is joined through its own address to its id_camara. UNION ALL keeps both rows, and the
// query has no ORDER BY, so any order seen comes from the DataSet's index.
const char *halfCarcassesSql =
    "SELECT e.id_camara, l.sequencia AS seq_lote, r.sequencia_abate, 'A' AS banda, r.peso\n"
    "  FROM zovek_pec.registro_abate r\n"
    "  JOIN zovek_mat.endereco_almoxarifado e ON e.id_endereco_almoxarifado = r.id_endereco_almoxarifado\n"
    "  JOIN zovek_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate\n"
    "UNION ALL\n"
    "SELECT e.id_camara, l.sequencia, r.sequencia_abate, 'B', r.peso_b\n"
    "  FROM zovek_pec.registro_abate r\n"
    "  JOIN zovek_mat.endereco_almoxarifado e ON e.id_endereco_almoxarifado = r.id_endereco_almoxarifado_b\n"
    "  JOIN zovek_pec.lote_abate l ON l.id_lote_abate = r.id_lote_abate";

// Selects only rooms that hold an address used by either half of some record. They are sorted by
// numero_camara descending, so the master's order need not follow id_camara.
const char *roomsSql =
    "SELECT c.id_camara, c.numero_camara, c.descricao FROM zovek_mat.camara c\n"
    " WHERE EXISTS (SELECT 1 FROM zovek_mat.endereco_almoxarifado e\n"
    "                 JOIN zovek_pec.registro_abate r\n"
    "                   ON e.id_endereco_almoxarifado IN (r.id_endereco_almoxarifado, r.id_endereco_almoxarifado_b)\n"
    "                WHERE e.id_camara = c.id_camara)\n"
    " ORDER BY c.numero_camara DESC";

using Key = std::tuple<qlonglong, qlonglong, qlonglong, QString>;
} // namespace

class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!TestSession::available())
            QFAIL("the test cluster's connection.txt is missing (R08_TEST_CONNECTION)");
        // One library session serves the whole test case: it is opened here and closed in
        // cleanupTestCase.
        TestSession::connect();
    }
    void cleanupTestCase() { TestSession::disconnect(); }

    void indexOrderOnSeveralFields()
    {
        SqlQuery q;
        q.setSqlText(QString::fromLatin1(halfCarcassesSql));
        DataSet ds;
        ds.setQuery(&q);
        // Four index fields separated by semicolons, written in upper case while the server
        // returns the unquoted aliases in lower case.
        ds.setIndexFieldNames(QStringLiteral("ID_CAMARA;SEQ_LOTE;SEQUENCIA_ABATE;BANDA"));
        ds.open();
        QVERIFY(ds.recordCount() > 20);

        // The expected order comes from the server over the separate superuser connection,
        // ordering by the same four columns by position.
        QSqlQuery expected(TestSession::superuser());
        QVERIFY2(expected.exec(QString::fromLatin1(halfCarcassesSql) + QStringLiteral(" ORDER BY 1, 2, 3, 4")),
                 qPrintable(expected.lastError().text()));
        int row = 0;
        for (ds.first(); !ds.eof(); ds.next(), ++row) {
            QVERIFY(expected.next());
            QCOMPARE(ds.fieldByName(QStringLiteral("ID_CAMARA"))->asInteger(), expected.value(0).toInt());
            QCOMPARE(ds.fieldByName(QStringLiteral("SEQ_LOTE"))->asInteger(), expected.value(1).toInt());
            // Mixed-case and lower-case names show that fieldByName ignores case.
            QCOMPARE(ds.fieldByName(QStringLiteral("Sequencia_Abate"))->asInteger(), expected.value(2).toInt());
            QCOMPARE(ds.fieldByName(QStringLiteral("banda"))->asString(), expected.value(3).toString());
        }
        QVERIFY(!expected.next());
        QCOMPARE(row, ds.recordCount());
        // After the loop eof is set, yet recNo stays on the last record, recordCount - 1.
        QCOMPARE(ds.recNo(), ds.recordCount() - 1);

        // Reordering keeps the current record and sorts on the new fields.
        ds.setRecNo(5);
        // Values of record 5 are captured to show that the same record, not the same position, is
        // current after reordering.
        const QVariant peso = ds.value(QStringLiteral("peso"));
        const QVariant seq = ds.value(QStringLiteral("sequencia_abate"));
        const QVariant banda = ds.value(QStringLiteral("banda"));
        ds.setIndexFieldNames(QStringLiteral("BANDA;SEQUENCIA_ABATE"));
        QCOMPARE(ds.value(QStringLiteral("sequencia_abate")), seq);
        QCOMPARE(ds.value(QStringLiteral("banda")), banda);
        QCOMPARE(ds.value(QStringLiteral("peso")), peso);
        // Walks by position with value(row, column), where column 3 is banda and column 2 is
        // sequencia_abate. Each neighbouring pair must be ordered by banda, and by sequencia_abate
        // within equal banda.
        for (int i = 1; i < ds.recordCount(); ++i) {
            const QString b0 = ds.value(i - 1, 3).toString(), b1 = ds.value(i, 3).toString();
            QVERIFY(b0 <= b1);
            if (b0 == b1)
                QVERIFY(ds.value(i - 1, 2).toLongLong() <= ds.value(i, 2).toLongLong());
        }
    }

    void masterLinkFollowsTheMaster()
    {
        SqlQuery rq, cq;
        rq.setSqlText(QString::fromLatin1(roomsSql));
        cq.setSqlText(QString::fromLatin1(halfCarcassesSql));
        DataSet rooms, carcasses;
        rooms.setQuery(&rq);
        carcasses.setQuery(&cq);
        rooms.open();
        QVERIFY2(rooms.recordCount() >= 2, "the test day needs several rooms with half-carcasses");
        // The detail shows only rows whose id_camara equals the master's current one, and it
        // refilters when the master moves.
        carcasses.setMasterSource(&rooms, QStringLiteral("ID_CAMARA"));
        carcasses.setIndexFieldNames(QStringLiteral("ID_CAMARA;SEQ_LOTE;SEQUENCIA_ABATE;BANDA"));
        carcasses.open();

        QSqlDatabase su = TestSession::superuser();
        // Counts the detail's rowsReset signals as the master moves from room to room.
        QSignalSpy resets(&carcasses, &DataSet::rowsReset);
        int total = 0;
        int visited = 0;
        for (rooms.first(); !rooms.eof(); rooms.next(), ++visited) {
            const int room = rooms.fieldByName(QStringLiteral("id_camara"))->asInteger();
            QSqlQuery expected(su);
            // The expected rows for this room, ordered by columns 2 to 4, since the WHERE fixes
            // column 1.
            QVERIFY(expected.exec(QStringLiteral("SELECT * FROM (%1) x WHERE id_camara = %2 ORDER BY 2, 3, 4")
                                      .arg(QString::fromLatin1(halfCarcassesSql))
                                      .arg(room)));
            QList<Key> want, got;
            while (expected.next())
                want << Key(expected.value(0).toLongLong(), expected.value(1).toLongLong(),
                            expected.value(2).toLongLong(), expected.value(3).toString());
            // After each master move the detail sits on its first row, or at -1 when it is empty,
            // with bof set.
            QCOMPARE(carcasses.recNo(), want.isEmpty() ? -1 : 0);
            QVERIFY(carcasses.bof());
            for (carcasses.first(); !carcasses.eof(); carcasses.next())
                got << Key(carcasses.value(QStringLiteral("id_camara")).toLongLong(),
                           carcasses.value(QStringLiteral("seq_lote")).toLongLong(),
                           carcasses.value(QStringLiteral("sequencia_abate")).toLongLong(),
                           carcasses.value(QStringLiteral("banda")).toString());
            QCOMPARE(got, want);
            // roomsSql keeps only rooms with half-carcasses, so every room must show rows.
            QVERIFY(!got.isEmpty());
            total += got.size();
        }
        QCOMPARE(visited, rooms.recordCount());
        QVERIFY(resets.count() >= visited - 1); // the first room was already current

        // Every fetched row belongs to exactly one room of the master.
        QSqlQuery all(su);
        QVERIFY(all.exec(QStringLiteral("SELECT count(*) FROM (%1) x").arg(QString::fromLatin1(halfCarcassesSql))));
        QVERIFY(all.next());
        // The per-room counts are checked against count(*) over the unfiltered query.
        QCOMPARE(total, all.value(0).toInt());

        // Moving back follows too; a closed master leaves the detail empty.
        rooms.first();
        QCOMPARE(carcasses.value(QStringLiteral("id_camara")), rooms.value(QStringLiteral("id_camara")));
        rooms.close();
        // Closing the master empties the detail rather than keeping the last room's rows.
        QCOMPARE(carcasses.recordCount(), 0);
        QVERIFY(carcasses.eof());
    }

    void fieldLookupIgnoresCase()
    {
        SqlQuery q;
        // The quoted alias keeps its capital letter, while the unquoted one comes back in lower
        // case.
        q.setSqlText(QStringLiteral("SELECT 1 AS codigo, 'x' AS \"Descricao\""));
        DataSet ds;
        ds.setObjectName(QStringLiteral("cdsTeste"));
        ds.setQuery(&q);
        ds.open();
        QCOMPARE(ds.fieldNames(), QStringList({QStringLiteral("codigo"), QStringLiteral("Descricao")}));
        QVERIFY(ds.findField(QStringLiteral("CODIGO")) == ds.field(0));
        QVERIFY(ds.findField(QStringLiteral("descricao")) == ds.field(1));
        // A trailing space is not trimmed: the lookup ignores case only.
        QVERIFY(ds.findField(QStringLiteral("codigo ")) == nullptr);
        try {
            ds.fieldByName(QStringLiteral("NOPE"));
            QFAIL("no error for a missing field");
        } catch (const R08Error &e) {
            // The error names the missing field.
            QVERIFY(e.message().contains(QStringLiteral("NOPE")));
        }
    }

    void editAndPostInMemory()
    {
        SqlQuery q;
        q.setSqlText(
            QStringLiteral("SELECT g AS id, 0 AS sel, 'n' || g AS nome FROM generate_series(1, 5) g ORDER BY g"));
        DataSet ds;
        ds.setQuery(&q);
        ds.open();
        QSignalSpy changed(&ds, &DataSet::rowChanged);

        // setValue outside edit mode throws.
        QVERIFY_THROWS_EXCEPTION(R08Error, ds.setValue(QStringLiteral("sel"), 1));
        ds.setRecNo(2);
        ds.edit();
        ds.setValue(QStringLiteral("SEL"), 1);
        QCOMPARE(ds.value(QStringLiteral("sel")).toInt(), 1); // the edit buffer shows
        ds.post();
        QCOMPARE(changed.count(), 1);
        // rowChanged fires once per post and carries the record number, here 2.
        QCOMPARE(changed.at(0).at(0).toInt(), 2);

        ds.setRecNo(3);
        ds.edit();
        ds.fieldByName(QStringLiteral("nome"))->setValue(QStringLiteral("changed"));
        ds.cancel();
        // cancel drops the edit buffer, so record 3 (g = 4) keeps its fetched nome, n4.
        QCOMPARE(ds.value(QStringLiteral("nome")).toString(), QStringLiteral("n4"));

        // Moving the cursor posts a pending edit.
        ds.edit();
        ds.setValue(QStringLiteral("sel"), 1);
        // first() posts the pending edit of record 3, so records 2 and 3 are marked, which makes
        // 2.
        ds.first();
        int marked = 0;
        for (; !ds.eof(); ds.next())
            marked += ds.fieldByName(QStringLiteral("sel"))->asInteger();
        QCOMPARE(marked, 2);

        // An edit of an index field moves the record to its new place.
        ds.setIndexFieldNames(QStringLiteral("sel;id"));
        // Sorting on sel;id puts the sel 0 rows first, by id, so row 0 is id 1.
        QCOMPARE(ds.value(0, 0).toInt(), 1);
        ds.setRecNo(0);
        ds.edit();
        ds.setValue(QStringLiteral("sel"), 2);
        ds.post();
        // sel 2 sorts after the two sel 1 rows, so id 1 moves from position 0 to the last one, 4,
        // and stays current.
        QCOMPARE(ds.recNo(), 4);
        QCOMPARE(ds.value(QStringLiteral("id")).toInt(), 1);

        // Reopening reads the database again: the edits are gone.
        ds.close();
        // The index is cleared, so the reread rows keep the query's own order.
        ds.setIndexFieldNames(QString());
        ds.open();
        int sum = 0;
        for (ds.first(); !ds.eof(); ds.next())
            sum += ds.value(QStringLiteral("sel")).toInt();
        QCOMPARE(sum, 0);
    }

    void cursorOnEmptyResult()
    {
        SqlQuery q;
        q.setSqlText(QStringLiteral("SELECT 1 AS x WHERE false"));
        DataSet ds;
        ds.setQuery(&q);
        ds.open();
        QVERIFY(ds.isEmpty());
        // An empty set is both bof and eof with no current record; next and last must neither move
        // nor throw.
        QVERIFY(ds.eof() && ds.bof());
        QCOMPARE(ds.recNo(), -1);
        ds.next();
        ds.last();
        QVERIFY(ds.eof());
        // On an empty set a field reads as null, and as an empty string through asString.
        QVERIFY(ds.fieldByName(QStringLiteral("x"))->value().isNull());
        QCOMPARE(ds.fieldByName(QStringLiteral("x"))->asString(), QString());
        // edit needs a current record, so it throws here.
        QVERIFY_THROWS_EXCEPTION(R08Error, ds.edit());
    }

    void dataTypeMap_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        // numeric with scale 0 maps by precision: 2 digits to SChar, 4 to Short and 8 to Int.
        // Precision 12, and the rows with a scale above 0, stay Double.
        QTest::newRow("numeric(2,0) -> 8-bit") << "12::numeric(2,0)" << int(QMetaType::SChar) << QVariant(12);
        QTest::newRow("numeric(4,0) -> 16-bit") << "1234::numeric(4,0)" << int(QMetaType::Short) << QVariant(1234);
        QTest::newRow("numeric(8,0) -> 32-bit")
            << "(-12345678)::numeric(8,0)" << int(QMetaType::Int) << QVariant(-12345678);
        QTest::newRow("numeric(10,2) -> double")
            << "1234.56::numeric(10,2)" << int(QMetaType::Double) << QVariant(1234.56);
        QTest::newRow("numeric(38,38) -> double") << "0.5::numeric(38,38)" << int(QMetaType::Double) << QVariant(0.5);
        QTest::newRow("numeric(12,0) keeps double")
            << "123456789012::numeric(12,0)" << int(QMetaType::Double) << QVariant(123456789012.0);
        QTest::newRow("integer") << "42" << int(QMetaType::Int) << QVariant(42);
        QTest::newRow("timestamp") << "TIMESTAMP '2026-11-10 08:30:00'" << int(QMetaType::QDateTime)
                                   << QVariant(QDateTime(QDate(2026, 11, 10), QTime(8, 30)));
        QTest::newRow("date") << "DATE '2026-11-10'" << int(QMetaType::QDate) << QVariant(QDate(2026, 11, 10));
        QTest::newRow("text") << "'abc'::varchar(10)" << int(QMetaType::QString) << QVariant(QStringLiteral("abc"));
    }
    void dataTypeMap()
    {
        QFETCH(QString, expression);
        QFETCH(int, type);
        QFETCH(QVariant, value);
        SqlQuery q;
        q.setSqlText(QStringLiteral("SELECT %1 AS v").arg(expression));
        DataSet ds;
        ds.setQuery(&q);
        ds.open();
        DataSetField *f = ds.fieldByName(QStringLiteral("V"));
        QCOMPARE(f->type().id(), type);
        // Numbers are compared through typed accessors, because a field typed SChar or Short does
        // not equal an int QVariant as a variant.
        if (value.metaType().id() == QMetaType::Double)
            QCOMPARE(f->asFloat(), value.toDouble());
        else if (value.metaType().id() == QMetaType::Int)
            QCOMPARE(f->asInteger(), value.toInt());
        else
            QCOMPARE(f->value(), value);
    }

    void gridModelFollowsTheDataSet()
    {
        SqlQuery rq, cq;
        rq.setSqlText(QString::fromLatin1(roomsSql));
        cq.setSqlText(QString::fromLatin1(halfCarcassesSql));
        DataSet rooms, carcasses;
        rooms.setQuery(&rq);
        carcasses.setQuery(&cq);
        rooms.open();
        // The link field is given in lower case here, unlike the other test, which again relies on
        // case-blind lookup.
        carcasses.setMasterSource(&rooms, QStringLiteral("id_camara"));
        carcasses.open();
        DataSetModel model(&carcasses);
        // SEQ_LOTE becomes a check column, shown through the CheckStateRole.
        model.setCheckFields({QStringLiteral("SEQ_LOTE")});
        QCOMPARE(model.columnCount(), 5);
        // Headers are the field names as the server returns them, so column 3 is banda.
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("banda"));
        QCOMPARE(model.rowCount(), carcasses.recordCount());

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        rooms.next();
        // Moving the master resets the model, and its row count follows the refiltered detail.
        QVERIFY(reset.count() >= 1);
        QCOMPARE(model.rowCount(), carcasses.recordCount());
        // Row 0, column 0 shows the id_camara of the room that is now current.
        QCOMPARE(model.data(model.index(0, 0)).toString(), rooms.fieldByName(QStringLiteral("id_camara"))->asString());

        // Check column: toggling writes through edit/post; other columns are read-only.
        const QModelIndex check = model.index(1, 1);
        QVERIFY(model.flags(check) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(1, 3)) & Qt::ItemIsEditable));
        // Unchecking row 1 makes it current and writes 0 into seq_lote through edit and post.
        QVERIFY(model.setData(check, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(carcasses.recNo(), 1);
        QCOMPARE(carcasses.value(QStringLiteral("seq_lote")).toInt(), 0);
        QCOMPARE(model.data(check, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        // Column 3 is not a check column, so setData refuses it.
        QVERIFY(!model.setData(model.index(1, 3), QStringLiteral("Z")));
    }
};

QTEST_MAIN(TestDataSet)
#include "tst_data_dataset.moc"
