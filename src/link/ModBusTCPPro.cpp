#include "link/ModBusTCPPro.h"

#include "link/FrameCapture.h"
#include "link/ResultCode.h"
#include "platform/TcpClient.h"

#include <algorithm>
#include <chrono>

std::uint16_t TransactionId = 0;

namespace
{

constexpr int FrameSize = 256;
constexpr int HeaderSize = 6; // transaction id, protocol id, length field
constexpr int MinReplySize = 8;
constexpr std::uint16_t MaxReadCount = (FrameSize - 9) / 2;
constexpr std::uint16_t MaxWriteCount = (FrameSize - 13) / 2;
constexpr std::uint8_t ExceptionBit = 0x80;
constexpr std::uint16_t WriteReplyLength = 6;
constexpr int WriteReplySize = 12;
// Late replies to this many exchanges before the current one are dropped unseen.
constexpr int RecentExchanges = 16;
constexpr int MinLengthField = 2; // unit and function
constexpr int MaxLengthField = FrameSize - HeaderSize;
// Bounds the drain before a request, so a peer that never stops sending cannot hold us.
constexpr int MaxDrainReceives = 64;
constexpr int ExceptionCodeAt = 8; // after the header, unit and function | 0x80

std::uint8_t lastExceptionCode = 0;

using Frame = std::array<std::uint8_t, FrameSize>;

void putWord(Frame& frame, int at, std::uint16_t value)
{
    frame[at] = static_cast<std::uint8_t>(value >> 8);
    frame[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t word(const Frame& frame, int at)
{
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

// MBAP header, unit and function; returns the frame's full size.
int startRequest(Frame& frame, int unit, std::uint8_t function, int size)
{
    putWord(frame, 0, TransactionId);
    putWord(frame, 2, 0);
    putWord(frame, 4, static_cast<std::uint16_t>(size - HeaderSize));
    frame[6] = static_cast<std::uint8_t>(unit & 0xFF);
    frame[7] = function;
    return size;
}

// The header of a late reply to one of the last few exchanges, well formed enough for
// the frame to be skipped by its own length field.
bool isLateFrame(const Frame& frame)
{
    const auto age = static_cast<std::uint16_t>(TransactionId - word(frame, 0));
    const int length = word(frame, 4);
    return age >= 1 && age <= RecentExchanges && word(frame, 2) == 0 && length >= MinLengthField &&
           length <= MaxLengthField;
}

// Nothing can be owed to a request not yet sent: bytes waiting now are left over from
// earlier exchanges (a late reply, extra bytes behind a judged one).
void drainLeftovers(TcpClient& client, Frame& scratch)
{
    for (int i = 0; i < MaxDrainReceives && client.waitForData(0); ++i)
        if (client.receive(scratch.data(), FrameSize) <= 0) return;
}

// Receives one frame at a time, never past its end, until this exchange's reply can be
// judged or the time-out ends. A frame under the current identifier is complete at its
// length field (never past `expected`), so a reply split by the network is judged
// whole; a late frame is dropped and the wait goes on; any other header is judged at
// once. -1 when no reply of this exchange arrived in time.
int collectReply(TcpClient& client, Frame& reply, int expected, std::uint16_t timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout * 100);
    int got = 0;
    bool firstWait = true;
    bool receiveFailed = false;
    for (;;) {
        int want = HeaderSize;
        if (got >= HeaderSize) {
            const int frameSize = HeaderSize + word(reply, 4);
            if (isLateFrame(reply)) {
                if (got == frameSize) {
                    got = 0;
                    continue;
                }
                want = frameSize;
            } else if (word(reply, 0) == TransactionId && word(reply, 2) == 0) {
                want = std::min(expected, frameSize);
            } else {
                break;
            }
        }
        if (got >= want) break;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 && !firstWait) break;
        firstWait = false;
        if (!client.waitForData(static_cast<int>(std::max<decltype(left)>(left, 0)))) break;
        const int more = client.receive(reply.data() + got, want - got);
        if (more <= 0) {
            receiveFailed = true;
            break;
        }
        got += more;
    }
    const bool nothingOwn = got == 0 || (got >= HeaderSize && isLateFrame(reply));
    return nothingOwn && !receiveFailed ? -1 : got;
}

// dataBytes < 0 for a write reply, whose bytes past the function are not looked at.
int judgeReply(const Frame& reply, int got, int unit, std::uint8_t function,
               std::uint16_t lengthField, int dataBytes)
{
    if (got < MinReplySize) return ResultCode::Failure;
    if (word(reply, 0) != TransactionId || word(reply, 2) != 0) return ResultCode::Failure;
    if (unit < 0 || unit > 0xFF || reply[6] != unit) return ResultCode::Failure;
    if (reply[7] != function) {
        if (reply[7] != (function | ExceptionBit)) return ResultCode::Failure;
        lastExceptionCode = got > ExceptionCodeAt ? reply[ExceptionCodeAt] : 0;
        return ResultCode::Exception;
    }
    if (word(reply, 4) != lengthField) return ResultCode::Failure;
    if (dataBytes >= 0 && (got < 9 + dataBytes || reply[8] != dataBytes))
        return ResultCode::Failure;
    return ResultCode::Reply;
}

int exchange(TcpClient& client, const Frame& request, int requestSize, Frame& reply, int replySize,
             std::uint16_t timeout)
{
    drainLeftovers(client, reply);
    client.send(request.data(), requestSize);
    CaptureRequest(request.data(), requestSize);
    const int got = collectReply(client, reply, replySize, timeout);
    if (got > 0) CaptureReply(reply.data(), got);
    return got;
}

int finish(int result)
{
    ++TransactionId;
    return result;
}

} // namespace

std::uint8_t TcpLastExceptionCode()
{
    return lastExceptionCode;
}

int TcpReadRegisters(TcpClient& client, int unit, std::uint8_t function, std::uint16_t start,
                     std::uint16_t count, std::uint16_t timeout, std::uint16_t* values)
{
    if (count > MaxReadCount) return finish(ResultCode::Failure);
    Frame request;
    Frame reply;
    const int requestSize = startRequest(request, unit, function, 12);
    putWord(request, 8, start);
    putWord(request, 10, count);

    const int dataBytes = 2 * count;
    const int got = exchange(client, request, requestSize, reply, 9 + dataBytes, timeout);
    if (got < 0) return finish(ResultCode::NoReply);
    const int result = judgeReply(reply, got, unit, function,
                                  static_cast<std::uint16_t>(3 + dataBytes), dataBytes);
    if (result == ResultCode::Reply) {
        for (int i = 0; i < count; ++i)
            values[i] = word(reply, 9 + 2 * i);
    }
    return finish(result);
}

int TcpWriteRegister(TcpClient& client, int unit, std::uint8_t function, std::uint16_t reg,
                     std::uint16_t value, std::uint16_t timeout)
{
    Frame request;
    Frame reply;
    const int requestSize = startRequest(request, unit, function, 12);
    putWord(request, 8, reg);
    putWord(request, 10, value);

    const int got = exchange(client, request, requestSize, reply, WriteReplySize, timeout);
    if (got < 0) return finish(ResultCode::NoReply);
    return finish(judgeReply(reply, got, unit, function, WriteReplyLength, -1));
}

int TcpWriteRegisters(TcpClient& client, int unit, std::uint8_t function, std::uint16_t start,
                      std::uint16_t count, const std::uint16_t* values, std::uint16_t timeout)
{
    if (count > MaxWriteCount) return finish(ResultCode::Failure);
    Frame request;
    Frame reply;
    const int requestSize = startRequest(request, unit, function, 13 + 2 * count);
    putWord(request, 8, start);
    putWord(request, 10, count);
    request[12] = static_cast<std::uint8_t>(2 * count);
    for (int i = 0; i < count; ++i)
        putWord(request, 13 + 2 * i, values[i]);

    const int got = exchange(client, request, requestSize, reply, WriteReplySize, timeout);
    if (got < 0) return finish(ResultCode::NoReply);
    return finish(judgeReply(reply, got, unit, function, WriteReplyLength, -1));
}

namespace
{

// Leading blanks, then digits only; -1 otherwise. Saturates well above 255 so long
// runs of digits cannot overflow.
int dottedPartValue(const QString& part)
{
    qsizetype i = 0;
    while (i < part.size() && part[i] == u' ')
        ++i;
    if (i == part.size()) return -1;
    int value = 0;
    for (; i < part.size(); ++i) {
        const char16_t c = part[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        value = std::min(value * 10 + (c - u'0'), 1000);
    }
    return value;
}

} // namespace

bool ParseDottedQuad(const QString& text, std::array<int, 4>& parts)
{
    if (text.size() < 7) return false;
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;

    QString part;
    int dots = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ' || (c >= u'0' && c <= u'9')) {
            part += QChar(c);
        } else if (c == u'.') {
            if (dots == 3) return false;
            parts[dots] = dottedPartValue(part);
            if (parts[dots] < 0 || parts[dots] > 255) return false;
            ++dots;
            part.clear();
        } else {
            return false;
        }
    }
    if (dots != 3) return false;
    parts[3] = dottedPartValue(part);
    return parts[3] >= 0 && parts[3] <= 255;
}
