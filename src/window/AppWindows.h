#pragma once
#include <QStringList>
#include <memory>

class TMainForm;

// Creates the program's seven windows in their order: the main window (whose
// set-up runs before any other window exists), the about box, the COM port dialog,
// the MAC address dialog, the busy window, the ping window and the upgrade window.
// The others belong to the main window and live as long as it does.
std::unique_ptr<TMainForm> CreateAppWindows(const QStringList& arguments);
