#pragma once
#include "app/ChangeMarks.h"
#include "app/MessageDialog.h"
#include "app/Requests.h"

#include <QString>

class AppContext;
class QWidget;

// How every configuration page talks to the unit. A click only locks the window,
// shows the busy text and raises the page's flag; the dispatcher later runs the
// page's action, which ends with one of the two endings below.
namespace PageAction
{

// The click side of a "Get From Unit" or "Send To Unit" button.
void Begin(AppContext& app, Request request, const QString& busyText);

// The settle delay (150 ms), the busy window hidden, then the outcome message if
// there is one (an empty text shows none).
void Finish(AppContext& app, const QString& message = QString(),
            MsgKind kind = MsgKind::Information);

// An exchange failed: Finish with the page's message (error) and, as its second
// line, why the last exchange failed (an exception and its meaning, no reply, ...).
void Fail(AppContext& app, const QString& message);

// The end of a Get. One that read every block shows the unit's values again, so it
// clears the page's changed mark (then okMessage, if any); one that failed part-way
// keeps the mark and fails with errorMessage.
void FinishGet(AppContext& app, ConfigPageId page, bool complete, const QString& errorMessage,
               const QString& okMessage = QString());

// A Send that failed validation: busy window hidden at once, the page's message,
// and the offending field gets the focus. Nothing has been sent.
void RejectField(AppContext& app, QWidget* field, const QString& message);

// The settle delay every action ends with, in milliseconds.
constexpr int SettleDelay = 150;

} // namespace PageAction
