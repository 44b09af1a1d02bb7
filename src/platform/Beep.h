#pragma once
#include <functional>

// The system sounds a message box is preceded by, by kind of message.
enum class BeepKind : unsigned {
    Default = 0x00,     // information
    Hand = 0x10,        // error
    Question = 0x20,    // confirmation
    Exclamation = 0x30, // warning
    Asterisk = 0x40,    // custom
};

// Sounds the beep through the sink the application installed (Qt's beep for the
// tool) and remembers its kind, so that tests can tell which one was sounded.
void MessageBeep(BeepKind kind);
void SetBeepSink(std::function<void(BeepKind)> sink);
BeepKind LastBeepKind();
int BeepCount();
