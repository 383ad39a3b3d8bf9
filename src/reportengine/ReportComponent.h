#pragma once
// Base of everything in a template that has a name: elements, regions,
// sub-reports, bands, groups and reports. Report::find<T>(name) looks any of
// them up, so report code can change captions, colours and visibility (for
// instance from a band's before-print event).
#include <QString>

namespace reportengine {

class ReportComponent {
public:
    explicit ReportComponent(QString name = QString()) : name_(std::move(name)) {}
    virtual ~ReportComponent() = default;
    ReportComponent(const ReportComponent &) = delete;
    ReportComponent &operator=(const ReportComponent &) = delete;

    QString name() const { return name_; }
    // Invisible components print nothing and take no room (a hidden band is
    // skipped; a hidden element or region leaves no item on the page).
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // Free integer for report code (e.g. "logo already loaded").
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

private:
    QString name_;
    bool visible_ = true;
    int tag_ = 0;
};

} // namespace reportengine
