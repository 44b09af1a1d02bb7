#include "tools/AboutText.h"

#include "platform/VersionResource.h"

namespace
{
QString OrNotAvailable(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("N/A") : value;
}
} // namespace

AboutText AboutTextFor(const VersionResource& resource)
{
    AboutText t;
    t.title = QStringLiteral("Velmora KRX Configuration Program");
    const QString fileVersion = OrNotAvailable(resource.fileVersion);
    // Without a full stop the whole value is the build part.
    const qsizetype dot = fileVersion.lastIndexOf(u'.');
    t.version = QStringLiteral("Version ") + (dot < 0 ? QString() : fileVersion.left(dot)) +
                QStringLiteral("  Build ") + fileVersion.mid(dot + 1);
    t.copyright = OrNotAvailable(resource.legalCopyright);
    t.beta = (resource.fileFlags & resource.fileFlagsMask & VersionResource::PreRelease) != 0;
    return t;
}
