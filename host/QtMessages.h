#pragma once
// Qt's warnings for the user of r08 and r08-host: each one line on stderr,
// after the program's name ("r08: ..."), so a missing font or a printing
// problem is seen rather than lost. Qt's debug and info lines stay out.
//
// While the GUI starts (StartingGui), a fatal error of Qt's platform plug-in
// (a DISPLAY that cannot be reached: a cron job, a dropped "ssh -X") is said
// in one Portuguese line and the program ends with status 1 instead of
// aborting with Qt's "Reinstalling the application may fix this problem".
#include <QString>

namespace QtMessages {

// Installs the handler; program is the prefix of every line ("r08").
void install(const QString &program);

// The one line said on stderr, after the program's name.
void say(const QString &text);

// Marks the construction of the QApplication (when active).
class StartingGui {
public:
    explicit StartingGui(bool active = true);
    ~StartingGui();
    StartingGui(const StartingGui &) = delete;
    StartingGui &operator=(const StartingGui &) = delete;
};

} // namespace QtMessages
