// The database helper routines on the library's session: the scratch lists
// (accepted and refused kinds), the server clock and the company logo.
#include "DbHelpers.h"
#include "Errors.h"
#include "Formats.h"
#include "SqlQuery.h"
#include "TestSession.h"
#include "U_Global_Library.h"

#include <QBuffer>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// One row of the scratch list as read back. A column left empty reads as a null QVariant, and
// acceptedKinds relies on that to count how many of the three columns were filled.
struct Row {
    QVariant numero, data, caracter;
};

// Ordering on all three columns gives a fixed order whatever order the server returns, so callers
// can compare the rows under one key by position.
QList<Row> listRows(int key)
{
    // Read on the library's own session: the rows are private to it.
    SqlQuery q;
    q.setSqlText(
        QStringLiteral("SELECT numero, data, caracter FROM zovek.clausula_in WHERE chave = :k ORDER BY 1, 2, 3"));
    // The key is a bound parameter that matches :k in the text, so any int can be passed without
    // building SQL from it.
    q.setParam(QStringLiteral("k"), key);
    SqlResult r = q.run();
    QList<Row> rows;
    while (r.next())
        rows << Row{r.value(0), r.value(1), r.value(2)};
    return rows;
}

// Counts rows under every key, not one. refusedKinds uses this to show that a refused value left
// nothing anywhere in the table.
int totalRows()
{
    SqlQuery q;
    q.setSqlText(QStringLiteral("SELECT count(*) FROM zovek.clausula_in"));
    SqlResult r = q.run();
    // A count(*) with no GROUP BY always returns exactly one row, so the result of next() is not
    // checked.
    r.next();
    return r.value(0).toInt();
}
} // namespace

// originalLogo holds company 1's logo as it was before any test ran; cleanupTestCase writes it
// back after companyLogo has overwritten it.
class TestDbHelpers : public QObject {
    Q_OBJECT
    QVariant originalLogo;
private slots:
    // QFAIL rather than QSKIP: without the test cluster the whole run counts as failed, not
    // skipped.
    void initTestCase()
    {
        if (!TestSession::available())
            QFAIL("the test cluster's connection.txt is missing (R08_TEST_CONNECTION)");
        TestSession::connect();
        // The logo test rewrites company 1's logo: keep the day's own to put it back.
        QSqlQuery q(TestSession::superuser());
        // Read through the superuser connection, not GetCompanyLogo, so the raw column value, null
        // included, is kept exactly.
        QVERIFY(q.exec(QStringLiteral("SELECT logotipo FROM zovek_fis.empresa WHERE codigo_empresa = 1")));
        QVERIFY(q.next());
        originalLogo = q.value(0);
    }
    void cleanupTestCase()
    {
        QSqlQuery q(TestSession::superuser());
        // Bound rather than spliced, so a null logo is restored as null and a byte value is
        // restored unchanged.
        q.prepare(QStringLiteral("UPDATE zovek_fis.empresa SET logotipo = ? WHERE codigo_empresa = 1"));
        q.addBindValue(originalLogo);
        // A failed restore only prints a warning, so the disconnect below still runs.
        if (!q.exec())
            qWarning("could not restore company 1's logo: %s", qPrintable(q.lastError().text()));
        TestSession::disconnect();
    }

