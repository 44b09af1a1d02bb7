#pragma once
#include "cli/LinkOptions.h"
#include "platform/TcpClient.h"
#include "session/Identification.h"
#include "session/RegisterAccess.h"

#include <QString>

class TVexlComms;

// One unit over one link for the length of a command: the link, the register access
// every command exchanges through, and the identification that comes first.
class UnitSession
{
public:
    UnitSession();
    ~UnitSession();
    UnitSession(const UnitSession&) = delete;
    UnitSession& operator=(const UnitSession&) = delete;

    // Opens the link; on failure, the message to show (the window's).
    QString open(const LinkChoice& link);
    // Identifies the unit as the window does on connecting; on a serial line just
    // opened the first answer is not trusted, so it asks twice. Empty when the unit is
    // a KRX-50, else the window's refusal with the reason.
    QString identify();

    RegisterAccess& registers() { return registers_; }
    const Identification& identification() const { return id_; }
    bool serial() const { return serial_; }

private:
    bool serial_ = false;
    TVexlComms* comms_ = nullptr;
    TcpClient tcp_;
    RegisterAccess registers_;
    Identification id_;
};
