#pragma once
// The system's reason for a failure (an errno value) in Portuguese, as every
// other message of ours: strerror speaks the process's locale, and under
// LANG=C (a cron job, a service) that is English. The values the programs
// meet have a text of their own; any other is named by its number.
#include <QString>

namespace SystemReason {
QString text(int error);
} // namespace SystemReason
