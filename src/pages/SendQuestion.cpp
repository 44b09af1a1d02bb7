/*
 * Hides the busy window for a Yes/No warning and shows it again, with the new text, only after
 * Yes.
 */
#include "pages/SendQuestion.h"

#include "app/AppContext.h"
#include "app/MessageDialog.h"

namespace SendQuestion
{

bool Confirm(AppContext& app, const QString& question, const QString& busyText)
{
    app.HideBusy();
    if (ShowMessageDialog(question, MsgKind::Warning, MsgButtons::YesNo) != MsgAnswer::Yes)
        return false;
    app.ShowBusy(busyText);
    return true;
}

} // namespace SendQuestion
