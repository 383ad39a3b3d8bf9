// r08: the chilling-room mapping report without a window, for scheduled and
// automated use. It runs the same run and template as the filter form and
// writes the report to a PDF file, a spreadsheet, or both (at least one).
//
//   r08 report --connection FILE --line ID --date dd/mm/yyyy [--rooms 1,2]
//              [--destinations CODE,CODE] [--lots 3,4] [--hide-conforme-para]
//              [--signatures] [--pdf OUT.pdf] [--xlsx OUT.xlsx]
//
// Exit status: 0 written; 1 database or output failure (one line: what
// failed, then the database's message); 2 bad input (one line saying what,
// found before any database work); 3 nothing found for the filters.
// Each file appears complete or not at all, also when a signal ends the
// command while it is written (PartFileSignals.h); only a regular file is
// replaced, never the connection or the settings file (AtomicFile.h).
//
// The database timeouts are settings (R08_CONNECT_TIMEOUT, R08_LOCK_TIMEOUT,
// R08_STATEMENT_TIMEOUT, in seconds; see Settings.h).
// "r08 --help", "r08 report --help" and "r08 --version" explain the command
// (CommandLine.cpp).
#include "AtomicFile.h"
#include "CommandLine.h"
#include "ConnectionFile.h"
#include "ConnectionText.h"
#include "DbConnection.h"
#include "Errors.h"
#include "R08DataSets.h"
#include "R08Run.h"
#include "R08Spreadsheet.h"
#include "SessionRun.h"
#include "R08Template.h"
#include "PartFileSignals.h"
#include "Settings.h"
#include "U_Global_Library.h"

#include "WindowSnapshots.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <optional>
#include <malloc.h>
#include <memory>

namespace {

enum Exit { Ok = 0, Failure = 1, BadInput = 2, NothingFound = 3 };

struct BadInputError {
    QString message;
};

void say(FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

QString usage()
{
    return CommandLine::reportSynopsis(QStringLiteral("uso: "));
}

struct Options {
    QString information; // --help or --version: printed instead of a run
    QString connection;
    QString line;
    QString date;
    QString rooms;
    QString destinations;
    QString lots;
    QString pdf;
    QString xlsx;
    bool hideConformePara = false;
    bool signatures = false;
};

// The options come from CommandLine's table, which the help is written from.
Options parse(const QStringList &args)
{
    Options o;
    if (const CommandLine::Option *first = args.size() == 2 ? CommandLine::find(args.at(1)) : nullptr) {
        if (first->kind == CommandLine::Kind::Help)
            o.information = CommandLine::programHelp();
        else if (first->kind == CommandLine::Kind::Version)
            o.information = CommandLine::version();
        if (!o.information.isEmpty())
            return o;
    }
    if (args.size() < 2 || args.at(1) != QLatin1String("report"))
        throw BadInputError{usage()};
    QHash<QString, QString> values;
    QSet<QString> switches;
    for (int i = 2; i < args.size(); ++i) {
        const QString &a = args.at(i);
        const CommandLine::Option *option = CommandLine::find(a);
        if (!option)
            throw BadInputError{QStringLiteral("Opção desconhecida: %1").arg(a)};
        switch (option->kind) {
        case CommandLine::Kind::Help:
            o.information = CommandLine::reportHelp();
            return o;
        case CommandLine::Kind::Version:
            o.information = CommandLine::version();
            return o;
        case CommandLine::Kind::Switch:
            switches.insert(a);
            break;
        case CommandLine::Kind::Value:
            if (values.contains(a))
                throw BadInputError{QStringLiteral("Opção repetida: %1").arg(a)};
            if (i + 1 >= args.size())
                throw BadInputError{QStringLiteral("Falta o valor da opção %1").arg(a)};
            values.insert(a, args.at(++i));
            break;
        }
    }
    bool missing = values.value(QStringLiteral("--pdf")).isEmpty() && values.value(QStringLiteral("--xlsx")).isEmpty();
    for (const CommandLine::Option &option : CommandLine::options())
        if (option.required && values.value(QLatin1String(option.name)).isEmpty())
            missing = true;
    if (missing)
        throw BadInputError{QStringLiteral("Faltam opções obrigatórias (%1; --pdf, --xlsx ou os dois).\n")
                                .arg(CommandLine::requiredNames())
                            + usage()};
    o.connection = values.value(QStringLiteral("--connection"));
    o.line = values.value(QStringLiteral("--line"));
    o.date = values.value(QStringLiteral("--date"));
    o.rooms = values.value(QStringLiteral("--rooms"));
    o.destinations = values.value(QStringLiteral("--destinations"));
    o.lots = values.value(QStringLiteral("--lots"));
    o.pdf = values.value(QStringLiteral("--pdf"));
    o.xlsx = values.value(QStringLiteral("--xlsx"));
    o.hideConformePara = switches.contains(QStringLiteral("--hide-conforme-para"));
    o.signatures = switches.contains(QStringLiteral("--signatures"));
    return o;
}

QDate parseDate(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const QRegularExpressionMatch m = shape.match(text);
    const QDate d = m.hasMatch() ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()) : QDate();
    if (!d.isValid())
        throw BadInputError{QStringLiteral("Data inválida: '%1' (use dd/mm/aaaa).").arg(text)};
    return d;
}

// The destination codes travel in the scratch table's text column.
constexpr qsizetype DestinationMaxLength = 4000;

// A comma-separated list as memo lines; with integers, every item must pass
// the memo's integer rule.
QStringList listLines(const QString &text, const QString &what, bool integers)
{
    QStringList lines;
    if (text.trimmed().isEmpty())
        return lines;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString item = integers ? piece : piece.trimmed();
        if (item.trimmed().isEmpty())
            throw BadInputError{QStringLiteral("%1: item vazio em '%2'.").arg(what, text)};
        if (!integers && item.size() > DestinationMaxLength)
            throw BadInputError{QStringLiteral("%1: um código tem %2 caracteres (no máximo %3).")
                                    .arg(what)
                                    .arg(item.size())
                                    .arg(DestinationMaxLength)};
        if (integers) {
            try {
                R08Rules::memoLineToInteger(item);
            } catch (const ConvertError &e) {
                throw BadInputError{QStringLiteral("%1: %2").arg(what, e.message())};
            }
        }
        lines << item;
    }
    return lines;
}

