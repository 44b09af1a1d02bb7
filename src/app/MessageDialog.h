#pragma once
#include <QString>
#include <functional>

class QWidget;

enum class MsgKind { Warning = 0, Error = 1, Information = 2, Confirmation = 3, Custom = 4 };
enum class MsgButtons { Ok, YesNo };

namespace MsgAnswer
{
constexpr int Ok = 1;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace MsgAnswer

struct MessageRecord {
    QString text; // as the system words it; "\r" breaks the line
    MsgKind kind;
    MsgButtons buttons;
    bool beeped;
};

// The one way every message box of the program is shown: the beep of its kind,
// then a modal box with the kind's icon and title. Returns 1 (OK), 6 (Yes) or 7 (No).
int ShowMessageDialog(const QString& text, MsgKind kind, MsgButtons buttons);
// The same box without the beep.
int ShowMessageDialogSilent(const QString& text, MsgKind kind, MsgButtons buttons);

// Tests install a hook that sees each message instead of a modal box and gives
// the answer; an empty hook restores the real boxes.
using MessageHook = std::function<int(const MessageRecord&)>;
void SetMessageHook(MessageHook hook);

QString MessageTitle(MsgKind kind);
// "\r" in the system's texts is a line break.
QString DisplayText(const QString& text);
