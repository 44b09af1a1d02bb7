/*
 * Sends the status read and its acknowledgement, one request each, and returns the master's result
 * code unchanged.
 */
#include "session/StatusExchange.h"

#include "session/RegisterAccess.h"
#include "unit/RegisterMap.h"

int ReadStatusBlock(RegisterAccess& registers, StatusBlock::Registers& block)
{
    using namespace RegisterMap;
    // Stops the build if the register count and the size of the array being filled ever differ.
    static_assert(Status.count == StatusBlock::BlockSize);
    return registers.ReadRegisters(Status.unit, FnRead, Status.start, Status.count, block.data());
}

int AcknowledgeStatus(RegisterAccess& registers)
{
    using namespace RegisterMap;
    return registers.WriteRegister(UnitNetwork, FnWriteAck, RegAck, AckValue);
}
