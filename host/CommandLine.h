#pragma once
// The options of the r08 and r08-host commands, one table each: the parser
// accepts exactly these, and the help texts are written from them. Options
// are read as GNU tools read them: "--name value" or "--name=value", "--"
// ends the options, "-h" is "--help".
#include "R08Error.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <span>

namespace CommandLine {

enum class Kind {
    Value,   // takes a value: "--name=value" or the next argument
    Switch,  // on when present
    Help,    // prints the help on standard output and ends with status 0
    Version, // prints the version and ends with status 0
};

struct Option {
    const char *name; // "--connection"
    Kind kind;
    const char *valueName;   // shown after the name in the help ("ARQUIVO"); Value only
    bool required;           // the command fails without it
    const char *description; // one line of the help (UTF-8)
};

// A command line the parser refuses, as one line ("Opção desconhecida: --x"):
// bad input, one of the system's errors.
struct UsageError : R08Error {
    using R08Error::R08Error;
};

// What a command line asked for.
struct Parsed {
    QStringList positional;         // the arguments that are not options ("report")
    QHash<QString, QString> values; // by option name ("--line" -> "1")
    QSet<QString> switches;         // the switches given
    bool help = false;              // -h or --help: the rest was not read
    bool version = false;           // --version: the rest was not read

    QString value(const char *name) const { return values.value(QLatin1String(name)); }
    bool isOn(const char *name) const { return switches.contains(QLatin1String(name)); }
};

// Reads arguments (the program's name left out) against table. A value
// option given twice, an unknown option, a missing value and a value given
// to a switch are refused with UsageError. Reading stops at --help and
// --version.
Parsed parse(std::span<const Option> table, const QStringList &arguments);

// The option called name in table, or nullptr.
const Option *find(std::span<const Option> table, QStringView name);

// The options of "r08 report", in the order the help lists them.
std::span<const Option> reportOptions();
// The options of r08-host, in the order the help lists them.
std::span<const Option> hostOptions();

// The options "r08 report" cannot run without, as "--a, --b".
QString requiredNames();

// "r08 6.0" and "r08-host 6.0": the project's version as CMake sets it.
QString version(const QString &program);
// How "r08 report" is called, after lead ("uso: "), wrapped at 80 columns.
QString reportSynopsis(const QString &lead = QString());
// How r08-host is called, after lead.
QString hostSynopsis(const QString &lead = QString());
// What "r08 --help" prints.
QString programHelp();
// What "r08 report --help" prints.
QString reportHelp();
// What "r08-host --help" prints.
QString hostHelp();

} // namespace CommandLine
