/*
 * Helpers the configuration pages share for their changed marks and their typing limits.
 */
#include "pages/PageFields.h"

#include "app/AppContext.h"
#include "app/SharedState.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace PageFields
{

void NoteChange(AppContext& app, Request pageGet, ConfigPageId page)
{
    const SharedState& state = app.State();
    if (state.Flags.isRaised(pageGet) || state.Resetting) return;
    app.Marks().setMarked(page, true);
}

void LimitTyping(QLineEdit* field, const QString& pattern)
{
    field->setMaxLength(32767); // Qt's default: no cut of what the program sets
    // The validator is parented to the field, so it is deleted with it; the pattern has to match
    // the whole text for a keystroke to stand.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
}

} // namespace PageFields
