#pragma once
#include <QString>

struct SharedState;

// The settings file "VM_KRX_Cfg.Ini" in SettingsDir: the last COM port and the last
// IP address, section "Options".
namespace Settings
{
QString FileName();
QString FilePath(const SharedState& state);
// The settings directory for a working directory: always ends in a separator.
QString DirFor(const QString& workingDirectory);

// Fills CommPortNumber, UnitAddressText and UnitOctets; creates the file with the
// defaults when it is missing. A file that cannot be created leaves the defaults.
void ReadSettings(SharedState& state);
// False when the file cannot be written; the program goes on without it.
bool WriteSettings(const SharedState& state);
} // namespace Settings
