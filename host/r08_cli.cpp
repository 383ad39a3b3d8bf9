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
#include "QtMessages.h"
#include "ReportArguments.h"
#include "Settings.h"
#include "U_Global_Library.h"

#include "WindowSnapshots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <variant>
#include <malloc.h>
#include <memory>

namespace {

enum Exit { Ok = 0, Failure = 1, BadInput = 2, NothingFound = 3 };

using BadInputError = CommandLine::UsageError;

void say(FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// "r08 --help", "r08 --version", "r08 report OPTIONS": the help or the
// version as text to print, else the checked arguments of a report.
std::variant<QString, ReportArguments> parse(const QStringList &args)
{
    const CommandLine::Parsed parsed = CommandLine::parse(CommandLine::reportOptions(), args);
    const bool report = !parsed.positional.isEmpty() && parsed.positional.first() == QLatin1String("report");
    if (parsed.version)
        return CommandLine::version(QStringLiteral("r08"));
    if (parsed.help)
        return report ? CommandLine::reportHelp() : CommandLine::programHelp();
    if (!report)
        throw BadInputError{parsed.positional.isEmpty()
                                ? CommandLine::reportSynopsis(QStringLiteral("uso: "))
                                : QStringLiteral("Comando desconhecido: %1 (o único é report; veja r08 --help).")
                                      .arg(parsed.positional.first())};
    if (parsed.positional.size() > 1)
        throw BadInputError{
            QStringLiteral("Argumento a mais: %1 (veja r08 report --help).").arg(parsed.positional.at(1))};
    return ReportArguments::from(parsed);
}

ConnectionText readConnectionFile(const QString &file)
{
    QByteArray bytes;
    QString problem;
    ConnectionText text;
    if (!ConnectionFile::read(file, bytes, problem) || !(problem = ConnectionFile::check(file, bytes, text)).isEmpty())
        throw BadInputError{problem};
    return text;
}

void connectDatabase(const ConnectionText &text)
{
    DbConnection *c = Global_Library->DBXConnection;
    applyConnectionText(*c, text);
    c->open();
}

int runReport(const ReportArguments &o)
{
    const R08RunInput &input = o.input;
    const qint64 line = o.line;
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
    run.readCompanyParameters(company, R08Run::CompanyParameters::WithBandFlag);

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
    QtMessages::install(QStringLiteral("r08"));
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    std::variant<QString, ReportArguments> asked;
    try {
        asked = parse(args);
    } catch (const BadInputError &e) {
        say(stderr, e.message());
        return BadInput;
    }
    if (const QString *information = std::get_if<QString>(&asked)) {
        say(stdout, *information);
        return Ok;
    }
    // Fonts and painting need a GUI application, never a display: a cron
    // job or a dropped "ssh -X" session runs as well.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::optional<QApplication> app;
    {
        const QtMessages::StartingGui starting;
        app.emplace(argc, argv);
    }
    QApplication::setApplicationName(QStringLiteral("r08"));
    WindowSnapshots::installFromEnvironment();
    // Besides the one line of the run, a settings file ignored because of
    // its mode is said on stderr (once).
    Settings::setNoticeHandler([](const QString &text) { say(stderr, text); });

    int status = Ok;
    try {
        Global_Library = new TGlobal_Library();
        status = runReport(std::get<ReportArguments>(asked));
    } catch (const BadInputError &e) {
        say(stderr, e.message());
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
