/*
 * Keeps one unsent-edits flag per configuration page and mirrors it onto that page's tab colour,
 * tooltip and send button. A page not yet attached keeps tab -1 and no button, so marking it
 * changes only the flag.
 */
#include "app/ChangeMarks.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

ChangeMarks::ChangeMarks(QTabWidget* tabs) : tabs_(tabs) {}

void ChangeMarks::attach(ConfigPageId page, int tabIndex, QPushButton* send)
{
    entries_[index(page)] = Entry{tabIndex, send, false};
}

void ChangeMarks::setMarked(ConfigPageId page, bool marked)
{
    Entry& e = entries_[index(page)];
    e.marked = marked;
    if (e.send) e.send->setEnabled(marked);
    if (tabs_ && e.tab >= 0) {
        // The highlight colour makes unsent edits visible on the tab itself.
        tabs_->tabBar()->setTabTextColor(e.tab, marked ? tabs_->palette().color(QPalette::Highlight)
                                                       : QColor());
        tabs_->setTabToolTip(e.tab, marked ? QStringLiteral("Changes not sent") : QString());
    }
}

bool ChangeMarks::isMarked(ConfigPageId page) const
{
    return entries_[index(page)].marked;
}

bool ChangeMarks::anyMarked() const
{
    for (const Entry& e : entries_)
        if (e.marked) return true;
    return false;
}

void ChangeMarks::clearAll()
{
    // Goes through setMarked so that tabs and buttons are reset along with the flags; the cast
    // relies on the enum's values 0 to 3 matching the entry order.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        setMarked(static_cast<ConfigPageId>(i), false);
}
