// krx-unit-sim: a simulated unit on Modbus TCP and RTU, for training, trying the tool
// without hardware, and tests.
#include "sim/UnitSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace krxsim;

namespace
{

// The signal handlers write into one end of this pair and the event loop watches the other, so the
// real work for a signal runs outside the handler, in main's notifier callback.
int signalPipe[2] = {-1, -1};

void onSignal(int sig)
{
    // SIGINT, SIGTERM and SIGUSR1 are small numbers, so each fits in one byte.
    const char c = char(sig);
    // write is callable from a signal handler; its result is ignored because the handler has no
    // way to report a failure.
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

void say(const QString& text)
{
    std::fprintf(stdout, "krx-unit-sim: %s\n", qPrintable(text));
    std::fflush(stdout);
}

// Exit code 2 for every bad option or failed start, without running the event loop.
[[noreturn]] void die(const QString& text)
{
    std::fprintf(stderr, "krx-unit-sim: %s\n", qPrintable(text));
    std::exit(2);
}

// lastIndexOf makes the last colon separate the port, so IPv6 colons stay with the host:
// "[::1]:1502" gives host "::1" and port 1502. colon <= 0 rejects text without a colon and an
// empty host such as ":1502".
bool parseEndpoint(const QString& text, QHostAddress* address, quint16* port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0) return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    // setAddress takes only numeric addresses, so a host name fails here; port 0 is allowed and
    // later means any free port.
    if (!ok || p > 65535 || !address->setAddress(host)) return false;
    *port = quint16(p);
    return true;
}

uint number(const QCommandLineParser& parser, const QString& name, uint max)
{
    bool ok = false;
    // Base 0 accepts hexadecimal and octal prefixes, so "--bit-switches 0x30" gives 48; negative
    // or non-numeric text fails and ends the program.
    const uint v = parser.value(name).toUInt(&ok, 0);
    if (!ok || v > max)
        die(QStringLiteral("--%1: \"%2\" is not a number from 0 to %3")
                .arg(name, parser.value(name))
                .arg(max));
    return v;
}

std::array<quint8, 6> parseMac(const QString& text)
{
    // Exactly six colon-separated hexadecimal parts: "00:0e:61:01:02:03" gives bytes 0, 14, 97, 1,
    // 2, 3; the loop stops at the first part that fails to parse or exceeds 255.
    const QStringList parts = text.split(QLatin1Char(':'));
    std::array<quint8, 6> mac{};
    bool ok = parts.size() == 6;
    for (int i = 0; ok && i < 6; ++i) {
        const uint v = parts[i].toUInt(&ok, 16);
        ok = ok && v <= 255;
        mac[i] = quint8(v);
    }
    if (!ok)
        die(QStringLiteral("--mac: \"%1\" is not six hexadecimal bytes like 00:0e:61:01:02:03")
                .arg(text));
    return mac;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("krx-unit-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral(
            "A simulated KRX-50 unit. It answers the unit's Modbus dialect (107 read, "
            "109 block write, 103/108 single write, 104 MAC write) at unit addresses "
            "19, 20, 21, 22 and 26, over Modbus TCP and over an RTU serial line.\n\n"
            "Example:\n  krx-unit-sim --tcp 127.0.0.1:1502 --pty /tmp/krx-com1 --log\n\n"
            "Fault kinds for --fault KIND[:VALUE][,every=N][,unit=U][,function=F]:\n%1\n\n"
            "Writing 8234 to unit 19 register 29 restarts the unit. SIGINT and SIGTERM "
            "stop it and write --state; SIGUSR1 writes --state and goes on.")
            .arg(FaultRule::syntaxHelp()));
    parser.addHelpOption();
    const QList<QCommandLineOption> options = {
        {QStringLiteral("tcp"),
         QStringLiteral(
             "Serve Modbus TCP at ADDRESS:PORT; may be given several times; port 0 takes a "
             "free port. Example: --tcp 127.0.0.1:1502"),
         QStringLiteral("ADDRESS:PORT")},
        {QStringLiteral("pty"),
         QStringLiteral(
             "Serve Modbus RTU on a new pseudo-terminal, published as a symbolic link at "
             "PATH (an existing link is replaced). Example: --pty /tmp/krx-com1"),
         QStringLiteral("PATH")},
        {QStringLiteral("serial"),
         QStringLiteral(
             "Serve Modbus RTU on an existing serial device, 8N1 at --baud (default 9600). "
             "Example: --serial /dev/ttyUSB0"),
         QStringLiteral("DEVICE")},
        {QStringLiteral("baud"),
         QStringLiteral("Line speed: on a pseudo-terminal a request's bytes take their time at "
                        "10 bits a byte, the reply begins 3.5 characters after it and goes out "
                        "at the same pace; sets the 3.5-character silence (default: no pacing, "
                        "silence as at 9600). Example: --baud 9600"),
         QStringLiteral("RATE")},
        {QStringLiteral("strict"),
         QStringLiteral("Keep to Modbus RTU timing as a strict unit does: ignore a request that "
                        "begins less than 3.5 characters (at --baud, else 9600) after the end "
                        "of our own reply. Example: --strict")},
        {QStringLiteral("log"),
         QStringLiteral("Print every request and reply as one time-stamped line: direction, "
                        "transport, bytes and meaning. Example: --log")},
        {QStringLiteral("state"),
         QStringLiteral(
             "Load the registers from this JSON file if it exists, and write them back "
             "at exit and on SIGUSR1. Format: {\"units\": {\"19\": [values from register "
             "0], \"20\": {\"7\": 10}}}. Example: --state /tmp/unit.json"),
         QStringLiteral("FILE")},
        {QStringLiteral("firmware"),
         QStringLiteral("Firmware version in hundredths, unit 19 register 21 (default 140). "
                        "Example: --firmware 134"),
         QStringLiteral("N")},
        {QStringLiteral("product-code"),
         QStringLiteral(
             "Product code, unit 19 register 20 (default 2516). Example: --product-code 2517"),
         QStringLiteral("N")},
        {QStringLiteral("mac"),
         QStringLiteral("MAC address, unit 19 registers 22-27 (default 00:0e:61:01:02:03). "
                        "Example: --mac 00:0e:61:aa:bb:cc"),
         QStringLiteral("XX:XX:XX:XX:XX:XX")},
        {QStringLiteral("device-id"),
         QStringLiteral(
             "BACnet Device ID, unit 22 registers 0-2 (default 1234). Example: --device-id 4000"),
         QStringLiteral("N")},
        {QStringLiteral("device-name"),
         QStringLiteral("BACnet Device Name, unit 22 registers 3-13 (default \"KRX50 Gateway\"). "
                        "Example: --device-name \"Plant Room\""),
         QStringLiteral("TEXT")},
        {QStringLiteral("bit-switches"),
         QStringLiteral("Bank A bit switches, unit 21 register 39; 0x20 turns switch 1 off, 0x10 "
                        "switch 2 (default 0, both on). Example: --bit-switches 0x30"),
         QStringLiteral("N")},
        {QStringLiteral("restart-ms"),
         QStringLiteral("How long a restart keeps the unit silent, in ms (default 5000). "
                        "Example: --restart-ms 2000"),
         QStringLiteral("MS")},
        {QStringLiteral("enforce-lock"),
         QStringLiteral("While unit 19 register 32 holds 45851, refuse writes over TCP with "
                        "exception 1, except to register 32 itself. Example: --enforce-lock")},
        {QStringLiteral("freeze-status"),
         QStringLiteral("Keep the live status block (unit 21 registers 0-39) still. "
                        "Example: --freeze-status")},
        {QStringLiteral("fault"),
         QStringLiteral("Inject a fault (kinds above); may be given several times. "
                        "Example: --fault delay:2000,every=3,unit=21,function=107"),
         QStringLiteral("RULE")},
    };
    parser.addOptions(options);
    parser.process(app);
    // Positional arguments have no meaning here, so any of them ends the program.
    if (!parser.positionalArguments().isEmpty())
        die(QStringLiteral("unexpected argument \"%1\"; see --help")
                .arg(parser.positionalArguments().first()));

