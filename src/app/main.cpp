#include "app/AppWindows.h"
#include "app/Main1.h"
#include "platform/Beep.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VM_KRX_Cfg"));
    SetBeepSink([](BeepKind) { QApplication::beep(); });

    auto mainForm = CreateAppWindows(QCoreApplication::arguments());
    mainForm->show();
    return app.exec();
}
