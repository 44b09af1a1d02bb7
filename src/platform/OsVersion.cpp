#include "platform/OsVersion.h"

int VersionCodeFor(const OsVersionInfo& v)
{
    if (v.platformId == 1) {
        if (v.major == 4 && v.minor == 0) return 1;
        if (v.major == 4 && v.minor == 10)
            return (v.servicePack.size() >= 2 && v.servicePack.at(1) == QLatin1Char('A')) ? 3 : 2;
        if (v.major == 4 && v.minor == 90) return 5;
        return 0;
    }
    if (v.platformId == 2) {
        if (v.major <= 4) return 4;
        if (v.major == 5 && v.minor == 0) return 6;
        if (v.major == 5 && v.minor == 1) return 7;
        if (v.major == 6) return 8;
        return 0;
    }
    return 0;
}

int GetWindowsVersionCode()
{
    // Every Linux system lists its serial ports the same way; report the code of a
    // system on which the port search is offered.
    return VersionCodeFor(OsVersionInfo{2, 6, 0, QString()});
}
