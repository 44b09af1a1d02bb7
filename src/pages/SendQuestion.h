#pragma once
#include <QString>

class AppContext;

// A Send that has passed the page's own checks but would store something the user
// may regret: the busy window steps aside for a warning with Yes and No.
namespace SendQuestion
{

// True on Yes, with the busy window back up showing busyText. On No nothing has
// been sent and the busy window stays hidden; the dispatcher unlocks the window as
// after any action, and the page keeps its mark.
bool Confirm(AppContext& app, const QString& question, const QString& busyText);

} // namespace SendQuestion
