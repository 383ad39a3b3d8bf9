#pragma once
// Engine-internal helpers shared by the template classes.
#include <QFont>
#include <QString>

namespace reportengine::internal {

// Bumped whenever a component is added anywhere, so name caches know to rebuild.
quint64 &structureVersion();

// "Arial" and other Windows families mapped to an installed equivalent.
QString resolveFontFamily(const QString &family);
QFont makeFont(const QString &family, double pointSize, bool bold);

} // namespace reportengine::internal
