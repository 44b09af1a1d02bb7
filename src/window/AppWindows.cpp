/*
 * Builds the main window first, then its dialogs with it as Qt parent, and hands their pointers
 * over through setWindows, so code run during the main window's constructor finds no dialogs yet.
 */
#include "window/AppWindows.h"

#include "app/MsgDisp.h"
#include "pages/SetMAC.h"
#include "tools/PingDisp.h"
#include "tools/Upgrade.h"
#include "tools/about.h"
#include "tools/commsel.h"
#include "window/Main1.h"

static void loadResources()
{
    // The pictures live in the static library; they must be registered by hand.
    Q_INIT_RESOURCE(krx);
}

std::unique_ptr<TMainForm> CreateAppWindows(const QStringList& arguments)
{
    // Registered before the main window is built, since its constructor loads its window icon from
    // these resources.
    loadResources();
    auto main = std::make_unique<TMainForm>(arguments);
    TMainForm::Windows w;
    w.about = new TAboutBox(main.get());
    w.commSel = new TCommSelFrm(main.get());
    w.mac = new TMACFrm(*main, main.get());
    w.busy = new TMsg_Frm(main.get());
    w.ping = new TPingForm(*main, main.get());
    w.upgrade = new TUpg_Form(main.get());
    main->setWindows(w);
    return main;
}
