#pragma once
// What tests read off generated pages.
#include "PageModel.h"

#include <QStringList>

// All texts of a page (0-based), top to bottom then left to right; none for
// a page that does not exist.
QStringList textsOf(const reportengine::PageModel &model, int page);
// The number of Text items on all pages whose text equals text.
int countText(const reportengine::PageModel &model, const QString &text);
