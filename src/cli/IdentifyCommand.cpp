// krx-cfg LINK identify: product code, firmware and MAC address, as the Network page
// shows them.
#include "cli/Command.h"
#include "cli/Commands.h"
#include "cli/Exit.h"
#include "cli/UnitSession.h"
#include "link/ResultCode.h"
#include "unit/ExchangeFailure.h"
#include "unit/RegisterMap.h"
#include "unit/UnitIdentity.h"

#include <CLI/CLI.hpp>

namespace
{
// One register read fetches the identity and MAC block, which is then decoded. No other page is
// read.
int identify(CommandContext& c)
{
    using namespace RegisterMap;
    std::array<std::uint16_t, UnitIdentity::RegisterCount> regs{};
    // Ties the register map's block size to the decoder's expected count, so a change to either
    // one fails to compile instead of reading a wrong length.
    static_assert(IdentityAndMac.count == UnitIdentity::RegisterCount);
    const int result = c.unit.registers().ReadRegisters(
        IdentityAndMac.unit, FnRead, IdentityAndMac.start, IdentityAndMac.count, regs.data());
    // Any result other than a reply exits with UnitFailure. The message adds the reason taken from
    // the result code and the unit's last exception code.
    if (result != ResultCode::Reply)
        return Fail(Exit::UnitFailure,
                    ExchangeFailure::WithReason(QStringLiteral("Unable To Read The MAC Address."),
                                                result, c.unit.registers().LastExceptionCode()));
    const UnitIdentity id = UnitIdentity::Decode(regs);
    if (c.json) {
        // JSON gives the raw product code and firmware numbers as well as the labels. The text
        // form shows the product code and the labels.
        PrintJson({{QStringLiteral("productCode"), int(id.productCode)},
                   {QStringLiteral("firmware"), int(id.firmware)},
                   {QStringLiteral("firmwareLabel"), id.firmwareLabel()},
                   {QStringLiteral("mac"), id.mac.label()}});
    } else {
        PrintText(QStringLiteral("Product code: %1\nFirmware:     %2\nMAC address:  %3\n")
                      .arg(id.productCode)
                      .arg(id.firmwareLabel(), id.mac.label()));
    }
    return Exit::Success;
}
} // namespace

void AddIdentifyCommand(CLI::App& app, CommandTable& table)
{
    table.add(
        app.add_subcommand("identify", "Show the unit's product code, firmware and MAC address"),
        identify);
}
