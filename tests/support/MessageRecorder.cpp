/*
 * While it lives, a message hook records every message and answers from the script, or with a
 * default; the destructor removes the hook.
 */
#include "support/MessageRecorder.h"

MessageRecorder::MessageRecorder()
{
    SetMessageHook([this](const MessageRecord& m) {
        messages_.append(m);
        if (!script_.isEmpty()) return script_.takeFirst();
        return m.buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Yes;
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageHook({});
}

QStringList MessageRecorder::texts() const
{
    QStringList t;
    for (const MessageRecord& m : messages_)
        t << m.text;
    return t;
}
