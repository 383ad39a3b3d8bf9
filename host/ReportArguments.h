#pragma once
// What "r08 report" was asked for, checked before anything is opened: the
// required options, the line, the date, the lists of rooms, destinations and
// lots, and the outputs. A refusal is a CommandLine::UsageError, one line.
#include "CommandLine.h"
#include "R08Run.h"

struct ReportArguments {
    QString connection; // the connection file
    qint64 line = 0;    // the production line, as typed
    R08RunInput input;  // what the form would hand the run
    QString pdf;        // "" when not asked for
    QString xlsx;       // "" when not asked for

    // The parsed command line (its positional "report" already taken).
    static ReportArguments from(const CommandLine::Parsed &parsed);
};
