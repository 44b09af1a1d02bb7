/*
 * Keeps the COM port number and the unit's IP address in an INI file under
 * SharedState::SettingsDir, so SettingsDir must be set before reading or writing; DirFor builds it
 * from a working directory. ReadSettings loads both keys into the state and replaces an unparsable
 * address with the default. When the file is absent it sets the defaults and writes them out.
 */
#include "app/Settings.h"

#include "app/SharedState.h"
#include "link/ModBusTCPPro.h"
#include "platform/IniFile.h"
#include "unit/IntegerText.h"

#include <QDir>

namespace
{
const QString Section = QStringLiteral("Options");
const QString PortKey = QStringLiteral("Comms_Port");
const QString AddressKey = QStringLiteral("IP_Address");
const QString DefaultAddress = QStringLiteral("192.168.1.1");
} // namespace

QString Settings::FileName()
{
    return QStringLiteral("VM_KRX_Cfg.Ini");
}

QString Settings::FilePath(const SharedState& state)
{
    return state.SettingsDir + FileName();
}

QString Settings::DirFor(const QString& workingDirectory)
{
    QString dir = QDir::toNativeSeparators(workingDirectory);
    // The separator is added only when it is missing, so FilePath's plain concatenation always
    // names a file inside the directory: "/opt/cfg" becomes "/opt/cfg/".
    if (!dir.endsWith(QDir::separator())) dir += QDir::separator();
    return dir;
}

void Settings::ReadSettings(SharedState& state)
{
    IniFile ini(FilePath(state));
    if (ini.exists()) {
        state.CommPortNumber = IntegerTextOr(ini.readString(Section, PortKey, QString()), 1);
        state.UnitAddressText = ini.readString(Section, AddressKey, DefaultAddress);
        // An address that does not parse as a dotted quad is replaced by the default and parsed
        // again, so UnitAddressText and UnitOctets stay in step.
        if (!ParseDottedQuad(state.UnitAddressText, state.UnitOctets)) {
            state.UnitAddressText = DefaultAddress;
            ParseDottedQuad(state.UnitAddressText, state.UnitOctets);
        }
        return;
    }
    // These defaults match SharedState's own initial values. WriteSettings then creates the file
    // with them, and its result is ignored.
    state.CommPortNumber = 1;
    state.UnitAddressText = DefaultAddress;
    state.UnitOctets = {192, 168, 1, 1};
    WriteSettings(state);
}

bool Settings::WriteSettings(const SharedState& state)
{
    IniFile ini(FilePath(state));
    const bool port = ini.writeString(Section, PortKey, QString::number(state.CommPortNumber));
    const bool address = ini.writeString(Section, AddressKey, state.UnitAddressText);
    // Both writes are tried even when the first fails. The result is false if either write failed.
    return port && address;
}
