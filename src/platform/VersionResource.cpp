/*
 * Builds the program's version details from values the build defines, and joins them into the text
 * that --version prints.
 */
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

QString VersionText(const QString& program)
{
    const VersionResource resource = ProgramVersionResource();
    QString text = program + QLatin1Char(' ') + ProgramReleaseVersion();
    if (!resource.fileVersion.isEmpty())
        text += QStringLiteral(" (file version ") + resource.fileVersion + QLatin1Char(')');
    // The pre-release mark appears only when the flag is set in both the flags and the mask.
    if (resource.fileFlags & resource.fileFlagsMask & VersionResource::PreRelease)
        text += QStringLiteral(", pre-release");
    text += QLatin1Char('\n');
    if (!resource.legalCopyright.isEmpty()) text += resource.legalCopyright + QLatin1Char('\n');
    return text;
}
