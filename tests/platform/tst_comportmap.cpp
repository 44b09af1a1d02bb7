// COM numbers given to the devices of a fake device tree (a temporary folder
// standing in for /dev), and the probes that decide what counts as a port.
#include "platform/ComPortNames.h"
#include "support/AsNobody.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using Variables = QMap<int, QString>;

namespace
{
// The expected rows show how a by-id name becomes a description: this name ends up as "FTDI FT232R
// USB UART (A1234567)", with the underscores turned into spaces and the serial number in brackets.
const QString Ftdi = "usb-FTDI_FT232R_USB_UART_A1234567-if00-port0";
const QString Cp210x = "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0";

// A device tree: "ttyS0" makes a file, "serial/by-id/NAME>ttyUSB0" a link from the
// by-id folder to a node, "~ttyS1" a ttyS node the kernel knows a UART behind.
struct FakeTree {
    // Root of the fake tree. Every path the sources report lies under it, and the folder goes away
    // with the object.
    QTemporaryDir dir;
    // File names for which the UART probe from sources() answers yes. Entries that start with '~'
    // fill it.
    QStringList uarts;

    // Each entry makes one plain file or one symbolic link under the root. Missing parent folders
    // are made first, so "serial/by-id/..." needs no separate entry.
    explicit FakeTree(const QStringList& entries)
    {
        // Taken by value because the '~' is removed from the copy before the path is built.
        for (QString e : entries) {
            if (e.startsWith('~')) uarts << e.mid(1);
            e.remove('~');
            // One part means a plain empty file. Two parts mean a link at the first path that
            // points to the node named by the second.
            const QStringList link = e.split('>');
            const QString path = dir.filePath(link.at(0));
            QDir().mkpath(QFileInfo(path).path());
            // The target is relative to the link's own folder, so "../../" climbs from
            // root/serial/by-id back to the root. A target that was never made, such as ttyUSB9,
            // leaves a dangling link.
            if (link.size() == 2)
                QFile::link("../../" + link.at(1), path);
            else
                QFile(path).open(QIODevice::WriteOnly);
        }
    }
    // Builds the sources MapComPorts reads: the root to scan, a lookup from COM number to variable
    // text, and the UART probe. An '@' in a variable becomes the root, so {5, "@/ttyUSB0"} names
    // root/ttyUSB0.
    ComPortSources sources(const QMap<int, QString>& variables) const
    {
        const QString root = dir.path();
        QMap<int, QString> v;
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            v.insert(it.key(), QString(*it).replace('@', root));
        // Copied so the lambda owns its list and never reads this object again.
        const QStringList known = uarts;
        // The lookup returns an empty string for a number without a variable. The probe matches on
        // the file name only, whatever folder it is given.
        return {root, [v](int n) { return v.value(n); },
                [known](const QString& p) { return known.contains(QFileInfo(p).fileName()); }};
    }
};

// "COMn=device|description", device relative to the tree's root.
QStringList Describe(const ComPortMap& map, const QString& root)
{
    // Devices inside the tree lose the root and its slash, so expected rows can name them relative
    // to it. Devices outside, such as /tmp/krx-com1, stay as they are. Descriptions are left
    // untouched.
    QStringList out;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out << QString("COM%1=%2|%3")
                   .arg(it.key())
                   .arg(QString(it->device).replace(root + '/', ""), it->description);
    return out;
}

// Node names ttyUSB0 up to ttyUSB(count-1). Adapters(3), for example, gives ttyUSB0, ttyUSB1 and
// ttyUSB2.
QStringList Adapters(int count)
{
    QStringList t;
    for (int i = 0; i < count; ++i)
        t << QString("ttyUSB%1").arg(i);
    return t;
}
} // namespace

