#pragma once
// While "r08 report" writes its PDF, the pages go to a hidden part file
// beside the target. SIGINT, SIGTERM or SIGHUP then remove that file before
// the command ends as the signal would have ended it; the target is never
// touched. A signal that was ignored when the command started (SIGHUP under
// nohup) stays ignored. SIGXFSZ is ignored, so a write past the file size
// limit fails as any write error does.
#include <QString>

namespace PartFileSignals {
// Installs the handlers (once, before any part file exists).
void install();
// The part file to remove on a signal from now on.
void arm(const QString &partPath);
// The part file is gone (renamed into place or removed).
void disarm();
} // namespace PartFileSignals
