/*
 * Holds one link to a unit. registers_ takes serial_, comms_ and tcp_ at construction, so they are
 * declared ahead of it. open sets serial_ and opens either the TCP client or a newly allocated
 * serial component, and identify is meant to follow a successful open. The destructor closes and
 * deletes any serial component and closes the TCP client.
 */
#include "cli/UnitSession.h"

#include "link/ModBusTCPPro.h"
#include "link/VexlComms.h"
#include "session/UnitLink.h"
#include "unit/ExchangeFailure.h"

UnitSession::UnitSession() : registers_(serial_, comms_, tcp_) {}

UnitSession::~UnitSession()
{
    if (comms_) {
        comms_->ClosePort();
        delete comms_;
    }
    tcp_.close();
}

QString UnitSession::open(const LinkChoice& link)
{
    serial_ = link.serial();
    if (!serial_) {
        if (OpenUnitNetworkLink(tcp_, link.address, link.port)) return {};
        return NotRespondingMessage(link.address);
    }
    comms_ = link.kind == LinkChoice::Kind::ComPort ? NewUnitSerialPort(link.comNumber, nullptr)
                                                    : NewUnitSerialPort(link.device, nullptr);
    const SerialOpening opening = OpenUnitSerialPort(*comms_);
    if (opening.opened()) return {};
    delete comms_;
    // Cleared so the destructor does not close or delete the freed component again.
    comms_ = nullptr;
    return opening.message;
}

QString UnitSession::identify()
{
    if (serial_) ReadIdentification(registers_);
    id_ = ReadIdentification(registers_);
    if (id_.accepted()) {
        // As the window numbers a network connection's exchanges after identifying.
        if (!serial_) TransactionId = 1;
        return {};
    }
    // The refusal message is built from the reported product code, plus the result and the last
    // exception code.
    return ExchangeFailure::WithReason(RefusalMessage(id_.productCode), id_.result,
                                       registers_.LastExceptionCode());
}
