/*
 * Runs one-off queries for the report helpers: the company logo read as a BMP, the server's clock,
 * and rows of the scratch list added and cleared by key. Each routine builds its own SqlQuery,
 * sets its SQL and parameters, then runs or executes it, and none keeps state between calls.
 * GetCompanyLogo swallows database errors except a lost session, which PassOnSessionLoss rethrows
 * from inside that catch block. The two replace routines only edit SQL text and never touch the
 * database.
 */
#include "DbHelpers.h"

#include "DbConnection.h"
#include "Errors.h"
#include "Formats.h"
#include "SqlQuery.h"

#include <QBuffer>
#include <QImageReader>
#include <QStringDecoder>

std::optional<QImage> GetCompanyLogo()
{
    // Declared outside the try so that the catch block can hand it to PassOnSessionLoss.
    SqlQuery query;
    try {
        query.setSql({QStringLiteral("SELECT LOGOTIPO FROM ZOVEK_FIS.EMPRESA"),
                      QStringLiteral(" WHERE CODIGO_EMPRESA = pkg_zovek.get_empresa()")});
        SqlResult q = query.run();
        // No row for the current company and a NULL logo both mean no logo, not an error.
        if (!q.next() || q.isNull(0))
            return std::nullopt;
        QByteArray bytes = q.value(0).toByteArray();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        // The column is decoded as BMP only, so bytes in any other format give a null image and
        // therefore no logo.
        QImageReader reader(&buffer, "BMP");
        QImage image = reader.read();
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (const R08Error &) {
        // No logo is no reason to stop the report; a lost session is (the
        // run's lists and company went with it), and a run being stopped
        // goes on.
        PassOnSessionLoss(query);
        return std::nullopt;
    }
}

void PassOnSessionLoss(const SqlQuery &query)
{
    DbConnection *connection = query.connection();
    // The bare throw rethrows the exception the caller's catch is handling, so this must only be
    // called from inside one. When the session is still open and the run recorded no loss, it
    // returns and the error stays swallowed.
    if (!connection || !connection->isOpen() || !connection->runLoss().isEmpty())
        throw;
}

double GetServerDateTime()
{
    SqlQuery query;
    // Precision 0 rounds the timestamp to whole seconds.
    query.setSqlText(QStringLiteral("SELECT LOCALTIMESTAMP(0) AS \"Data\""));
    SqlResult q = query.run();
    if (!q.next())
        throw DatabaseError(QStringLiteral("The server returned no date and time."));
    return DateTimeToDelphi(q.value(0).toDateTime());
}

void ClearInList(int key)
{
    SqlQuery query;
    query.setSqlText(QStringLiteral("DELETE FROM ZOVEK.CLAUSULA_IN WHERE CHAVE = :Chave"));
    query.setParam(QStringLiteral("Chave"), key);
    query.execute();
}

void AddInListValue(int key, const QVariant &value)
{
    QString column;
    QVariant data;
    if (value.isValid() && !value.isNull()) {
        // The column is chosen by the value's exact type. For example, a short 7 goes to NUMERO as
        // int 7, and a Currency with scaled 12345 goes there as double 1.2345.
        switch (value.metaType().id()) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::UChar:
            // Each column text also closes the column list, so the statement reads INSERT INTO
            // ZOVEK.CLAUSULA_IN ( CHAVE , NUMERO ) VALUES ( :CHAVE , :DADOS ).
            column = QStringLiteral("NUMERO ) ");
            data = QVariant(value.toInt());
            break;
        case QMetaType::Float:
        case QMetaType::Double:
            column = QStringLiteral("NUMERO ) ");
            data = QVariant(value.toDouble());
            break;
        case QMetaType::QDateTime:
            column = QStringLiteral("DATA )");
            data = value;
            break;
        case QMetaType::QDate:
            column = QStringLiteral("DATA )");
            // A date is stored as that day at midnight.
            data = QVariant(QDateTime(value.toDate(), QTime(0, 0)));
            break;
        case QMetaType::QString:
            column = QStringLiteral("CARACTER ) ");
            data = value;
            break;
        case QMetaType::QByteArray: {
            // The bytes are taken as text in the system's local encoding.
            QStringDecoder decoder(QStringConverter::System);
            column = QStringLiteral("CARACTER ) ");
            data = QVariant(QString(decoder.decode(value.toByteArray())));
            break;
        }
        default:
            // Compared by interface, not by id: asking for an id would register
            // the type in Qt's global table, which outlives this plug-in.
            if (value.metaType().iface() == QMetaType::fromType<Currency>().iface()) {
                column = QStringLiteral("NUMERO ) ");
                data = QVariant(value.value<Currency>().toDouble());
            }
            break;
        }
    }
    // column stays empty for a null value or an unlisted type, so nothing is inserted.
    if (column.isEmpty())
        throw ConvertError(QStringLiteral("Tipo de dado inválido!"));

    SqlQuery query;
    query.setSql({QStringLiteral("INSERT INTO ZOVEK.CLAUSULA_IN ( CHAVE , "), column,
                  QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    query.setParam(QStringLiteral("CHAVE"), key);
    query.setParam(QStringLiteral("DADOS"), data);
    query.execute();
}

void ReplaceInQuerySQL(SqlQuery &query, const QString &find, const QString &replace)
{
    // sql() gives the query's own list of lines, so the lines are changed in place.
    QStringList &lines = query.sql();
    const int count = lines.size();
    for (int i = 0; i < count; ++i)
        lines[i] = ReplaceAllText(lines[i], find, replace);
}

QString ReplaceAllText(const QString &text, const QString &find, const QString &replace)
{
    // QString would put replace between every character of an empty find.
    if (find.isEmpty())
        return text;
    // Works on a copy, because replace() edits its string and text is const.
    return QString(text).replace(find, replace, Qt::CaseSensitive);
}
