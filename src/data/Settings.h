#pragma once
// The two password settings of the session set-up: the password of the
// database role zovek_user and the password of the offline user "ZOVEK$PDV".
//
// Each comes from an environment variable (R08_ROLE_PASSWORD,
// R08_OFFLINE_PASSWORD) or, when that is unset, from the settings file
// (R08_SETTINGS_FILE, else ~/.config/r08/r08.conf), an INI-style text:
//     role_password=...
//     offline_password=...
// The file is read only when it is a regular file of at most 64 KB that
// belongs to the current user and nobody else may read or write (mode 0600
// or stricter); otherwise (a FIFO, a device, a folder, a file too large or of
// another mode) it is ignored, and a notice naming the file is given once per
// process (see setNoticeHandler). A missing file is no notice.
// The values are never logged or shown.
//
// The database timeouts, in whole seconds, come the same way:
//     R08_CONNECT_TIMEOUT    / connect_timeout    (default 15)
//     R08_LOCK_TIMEOUT       / lock_timeout       (default 30)
//     R08_STATEMENT_TIMEOUT  / statement_timeout  (default 600)
// 0 waits without end. The lock and statement timeouts may not pass what the
// server takes (ServerMaxSeconds). The client's own waits, in milliseconds:
//     R08_DEADLINE_GRACE_MS  / deadline_grace_ms  (default 5000: how long
//                              past the statement timeout the client waits)
//     R08_CANCEL_WAIT_MS     / cancel_wait_ms     (default 2000: how long a
//                              cancelled statement's answer is waited for)
#include "DbConnection.h"

#include <QString>
#include <functional>

namespace Settings {
QString rolePassword();
QString offlinePassword();
// The server keeps lock_timeout and statement_timeout in milliseconds, as a
// 32-bit integer.
constexpr int ServerMaxSeconds = 2147483;
// Throws ConvertError naming the setting when a value is not a whole number
// of seconds, or more than the server takes.
DbConnection::Timeouts timeouts();
// The settings file that would be read (whether or not it exists).
QString settingsFilePath();
// Where a notice about the settings goes (a file ignored):
// the command prints it, the plug-in writes it to its log. Without a handler
// it is a qWarning. Each notice is given once per process.
void setNoticeHandler(std::function<void(const QString &)> handler);
} // namespace Settings
