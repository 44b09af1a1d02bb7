#pragma once
#include <QStringList>
#include <QTabWidget>

// The captions of the tabs a user can see, in order.
inline QStringList VisibleTabs(const QTabWidget* pages)
{
    QStringList t;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i)) t << pages->tabText(i);
    return t;
}
