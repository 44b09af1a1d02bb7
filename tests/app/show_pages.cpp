// Shows the main window with every tab visible and the given page in front, so a
// screenshot can show each page: show_pages [PAGE-INDEX [DIAGNOSTICS-SUB-PAGE]]
#include "app/AppWindows.h"
#include "app/Main1.h"
#include "status/CoverPanel.h"
#include "status/DiagnosticsPage.h"

#include <QApplication>
#include <QTabWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auto w = CreateAppWindows({"show_pages"});
    const QStringList args = QCoreApplication::arguments();
    const int page = args.size() > 1 ? args.at(1).toInt() : int(TMainForm::NetworkTab);
    // The tabs a connection shows, or only the connection page.
    for (int i = 0; i < w->PageControl->count(); ++i)
        w->PageControl->setTabVisible(i, (i == TMainForm::ConnectionTab) ==
                                             (page == TMainForm::ConnectionTab));
    w->PageControl->setCurrentIndex(page);
    // As a unit with recent firmware leaves them after identification.
    w->DiagPage->ActivityNotAvailable->hide();
    w->DiagPage->BitSwitchNotAvailable->hide();
    if (args.size() > 2) w->DiagPage->Pages->setCurrentIndex(args.at(2).toInt());
    w->show();
    return app.exec();
}
