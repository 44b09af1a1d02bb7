#pragma once
#include <QString>

class ChangeMarks;
class QLineEdit;
class RegisterAccess;
class RequestDispatcher;
struct SharedState;

// The one interface through which the pages, the status display and the
// connection logic reach the main window's shared state and helpers.
class AppContext
{
public:
    virtual ~AppContext() = default;

    virtual SharedState& State() = 0;
    virtual ChangeMarks& Marks() = 0;
    virtual RequestDispatcher& Dispatcher() = 0;
    // FieldTable: the window's numeric and text fields by number, 1 to 29.
    virtual QLineEdit* Field(int index) const = 0;

    // Every exchange with the unit goes through these three operations.
    virtual RegisterAccess& Registers() = 0;

    // The busy window; with busyCursor the hourglass is shown until HideBusy.
    virtual void ShowBusy(const QString& text, bool busyCursor = true) = 0;
    virtual void HideBusy() = 0;
    // Changes the busy window's text; it is painted when the event loop next runs (a
    // serial wait runs it, a network exchange blocks it).
    virtual void SetBusyText(const QString& text) = 0;
    virtual void LockControls() = 0;
    virtual void UnlockControls() = 0;

    // Begins closing the connection; the dispatcher finishes it once idle.
    virtual void RequestClose() = 0;
    // Every page back to the disconnected state.
    virtual void ResetDisplay() = 0;
};
