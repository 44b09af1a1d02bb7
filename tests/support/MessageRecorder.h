#pragma once
#include "app/MessageDialog.h"

#include <QList>

// Stands in for every message box while it lives: records each message and
// answers with the next scripted answer (OK, or Yes for Yes/No boxes, when the
// script runs out), so that no test ever blocks on a modal box.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();

    void answerNext(int answer) { script_.append(answer); }
    const QList<MessageRecord>& messages() const { return messages_; }
    QStringList texts() const;
    void clear() { messages_.clear(); }

private:
    QList<MessageRecord> messages_;
    QList<int> script_;
};
