#pragma once
#include <QString>
#include <array>
#include <cstdint>

class TcpClient;

// Numbers every Modbus TCP request of the program. Advances by one after every
// exchange, whatever its outcome, and wraps.
extern std::uint16_t TransactionId;

// Each exchange sends one request on the open connection, waits at most
// timeout x 100 ms for the reply and returns a ResultCode. values is written only
// when the result is ResultCode::Reply. A read asks for at most 123 registers and a
// block write carries at most 121; larger counts fail without sending. Bytes waiting
// before a request, and whole late replies to the last 16 exchanges, are passed over.
int TcpReadRegisters(TcpClient& client, int unit, std::uint8_t function, std::uint16_t start,
                     std::uint16_t count, std::uint16_t timeout, std::uint16_t* values);
int TcpWriteRegister(TcpClient& client, int unit, std::uint8_t function, std::uint16_t reg,
                     std::uint16_t value, std::uint16_t timeout);
int TcpWriteRegisters(TcpClient& client, int unit, std::uint8_t function, std::uint16_t start,
                      std::uint16_t count, const std::uint16_t* values, std::uint16_t timeout);

// The unit's exception code of the last exchange that returned ResultCode::Exception
// (0 when the reply ended before it); meaningless after any other result.
std::uint8_t TcpLastExceptionCode();

// "a.b.c.d" with each part 0..255. On false, parts may hold what was stored before
// the failure.
bool ParseDottedQuad(const QString& text, std::array<int, 4>& parts);
