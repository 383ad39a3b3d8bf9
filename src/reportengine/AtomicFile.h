#pragma once
// Writes a file that appears complete or not at all. The bytes go to a
// hidden part file beside the target, ".NAME.<pid>.XXXXXX.part", which takes
// the target's name only once it is complete and is removed when the writing
// fails; an existing target stays untouched until then. The part file's name
// carries the writer's process id and the writer holds a lock on it, so a
// later write of the same target can tell the part file of a writer that is
// gone (killed, or the machine stopped) from one being written, and removes
// it. A target that is a symbolic link is written where the link leads, and
// the link stays.
#include <QString>
#include <functional>

namespace reportengine::AtomicFile {

// Hears the part file's path once it exists, and an empty text once it is
// gone (renamed into place or removed).
using PartFileObserver = std::function<void(const QString &part)>;

// What stands in the way of writing a file at path, found before any work is
// done (folder missing or not writable, a folder as the target, a name too
// long for the part file), or "".
QString targetProblem(const QString &path);

// Writes a file at path through fill, which is given the path of the part
// file to fill (it exists, empty). An existing target keeps its mode, a new
// one gets the mode the umask gives. What fill throws goes on, the part file
// removed. Throws ReportError naming path and the system's reason when the
// part file cannot be made or put in place.
void write(const QString &path, const std::function<void(const QString &part)> &fill,
           const PartFileObserver &partFileChanged = {});

} // namespace reportengine::AtomicFile
