// Short date format, TDateTime day counts and the text replacement routine.
#include "DbHelpers.h"
#include "Errors.h"
#include "Formats.h"
#include "SqlQuery.h"

#include <QtTest>

// Needs no database: SqlQuery is only used as a holder of SQL lines, and nothing is run.
class TestFormats : public QObject {
    Q_OBJECT
private slots:
    // Day 0 is the epoch row, whole days count up from it, and the time of day is the fraction:
    // 12:00 is 12/24 = 0.5 and 03:00 is 3/24 = 0.125 on top of the same whole day.
    void delphiDayCounts_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<double>("days");
        QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
        QTest::newRow("1900-01-01") << QDateTime(QDate(1900, 1, 1), QTime(0, 0)) << 2.0;
        QTest::newRow("noon") << QDateTime(QDate(2026, 12, 15), QTime(12, 0)) << 46371.5;
        QTest::newRow("03:00") << QDateTime(QDate(2026, 12, 15), QTime(3, 0)) << 46371.125;
    }
    void delphiDayCounts()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(double, days);
        // Both directions are checked, so each day count must turn back into exactly the same
        // QDateTime.
        QCOMPARE(DateTimeToDelphi(dateTime), days);
        QCOMPARE(DelphiToDateTime(days), dateTime);
    }

    void shortDateFormat()
    {
        // The format is given in the lower-case mm style. ShortDateFormatQt must turn it into MM,
        // since in a Qt format mm means minutes.
        SetShortDateFormat(QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(ShortDateFormatQt(), QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(DateToStr(QDate(2026, 11, 10)), QStringLiteral("10/11/2026"));
        // At midnight DateTimeToStr prints the date alone; any other time adds hh:mm:ss.
        QCOMPARE(DateTimeToStr(QDateTime(QDate(2026, 11, 10), QTime(0, 0))), QStringLiteral("10/11/2026"));
        QCOMPARE(DateTimeToStr(QDateTime(QDate(2026, 11, 10), QTime(7, 5, 9))), QStringLiteral("10/11/2026 07:05:09"));
        QCOMPARE(StrToDate(QStringLiteral("10/11/2026")), QDate(2026, 11, 10));
        // Day and month written with a single digit are still accepted.
        QCOMPARE(StrToDate(QStringLiteral("1/2/2026")), QDate(2026, 2, 1));
        // A day the month does not have, and a layout other than the set format, both throw
        // ConvertError instead of returning an invalid date.
        QVERIFY_THROWS_EXCEPTION(ConvertError, StrToDate(QStringLiteral("31/02/2026")));
        QVERIFY_THROWS_EXCEPTION(ConvertError, StrToDate(QStringLiteral("2026-11-10")));
    }

    // Matches are found left to right and never overlap. For text aaa with find aa, the match at 0
    // is replaced and the search resumes at 2, where only one a is left, giving ba.
    void replaceAllText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("result");
        QTest::newRow("no overlap") << "aaa"
                                    << "aa"
                                    << "b"
                                    << "ba";
        QTest::newRow("replacement not searched again") << "aXa"
                                                        << "a"
                                                        << "aa"
                                                        << "aaXaa";
        // An empty find string leaves the text unchanged instead of inserting the replacement
        // everywhere.
        QTest::newRow("empty find") << "abc"
                                    << ""
                                    << "x"
                                    << "abc";
        QTest::newRow("case-sensitive") << "Abc abc"
                                        << "abc"
                                        << "x"
                                        << "Abc x";
        QTest::newRow("not found") << "abc"
                                   << "z"
                                   << "x"
                                   << "abc";
        QTest::newRow("whole text") << "abc"
                                    << "abc"
                                    << ""
                                    << "";
        QTest::newRow("marker") << "  /*FILTRO_ID_CAMARAS*/ GROUP BY"
                                << "/*FILTRO_ID_CAMARAS*/"
                                << " AND C.CODIGO_CAMARA IN ( 1,2 ) "
                                << "   AND C.CODIGO_CAMARA IN ( 1,2 )  GROUP BY";
        QTest::newRow("empty text") << ""
                                    << "a"
                                    << "b"
                                    << "";
    }
    void replaceAllText()
    {
        QFETCH(QString, text);
        QFETCH(QString, find);
        QFETCH(QString, replace);
        QFETCH(QString, result);
        QCOMPARE(ReplaceAllText(text, find, replace), result);
    }

    // ReplaceInQuerySQL works on each stored line on its own. The marker on the second line is
    // replaced, while the copy split across the last two lines is left as it is.
    void replaceInQuerySqlWorksLineByLine()
    {
        SqlQuery q;
        q.setSql({QStringLiteral("SELECT a"), QStringLiteral("FROM t /* Clausula WHERE */ x"),
                  QStringLiteral("/* Clausula"), QStringLiteral(" WHERE */")});
        ReplaceInQuerySQL(q, QStringLiteral("/* Clausula WHERE */"), QStringLiteral("WHERE a = 1"));
        QCOMPARE(q.sql(), QStringList({QStringLiteral("SELECT a"), QStringLiteral("FROM t WHERE a = 1 x"),
                                       QStringLiteral("/* Clausula"), QStringLiteral(" WHERE */")}));
    }
};

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_data_formats.moc"
