#pragma once
// Drives the real report form offscreen as an operator does: Alt+V, then
// watches the preview window until the page count is bound, and says when
// things happened (seconds from the key press).
#include <QDate>

class TF_RMapeamentoCamaraResfriamentoV6;

struct PreviewTimes {
    double windowShown = -1;      // the preview window is shown
    double firstPageVisible = -1; // page 1 is painted in the viewer
    double whole = -1;            // the page count is bound
    double maxStallMs = 0;        // longest gap between two ticks of a 10 ms timer
    int pages = 0;
};

namespace PreviewTiming {
// A new report form (owned by the caller) with line and date chosen.
TF_RMapeamentoCamaraResfriamentoV6 *openForm(double line, const QDate &date);
// Alt+V on form; the window is closed with Esc once the run is over.
PreviewTimes measure(TF_RMapeamentoCamaraResfriamentoV6 &form);
} // namespace PreviewTiming
