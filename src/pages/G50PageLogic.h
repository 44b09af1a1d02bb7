#pragma once
#include <QObject>

class AppContext;
class G50Page;

// The "G50" page at work: the Get and Send of the G50's address and the page's
// changed mark.
class G50PageLogic : public QObject
{
    Q_OBJECT
public:
    G50PageLogic(AppContext& app, G50Page* page, QObject* parent = nullptr);

    void GetClick();
    void SendClick();
    void G50Change();

    // The dispatcher's actions.
    void GetG50Settings();
    void SendG50Settings();

private:
    AppContext& app_;
    G50Page* page_;
};
