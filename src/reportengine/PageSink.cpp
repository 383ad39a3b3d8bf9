#include "PageSink.h"

namespace reportengine {

void PageCollector::addPage(Page &&page, const PageModel &)
{
    model_.pages.push_back(std::move(page));
}

void PageCollector::finish(int pageCount, const PageModel &resources)
{
    model_.adoptResources(resources);
    model_.bindPageCount(pageCount);
}

} // namespace reportengine
