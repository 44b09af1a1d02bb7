// Shows one of the small windows over the main window, for screenshots:
//   krx_show_tools about|ping|commsel|upgrade
// "ping" pings 127.0.0.98 (loopback); the others only show their window.
#include "app/ConnectionPage.h"
#include "tools/PingDisp.h"
#include "tools/Upgrade.h"
#include "tools/about.h"
#include "tools/commsel.h"
#include "window/AppWindows.h"
#include "window/Main1.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString which = args.value(1, QStringLiteral("about"));
    auto w = CreateAppWindows({"show_tools"});
    const QStringList octets = {"127", "0", "0", "98"};
    for (int i = 0; i < 4; ++i)
        w->ConnPage->Address[std::size_t(i)]->setText(octets.at(i));
    w->show();
    QTimer::singleShot(200, [&] {
        if (which == QLatin1String("ping"))
            w->ConnPage->PingButton->click();
        else if (which == QLatin1String("commsel"))
            w->windows().commSel->exec();
        else if (which == QLatin1String("upgrade"))
            w->windows().upgrade->exec();
        else
            w->About1->trigger();
    });
    return app.exec();
}
