#pragma once
#include "link/ResultCode.h"
#include "unit/RegisterMap.h"

#include <QString>
#include <cstdint>
#include <optional>

class RegisterAccess;

// How a page's exchanges with the unit ended: every step went through, or the first
// that did not, which ends them. A step is one request: a block read or written, or
// one register written; steps count from 0 in the page's order.
struct ExchangeOutcome {
    int done = 0; // the steps that went through
    // The failed step's block (a single register as a block of one); none when all went.
    std::optional<RegisterMap::Block> failedBlock;
    int result = ResultCode::Reply; // the master's result code of the failed step
    int exceptionCode = 0;          // the unit's code, after ResultCode::Exception only

    bool ok() const { return !failedBlock; }
    // Whether step n went through: what a read that failed part-way may still show.
    bool passed(int step) const { return step < done; }
    // Why it failed, for the second line of a failure message; empty when ok.
    QString reason() const;
};

// Runs a page's steps in order over the current link and keeps the outcome: once a step
// failed, the next ones exchange nothing.
class ExchangeSteps
{
public:
    explicit ExchangeSteps(RegisterAccess& registers) : registers_(registers) {}

    // Function 107 into values (the block's count).
    bool read(const RegisterMap::Block& block, std::uint16_t* values);
    // Function 109, or the one given (104 for the MAC address).
    bool write(const RegisterMap::Block& block, const std::uint16_t* values,
               std::uint8_t function = RegisterMap::FnWriteBlock);
    // Function 103: one register.
    bool writeOne(int unit, std::uint16_t reg, std::uint16_t value);

    const ExchangeOutcome& outcome() const { return outcome_; }

private:
    bool record(const RegisterMap::Block& block, int result);

    RegisterAccess& registers_;
    ExchangeOutcome outcome_;
};
