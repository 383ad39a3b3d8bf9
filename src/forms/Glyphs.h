#pragma once
// Small glyphs for the tool buttons that the style's standard icons cannot
// say: a printer, a page under a magnifying glass (preview), pages one below
// the other (continuous pages), the marks of a list (all marked, none
// marked, marks swapped), a bar chart. Drawn with QPainter, so
// they look the same on every desktop.
#include <QIcon>

namespace Glyphs {

QIcon printer();
QIcon preview();
QIcon continuousPages();
QIcon markAll();
QIcon unmarkAll();
QIcon invertMarks();
QIcon barChart();

} // namespace Glyphs
