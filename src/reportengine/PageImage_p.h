#pragma once
// A page as a picture, for the screen: white paper, antialiased.
#include "PageModel.h"

#include <QImage>

namespace reportengine::PageImage {

// The picture of page, whose fonts and images are those of resources, at
// dotsPerInch.
QImage render(const Page &page, const PageResources &resources, double dotsPerInch);

} // namespace reportengine::PageImage
