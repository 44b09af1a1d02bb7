#include "link/ModBusPro.h"

#include "link/FrameCapture.h"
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
constexpr std::uint16_t ExceptionReplySize = 1 + ExceptionReplyAfter; // unit byte first

std::uint8_t lastExceptionCode = 0;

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

// The last two bytes are the CRC of the ones before them, low byte first.
bool CrcRight(const std::uint8_t* frame, std::uint16_t length)
{
    if (length < 3) return false;
    const std::uint16_t crc = RtuCrc16(frame, 0, static_cast<std::uint16_t>(length - 3));
    return frame[length - 2] == (crc & 0xFF) && frame[length - 1] == (crc >> 8);
}

using ReplyBuffer = std::uint8_t[ReplyBufferSize + 1];

// The normal and the exception reply, attached to the component for one exchange.
// The component may be deleted by a handler that runs during the wait; from then
// on the exchange leaves it alone and fails.
class ReplyConditions
{
public:
    ReplyConditions(TVexlComms& comms, std::uint8_t unit, std::uint8_t function,
                    std::uint16_t normalAfter)
        : comms(&comms), normalSize(static_cast<std::uint16_t>(1 + normalAfter))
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

    // A reply counts only as exactly one frame with a right CRC: line noise can match
    // the conditions, and nothing else tells it from an answer. The reply is copied to
    // `reply`, unit byte first.
    int Exchange(const std::uint8_t* frame, std::uint16_t length, std::uint16_t timeout,
                 ReplyBuffer& reply)
    {
        comms->Transmit(frame, length, timeout);
        CaptureRequest(frame, length);
        const int state = comms->WaitReply();
        if (!comms) return ResultCode::Failure;
        if (state == ResultCode::NoReply) return state;
        if (state != ResultCode::Reply && state != ResultCode::Exception)
            return ResultCode::Failure;
        const std::uint16_t size = state == ResultCode::Reply ? normalSize : ExceptionReplySize;
        const std::uint16_t got =
            comms->CopyMessage(static_cast<std::uint16_t>(state), reply, ReplyCopyMax, 0, -1, -1);
        CaptureReply(reply, got);
        const bool whole = got == size && CrcRight(reply, got);
        if (whole && state == ResultCode::Exception) lastExceptionCode = reply[2];
        return whole ? state : ResultCode::Failure;
    }

private:
    QPointer<TVexlComms> comms;
    const std::uint16_t normalSize;
    TRxCondition list;
};

// An exchange asked for inside another one's wait fails at once and leaves that one alone.
bool Usable(const TVexlComms* comms)
{
    return comms && comms->IsOpen() && !comms->Waiting();
}

// A whole reply with a right CRC; its byte count must be 2n as well.
int UnpackRead(const std::uint8_t* reply, std::uint8_t function, std::uint16_t count,
               std::uint16_t* values)
{
    if (reply[1] != function || reply[2] != 2u * count) return ResultCode::Failure;
    for (std::uint16_t i = 0; i < count; ++i)
        values[i] = static_cast<std::uint16_t>(reply[3 + 2 * i] << 8 | reply[4 + 2 * i]);
    return ResultCode::Reply;
}

} // namespace

std::uint8_t RtuLastExceptionCode()
{
    return lastExceptionCode;
}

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
    ReplyBuffer reply;
    const int result = conditions.Exchange(frame, length, timeout, reply);
    if (result != ResultCode::Reply) return result;
    return UnpackRead(reply, function, count, values);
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
    ReplyBuffer reply;
    return conditions.Exchange(frame, length, timeout, reply);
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
    ReplyBuffer reply;
    return conditions.Exchange(frame, length, timeout, reply);
}
