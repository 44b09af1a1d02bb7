#include "pages/PageAction.h"

#include "app/AppContext.h"
#include "app/Pause.h"
#include "app/SharedState.h"
#include "session/RegisterAccess.h"
#include "unit/ExchangeFailure.h"

#include <QTimer>
#include <QWidget>

namespace PageAction
{

void Begin(AppContext& app, Request request, const QString& busyText)
{
    app.LockControls();
    app.ShowBusy(busyText);
    app.State().Flags.raise(request);
}

void Finish(AppContext& app, const QString& message, MsgKind kind)
{
    Pause(SettleDelay);
    app.HideBusy();
    if (!message.isEmpty()) ShowMessageDialog(message, kind, MsgButtons::Ok);
}

void Fail(AppContext& app, const QString& message)
{
    // Worded before the settle delay, whose events may carry another exchange.
    const RegisterAccess& r = app.Registers();
    Finish(app, ExchangeFailure::WithReason(message, r.LastResult(), r.LastExceptionCode()),
           MsgKind::Error);
}

void FinishGet(AppContext& app, ConfigPageId page, bool complete, const QString& errorMessage,
               const QString& okMessage)
{
    if (!complete) {
        Fail(app, errorMessage);
        return;
    }
    app.Marks().setMarked(page, false);
    Finish(app, okMessage, MsgKind::Information);
}

void RejectField(AppContext& app, QWidget* field, const QString& message)
{
    app.HideBusy();
    ShowMessageDialog(message, MsgKind::Error, MsgButtons::Ok);
    // The window is still locked (disabled) while the dispatcher runs the action, and
    // a disabled widget refuses the focus: take it once the dispatcher has unlocked.
    if (field) QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
}

} // namespace PageAction
