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
#include <QString>

namespace Settings {
QString rolePassword();
QString offlinePassword();
// The settings file that would be read (whether or not it exists).
QString settingsFilePath();
}
