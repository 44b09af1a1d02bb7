/*
 * Answers "--help" or "--version" when either is the first argument, writing the usage text or
 * version line to the given stream and returning exit code 0. Any other command line returns no
 * value, so the program goes on to its windows. Only the first argument is looked at, so "--help"
 * after a service code is not answered.
 */
#include "window/CommandLine.h"

#include "platform/VersionResource.h"

namespace
{

const char* const Usage =
    "Usage: vm_krx_cfg [SERVICE-CODE]\n"
    "       vm_krx_cfg --help | --version\n"
    "\n"
    "Configuration and diagnostics tool for the KRX-50 gateway unit: connect over a\n"
    "serial line (Modbus RTU, 9600 8N1) or the network (Modbus TCP, port 502), read and\n"
    "write the unit's settings, watch its status, restart it, ping it.\n"
    "\n"
    "  SERVICE-CODE  optional; unlocks the service functions (programming the MAC\n"
    "                address). Ask your supplier for it.\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Settings: VM_KRX_Cfg.Ini in the directory the tool is started from (section\n"
    "Options, keys Comms_Port and IP_Address).\n"
    "\n"
    "Serial ports: COMn is the device that the environment variable KRX_COMn names,\n"
    "for example KRX_COM1=/dev/ttyUSB0; without it, COM1 to COM32 go to the serial\n"
    "ports and the USB serial adapters present (\"Find Installed COM Ports\" lists them).\n"
    "\n"
    "More in README.md, beside the program's source.\n";

} // namespace

std::optional<int> AnswerInfoRequest(const QStringList& arguments, QTextStream& out)
{
    // Entry 0 is the program's own name, so fewer than two entries means there is nothing to
    // answer.
    if (arguments.size() < 2) return std::nullopt;
    const QString& first = arguments.at(1);
    if (first == QStringLiteral("--help")) {
        out << Usage;
        // Flushed here because the program ends with the returned code right after.
        out.flush();
        return 0;
    }
    if (first == QStringLiteral("--version")) {
        out << VersionText(QStringLiteral("vm_krx_cfg"));
        out.flush();
        return 0;
    }
    return std::nullopt;
}
