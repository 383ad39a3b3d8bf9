#include "PageSink.h"

namespace reportengine {

void PageCollector::addPage(Page &&page, const PageModel &)
{
    model_.pages.push_back(std::move(page));
}

void PageCollector::finish(int pageCount, const PageModel &resources)
{
    model_.fonts = resources.fonts;
    model_.images = resources.images;
    model_.locale = resources.locale;
    for (int i = 0; i < int(model_.pages.size()); ++i)
        model_.pages[size_t(i)].bindPageCount(i + 1, pageCount, model_.locale);
}

} // namespace reportengine
