#pragma once
// The options of the r08 command in one table: the parser accepts exactly
// these, and the help texts are written from them.
#include <QString>
#include <QStringView>
#include <span>

namespace CommandLine {

enum class Kind {
    Value,   // takes the next argument as its value
    Switch,  // on when present
    Help,    // prints the help and ends with status 0
    Version, // prints the version and ends with status 0
};

struct Option {
    const char *name; // "--connection"
    Kind kind;
    const char *valueName;   // shown after the name in the help ("ARQUIVO"); Value only
    bool required;           // "r08 report" fails without it
    const char *description; // one line of the help (UTF-8)
};

// Every option the parser accepts, in the order the help lists them.
std::span<const Option> options();
// The option called name, or nullptr.
const Option *find(QStringView name);
// The options "r08 report" cannot run without, as "--a, --b".
QString requiredNames();

// "r08 6.0": the project's version as CMake sets it.
QString version();
// How "r08 report" is called, after lead ("uso: "), wrapped at 80 columns.
QString reportSynopsis(const QString &lead = QString());
// What "r08 --help" prints.
QString programHelp();
// What "r08 report --help" prints.
QString reportHelp();

} // namespace CommandLine
