#pragma once
#include <QString>
#include <cstdint>

// What the program's version resource holds: the file version, the copyright text
// and the fixed file flags with their mask.
struct VersionResource {
    static constexpr std::uint32_t PreRelease = 0x2;

    QString fileVersion;    // "1.0.3.27"; a build without a number is build 0
    QString legalCopyright; // the project's own unless the build gave one
    std::uint32_t fileFlags = 0;
    std::uint32_t fileFlagsMask = 0;
};

// This program's, as the build configured it.
VersionResource ProgramVersionResource();
// The project's own version, "1.0.0", which every build has.
QString ProgramReleaseVersion();
// What "--version" prints for the named program, every line ended: the release version,
// the file version, a pre-release mark, and the copyright line.
QString VersionText(const QString& program);
