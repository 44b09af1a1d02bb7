/*
 * Starts the GUI: it names the application, turns beeps of any kind into the system beep, builds
 * the windows from the command-line arguments, and shows the main form centred on the primary
 * screen.
 */
#include "app/AppWindows.h"
#include "app/Main1.h"
#include "platform/Beep.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VM_KRX_Cfg"));
    SetBeepSink([](BeepKind) { QApplication::beep(); });

    auto mainForm = CreateAppWindows(QCoreApplication::arguments());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = mainForm->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mainForm->move(frame.topLeft());
    }
    mainForm->show();
    return app.exec();
}
