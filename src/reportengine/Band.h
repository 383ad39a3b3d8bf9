#pragma once
// A band: a horizontal strip of elements printed as one unit.
#include "ReportElements.h"

#include <functional>

namespace reportengine {

class Report;

enum class BandKind {
    Title,        // once, at the start of the report (before the first column header)
    PageHeader,   // top of every page (main report only)
    ColumnHeader, // top of every page of the main report; for a child report in
                  // spanning mode, top of every column on every page
    Detail,       // once per row of the report's pipeline
    ColumnFooter, // end of every column (at its bottom when alignToBottom)
    PageFooter,   // bottom of every page (main report only)
    Summary,      // once, after the last row (optionally on a new page)
    GroupHeader,  // at the start of every group (see Group)
    GroupFooter,  // at the end of every group
};

class Band : public ReportComponent, public ElementContainer {
public:
    Band(Report *report, BandKind kind, QString name, double heightMm)
        : ReportComponent(std::move(name)), report_(report), kind_(kind), height_(heightMm)
    {}

    Report *report() const { return report_; }
    BandKind kind() const { return kind_; }
    double heightMm() const { return height_; }
    void setHeightMm(double mm) { height_ = mm; }

    // Growing band: taller when its content stretches. A fixed band keeps
    // its height (a stretching element then overflows its bottom).
    bool stretch() const { return stretch_; }
    void setStretch(bool on) { stretch_ = on; }

    // Summary band: start on a new page.
    bool newPage() const { return newPage_; }
    void setNewPage(bool on) { newPage_ = on; }
    // Column footer: print at the bottom of the column instead of right
    // after the last band.
    bool alignToBottom() const { return alignToBottom_; }
    void setAlignToBottom(bool on) { alignToBottom_ = on; }

    // Where the band prints, an entry of the document's outline starts (a
    // bookmark of the PDF, an entry of the viewer's list of parts). Its
    // title is what titleFrom (an element of this band) prints, or, when
    // that prints nothing, the fixed title. A band with neither starts none.
    void setOutlineTitle(const QString &title) { outlineTitle_ = title; }
    QString outlineTitle() const { return outlineTitle_; }
    void setOutlineTitleFrom(const TextElement *titleFrom) { outlineTitleFrom_ = titleFrom; }
    const TextElement *outlineTitleFrom() const { return outlineTitleFrom_; }

    // Called just before every print of the band (before its elements read
    // their values), so it can set captions, colours and visibility and
    // re-query data. Exceptions leave Report::generate() unchanged.
    // Setting the band itself invisible here skips this print of the band.
    void setBeforePrint(std::function<void()> handler) { beforePrint_ = std::move(handler); }
    const std::function<void()> &beforePrint() const { return beforePrint_; }

private:
    Report *report_;
    BandKind kind_;
    double height_;
    bool stretch_ = false;
    bool newPage_ = false;
    bool alignToBottom_ = false;
    QString outlineTitle_;
    const TextElement *outlineTitleFrom_ = nullptr;
    std::function<void()> beforePrint_;
};

} // namespace reportengine
