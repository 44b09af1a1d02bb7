#include "link/ModBusPro.h"

#include "link/ResultCode.h"
#include "link/VexlComms.h"

#include <QPointer>

namespace
{

constexpr std::uint8_t ExceptionBit = 0x80;
constexpr std::uint16_t ReplyCopyMax = 200;
constexpr std::size_t ReplyBufferSize = 256;
constexpr std::size_t WriteFrameSize = 50;
constexpr std::uint16_t WriteReplyAfter = 7;     // function, four echoed bytes, CRC
constexpr std::uint16_t ExceptionReplyAfter = 4; // function | 0x80, code, CRC

void PutWord(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value & 0xFF);
}

// CRC of frame[0 .. length-1] appended low byte first; gives the new length.
std::uint16_t AppendCrc(std::uint8_t* frame, std::uint16_t length)
{
    const std::uint16_t crc = RtuCrc16(frame, 0, static_cast<std::uint16_t>(length - 1));
    frame[length] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[length + 1] = static_cast<std::uint8_t>(crc >> 8);
    return static_cast<std::uint16_t>(length + 2);
}

// The normal and the exception reply, attached to the component for one exchange.
// The component may be deleted by a handler that runs during the wait; from then
// on the exchange leaves it alone and fails.
class ReplyConditions
{
public:
    ReplyConditions(TVexlComms& comms, std::uint8_t unit, std::uint8_t function,
                    std::uint16_t normalAfter)
        : comms(&comms)
    {
        const std::uint8_t exception = function | ExceptionBit;
        list.AddCondition(1, &unit, false, 1, &function, false, 0, 1, normalAfter);
        list.AddCondition(1, &unit, false, 1, &exception, false, 0, 1, ExceptionReplyAfter);
        comms.AttachConditions(&list);
        comms.ResetConditions();
    }
    ~ReplyConditions()
    {
        if (comms) comms->DetachConditions();
    }
    ReplyConditions(const ReplyConditions&) = delete;
    ReplyConditions& operator=(const ReplyConditions&) = delete;

    int Exchange(const std::uint8_t* frame, std::uint16_t length, std::uint16_t timeout)
    {
        comms->Transmit(frame, length, timeout);
        const int state = comms->WaitReply();
        if (!comms) return ResultCode::Failure;
        if (state == ResultCode::Reply || state == ResultCode::Exception ||
            state == ResultCode::NoReply)
            return state;
        return ResultCode::Failure;
    }

    // The component, or null once it has been deleted.
    TVexlComms* Component() const { return comms.data(); }

private:
    QPointer<TVexlComms> comms;
    TRxCondition list;
};

bool Usable(const TVexlComms* comms)
{
    return comms && comms->IsOpen();
}

// Stores the registers only from a whole, consistent reply: right CRC, byte
// count 2n and nothing behind the CRC.
int UnpackRead(const std::uint8_t* reply, std::uint16_t length, std::uint8_t function,
               std::uint16_t count, std::uint16_t* values)
{
    if (length < 5) return ResultCode::Failure;
    const std::uint16_t crc = RtuCrc16(reply, 0, static_cast<std::uint16_t>(length - 3));
    if (reply[length - 2] != (crc & 0xFF) || reply[length - 1] != (crc >> 8))
        return ResultCode::Failure;
    const unsigned byteCount = reply[2];
    if (reply[1] != function || byteCount != 2u * count || length != byteCount + 5)
        return ResultCode::Failure;
    for (std::uint16_t i = 0; i < count; ++i)
        values[i] = static_cast<std::uint16_t>(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]);
    return ResultCode::Reply;
}

} // namespace

int RtuReadRegisters(TVexlComms* comms, std::uint8_t unit, std::uint8_t function,
                     std::uint16_t start, std::uint16_t count, std::uint16_t timeout,
                     std::uint16_t* values)
{
    if (!Usable(comms) || !values || count > RtuReadMaxRegisters) return ResultCode::Failure;
    std::uint8_t frame[8] = {unit, function};
    PutWord(frame + 2, start);
    PutWord(frame + 4, count);
    const std::uint16_t length = AppendCrc(frame, 6);

    ReplyConditions conditions(*comms, unit, function, static_cast<std::uint16_t>(2 * count + 4));
    const int result = conditions.Exchange(frame, length, timeout);
    if (result != ResultCode::Reply) return result;
    std::uint8_t reply[ReplyBufferSize + 1];
    const std::uint16_t got =
        conditions.Component()->CopyMessage(1, reply, ReplyCopyMax, 0, -1, -1);
    return UnpackRead(reply, got, function, count, values);
}

int RtuWriteRegister(TVexlComms* comms, std::uint8_t unit, std::uint8_t function, std::uint16_t reg,
                     std::uint16_t value, std::uint16_t timeout)
{
    if (!Usable(comms)) return ResultCode::Failure;
    std::uint8_t frame[8] = {unit, function};
    PutWord(frame + 2, reg);
    PutWord(frame + 4, value);
    const std::uint16_t length = AppendCrc(frame, 6);

    ReplyConditions conditions(*comms, unit, function, WriteReplyAfter);
    return conditions.Exchange(frame, length, timeout);
}

int RtuWriteRegisters(TVexlComms* comms, std::uint8_t unit, std::uint8_t function,
                      std::uint16_t start, std::uint16_t count, const std::uint16_t* values,
                      std::uint16_t timeout)
{
    if (!Usable(comms) || (!values && count > 0) || count > RtuWriteMaxRegisters)
        return ResultCode::Failure;
    std::uint8_t frame[WriteFrameSize] = {unit, function};
    PutWord(frame + 2, start);
    PutWord(frame + 4, count);
    frame[6] = static_cast<std::uint8_t>(2 * count);
    for (std::uint16_t i = 0; i < count; ++i)
        PutWord(frame + 7 + 2 * i, values[i]);
    const std::uint16_t length = AppendCrc(frame, static_cast<std::uint16_t>(7 + 2 * count));

    ReplyConditions conditions(*comms, unit, function, WriteReplyAfter);
    return conditions.Exchange(frame, length, timeout);
}
