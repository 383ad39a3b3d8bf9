// How a statement's :name parameters become SQL text: every value as a
// literal of its own type, text quoted with its quotes doubled, nothing
// inside quotes or comments taken for a parameter.
#include "Errors.h"
#include "SqlQuery.h"

#include <QtTest>

// Each slot builds a SqlQuery by hand and checks only its text and parameter handling, so no
// database session is needed.
class TestSqlQuery : public QObject {
    Q_OBJECT
private slots:
    // Negative numbers come out in parentheses, and a double with no fraction loses its ".0". A
    // null QString still gives the empty literal '', while an invalid or typed-null variant gives
    // NULL.
    void literals_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("literal");
        QTest::newRow("int") << QVariant(42) << "42";
        QTest::newRow("negative int") << QVariant(-5) << "(-5)";
        QTest::newRow("double") << QVariant(1.5) << "1.5";
        QTest::newRow("integral double") << QVariant(3.0) << "3";
        QTest::newRow("negative double") << QVariant(-0.25) << "(-0.25)";
        QTest::newRow("text") << QVariant(QStringLiteral("abc")) << "'abc'";
        QTest::newRow("quote") << QVariant(QStringLiteral("O'Brien'; DROP TABLE x; --"))
                               << "'O''Brien''; DROP TABLE x; --'";
        // The text a\'b has its backslash doubled and its quote doubled, and gets the E prefix:
        // E'a\\''b'.
        QTest::newRow("backslash") << QVariant(QStringLiteral("a\\'b")) << "E'a\\\\''b'";
        QTest::newRow("empty text") << QVariant(QString()) << "''";
        QTest::newRow("null") << QVariant() << "NULL";
        QTest::newRow("typed null") << QVariant(QMetaType(QMetaType::Int)) << "NULL";
        QTest::newRow("date") << QVariant(QDate(2026, 11, 10)) << "DATE '2026-11-10'";
        // Milliseconds are padded to three digits: 7 ms becomes .007.
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 11, 10), QTime(8, 5, 3, 7)))
                                   << "TIMESTAMP '2026-11-10 08:05:03.007'";
        QTest::newRow("bool") << QVariant(true) << "TRUE";
        // Bytes become lowercase hex passed through decode: 0x01, 0xFF gives '01ff'.
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\xff", 2)) << "decode('01ff', 'hex')";
    }
    void literals()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, literal);
        SqlQuery q;
        q.setSqlText(QStringLiteral("SELECT x FROM t WHERE a = :Valor"));
        // The name is matched without regard to case, so VALOR fills :Valor.
        q.setParam(QStringLiteral("VALOR"), value);
        QCOMPARE(q.expandedText(), QStringLiteral("SELECT x FROM t WHERE a = ") + literal);
    }

    void placeholdersOutsideQuotesAndComments()
    {
        SqlQuery q;
        // The lines are joined with "\n". Quoted text, double-quoted names, both kinds of comment
        // and the :: cast are left untouched.
        q.setSql({QStringLiteral("/*PRG# 8425*/ SELECT a::numeric, ':x' AS \":y\" -- :z"),
                  QStringLiteral("/* Clausula WHERE :w */ FROM t WHERE a = :ID AND b = :id AND c = :Other")});
        q.setParam(QStringLiteral("id"), 7);
        q.setParam(QStringLiteral("OTHER"), QStringLiteral("v"));
        // Each distinct name is listed once, spelled as first written: :ID and :id give only "ID".
        QCOMPARE(q.paramNames(), QStringList({QStringLiteral("ID"), QStringLiteral("Other")}));
        QCOMPARE(q.expandedText(), QStringLiteral("/*PRG# 8425*/ SELECT a::numeric, ':x' AS \":y\" -- :z\n"
                                                  "/* Clausula WHERE :w */ FROM t WHERE a = 7 AND b = 7 AND c = 'v'"));
    }

    void missingParameterIsAnError()
    {
        SqlQuery q;
        q.setSqlText(QStringLiteral("SELECT :a, :b"));
        q.setParam(QStringLiteral("a"), 1);
        try {
            // Expansion throws a DatabaseError that names the missing parameter in quotes.
            q.expandedText();
            QFAIL("no error");
        } catch (const DatabaseError &e) {
            QVERIFY(e.message().contains(QLatin1String("'b'")));
        }
        // An invalid QVariant still counts as set and expands to NULL.
        q.setParam(QStringLiteral("B"), QVariant());
        QCOMPARE(q.expandedText(), QStringLiteral("SELECT 1, NULL"));
    }

    void linesAndParams()
    {
        SqlQuery q;
        // CRLF, CR and LF each end a line, and text() joins the lines again with "\n".
        q.setSqlText(QStringLiteral("a\r\nb\rc\nd"));
        QCOMPARE(q.sql(),
                 QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
        QCOMPARE(q.text(), QStringLiteral("a\nb\nc\nd"));
        q.setParam(QStringLiteral("X"), 1);
        // Names differing only in case are one parameter, so the later value 2 wins.
        q.setParam(QStringLiteral("x"), 2);
        QVERIFY(q.hasParam(QStringLiteral("X")));
        QCOMPARE(q.param(QStringLiteral("X")).toInt(), 2);
        q.clearParams();
        QVERIFY(!q.hasParam(QStringLiteral("x")));
    }
};

// The tests need no GUI, only an event loop.
QTEST_GUILESS_MAIN(TestSqlQuery)
#include "tst_data_sqlquery.moc"