ConnectionText readConnectionFile(const QString &file)
{
    QByteArray bytes;
    QString problem;
    if (!ConnectionFile::read(file, bytes, problem))
        throw BadInputError{problem};
    ConnectionText text(QString::fromLocal8Bit(bytes));
    // The connection refuses these too; here they are bad input, found early.
    // Blanks alone count as empty.
    const auto missing = [&](const QString &name) {
        return BadInputError{QStringLiteral("O arquivo de conexão '%1' não tem %2.").arg(file, name)};
    };
    for (const QString &name : {QStringLiteral("SERVER NAME"), QStringLiteral("USER NAME"), QStringLiteral("PASSWORD")})
        if (text.value(name).trimmed().isEmpty())
            throw missing(name);
    const QString serverProblem = DbConnection::serverNameProblem(text.value(QStringLiteral("SERVER NAME")));
    if (!serverProblem.isEmpty())
        throw BadInputError{QStringLiteral("Arquivo de conexão '%1': %2").arg(file, serverProblem)};
    // The session would take a company that is not a number for 0; here
    // it is a mistake in the file.
    const QString company = text.value(QStringLiteral("DEFAULT COMPANY"));
    bool companyOk = true;
    const double code = QLocale::system().toDouble(company, &companyOk);
    if (!company.isEmpty() && (!companyOk || !std::isfinite(code)))
        throw BadInputError{QStringLiteral("O arquivo de conexão '%1' tem DEFAULT COMPANY inválido: não é o código de "
                                           "uma empresa.")
                                .arg(file)};
    return text;
}

void connectDatabase(const ConnectionText &text)
{
    DbConnection *c = Global_Library->DBXConnection;
    applyConnectionText(*c, text);
    c->open();
}

