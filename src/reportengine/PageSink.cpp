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

} // namespace reportengine
