#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

// The bytes of one exchange as they went out and came back, for whoever watches the
// link (the command-line trace, a link monitor). The masters copy into it only while
// ActiveFrameCapture points at one, so an exchange nobody watches copies nothing.
struct FrameCapture {
    static constexpr int MaxBytes = 260; // above either master's largest frame

    std::array<std::uint8_t, MaxBytes> request{};
    int requestSize = 0;
    std::array<std::uint8_t, MaxBytes> reply{};
    int replySize = 0; // 0 when nothing of a reply was kept

    void clear() { requestSize = replySize = 0; }
};

// Set by RegisterAccess around an exchange it observes; null otherwise.
inline FrameCapture* ActiveFrameCapture = nullptr;

namespace FrameCaptureDetail
{
inline void Keep(std::array<std::uint8_t, FrameCapture::MaxBytes>& to, int& size,
                 const std::uint8_t* data, int length)
{
    size = std::clamp(length, 0, FrameCapture::MaxBytes);
    if (size > 0) std::memcpy(to.data(), data, static_cast<std::size_t>(size));
}
} // namespace FrameCaptureDetail

inline void CaptureRequest(const std::uint8_t* data, int length)
{
    if (ActiveFrameCapture)
        FrameCaptureDetail::Keep(ActiveFrameCapture->request, ActiveFrameCapture->requestSize, data,
                                 length);
}

inline void CaptureReply(const std::uint8_t* data, int length)
{
    if (ActiveFrameCapture)
        FrameCaptureDetail::Keep(ActiveFrameCapture->reply, ActiveFrameCapture->replySize, data,
                                 length);
}
