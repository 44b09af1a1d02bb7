#include "platform/VersionResource.h"

#include "BuildVersion.h"

VersionResource ProgramVersionResource()
{
    return {QString::fromUtf8(KRX_FILE_VERSION), QString::fromUtf8(KRX_LEGAL_COPYRIGHT),
            KRX_FILE_FLAGS, KRX_FILE_FLAGS_MASK};
}

QString ProgramReleaseVersion()
{
    return QStringLiteral(KRX_PROJECT_VERSION);
}
