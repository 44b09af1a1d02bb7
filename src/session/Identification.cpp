/*
 * Reads the product code and firmware in one two-register request and keeps both at 0 unless the
 * unit replied. It also words the refusal shown for a product code that is not accepted.
 */
#include "session/Identification.h"

#include "link/ResultCode.h"
#include "session/RegisterAccess.h"

bool Identification::answered() const
{
    return result == ResultCode::Reply;
}

Identification ReadIdentification(RegisterAccess& registers)
{
    using namespace RegisterMap;
    std::uint16_t regs[2] = {};
    Identification id;
    id.result =
        registers.ReadRegisters(Identity.unit, FnRead, Identity.start, Identity.count, regs);
    if (id.answered()) {
        id.productCode = regs[0];
        id.firmware = regs[1];
    }
    return id;
}

QString RefusalMessage(std::uint16_t productCode)
{
    // Code 0 is also what a failed read leaves behind, so it reads as no reply.
    return productCode == 0
               ? QStringLiteral("No Reply From Unit. Terminating Connection...")
               : QStringLiteral("This unit is not a Velmora KRX-50. Terminating Connection...");
}
