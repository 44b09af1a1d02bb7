#pragma once
#include "unit/Inventory.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// How one unit of an inventory ended.
struct UnitOutcome {
    bool ok = false;
    // On success what the command printed, on one line; on failure the last line of
    // its standard error.
    QString message;
};

// Runs a krx-cfg child process for each unit, up to `jobs` at a time, the units of one
// serial line one after another (InventoryRuns). A unit that fails stops nothing else.
class InventoryRunner
{
public:
    using Arguments = std::function<QStringList(const InventoryUnit&)>;
    // Called as each unit ends, with its index and how many have ended so far.
    using Progress = std::function<void(int index, const UnitOutcome&, int ended)>;

    InventoryRunner(QString program, int jobs) : program_(std::move(program)), jobs_(jobs) {}
    QList<UnitOutcome> run(const QList<InventoryUnit>& units, const Arguments& arguments,
                           const Progress& progress);

private:
    QString program_;
    int jobs_ = 1;
};