class TestComPortMap : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the tree entries, the KRX_COMn variables by number, and the Describe output
    // expected from MapComPorts.
    void mapping_data()
    {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<Variables>("variables");
        QTest::addColumn<QStringList>("expected");
        const QMap<int, QString> none;
        const QString ftdiLink = "serial/by-id/" + Ftdi;
        const QString cpLink = "serial/by-id/" + Cp210x;

        // Neither "null" nor "tty0" matches a port kind, so the map stays empty.
        QTest::newRow("no devices") << QStringList{"null", "tty0"} << none << QStringList{};
        // Only ttyS0 is known as a UART, so the plain files ttyS1 and ttyS2 get no number.
        QTest::newRow("one UART, phantom ports left out")
            << QStringList{"~ttyS0", "ttyS1", "ttyS2"} << none
            << QStringList{"COM1=ttyS0|ttyS0 (serial port)"};
        // When a by-id link points at the adapter, the link path becomes the device and its parsed
        // name becomes the description.
        QTest::newRow("one adapter on a laptop")
            << QStringList{"ttyUSB0", ftdiLink + ">ttyUSB0"} << none
            << QStringList{"COM1=" + ftdiLink + "|FTDI FT232R USB UART (A1234567)"};
        // Sorted by their stable names, not by the order the kernel numbered them.
        QTest::newRow("a UART and two adapters")
            << QStringList{"~ttyS0",
                           "ttyS1",
                           "ttyUSB0",
                           "ttyUSB1",
                           cpLink + ">ttyUSB0",
                           ftdiLink + ">ttyUSB1"}
            << none
            << QStringList{"COM1=ttyS0|ttyS0 (serial port)",
                           "COM2=" + ftdiLink + "|FTDI FT232R USB UART (A1234567)",
                           "COM3=" + cpLink +
                               "|Silicon Labs CP2102 USB to UART Bridge Controller (0001)"};
        // ttyS2 keeps COM3, one above its node number. ttyS0 is no UART, so COM1 is free and the
        // adapter takes the lowest free number.
        QTest::newRow("a UART keeps its own number, an adapter takes COM1")
            << QStringList{"ttyS0", "~ttyS2", "ttyUSB0"} << none
            << QStringList{"COM1=ttyUSB0|ttyUSB0 (USB serial adapter)",
                           "COM3=ttyS2|ttyS2 (serial port)"};
        // A variable fixes its number to the named device, and the description ends with the
        // variable's name. The adapter moves up to the next free number.
        QTest::newRow("KRX_COM1 takes the number the adapter would get")
            << QStringList{"ttyUSB0", ftdiLink + ">ttyUSB0"}
            << QMap<int, QString>{{1, "/tmp/krx-com1"}}
            << QStringList{"COM1=/tmp/krx-com1|/tmp/krx-com1 (KRX_COM1)",
                           "COM2=" + ftdiLink + "|FTDI FT232R USB UART (A1234567)"};
        // The variable wins over the UART that would have had COM2, and ttyS1 gets no other
        // number.
        QTest::newRow("KRX_COM2 over a UART")
            << QStringList{"~ttyS0", "~ttyS1"} << QMap<int, QString>{{2, "/dev/ttyUSB7"}}
            << QStringList{"COM1=ttyS0|ttyS0 (serial port)",
                           "COM2=/dev/ttyUSB7|/dev/ttyUSB7 (KRX_COM2)"};
        // The device named by KRX_COM5 is listed only there, so its by-id link is not used again.
        // ttyUSB1 then takes COM1.
        QTest::newRow("an adapter a variable names gets no second number")
            << QStringList{"ttyUSB0", "ttyUSB1", ftdiLink + ">ttyUSB0"}
            << QMap<int, QString>{{5, "@/ttyUSB0"}}
            << QStringList{"COM1=ttyUSB1|ttyUSB1 (USB serial adapter)",
                           "COM5=ttyUSB0|@/ttyUSB0 (KRX_COM5)"};
        // Without a by-id folder, ttyACM nodes come first and ttyUSB nodes follow in numeric
        // order: 2 before 10. ttyUSBx has no number and is left out.
        QTest::newRow("no by-id folder: CDC first, then by number")
            << QStringList{"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyUSBx"} << none
            << QStringList{"COM1=ttyACM0|ttyACM0 (USB CDC device)",
                           "COM2=ttyUSB2|ttyUSB2 (USB serial adapter)",
                           "COM3=ttyUSB10|ttyUSB10 (USB serial adapter)"};
        // A named adapter comes before an unnamed one. The link to the absent ttyUSB9 yields no
        // port.
        QTest::newRow("an adapter without a by-id name follows, a stale link is dropped")
            << QStringList{"ttyUSB0", "ttyUSB1", ftdiLink + ">ttyUSB1",
                           "serial/by-id/usb-Gone_Adapter_0042-if00-port0>ttyUSB9"}
            << none
            << QStringList{"COM1=" + ftdiLink + "|FTDI FT232R USB UART (A1234567)",
                           "COM2=ttyUSB0|ttyUSB0 (USB serial adapter)"};
        // A name without a serial number gets no brackets, and if01 adds " interface 1".
        // "usb-1a86" sorts first of the three.
        QTest::newRow("two ports of one adapter, a name without serial number")
            << QStringList{"ttyUSB0",
                           "ttyUSB1",
                           "ttyUSB2",
                           "serial/by-id/usb-FTDI_Dual_RS232-HS-if00-port0>ttyUSB0",
                           "serial/by-id/usb-FTDI_Dual_RS232-HS-if01-port0>ttyUSB1",
                           "serial/by-id/usb-1a86_USB2.0-Serial-if00-port0>ttyUSB2"}
            << none
            << QStringList{"COM1=serial/by-id/usb-1a86_USB2.0-Serial-if00-port0|1a86 USB2.0-Serial",
                           "COM2=serial/by-id/usb-FTDI_Dual_RS232-HS-if00-port0|FTDI Dual RS232-HS",
                           "COM3=serial/by-id/usb-FTDI_Dual_RS232-HS-if01-port0|FTDI Dual "
                           "RS232-HS interface 1"};

        // 2 UARTs and 35 adapters: the adapters fill the 30 numbers left, the rest get none.
        QStringList many = Adapters(35);
        // UARTs ttyS0 and ttyS4 hold COM1 and COM5, which leaves 30 numbers up to COM32.
        many << "~ttyS0"
             << "~ttyS4";
        QStringList expected;
        // The UART numbers are skipped while usb counts on. COM2 to COM4 get ttyUSB0 to ttyUSB2,
        // COM6 gets ttyUSB3, and COM32 gets ttyUSB29. ttyUSB30 to ttyUSB34 get no row.
        for (int n = 1, usb = 0; n <= 32; ++n) {
            if (n == 1 || n == 5)
                expected << QString("COM%1=ttyS%2|ttyS%2 (serial port)").arg(n).arg(n - 1);
            else
                expected
                    << QString("COM%1=ttyUSB%2|ttyUSB%2 (USB serial adapter)").arg(n).arg(usb++);
        }
        QTest::newRow("more than 32 devices") << many << none << expected;
    }
    void mapping()
    {
        QFETCH(QStringList, tree);
        QFETCH(Variables, variables);
        QFETCH(QStringList, expected);
        const FakeTree t(tree);
        // Without a valid folder no tree was made, and every comparison would be meaningless.
        QVERIFY(t.dir.isValid());
        const QString root = t.dir.path();
        // '@' in the expected rows is replaced by the root as well, because a variable's
        // description shows the full path after substitution.
        QCOMPARE(Describe(MapComPorts(t.sources(variables)), root),
                 expected.replaceInStrings("@", root));
    }

    // What decides presence: a terminal that opens, and a UART the kernel knows.
    void probes()
    {
        // A pseudo-terminal is a real terminal that can be opened. grantpt and unlockpt must
        // succeed before its slave side, named by ptsname, can be opened.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString pty = QString::fromLocal8Bit(::ptsname(master));
        QTemporaryDir dir;
        const QString file = dir.filePath("ttyS0");
        QFile(file).open(QIODevice::WriteOnly);

        QVERIFY(OpensAsSerialDevice(pty));
        QVERIFY(!OpensAsSerialDevice(file));
        QVERIFY(!OpensAsSerialDevice(dir.filePath("missing")));
        QVERIFY(!KernelKnowsUart(pty)); // a terminal, but no UART behind it
        QVERIFY(!KernelKnowsUart(file));
        QVERIFY(!KernelKnowsUart(dir.filePath("missing")));

        // Listed only when the device opens: the variable's pty, not the plain file.
        const ComPortMap map{{2, {pty, QString()}}, {3, {file, QString()}}};
        // Only entry 2 is listed, because its pty opens and the plain file at 3 does not count as
        // a serial device.
        QCOMPARE(InstalledComPorts(map), QList<int>{2});
        ::close(master);
    }

    // A port this user may not open is present all the same; a file it may not open is not.
    void deviceWithoutPermission()
    {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString pty = QString::fromLocal8Bit(::ptsname(master));
        QTemporaryDir dir;
        // The folder gets no group bits. The other user can only enter and list it.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ExeOwner | QFile::ReadOther |
                                                      QFile::ExeOther));
        const QString file = dir.filePath("ttyS0");
        QFile(file).open(QIODevice::WriteOnly);
        QVERIFY(AsNobody::RootOnly(pty) && AsNobody::RootOnly(file));
        const ComPortMap map{{1, {dir.filePath("missing"), QString()}},
                             {2, {pty, QString()}},
                             {3, {file, QString()}}};
        // Checked before switching user, so the pty is shown to be present for the current user.
        QCOMPARE(ProbeSerialDevice(pty), PortPresence::Present); // root may
        {
            // Only inside this block do the probes run as the user AsNobody gives. The checks
            // after it expect the original rights again.
            const AsNobody nobody;
            if (!nobody.ok()) QSKIP("needs root to become a user without permission");
            // The pty exists but cannot be opened by this user, which is reported apart from
            // Absent. The plain file is simply absent.
            QCOMPARE(ProbeSerialDevice(pty), PortPresence::NoPermission);
            QCOMPARE(ProbeSerialDevice(file), PortPresence::Absent);
            // The missing device at 1 and the file at 3 are left out. The pty is kept and flagged
            // true, a flag that turns false in the same call below once the user may open it.
            QCOMPARE(FindComPorts(map), QList<FoundComPort>({{2, true}}));
            QCOMPARE(InstalledComPorts(map), QList<int>{2});
        }
        QCOMPARE(FindComPorts(map), QList<FoundComPort>({{2, false}}));
        ::close(master);
    }

    // The system's sources read KRX_COMn and the test root.
    void systemSources()
    {
        // The only node, ttyUSB3, is expected as COM1 once KRX_TEST_DEV_ROOT points at this tree.
        const FakeTree t({"ttyUSB3"});
        qputenv("KRX_TEST_DEV_ROOT", t.dir.path().toLocal8Bit());
        qputenv("KRX_COM2", "/tmp/pinned");
        QCOMPARE(ComPortDevice(1), t.dir.filePath("ttyUSB3"));
        QCOMPARE(ComPortDevice(2), QString("/tmp/pinned"));
        QCOMPARE(ComPortDevice(3), QString());
        // COM33 lies above the 32 numbers and stays empty even with a device present.
        QCOMPARE(ComPortDevice(33), QString());
        qunsetenv("KRX_COM2");
        qunsetenv("KRX_TEST_DEV_ROOT");
    }
};

QTEST_GUILESS_MAIN(TestComPortMap)
#include "tst_comportmap.moc"
