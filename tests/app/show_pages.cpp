// Shows the main window with a page in front, for screenshots of each page:
//   krx_show_pages [PAGE-INDEX [DIAGNOSTICS-SUB-PAGE]]
//                  [--connected [--get] [--mac] [--at=ADDRESS]]
// With --connected it first connects over the network to a simulated unit that it
// runs itself on 127.0.0.30:502 or ADDRESS (needs root), so the live pages show live
// values. --get then presses the page's "Get From Unit", answering its message; --mac
// reads the Network page and shows the MAC address dialog over the window.
#include "app/ConnectionPage.h"
#include "app/MessageDialog.h"
#include "pages/ConfigPage.h"
#include "pages/NetworkPage.h"
#include "pages/SetMAC.h"
#include "sim/UnitSim.h"
#include "status/CoverPanel.h"
#include "status/DiagnosticsPage.h"
#include "window/AppWindows.h"
#include "window/Main1.h"

#include <QApplication>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool connected = args.removeAll(QStringLiteral("--connected")) > 0;
    const bool get = args.removeAll(QStringLiteral("--get")) > 0;
    const bool mac = args.removeAll(QStringLiteral("--mac")) > 0;
    QString address = QStringLiteral("127.0.0.30");
    for (const QString& a : args.filter(QStringLiteral("--at=")))
        address = a.mid(5);
    args.removeIf([](const QString& a) { return a.startsWith(QStringLiteral("--at=")); });
    const int page = args.size() > 1 ? args.at(1).toInt() : int(NetworkTab);
    const int subPage = args.size() > 2 ? args.at(2).toInt() : -1;

    auto w = CreateAppWindows({"show_pages"});
    std::unique_ptr<krxsim::UnitSim> sim;
    if (connected) {
        krxsim::UnitOptions options;
        options.bitSwitches = 0x20;
        sim = std::make_unique<krxsim::UnitSim>(options);
        if (sim->startTcp(QHostAddress(address), 502) == 0)
            qFatal("cannot start the simulated unit: %s", qPrintable(sim->lastError()));
        const QStringList octets = address.split(QLatin1Char('.'));
        // Settings and names a site might have, for the pages that are read.
        sim->setRegisters(21, 4, {1, 1, 192, 168, 1, 20, 900, 47808});
        const char* names[] = {"Lobby AHU",      "Reception",   "Office 1-01", "Office 1-02",
                               "Meeting Rm (A)", "Server Room", "Corridor #1", "Kitchen"};
        for (int n = 0; n < 8; ++n)
            sim->setRegisters(26, n * 10, krxsim::encodeObjectName(QString::fromLatin1(names[n])));
        for (int i = 0; i < 4; ++i)
            w->ConnPage->Address[std::size_t(i)]->setText(octets.at(i));
    } else {
        // The tabs a connection shows, or only the connection page.
        for (int i = 0; i < w->PageControl->count(); ++i)
            w->PageControl->setTabVisible(i, (i == ConnectionTab) == (page == ConnectionTab));
        // As a unit with recent firmware leaves them after identification.
        w->DiagPage->ActivityNotAvailable->hide();
        w->DiagPage->BitSwitchNotAvailable->hide();
    }
    w->show();
    QTimer::singleShot(100, [&] {
        if (connected) w->ConnPage->ViaNetworkButton->click();
        w->PageControl->setCurrentIndex(page);
        if (subPage >= 0) w->DiagPage->Pages->setCurrentIndex(subPage);
        if (mac) w->NetPage->GetButton()->click();
        if (auto* config = qobject_cast<ConfigPage*>(w->PageControl->currentWidget());
            config && get) {
            SetMessageHook([](const MessageRecord&) { return MsgAnswer::Ok; });
            config->GetButton()->click();
        }
    });
    // The dispatcher serves a Get on its next tick, within about a second.
    if (mac) QTimer::singleShot(2500, [&] { w->windows().mac->show(); });
    return app.exec();
}
