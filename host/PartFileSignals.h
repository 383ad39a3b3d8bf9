#pragma once
// While "r08 report" writes a file, the bytes go to a hidden part file
// beside the target. A signal that ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV and the others whose default action is
// to end it and that can be caught) first removes that file, then ends the
// command as the signal would have ended it: the exit status still says
// which signal it was, and the target is never touched. A signal that was
// ignored when the command started (SIGHUP under nohup) stays ignored, and
// one that already has a handler keeps it.
// SIGXFSZ is ignored, so a write past the file size limit fails as any write
// error does; SIGPIPE is ignored, so a closed standard output (r08 ... | true)
// never costs a file: what is written to it is lost, nothing else.
#include <QString>

namespace PartFileSignals {
// Installs the handlers (once, before any part file exists).
void install();
// The part file to remove on a signal from now on.
void arm(const QString &partPath);
// The part file is gone (renamed into place or removed).
void disarm();
} // namespace PartFileSignals
