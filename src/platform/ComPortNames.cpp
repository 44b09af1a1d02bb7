/*
 * Builds the map from COM numbers to devices and probes what is behind each device. MapComPorts
 * fills numbers from three sources in turn: KRX_COMn values, ttyS devices that the isUart check
 * accepts, then the adapters from ListAdapters in the lowest free numbers. A set of canonical
 * paths keeps one device from taking two numbers. FindComPorts and InstalledComPorts probe each
 * mapped device with ProbeSerialDevice. ComPortDevice rebuilds the map from the running system on
 * every call, so its answer follows the devices present at that moment.
 */
#include "platform/ComPortNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// Both ends are included: 1 and 32 pass, 0 and 33 do not.
bool InRange(int n)
{
    return n >= ComPortFirst && n <= ComPortLast;
}

// Two names of one device (a by-id link and its ttyUSB node) give one path.
QString Canonical(const QString& path)
{
    // canonicalFilePath is empty when the path does not exist or a link is broken; the cleaned
    // path then still gives a key to compare.
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// "usb-FTDI_FT232R_USB_UART_A1234567-if00-port0" -> "FTDI FT232R USB UART (A1234567)".
QString DescribeById(const QString& name)
{
    static const QRegularExpression form(
        QStringLiteral("^(?:[a-z]+-)?(.*?)(?:-if(\\d+))?(?:-port(\\d+))?$"));
    static const QRegularExpression serialForm(QStringLiteral("^(?=.*\\d)[A-Za-z0-9]+$"));
    const QRegularExpressionMatch m = form.match(name);
    // Capture 1 is the name with an optional lowercase bus prefix and the -ifN and -portN endings
    // stripped; its underscores become spaces.
    QStringList words = m.captured(1).split(u'_', Qt::SkipEmptyParts);
    QString serial;
    // The last word is taken as a serial only when at least one other word is left and it is
    // letters and digits with a digit among them, so usb-Foo_Bar keeps Bar in the text.
    if (words.size() >= 2 && serialForm.match(words.last()).hasMatch()) serial = words.takeLast();
    QString text = words.join(u' ');
    if (!serial.isEmpty()) text += QStringLiteral(" (%1)").arg(serial);
    // Several ports of one adapter differ only here.
    if (m.captured(2).toInt() != 0)
        text += QStringLiteral(" interface %1").arg(m.captured(2).toInt());
    // A port number of zero, as in -port0, adds nothing, just like an interface of zero.
    if (m.captured(3).toInt() != 0) text += QStringLiteral(" port %1").arg(m.captured(3).toInt());
    return text.isEmpty() ? name : text;
}

// ttyACM* before ttyUSB*, each by number, so that ttyUSB2 comes before ttyUSB10.
bool TtyBefore(const QString& a, const QString& b)
{
    // The key is the six-letter prefix and the number after it: ttyACM sorts before ttyUSB as
    // text, and ttyUSB2 gives (ttyUSB, 2), which is below (ttyUSB, 10).
    const auto key = [](const QString& s) { return std::make_pair(s.left(6), s.mid(6).toInt()); };
    return key(a) < key(b);
}

struct Adapter {
    ComPortAssignment port;
    QString canonical;
};

// Lists the by-id links first, in name order, then the ttyUSB and ttyACM nodes not already reached
// through a link; seen holds canonical paths, so an adapter found both ways is listed once, under
// its by-id path and description.
QList<Adapter> ListAdapters(const QString& root)
{
    QList<Adapter> found;
    QSet<QString> seen;
    // QDir::System makes the listing include device nodes and broken links, which Files alone
    // leaves out.
    const QDir::Filters entries = QDir::Files | QDir::System | QDir::NoDotAndDotDot;
    const QDir byId(root + QStringLiteral("/serial/by-id"));
    for (const QString& name : byId.entryList(entries, QDir::Name)) {
        const QString path = byId.filePath(name);
        if (!QFileInfo::exists(path)) continue; // a link left behind by an unplugged adapter
        const QString canonical = Canonical(path);
        if (seen.contains(canonical)) continue;
        seen.insert(canonical);
        found.append({{path, DescribeById(name)}, canonical});
    }
    static const QRegularExpression ttyForm(QStringLiteral("^tty(USB|ACM)\\d+$"));
    QStringList ttys =
        QDir(root).entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, entries);
    // The wildcards also match names such as ttyUSBx; only tty, USB or ACM and then digits are
    // kept, which TtyBefore's number key relies on.
    ttys.removeIf([](const QString& n) { return !ttyForm.match(n).hasMatch(); });
    std::sort(ttys.begin(), ttys.end(), TtyBefore);
    for (const QString& name : ttys) {
        const QString path = root + u'/' + name;
        const QString canonical = Canonical(path);
        // A node that vanished between the listing and this check is skipped.
        if (!QFileInfo::exists(path) || seen.contains(canonical)) continue;
        seen.insert(canonical);
        const QString kind = name.startsWith(QLatin1String("ttyACM"))
                                 ? QStringLiteral("USB CDC device")
                                 : QStringLiteral("USB serial adapter");
        found.append({{path, QStringLiteral("%1 (%2)").arg(name, kind)}, canonical});
    }
    return found;
}

// The UART type the kernel reports through sysfs, for ports this user may not open.
bool SysfsKnowsUart(const QString& path)
{
    // The sysfs name is taken from the file name, which holds only for devices under /dev; other
    // roots, such as a test tree, get false.
    if (!path.startsWith(QLatin1String("/dev/"))) return false;
    QFile type(QStringLiteral("/sys/class/tty/%1/type").arg(QFileInfo(path).fileName()));
    // A type file that cannot be opened gives false.
    return type.open(QIODevice::ReadOnly) && type.readAll().trimmed().toInt() != PORT_UNKNOWN;
}
} // namespace

