/*
 * Starts the configuration tool. Information requests on the command line are answered before any
 * QApplication exists. Otherwise the tool routes beeps to the system beep, builds all windows,
 * centres the main window on the primary screen and runs the event loop.
 */
#include "platform/Beep.h"
#include "window/AppWindows.h"
#include "window/CommandLine.h"
#include "window/Main1.h"

#include <QApplication>
#include <QScreen>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // Answered before the application starts, so that they need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    // When AnswerInfoRequest yields a code, the program exits with it and no GUI is started.
    if (const std::optional<int> code = AnswerInfoRequest(arguments, out)) return *code;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VM_KRX_Cfg"));
    SetBeepSink([](BeepKind) { QApplication::beep(); });

    auto mainForm = CreateAppWindows(QCoreApplication::arguments());
    // primaryScreen can be null when there is no screen; the window is then shown where it was
    // created.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = mainForm->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        mainForm->move(frame.topLeft());
    }
    mainForm->show();
    return app.exec();
}
