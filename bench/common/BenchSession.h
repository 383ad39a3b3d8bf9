#pragma once
// What the report benchmarks share: their arguments
// (CONNECTION_FILE [LINE] [dd/mm/yyyy]) and the library's session on the
// connection file's database.
#include "ConnectionText.h"

#include <QDate>
#include <QString>

struct BenchArgs {
    QString connectionFile;
    double line = 1;
    QDate date{2026, 11, 10};
};

namespace BenchSession {
// Windows offscreen unless the environment names a platform (before the
// application object is made).
void preferOffscreen();
// A settings folder of the run's own ($XDG_CONFIG_HOME, removed at exit):
// the preview opens as it does the first time, whatever the user left.
void freshSettingsFolder();
// False (usage printed) when the connection file is missing.
bool parseArgs(int argc, char **argv, const char *program, BenchArgs &args);
// Creates Global_Library and opens its connection; returns the text read.
// Throws R08Error or DatabaseError.
ConnectionText connectLibrary(const QString &connectionFile);
// Deletes Global_Library.
void disconnectLibrary();
} // namespace BenchSession
