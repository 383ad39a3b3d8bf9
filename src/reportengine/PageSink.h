#pragma once
// Where the engine hands its pages, one at a time, as it finishes them.
#include "PageModel.h"

#include <functional>

namespace reportengine {

class PageSink {
public:
    virtual ~PageSink() = default;
    // The next page (0-based pages arrive in order). resources holds the
    // fonts and images its items use; they only grow during a generation.
    // An exception thrown here stops the generation and leaves it unchanged.
    virtual void addPage(Page &&page, const PageResources &resources) = 0;
    // The last page has been added: pageCount is final (0 for a report
    // without pages).
    virtual void finish(int pageCount, const PageResources &resources) = 0;
};

// Something that hands pages to the sink it is given, in order, then
// finishes it; returns the page count. A generation (Report::generate), or
// pages already made (replay).
using PageSource = std::function<int(PageSink &sink)>;

// Hands the pages of model to sink as a generation would; returns their count.
int replay(const PageModel &model, PageSink &sink);

// Keeps every page: the complete model, late texts bound.
class PageCollector : public PageSink {
public:
    void addPage(Page &&page, const PageResources &resources) override;
    void finish(int pageCount, const PageResources &resources) override;
    PageModel take() { return std::move(model_); }

private:
    PageModel model_;
};

} // namespace reportengine
