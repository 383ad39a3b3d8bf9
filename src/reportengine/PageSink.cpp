/*
 * PageCollector keeps pages as they arrive, and on finish takes the final resources and binds late
 * texts; replay feeds copies of a model's pages to any sink, then finishes it.
 */
#include "PageSink.h"

namespace reportengine {

void PageCollector::addPage(Page &&page, const PageResources &)
{
    model_.pages.push_back(std::move(page));
}

void PageCollector::finish(int pageCount, const PageResources &resources)
{
    model_.adoptResources(resources);
    model_.bindPageCount(pageCount);
}

int replay(const PageModel &model, PageSink &sink)
{
    for (const Page &page : model.pages) {
        Page copy = page;
        sink.addPage(std::move(copy), model.resources);
    }
    sink.finish(model.pageCount(), model.resources);
    return model.pageCount();
}

} // namespace reportengine
