// "Find" through the real window: pseudo-terminals stand in for ports named by
// KRX_COMn and for USB adapters in a fake device tree.
#include "app/ConnectionPage.h"
#include "link/VexlComms.h"
#include "platform/ComPortNames.h"
#include "support/AsNobody.h"
#include "support/MessageRecorder.h"
#include "support/SimHarness.h"
#include "support/WorkDir.h"
#include "window/AppWindows.h"
#include "window/Main1.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{
// Owns one pseudo-terminal: the master end stays with the test, and path names the terminal end
// that the application opens as a port.
class Pty
{
public:
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // path is filled only if all three steps succeed. An empty path therefore means no
        // terminal was made, which is why each test checks it before use.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            path = QString::fromLocal8Bit(::ptsname(master));
    }
    // Closing the master when the Pty goes out of scope ends the terminal at the end of each test.
    ~Pty()
    {
        if (master >= 0) ::close(master);
    }
    int master = -1;
    QString path;
};

// Returns the combo box's item texts in order, so a whole list can be compared in one QCOMPARE.
QStringList Entries(const QComboBox* list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->itemText(i);
    return t;
}

// By-id names for two fake USB adapters. The COM order and the tooltip text shown in
// findListsAdapters both come from these strings.
const QString Ftdi = "usb-FTDI_FT232R_USB_UART_A1234567-if00-port0";
const QString Cp210x = "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0";
} // namespace

class TestComPorts : public QObject
{
    Q_OBJECT
    std::unique_ptr<WorkDir> dir;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<TMainForm> w;
    std::unique_ptr<QTemporaryDir> root; // stands in for /dev

    // Builds the windows against the settings file named vm_krx_cfg in the WorkDir. Tests set the
    // environment first so the window sees it at start.
    void start() { w = CreateAppWindows({"vm_krx_cfg"}); }
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick, so it
    // is emitted by hand to run the page's choice handling.
    void choose(int index)
    {
        w->ConnPage->ComPortList->setCurrentIndex(index);
        emit w->ConnPage->ComPortList->activated(index);
    }
    // Sets KRX_COMn to a device path. This is how a test makes COM n exist.
    void setVariable(int n, const QString& device)
    {
        qputenv(QByteArray("KRX_COM") + QByteArray::number(n), device.toLocal8Bit());
    }

private slots:
    void init()
    {
        dir = std::make_unique<WorkDir>();
        messages = std::make_unique<MessageRecorder>();
        root = std::make_unique<QTemporaryDir>();
        // Points the application at the temporary directory instead of the real device tree. An
        // empty directory lists no ports.
        qputenv("KRX_TEST_DEV_ROOT", root->path().toLocal8Bit());
    }
    void cleanup()
    {
        // The window goes first, before the variables and the fake tree it may still use are
        // removed.
        w.reset();
        // Goes past 32 so that KRX_COM33, set by one test, is also cleared.
        for (int n = 1; n <= 40; ++n)
            qunsetenv(QByteArray("KRX_COM") + QByteArray::number(n));
        qunsetenv("KRX_TEST_DEV_ROOT");
        root.reset();
        messages.reset();
        dir.reset();
    }

