#pragma once
// krx-cfg --inventory UNITS.csv [--jobs N] backup DIR | restore DIR [--include-network]
// | identify: one command on each unit of a site, as a krx-cfg child process per unit.

// True when the command line names an inventory; it then has a parser of its own.
bool InventoryRequested(int argc, char* argv[]);
int RunInventory(int argc, char* argv[]);
