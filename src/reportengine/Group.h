#pragma once
// A group of consecutive rows that share the value of a field. The report's
// rows must come sorted by the group fields. Groups of a report nest in the
// order they are added (the first is the outermost).
#include "Band.h"

#include <memory>

namespace reportengine {

class PipelineSource;
class Report;

class Group : public ReportComponent {
public:
    Group(Report *report, QString name, QString fieldName, PipelineSource *pipeline)
        : ReportComponent(std::move(name)), report_(report), field_(std::move(fieldName)), pipeline_(pipeline)
    {}

    Report *report() const { return report_; }
    QString fieldName() const { return field_; }
    // nullptr: the report's own pipeline.
    PipelineSource *pipeline() const { return pipeline_; }

    // Optional bands (created on demand; nullptr until then).
    Band *addHeader(const QString &name, double heightMm);
    Band *addFooter(const QString &name, double heightMm);
    Band *header() const { return header_.get(); }
    Band *footer() const { return footer_.get(); }

    // Every group after the first starts on a new page.
    bool newPage() const { return newPage_; }
    void setNewPage(bool on) { newPage_ = on; }
    // Header, rows and footer go on one column/page: a group that does not
    // fit in the space left starts on the next column or page (a group
    // larger than a whole column is split as usual).
    bool keepTogether() const { return keepTogether_; }
    void setKeepTogether(bool on) { keepTogether_ = on; }
    // A kept-together group cut across columns keeps at least this many of
    // its rows on each side of every cut (0: no minimum); one with fewer
    // than twice as many rows is not cut but moved whole, unless no column
    // holds it.
    int minRowsAtCut() const { return minRowsAtCut_; }
    void setMinRowsAtCut(int rows) { minRowsAtCut_ = rows; }
    // The header prints again at the top of every page the group goes on
    // to (below the page's column heading): the same block as where the group
    // started, with its band event not run again, and without starting
    // another outline entry.
    bool reprintHeader() const { return reprintHeader_; }
    void setReprintHeader(bool on) { reprintHeader_ = on; }

private:
    Report *report_;
    QString field_;
    PipelineSource *pipeline_;
    std::unique_ptr<Band> header_;
    std::unique_ptr<Band> footer_;
    bool newPage_ = false;
    bool keepTogether_ = false;
    int minRowsAtCut_ = 0;
    bool reprintHeader_ = false;
};

} // namespace reportengine