    // COM1 and COM3 present: exactly those, in order, nothing chosen, nothing saved.
    void findListsPresentPortsOnly()
    {
        Pty one, three, beyond;
        QVERIFY(!one.path.isEmpty() && !three.path.isEmpty() && !beyond.path.isEmpty());
        // Set out of order, so the list order proves sorting by COM number rather than by setting
        // order.
        setVariable(3, three.path);
        setVariable(1, one.path);
        // A path that does not exist, so COM2 must be left out.
        setVariable(2, root->filePath("missing"));
        setVariable(33, beyond.path); // no COM number above 32
        start();
        QVERIFY(w->ConnPage->FindButton->isVisibleTo(w.get()));
        QCOMPARE(w->ConnPage->FindButton->text(), QString("Find Installed\nCOM Ports"));
        QVERIFY(w->ConnPage->ViaComButton->isEnabled()); // COM1 from the defaults

        // Kept to show that Find alone writes nothing to the settings file.
        const QByteArray saved = dir->read("VM_KRX_Cfg.Ini");
        w->ConnPage->FindButton->click();
        QCOMPARE(Entries(w->ConnPage->ComPortList), QStringList({"COM1", "COM3"}));
        QCOMPARE(w->ConnPage->ComPortList->currentIndex(), -1);
        QVERIFY(!w->ConnPage->ViaComButton->isEnabled());
        QVERIFY(w->ConnPage->FindButton->isEnabled());
        QCOMPARE(w->State().CommPortNumber, 0);
        QCOMPARE(dir->read("VM_KRX_Cfg.Ini"), saved);

        // Index 1 is COM3. Choosing it sets the port number, shows the device and its variable,
        // and saves it.
        choose(1);
        QCOMPARE(w->State().CommPortNumber, 3);
        QVERIFY(w->ConnPage->ViaComButton->isEnabled());
        const QString shown = "COM3: " + three.path + " (KRX_COM3)";
        QCOMPARE(w->statusBar()->currentMessage(), shown);
        QCOMPARE(w->ConnPage->ComPortList->toolTip(), shown);
        QVERIFY(dir->read("VM_KRX_Cfg.Ini").contains("Comms_Port=3"));
    }

    // A port this user may not open is listed, its tooltip saying so; "Via COM Port"
    // then names the reason.
    void findListsPortWithoutPermission()
    {
        Pty two;
        QVERIFY(!two.path.isEmpty());
        // Must succeed before the test relies on the terminal being unusable by an unprivileged
        // user.
        QVERIFY(AsNobody::RootOnly(two.path));
        setVariable(1, root->filePath("missing"));
        setVariable(2, two.path);
        start();
        {
            // Find runs inside this scope, so the permission check is made as a user who lacks
            // access. Without root the scope cannot be entered and the test is skipped.
            const AsNobody nobody;
            if (!nobody.ok()) QSKIP("needs root to become a user without permission");
            w->ConnPage->FindButton->click();
        }
        QCOMPARE(Entries(w->ConnPage->ComPortList), QStringList({"COM2"}));
        choose(0); // as root: choosing writes the settings file
        const QString shown = "COM2: " + two.path + " (KRX_COM2), no permission";
        QCOMPARE(w->ConnPage->ComPortList->toolTip(), shown);
        QCOMPARE(w->statusBar()->currentMessage(), shown);
        QVERIFY(w->ConnPage->ViaComButton->isEnabled());
        {
            const AsNobody nobody;
            QVERIFY(nobody.ok());
            // Opening as the unprivileged user must fail with one message that names the reason,
            // and no connection may start.
            w->ConnPage->ViaComButton->click();
        }
        QCOMPARE(messages->texts().size(), 1);
        QVERIFY2(messages->texts().at(0).startsWith("Unable To Open Comms Port [COM2].") &&
                     messages->texts().at(0).contains("no permission"),
                 qPrintable(messages->texts().at(0)));
        QVERIFY(!w->CloseConnection1->isEnabled());
    }