    UnitOptions unit;
    if (parser.isSet(QStringLiteral("firmware")))
        unit.firmware = quint16(number(parser, QStringLiteral("firmware"), 65535));
    if (parser.isSet(QStringLiteral("product-code")))
        unit.productCode = quint16(number(parser, QStringLiteral("product-code"), 65535));
    if (parser.isSet(QStringLiteral("mac")))
        unit.mac = parseMac(parser.value(QStringLiteral("mac")));
    if (parser.isSet(QStringLiteral("device-id")))
        unit.deviceId = number(parser, QStringLiteral("device-id"), 4194303);
    if (parser.isSet(QStringLiteral("device-name")))
        unit.deviceName = parser.value(QStringLiteral("device-name"));
    if (parser.isSet(QStringLiteral("bit-switches")))
        unit.bitSwitches = quint16(number(parser, QStringLiteral("bit-switches"), 65535));
    if (parser.isSet(QStringLiteral("restart-ms")))
        unit.restartMs = int(number(parser, QStringLiteral("restart-ms"), 3600000));
    // Always assigned, so the option's absence sets false.
    unit.enforceNetworkLock = parser.isSet(QStringLiteral("enforce-lock"));

    QList<FaultRule> faults;
    // Every rule is parsed before anything starts, so a bad one exits before any transport opens.
    for (const QString& text : parser.values(QStringLiteral("fault"))) {
        QString error;
        const auto rule = FaultRule::parse(text, &error);
        if (!rule) die(error);
        faults.append(*rule);
    }
    const QStringList tcp = parser.values(QStringLiteral("tcp"));
    const QString pty = parser.value(QStringLiteral("pty"));
    const QString serial = parser.value(QStringLiteral("serial"));
    if (tcp.isEmpty() && pty.isEmpty() && serial.isEmpty())
        die(QStringLiteral("nothing to serve: give --tcp, --pty or --serial (see --help)"));
    // 0 when --baud is absent, which means no pacing; the serial device then falls back to 9600.
    const int baud = parser.isSet(QStringLiteral("baud"))
                         ? int(number(parser, QStringLiteral("baud"), 4000000))
                         : 0;

