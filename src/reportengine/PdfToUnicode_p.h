#pragma once
// The text a PDF reader copies, searches and reads aloud comes from each
// font's ToUnicode map (a CMap from glyph codes to Unicode). Qt's writer
// builds that map by asking the font, character by character from U+0000
// up, which glyph draws it, and keeps the first character it finds for each
// glyph: the tab comes before the space and is drawn with the space glyph,
// so every space of the document reads back as U+0009. The map is mended
// where the PDF is written, not worked around in a reader.
#include <QByteArray>

namespace reportengine::PdfToUnicode {

// cmap with every glyph that reads as U+0009 read as U+0020, the rest as it
// was (the mappings are written again as single-code entries). Empty when
// nothing needs to change, and when cmap is not a map this can read
// (anything but hexadecimal codes and Unicode values in its bfchar and
// bfrange sections): such a map is left as it is.
QByteArray mended(const QByteArray &cmap);

} // namespace reportengine::PdfToUnicode
