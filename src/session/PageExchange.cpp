/*
 * ExchangeSteps sends each request through RegisterAccess and records it in one ExchangeOutcome. A
 * reply counts as a step done. Anything else stores the block, the result and the exception code,
 * and every later read or write then returns false without exchanging.
 */
#include "session/PageExchange.h"

#include "session/RegisterAccess.h"
#include "unit/ExchangeFailure.h"

QString ExchangeOutcome::reason() const
{
    return ok() ? QString() : ExchangeFailure::Reason(result, exceptionCode);
}

bool ExchangeSteps::record(const RegisterMap::Block& block, int result)
{
    if (result == ResultCode::Reply) {
        ++outcome_.done;
        return true;
    }
    // Setting failedBlock is what makes ok() false, so this one assignment stops all further
    // steps.
    outcome_.failedBlock = block;
    outcome_.result = result;
    // Taken straight after the failed request, before any other exchange can replace it.
    outcome_.exceptionCode = registers_.LastExceptionCode();
    return false;
}

bool ExchangeSteps::read(const RegisterMap::Block& block, std::uint16_t* values)
{
    if (!outcome_.ok()) return false;
    return record(block, registers_.ReadRegisters(block.unit, RegisterMap::FnRead, block.start,
                                                  block.count, values));
}

bool ExchangeSteps::write(const RegisterMap::Block& block, const std::uint16_t* values,
                          std::uint8_t function)
{
    if (!outcome_.ok()) return false;
    return record(
        block, registers_.WriteRegisters(block.unit, function, block.start, block.count, values));
}

bool ExchangeSteps::writeOne(int unit, std::uint16_t reg, std::uint16_t value)
{
    if (!outcome_.ok()) return false;
    return record(RegisterMap::Block{unit, reg, 1},
                  registers_.WriteRegister(unit, RegisterMap::FnWriteOne, reg, value));
}
