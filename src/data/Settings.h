#pragma once
// The two password settings of the session set-up: the password of the
// database role zovek_user and the password of the offline user "ZOVEK$PDV".
//
// Each comes from an environment variable (R08_ROLE_PASSWORD,
// R08_OFFLINE_PASSWORD) or, when that is unset, from the settings file
// (R08_SETTINGS_FILE, else ~/.config/r08/r08.conf), an INI-style text:
//     role_password=...
//     offline_password=...
// The file is read only when it belongs to the current user and nobody else
// may read or write it (mode 0600 or stricter); otherwise it is ignored with a
// warning naming the file. The values are never logged or shown.
//
// The database timeouts, in whole seconds, come the same way:
//     R08_CONNECT_TIMEOUT    / connect_timeout    (default 15)
//     R08_LOCK_TIMEOUT       / lock_timeout       (default 30)
//     R08_STATEMENT_TIMEOUT  / statement_timeout  (default 600)
// 0 waits without end.
#include "DbConnection.h"

#include <QString>

namespace Settings {
QString rolePassword();
QString offlinePassword();
// Throws ConvertError naming the setting when a value is not a whole number
// of seconds.
DbConnection::Timeouts timeouts();
// The settings file that would be read (whether or not it exists).
QString settingsFilePath();
} // namespace Settings