ComPortSources SystemComPortSources()
{
    ComPortSources s;
    s.root = qEnvironmentVariable("KRX_TEST_DEV_ROOT", QStringLiteral("/dev"));
    s.variable = [](int n) {
        return qEnvironmentVariable(qPrintable(QStringLiteral("KRX_COM%1").arg(n)));
    };
    s.isUart = KernelKnowsUart;
    return s;
}

ComPortMap MapComPorts(const ComPortSources& sources)
{
    ComPortMap map;
    QSet<QString> taken;
    // A variable pins its number even when its device is absent; nothing here checks that the
    // device exists.
    for (int n = ComPortFirst; n <= ComPortLast; ++n) {
        const QString chosen = sources.variable ? sources.variable(n) : QString();
        if (chosen.isEmpty()) continue;
        map.insert(n, {chosen, QStringLiteral("%1 (KRX_COM%2)").arg(chosen).arg(n)});
        // The canonical path is recorded so that the same device, found again as a ttyS node or as
        // an adapter, does not get a second number.
        taken.insert(Canonical(chosen));
    }
    for (int n = ComPortFirst; n <= ComPortLast; ++n) {
        // COM n looks at ttyS(n-1): COM1 is ttyS0 and COM32 is ttyS31.
        const QString path = sources.root + QStringLiteral("/ttyS%1").arg(n - 1);
        // A number already pinned by a variable skips its ttyS device, so with KRX_COM1 set, ttyS0
        // is not probed or mapped.
        if (map.contains(n) || !sources.isUart || !sources.isUart(path)) continue;
        if (taken.contains(Canonical(path))) continue;
        map.insert(n, {path, QStringLiteral("ttyS%1 (serial port)").arg(n - 1)});
        taken.insert(Canonical(path));
    }
    // Adapters go to the lowest free numbers in listing order: with COM1 pinned and ttyS1 at COM2,
    // the first adapter gets COM3 and the next gets COM4.
    int n = ComPortFirst;
    for (const Adapter& a : ListAdapters(sources.root)) {
        if (taken.contains(a.canonical)) continue;
        while (n <= ComPortLast && map.contains(n))
            ++n;
        // Once all numbers are used, the remaining adapters get none.
        if (n > ComPortLast) break;
        map.insert(n, a.port);
    }
    return map;
}

PortPresence ProbeSerialDevice(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on the modem lines, and O_NOCTTY keeps the device
    // from becoming this process's controlling terminal.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Busy: another program holds it exclusively, so it is there.
        if (errno == EBUSY) return PortPresence::Present;
        // Refused: it is there, but only the character device counts, not a file.
        struct stat st {
        };
        // A permission error on a regular file, or a path that does not exist, still counts as
        // absent.
        if ((errno == EACCES || errno == EPERM) && ::stat(name.constData(), &st) == 0 &&
            S_ISCHR(st.st_mode))
            return PortPresence::NoPermission;
        return PortPresence::Absent;
    }
    termios tio{};
    // tcgetattr succeeds only on a terminal, which tells a serial device apart from another file
    // that opens.
    const bool terminal = ::tcgetattr(fd, &tio) == 0;
    ::close(fd);
    return terminal ? PortPresence::Present : PortPresence::Absent;
}

bool OpensAsSerialDevice(const QString& path)
{
    return ProbeSerialDevice(path) == PortPresence::Present;
}

QList<FoundComPort> FindComPorts(const ComPortMap& map)
{
    QList<FoundComPort> found;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Keys outside 1..32 are skipped; the map's key order gives the increasing order of the
        // result.
        if (!InRange(it.key())) continue;
        const PortPresence p = ProbeSerialDevice(it->device);
        // A device this user may not open is still listed, flagged with noPermission.
        if (p != PortPresence::Absent) found.append({it.key(), p == PortPresence::NoPermission});
    }
    return found;
}

QList<int> InstalledComPorts(const ComPortMap& map)
{
    QList<int> numbers;
    for (const FoundComPort& p : FindComPorts(map))
        numbers.append(p.number);
    return numbers;
}

bool KernelKnowsUart(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A phantom port cannot be opened by anyone; a busy one is real.
        if (errno == EBUSY) return true;
        // When this user may not open the device, sysfs gives the UART type instead.
        return (errno == EACCES || errno == EPERM) && SysfsKnowsUart(path);
    }
    serial_struct info{};
    // The open succeeded, so the reported UART type decides: only a known type counts.
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

QString ComPortName(int n)
{
    return InRange(n) ? QStringLiteral("COM%1").arg(n) : QString();
}

QString ComPortDevice(int n)
{
    // A number past the mapped range (a settings file may hold one) still works when
    // its variable names a device.
    if (n > ComPortLast) return SystemComPortSources().variable(n);
    // Inside the range the map is rebuilt from the running system, so the answer reflects the
    // devices present at this call.
    if (!InRange(n)) return QString();
    return MapComPorts(SystemComPortSources()).value(n).device;
}

int ComPortNumber(const QString& name)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) return 0;
    const QStringView digits = QStringView(name).mid(3);
    // Two digits at most and no leading zero: COM05 and COM123 give 0, and COM5 gives 5.
    if (digits.isEmpty() || digits.size() > 2 || digits.front() == u'0') return 0;
    int n = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return 0;
        n = n * 10 + (c.unicode() - u'0');
    }
    // COM0 and COM33 pass the digit checks but fail the range check, so they give 0.
    return InRange(n) ? n : 0;
}
