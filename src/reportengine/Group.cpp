/*
 * Creates a group's optional header and footer bands; each call replaces any earlier band of that
 * kind and bumps the structure version so name caches rebuild.
 */
#include "Group.h"

#include "EngineInternal_p.h"

namespace reportengine {

Band *Group::addHeader(const QString &name, double heightMm)
{
    header_ = std::make_unique<Band>(report_, BandKind::GroupHeader, name, heightMm);
    ++internal::structureVersion();
    return header_.get();
}

Band *Group::addFooter(const QString &name, double heightMm)
{
    footer_ = std::make_unique<Band>(report_, BandKind::GroupFooter, name, heightMm);
    ++internal::structureVersion();
    return footer_.get();
}

} // namespace reportengine
