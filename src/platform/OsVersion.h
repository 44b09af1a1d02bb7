#pragma once
#include <QString>

// What the operating-system version query reports, in the terms the version code uses.
struct OsVersionInfo {
    int platformId = 0; // 1: the 95 family, 2: the NT family, anything else: other
    int major = 0;
    int minor = 0;
    QString servicePack;
};

// The version code (0 to 8) for a reported version.
int VersionCodeFor(const OsVersionInfo& info);

// The code of the system this runs on. Linux reports itself as a system of code 8,
// one on which COM port discovery works.
int GetWindowsVersionCode();