    // Each row gives a value, the one column it must land in and what the server hands back. Every
    // numeric kind comes back as a double, a date comes back as a date-time at midnight, and 8-bit
    // text comes back as a QString.
    void acceptedKinds_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("short") << QVariant::fromValue<short>(-7) << "numero" << QVariant(-7.0);
        QTest::newRow("int") << QVariant(123456) << "numero" << QVariant(123456.0);
        QTest::newRow("unsigned char") << QVariant::fromValue<uchar>(200) << "numero" << QVariant(200.0);
        QTest::newRow("float") << QVariant::fromValue<float>(2.5f) << "numero" << QVariant(2.5);
        QTest::newRow("double") << QVariant(1234.5678) << "numero" << QVariant(1234.5678);
        // Currency keeps its amount scaled by 10000: 123456 / 10000 = 12.3456 is what the numero
        // column must hold.
        QTest::newRow("currency") << QVariant::fromValue(Currency{123456}) << "numero" << QVariant(12.3456);
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 11, 10), QTime(6, 30))) << "data"
                                   << QVariant(QDateTime(QDate(2026, 11, 10), QTime(6, 30)));
        QTest::newRow("date") << QVariant(QDate(2026, 11, 10)) << "data"
                              << QVariant(QDateTime(QDate(2026, 11, 10), QTime(0, 0)));
        // The quote, semicolon and comment marker must come back exactly as given, stored as data.
        QTest::newRow("text") << QVariant(QStringLiteral("EU' ; --")) << "caracter"
                              << QVariant(QStringLiteral("EU' ; --"));
        QTest::newRow("8-bit text") << QVariant(QByteArray("HILTON")) << "caracter"
                                    << QVariant(QStringLiteral("HILTON"));
    }
    void acceptedKinds()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        // Clearing first matters: a row left by an earlier failing case would break the single-row
        // check below.
        ClearInList(90);
        AddInListValue(90, value);
        const QList<Row> rows = listRows(90);
        QCOMPARE(rows.size(), 1);
        const Row &r = rows.first();
        const QVariant got = column == QLatin1String("numero") ? r.numero
                             : column == QLatin1String("data") ? r.data
                                                               : r.caracter;
        // Numbers are compared by value as doubles, so the numeric type the driver returns does
        // not decide the result.
        if (stored.metaType().id() == QMetaType::Double)
            QCOMPARE(got.toDouble(), stored.toDouble());
        else
            QCOMPARE(got, stored);
        // Only the one column is filled.
        QCOMPARE(int(!r.numero.isNull()) + int(!r.data.isNull()) + int(!r.caracter.isNull()), 1);
        // Key 90 is emptied again so the next data row starts from nothing.
        ClearInList(90);
    }

    // Every value here must make AddInListValue throw ConvertError: an invalid or null QVariant,
    // bool, the integer widths missing from acceptedKinds, and container types.
    void refusedKinds_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("empty") << QVariant();
        QTest::newRow("null int") << QVariant(QMetaType(QMetaType::Int));
        QTest::newRow("bool") << QVariant(true);
        QTest::newRow("signed 8-bit") << QVariant::fromValue<signed char>(-3);
        QTest::newRow("unsigned 16-bit") << QVariant::fromValue<ushort>(3);
        QTest::newRow("unsigned 32-bit") << QVariant::fromValue<uint>(3);
        QTest::newRow("64-bit") << QVariant::fromValue<qlonglong>(3);
        QTest::newRow("unsigned 64-bit") << QVariant::fromValue<qulonglong>(3);
        QTest::newRow("list") << QVariant(QVariantList{1, 2});
        QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a")});
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("a"), 1}});
    }
    void refusedKinds()
    {
        QFETCH(QVariant, value);
        ClearInList(91);
        // A valid row is stored first. The checks after the throw then show that the refused call
        // neither added a row nor removed this one.
        AddInListValue(91, 1);
        const int before = totalRows();
        try {
            AddInListValue(91, value);
            // Reached only when no exception was thrown.
            QFAIL("accepted");
        } catch (const ConvertError &e) {
            QCOMPARE(e.message(), QStringLiteral("Tipo de dado inválido!"));
        }
        // The total over all keys is unchanged, so the refused value was not written under some
        // other key either.
        QCOMPARE(totalRows(), before);
        QCOMPARE(listRows(91).size(), 1);
        ClearInList(91);
    }

    // Key 92 gets three int rows and key 93 gets one text row. Clearing 92 must leave 93's row in
    // place, and clearing an empty key must not throw.
    void clearInListClearsOneKey()
    {
        ClearInList(92);
        ClearInList(93);
        for (int i = 0; i < 3; ++i)
            AddInListValue(92, i);
        AddInListValue(93, QStringLiteral("x"));
        QCOMPARE(listRows(92).size(), 3);
        ClearInList(92);
        QCOMPARE(listRows(92).size(), 0);
        QCOMPARE(listRows(93).size(), 1);
        ClearInList(92); // no rows: not an error
        ClearInList(93);
    }

    void serverDateTime()
    {
        QSqlQuery q(TestSession::superuser());
        // LOCALTIMESTAMP(0) is the server's local time cut to whole seconds, read outside the
        // library.
        QVERIFY(q.exec(QStringLiteral("SELECT LOCALTIMESTAMP(0)")) && q.next());
        const double expected = DateTimeToDelphi(q.value(0).toDateTime());
        const double got = GetServerDateTime();
        // The tolerance is in days: 5 / 86400 of a day is five seconds between the two reads.
        QVERIFY2(qAbs(got - expected) < 5.0 / 86400, qPrintable(QString::number(got - expected)));
        // Scaling the day count by 86400 gives seconds. It must already be a whole number, so for
        // example a half day gives exactly 43200.
        QCOMPARE(got * 86400, std::round(got * 86400)); // whole seconds
    }

    void companyLogo()
    {
        QSqlQuery su(TestSession::superuser());
        // GetCompanyLogo reads the logo of the company chosen here.
        Global_Library->SetEmpresa(1);

        QVERIFY(su.exec(QStringLiteral("UPDATE zovek_fis.empresa SET logotipo = NULL WHERE codigo_empresa = 1")));
        // A null logo column gives an empty optional, not an empty image.
        QVERIFY(!GetCompanyLogo().has_value());

        // Width and height differ, so an image read back with its sides swapped fails the size
        // check.
        QImage image(17, 9, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bmp;
        // The QBuffer writes into bmp, so bmp holds the encoded file once save returns.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "BMP"));
        su.prepare(QStringLiteral("UPDATE zovek_fis.empresa SET logotipo = ? WHERE codigo_empresa = 1"));
        su.addBindValue(bmp);
        QVERIFY2(su.exec(), qPrintable(su.lastError().text()));
        const std::optional<QImage> logo = GetCompanyLogo();
        QVERIFY(logo.has_value());
        QCOMPARE(logo->size(), QSize(17, 9));
        // A pixel inside the image checks that the content was decoded and not only the header.
        QCOMPARE(QColor(logo->pixel(3, 3)), QColor(Qt::red));

        // Not a bitmap, or no company row: no logo and no error.
        su.prepare(QStringLiteral("UPDATE zovek_fis.empresa SET logotipo = ? WHERE codigo_empresa = 1"));
        su.addBindValue(QByteArray("not an image"));
        QVERIFY(su.exec());
        QVERIFY(!GetCompanyLogo().has_value());
        // A company code with no row: GetCompanyLogo again yields nothing instead of throwing.
        Global_Library->SetEmpresa(987654);
        QVERIFY(!GetCompanyLogo().has_value());
        // Company 1 is chosen again so later code sees the usual company.
        Global_Library->SetEmpresa(1);
    }
};

QTEST_GUILESS_MAIN(TestDbHelpers)
#include "tst_data_dbhelpers.moc"