    // Constructed only after all option checks, so an early die never starts the engine thread.
    UnitSim sim(unit);
    sim.setLogEcho(parser.isSet(QStringLiteral("log")));
    sim.freezeStatus(parser.isSet(QStringLiteral("freeze-status")));
    // addFault, not setFault, so every --fault rule stays in force.
    for (const auto& f : faults)
        sim.addFault(f);

    const QString statePath = parser.value(QStringLiteral("state"));
    // A missing file is skipped without error; the same path is still used for saving later.
    if (!statePath.isEmpty() && QFileInfo::exists(statePath)) {
        if (!sim.loadState(statePath)) die(sim.lastError());
        // What the command line says explicitly wins over the file.
        if (parser.isSet(QStringLiteral("firmware"))) sim.setRegister(19, 21, unit.firmware);
        if (parser.isSet(QStringLiteral("product-code"))) sim.setRegister(19, 20, unit.productCode);
        if (parser.isSet(QStringLiteral("bit-switches"))) sim.setRegister(21, 39, unit.bitSwitches);
        say(QStringLiteral("state loaded from %1").arg(statePath));
    }

    sim.setBaud(baud);
    sim.setStrict(parser.isSet(QStringLiteral("strict")));
    for (const QString& endpoint : tcp) {
        QHostAddress address;
        quint16 port = 0;
        if (!parseEndpoint(endpoint, &address, &port))
            die(QStringLiteral("--tcp: \"%1\" is not ADDRESS:PORT").arg(endpoint));
        const quint16 bound = sim.startTcp(address, port);
        if (!bound) die(sim.lastError());
        say(QStringLiteral("tcp %1:%2")
                .arg(endpoint.left(endpoint.lastIndexOf(QLatin1Char(':'))))
                .arg(bound));
    }
    if (!pty.isEmpty()) {
        if (!sim.startPty(pty)) die(sim.lastError());
        // ptyDevice names the pseudo-terminal that the link at the given path leads to.
        say(QStringLiteral("rtu %1 -> %2").arg(pty, sim.ptyDevice()));
    }
    if (!serial.isEmpty()) {
        if (!sim.startSerial(serial, baud > 0 ? baud : 9600)) die(sim.lastError());
        say(QStringLiteral("rtu %1").arg(serial));
    }

    // The handlers are installed only after every transport has started, so a signal before this
    // point takes its default action and nothing is saved.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        die(QStringLiteral("socketpair failed"));
    struct sigaction sa {
    };
    sa.sa_handler = onSignal;
    // SA_RESTART lets system calls interrupted by one of these signals resume instead of failing
    // with EINTR.
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGUSR1})
        sigaction(sig, &sa, nullptr);

    // Does nothing without --state; a failed save is reported on stderr but does not stop the
    // program.
    auto saveState = [&] {
        if (statePath.isEmpty()) return;
        if (sim.saveState(statePath))
            say(QStringLiteral("state written to %1").arg(statePath));
        else
            std::fprintf(stderr, "krx-unit-sim: %s\n", qPrintable(sim.lastError()));
    };
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char sig = 0;
        // One byte is read per activation; a byte still queued makes the notifier fire again.
        if (::read(signalPipe[0], &sig, 1) != 1) return;
        if (sig == SIGUSR1) {
            saveState();
            return;
        }
        // stop returns only after stopAll has run on the engine thread, so the state is saved
        // after the transports have stopped.
        sim.stop();
        saveState();
        say(QStringLiteral("stopped; %1 acknowledgement writes").arg(sim.ackCount()));
        app.quit();
    });

    // Printed only after every transport is up, so a script can wait for this line before
    // connecting.
    say(QStringLiteral("ready"));
    // Returns once the signal callback calls app.quit.
    return app.exec();
}