    // Adapters get the numbers no UART holds, in the order of their by-id names.
    void findListsAdapters()
    {
        Pty a, b;
        QVERIFY(!a.path.isEmpty() && !b.path.isEmpty());
        QDir(root->path()).mkpath("serial/by-id");
        // ttyUSB0 leads to terminal a and ttyUSB1 to terminal b. The by-id links then cross them:
        // Cp210x goes to ttyUSB0 and FTDI to ttyUSB1.
        QVERIFY(QFile::link(a.path, root->filePath("ttyUSB0")));
        QVERIFY(QFile::link(b.path, root->filePath("ttyUSB1")));
        QVERIFY(QFile::link("../../ttyUSB0", root->filePath("serial/by-id/" + Cp210x)));
        QVERIFY(QFile::link("../../ttyUSB1", root->filePath("serial/by-id/" + Ftdi)));
        // A plain file, so it holds no COM number and the adapters start at COM1.
        QFile(root->filePath("ttyS0")).open(QIODevice::WriteOnly);   // no UART behind it
        QFile(root->filePath("ttyUSB2")).open(QIODevice::WriteOnly); // not a terminal
        start();
        w->ConnPage->FindButton->click();
        // FTDI sorts before Silicon_Labs, so FTDI is COM1 even though it sits on ttyUSB1. Example:
        // "usb-FTDI_FT232R_USB_UART_A1234567-if00-port0" is shown as "FTDI FT232R USB UART
        // (A1234567)".
        QCOMPARE(Entries(w->ConnPage->ComPortList), QStringList({"COM1", "COM2"}));
        QCOMPARE(w->ConnPage->ComPortList->itemData(1, Qt::ToolTipRole).toString(),
                 QString("COM2: Silicon Labs CP2102 USB to UART Bridge Controller (0001)"));
        choose(0);
        QCOMPARE(w->statusBar()->currentMessage(),
                 QString("COM1: FTDI FT232R USB UART (A1234567)"));

        // Opening COM1 reaches the FTDI adapter's device.
        QCOMPARE(ComPortDevice(1), root->filePath("serial/by-id/" + Ftdi));
        TVexlComms port;
        port.SetPortNumber(1);
        QVERIFY(port.OpenPort());
        const char byte = 'k';
        QVERIFY(port.Transmit(reinterpret_cast<const std::uint8_t*>(&byte), 1, 10));
        // COM1 resolves to ttyUSB1, which is terminal b. The byte must therefore arrive at b's
        // master within 2 s.
        pollfd far{b.master, POLLIN, 0};
        QCOMPARE(::poll(&far, 1, 2000), 1);
        char got = 0;
        QCOMPARE(::read(b.master, &got, 1), ssize_t(1));
        QCOMPARE(got, 'k');
        port.ClosePort();
    }

    // Quitting without a choice keeps the saved port; the next start selects it.
    void findWithoutChoiceKeepsSavedPort()
    {
        // A saved port, 12, that the empty fake tree does not contain.
        dir->write("VM_KRX_Cfg.Ini", "[Options]\nComms_Port=12\nIP_Address=192.168.1.1\n");
        start();
        QCOMPARE(w->ConnPage->ComPortList->currentText(), QString("COM12"));
        w->ConnPage->FindButton->click();
        QCOMPARE(w->ConnPage->ComPortList->count(), 0); // the fake tree is empty
        QVERIFY(!w->ConnPage->ViaComButton->isEnabled());
        // Closing the window without a choice must leave Comms_Port=12 in the file.
        w.reset();
        QVERIFY(dir->read("VM_KRX_Cfg.Ini").contains("Comms_Port=12"));
        start();
        QCOMPARE(w->ConnPage->ComPortList->currentText(), QString("COM12"));
        QVERIFY(w->ConnPage->ViaComButton->isEnabled());
    }

    // After a connection ends, the found ports stay and the chosen one is selected again.
    void foundPortsOutliveAConnection()
    {
        SimHarness sim;
        // The harness's terminal is the only port Find lists, as COM3.
        QVERIFY2(sim.startPty(3), qPrintable(sim.error()));
        start();
        w->show();
        w->ConnPage->FindButton->click();
        QCOMPARE(Entries(w->ConnPage->ComPortList), QStringList({"COM3"}));
        choose(0);
        w->ConnPage->ViaComButton->click();
        QCOMPARE(messages->texts(), QStringList());
        QVERIFY(w->CloseConnection1->isEnabled());
        w->CloseConnection1->trigger();
        // Closing takes effect after the trigger returns, so this waits up to 5 s for the menu
        // item to turn off.
        QTRY_VERIFY_WITH_TIMEOUT(!w->CloseConnection1->isEnabled(), 5000);
        QCOMPARE(Entries(w->ConnPage->ComPortList), QStringList({"COM3"}));
        QCOMPARE(w->ConnPage->ComPortList->currentText(), QString("COM3"));
        QVERIFY(w->ConnPage->ViaComButton->isEnabled());
    }
};

// QTEST_MAIN is needed here because these tests build real widgets.
QTEST_MAIN(TestComPorts)
#include "tst_comports.moc"
