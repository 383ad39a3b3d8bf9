#pragma once
// The system's reason for a failure (an errno value) in Portuguese, as every
// other message of ours: strerror speaks the process's locale, and under
// LANG=C (a cron job, a service) that is English. The values the programs
// meet have a text of their own; any other is named by its number.
#include <QString>

namespace SystemReason {
QString text(int error);
// A reason as Qt's file classes give it (errorString(): the system's text in
// the process's locale) in Portuguese when it is one of those values; any
// other text comes back as it is.
QString fromSystemText(const QString &reason);
} // namespace SystemReason
