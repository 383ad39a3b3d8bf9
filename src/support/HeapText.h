#pragma once
// Texts that Qt keeps in its process-wide caches (font families in the font
// cache and font database, icon names in the icon cache) must own their
// characters. A QStringLiteral's characters lie in the read-only data of the
// binary that holds it; when that binary is a plug-in that the host unloads,
// such a cache entry points into unmapped memory, and the next lookup reads
// it. A copy made with heapText() lives on the heap as long as Qt keeps it.
#include <QString>

namespace support {

inline QString heapText(QString text)
{
    text.detach(); // a literal's text is never "detached": this copies it
    return text;
}

} // namespace support
