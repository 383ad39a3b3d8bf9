/*
 * Turns a parsed "r08 report" command line into ReportArguments, checking everything that can be
 * checked without the database and throwing UsageError with one line otherwise. from first checks
 * presence: every required option of the table, and at least one of --pdf and --xlsx. It then
 * reads the values in a fixed order, so the first bad option in that order is the one reported.
 */
#include "ReportArguments.h"

#include "Errors.h"

#include <QRegularExpression>

namespace {

using CommandLine::UsageError;

QDate parseDate(const QString &text)
{
    // The shape allows a one- or two-digit day and month and a four-digit year. QDate then checks
    // the calendar, so "31/02/2024" matches the shape but is refused.
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = shape.match(text);
    const QDate d = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()) : QDate();
    if (!d.isValid())
        throw UsageError{QStringLiteral("Data inválida: '%1' (use dd/mm/aaaa).").arg(text)};
    return d;
}

// The destination codes travel in the scratch table's text column.
constexpr qsizetype DestinationMaxLength = 4000;

// A comma-separated list as memo lines; with integers, every item must pass
// the memo's integer rule.
QStringList listLines(const QString &text, const QString &what, bool integers)
{
    QStringList lines;
    // Blank text means no filter and gives an empty list.
    if (text.trimmed().isEmpty())
        return lines;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        // Integer items stay as typed and are judged by memoLineToInteger; destination codes are
        // trimmed first. An empty piece, as in "1,,2" or after a trailing comma, is refused either
        // way.
        const QString item = integers ? piece : piece.trimmed();
        if (item.trimmed().isEmpty())
            throw UsageError{QStringLiteral("%1: item vazio em '%2'.").arg(what, text)};
        if (!integers && item.size() > DestinationMaxLength)
            throw UsageError{QStringLiteral("%1: um código tem %2 caracteres (no máximo %3).")
                                 .arg(what)
                                 .arg(item.size())
                                 .arg(DestinationMaxLength)};
        if (integers) {
            try {
                // Called only to check the item; the result is dropped and the text itself is
                // kept.
                R08Rules::memoLineToInteger(item);
            } catch (const ConvertError &e) {
                throw UsageError{QStringLiteral("%1: %2").arg(what, e.message())};
            }
        }
        lines << item;
    }
    return lines;
}

// Each file is written beside its target and renamed at the end, which
// standard output cannot be.
QString outputFile(const CommandLine::Parsed &parsed, const char *option)
{
    QString file = parsed.value(option);
    if (file == QLatin1String("-"))
        throw UsageError{QStringLiteral("%1 -: a saída padrão não é aceita (o arquivo é gravado inteiro ou nada); "
                                        "dê o nome de um arquivo.")
                             .arg(QLatin1String(option))};
    return file;
}

} // namespace

ReportArguments ReportArguments::from(const CommandLine::Parsed &parsed)
{
    // An empty value counts as absent, so "--pdf=" alone leaves the command without an output.
    bool missing = parsed.value("--pdf").isEmpty() && parsed.value("--xlsx").isEmpty();
    for (const CommandLine::Option &option : CommandLine::reportOptions())
        if (option.required && parsed.value(option.name).isEmpty())
            missing = true;
    if (missing)
        throw UsageError{QStringLiteral("Faltam opções obrigatórias (%1; --pdf, --xlsx ou os dois).\n")
                             .arg(CommandLine::requiredNames())
                         + CommandLine::reportSynopsis(QStringLiteral("uso: "))};
    ReportArguments a;
    a.connection = parsed.value("--connection");
    a.pdf = outputFile(parsed, "--pdf");
    a.xlsx = outputFile(parsed, "--xlsx");
    bool lineOk = false;
    // Trimmed and read as an integer that must be positive: "0", "-3" and "abc" are refused.
    a.line = parsed.value("--line").trimmed().toLongLong(&lineOk);
    if (!lineOk || a.line <= 0)
        throw UsageError{QStringLiteral("Linha de produção inválida: '%1'.").arg(parsed.value("--line"))};
    a.input.idLinhaProducao = double(a.line);
    a.input.dataAbate = parseDate(parsed.value("--date"));
    a.input.camaras = listLines(parsed.value("--rooms"), QStringLiteral("--rooms"), true);
    a.input.lotes = listLines(parsed.value("--lots"), QStringLiteral("--lots"), true);
    a.input.destinos = listLines(parsed.value("--destinations"), QStringLiteral("--destinations"), false);
    // "Conforme Para" is on unless the switch turns it off; signatures are off unless the switch
    // turns them on.
    a.input.exibirConformePara = !parsed.isOn("--hide-conforme-para");
    a.input.exibirAssinatura = parsed.isOn("--signatures");
    return a;
}
