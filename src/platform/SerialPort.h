#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The operating-system side of a serial port: a terminal device opened raw,
// exclusive and non-blocking, and the burst reader its receive thread runs.

enum class SerialOpenResult {
    Opened,
    Failed,      // absent, no permission, or already open elsewhere
    NotTerminal, // opened, but it is no terminal device (a regular file, say)
};

// Ordinals as the component's StopBits and Parity properties give them.
struct SerialLine {
    std::uint32_t baudRate = 9600;
    std::uint8_t dataBits = 8;
    int stopBits = 0; // 0: 1, 1: 1.5, 2: 2
    int parity = 0;   // 0: none, 1: odd, 2: even, 3: mark, 4: space
};

struct termios;
// Raw mode with the given line settings put into tio; the rest of tio stays.
void ApplyLine(termios& tio, const SerialLine& line);

class SerialDevice
{
public:
    SerialDevice() = default;
    ~SerialDevice() { Close(); }
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    SerialOpenResult Open(const std::string& path);
    // Why the last Open did not succeed, as an errno value (EBUSY when another
    // program holds the lock, ENOTTY for a device that is no terminal); 0 after success.
    int OpenError() const { return openError; }
    void Close();
    bool IsOpen() const { return fd >= 0; }
    int Handle() const { return fd; }

    // Raw mode with the given line settings; everything else stays as the device had it.
    bool Configure(const SerialLine& line);
    void Purge(); // both directions, pending output discarded
    // One non-blocking write; true only when every byte was taken at once.
    bool Write(const std::uint8_t* bytes, std::size_t length);

private:
    int fd = -1;
    int openError = 0;
};

// The reason an open failed, in the user's words: missing, in use, no permission
// (with the way into the dialout group), not a serial device, or the system's text.
std::string DescribeOpenError(int error);

// Discards what has been received and not read yet.
void PurgeReceive(int deviceFd);

// An eventfd the event thread signals to wake the receive thread out of poll().
class WakeUpSignal
{
public:
    WakeUpSignal() = default;
    ~WakeUpSignal() { Close(); }
    WakeUpSignal(const WakeUpSignal&) = delete;
    WakeUpSignal& operator=(const WakeUpSignal&) = delete;

    bool Open();
    void Close();
    void Signal();
    int Handle() const { return fd; }

private:
    int fd = -1;
};

constexpr std::size_t BurstMax = 16384;

enum class BurstReadEnd {
    Stopped,  // the wake-up descriptor was signalled
    HungUp,   // the far side went away (POLLHUP, read of 0 bytes, EIO)
    Failed,   // poll or read failed otherwise
    Rejected, // the sink refused a burst
};

// Delivers one burst of received bytes; false ends the reader.
using BurstSink = std::function<bool(const std::uint8_t* bytes, std::size_t length)>;

// Sleeps in poll() on the device and the wake-up descriptor and hands whatever one
// read gets (up to BurstMax bytes) to the sink at once: the receiver, not the reader,
// judges when a reply is complete, so no byte waits for the line to go quiet.
// Never returns while the line is merely quiet; returns on a stop, a hang-up or an error.
BurstReadEnd ReadBursts(int deviceFd, int wakeFd, const BurstSink& sink);
