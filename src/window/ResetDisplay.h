#pragma once
#include <QtGlobal>
#include <array>

class ChangeMarks;
class ConnectionPage;
class NetworkPage;
class G50Page;
class BacnetPage;
class NamesPage;
class StatusDisplay;
class QLabel;
class QLineEdit;
struct SharedState;

// Everything the reset to the disconnected state touches.
struct DisplayParts {
    SharedState& state;
    const std::array<QLineEdit*, 30>& fields; // FieldTable, entries 1..29
    ConnectionPage* connection;
    NetworkPage* network;
    BacnetPage* bacnet;
    NamesPage* names;
    StatusDisplay* status;
    QLabel* statusPanel;
    ChangeMarks& marks;
};

// Puts every page into its disconnected state; the pages' change handlers ignore
// what it does (Resetting is raised meanwhile).
void ResetDisplay(DisplayParts& parts);