int runReport(const Options &o)
{
    // Everything the operator typed is checked before anything is opened.
    R08RunInput input;
    bool lineOk = false;
    const qint64 line = o.line.trimmed().toLongLong(&lineOk);
    if (!lineOk || line <= 0)
        throw BadInputError{QStringLiteral("Linha de produção inválida: '%1'.").arg(o.line)};
    input.idLinhaProducao = double(line);
    input.dataAbate = parseDate(o.date);
    input.camaras = listLines(o.rooms, QStringLiteral("--rooms"), true);
    input.lotes = listLines(o.lots, QStringLiteral("--lots"), true);
    input.destinos = listLines(o.destinations, QStringLiteral("--destinations"), false);
    input.exibirConformePara = !o.hideConformePara;
    input.exibirAssinatura = o.signatures;
    // A report written over the connection or the settings file by a slip
    // of the keyboard would lose it.
    support::AtomicFile::protect(o.connection, QStringLiteral("o arquivo de conexão"));
    support::AtomicFile::protect(Settings::settingsFilePath(), QStringLiteral("o arquivo de configurações"));
    for (const QString &target : {o.pdf, o.xlsx}) {
        if (target.isEmpty())
            continue;
        const QString outputProblem = support::AtomicFile::targetProblem(target);
        if (!outputProblem.isEmpty())
            throw BadInputError{outputProblem};
    }
    if (!o.pdf.isEmpty() && !o.xlsx.isEmpty() && support::AtomicFile::sameTarget(o.pdf, o.xlsx))
        throw BadInputError{QStringLiteral("--pdf e --xlsx não podem ser o mesmo arquivo.")};
    try {
        Settings::timeouts();
    } catch (const ConvertError &e) {
        throw BadInputError{e.message()};
    }
    const ConnectionText connection = readConnectionFile(o.connection);

    connectDatabase(connection);
    // The whole report reads through this session: if it is lost, the
    // command fails and writes nothing.
    const SessionRun session;

    R08DataSets data;
    R08Run run(data);
    // The line must be one the user may report on (the form's list).
    data.openLinhaProducao();
    QVariant company;
    for (data.cds_LinhaProducao->first(); !data.cds_LinhaProducao->eof(); data.cds_LinhaProducao->next()) {
        if (qint64(data.cds_LinhaProducao->fieldByName(QStringLiteral("id_linha_producao"))->asFloat()) == line) {
            company = data.cds_LinhaProducao->value(QStringLiteral("codigo_empresa"));
            break;
        }
    }
    if (company.isNull())
        throw BadInputError{QStringLiteral("Linha de produção desconhecida: %1.").arg(line)};
    run.readCompanyParameters(company, true);

    // The pages' template and fonts are made ready while the server looks
    // for the rooms.
    std::optional<R08Report> report;
    const auto prepareReport = [&] {
        if (o.pdf.isEmpty())
            return;
        report.emplace(data);
        report->ppRel().loadFonts();
    };
    if (!run.prepare(input, R08Run::SummaryRows::WhenPrinted, prepareReport)) {
        say(stderr, R08Run::noDataMessage());
        return NothingFound;
    }
    PartFileSignals::install();
    const auto guardPartFile = [](const QString &part) {
        if (part.isEmpty())
            PartFileSignals::disarm();
        else
            PartFileSignals::arm(part);
    };
    if (!o.pdf.isEmpty()) {
        report->applySwitchableParts();
        const QString out = QFileInfo(o.pdf).absoluteFilePath();
        const int pages = report->ppRel().writePdf(out, guardPartFile);
        say(stdout, QStringLiteral("%1 (%2 páginas)").arg(out).arg(pages));
    }
    // The spreadsheet takes the rows the pages were made from.
    if (!o.xlsx.isEmpty()) {
        const QString out = QFileInfo(o.xlsx).absoluteFilePath();
        R08Spreadsheet::save(data, out, guardPartFile);
        say(stdout, QStringLiteral("%1 (planilha)").arg(out));
    }
    return Ok;
}

} // namespace

// Qt's own diagnostics are not for the command's user: the exit status and
// the one line we print are the interface.
void quietQt(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg)
        say(stderr, message);
}

// The PDF writer grows and frees page buffers of several megabytes, page
// after page. With glibc's defaults each one is a fresh mapping or is handed
// back to the system at once, and every page then pays for faulting its
// memory in again (a tenth of the run on the large day). A short-lived
// command keeps them instead: a few megabytes more at the peak.
namespace {
void keepFreedMemory()
{
    constexpr int MaxHeapMapping = 32 * 1024 * 1024; // glibc's ceiling for the mapping threshold
    mallopt(M_MMAP_THRESHOLD, MaxHeapMapping);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}
} // namespace

int main(int argc, char **argv)
{
    keepFreedMemory();
    qInstallMessageHandler(quietQt);
    // Fonts and painting need a GUI application; without a display it runs offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("r08"));
    WindowSnapshots::installFromEnvironment();
    // Besides the one line of the run, a settings file ignored because of
    // its mode is said on stderr (once).
    Settings::setNoticeHandler([](const QString &text) { say(stderr, text); });

    int status = Ok;
    try {
        const Options options = parse(QApplication::arguments());
        if (!options.information.isEmpty()) {
            say(stdout, options.information);
        } else {
            Global_Library = new TGlobal_Library();
            status = runReport(options);
        }
    } catch (const BadInputError &e) {
        say(stderr, e.message);
        status = BadInput;
    } catch (const DatabaseError &e) {
        say(stderr, e.summary() + QLatin1Char(' ') + e.messageOnOneLine());
        status = Failure;
    } catch (const std::exception &e) {
        say(stderr, QString::fromUtf8(e.what()));
        status = Failure;
    }
    delete Global_Library;
    Global_Library = nullptr;
    return status;
}
