#pragma once
// Writes a file that appears complete or not at all. The bytes go to a
// hidden part file beside the target, ".NAME.<pid>.XXXXXX.part", which takes
// the target's name only once it is complete and is removed when the writing
// fails; an existing target stays untouched until then. The part file's name
// carries the writer's process id and the writer holds a lock on it, so a
// later write of the same target can tell the part file of a writer that is
// gone (killed, or the machine stopped) from one being written, and removes
// it. A target that is a symbolic link is written where the link leads, and
// the link stays, as long as a plain write through the link would be let in
// (the system's rules on following links apply). Only a regular file is
// replaced: a folder, a device, a FIFO or a socket as the target is refused,
// and so is a file protect() names.
#include "R08Error.h"

#include <QString>
#include <functional>

namespace support::AtomicFile {

// A file that could not be written or put in place (what() names it).
class FileError : public R08Error {
public:
    using R08Error::R08Error;
};

// Hears the part file's path once it exists, and an empty text once it is
// gone (renamed into place or removed).
using PartFileObserver = std::function<void(const QString &part)>;

// A file no write may replace, whatever name the target is given (the
// program's connection and settings files: a report saved over one by
// mistake would lose it); what names it in the refusal ("o arquivo de
// conexão"). Compared by device and inode when a target is checked, so a
// hard link, a symbolic link or another spelling of the name counts.
void protect(const QString &path, const QString &what);

// What stands in the way of writing a file at path, found before any work is
// done (folder missing or not writable, a target that is no regular file or
// is protected, a link the system does not let a write follow, a name too
// long for the part file), or "".
QString targetProblem(const QString &path);

// Whether writes at a and at b would end in the same file (a link to the
// other, a hard link or another spelling of the name counts).
bool sameTarget(const QString &a, const QString &b);

// Writes a file at path through fill, which is given the path of the part
// file to fill (it exists, empty). An existing target keeps its mode, a new
// one gets the mode the umask gives. What fill throws goes on, the part file
// removed. Throws FileError naming path and the reason when the target may
// not be replaced (checked before fill is called) or the part file cannot be
// made or put in place.
void write(const QString &path, const std::function<void(const QString &part)> &fill,
           const PartFileObserver &partFileChanged = {});

} // namespace support::AtomicFile
