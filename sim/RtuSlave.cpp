#include "sim/RtuSlave.h"

#include "sim/SerialIo.h"

#include <cerrno>
#include <unistd.h>

namespace krxsim
{

using Dir = TrafficEntry::Direction;

RtuSlave::RtuSlave(SimCore& core, QObject* parent)
    : QObject(parent), m_core(core),
      m_sender(
          [this](const QByteArray& b) {
              // Taken before the write, so the master cannot have seen the bytes earlier.
              m_replyEnd = ReplySender::Clock::now();
              if (m_fd >= 0 && !serialio::writeAll(m_fd, b, 200))
                  log(Dir::Note, b, QStringLiteral("line full; bytes lost"));
          },
          [this](const Step& s) { onStep(s); }, this)
{
    m_silence.setSingleShot(true);
    m_silence.setTimerType(Qt::PreciseTimer);
    connect(&m_silence, &QTimer::timeout, this, &RtuSlave::onSilence);
    m_reopen.setSingleShot(true);
    connect(&m_reopen, &QTimer::timeout, this, &RtuSlave::reopen);
}

RtuSlave::~RtuSlave()
{
    close();
}

QString RtuSlave::name() const
{
    return QStringLiteral("rtu %1").arg(m_isPty ? m_link : m_device);
}

void RtuSlave::log(Dir d, const QByteArray& bytes, const QString& meaning)
{
    m_core.log().add(d, name(), bytes, meaning);
}

void RtuSlave::setBaud(int baud)
{
    m_baud = baud;
    // A serial device paces itself; only a pseudo-terminal needs us to.
    m_sender.setBaud(m_isPty ? baud : 0);
}

int RtuSlave::silenceMs() const
{
    // 3.5 characters of 10 bits; a line without a rate set is taken as 9600 baud.
    const int baud = m_baud > 0 ? m_baud : 9600;
    return std::max(2, (35000 + baud - 1) / baud);
}

std::chrono::nanoseconds RtuSlave::frameGap() const
{
    // 3.5 characters of 10 bits; above 19200 baud Modbus fixes it at 1.75 ms.
    const int baud = m_baud > 0 ? m_baud : 9600;
    if (baud > 19200) return std::chrono::microseconds(1750);
    return std::chrono::nanoseconds(35'000'000'000LL / baud);
}

bool RtuSlave::openPty(const QString& linkPath, QString* error)
{
    m_isPty = true;
    m_link = linkPath;
    m_sender.setBaud(m_baud);
    return createPty(error);
}

bool RtuSlave::createPty(QString* error)
{
    auto pty = serialio::openPty(error);
    if (!pty) return false;
    if (!serialio::publishLink(m_link, pty->slaveName, error)) {
        serialio::closeFd(pty->slave);
        serialio::closeFd(pty->master);
        return false;
    }
    m_slaveFd = pty->slave;
    m_device = pty->slaveName;
    attach(pty->master);
    log(Dir::Note, {}, QStringLiteral("pseudo-terminal %1").arg(m_device));
    return true;
}

bool RtuSlave::openDevice(const QString& device, int baud, QString* error)
{
    m_isPty = false;
    m_device = device;
    m_baud = baud;
    m_sender.setBaud(0);
    const int fd = serialio::openDevice(device, baud, error);
    if (fd < 0) return false;
    attach(fd);
    log(Dir::Note, {}, QStringLiteral("serial device at %1 baud").arg(baud));
    return true;
}

void RtuSlave::attach(int fd)
{
    m_fd = fd;
    m_rx.clear();
    m_discarding = false;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RtuSlave::onReadable);
}

void RtuSlave::close()
{
    m_sender.clear();
    m_silence.stop();
    m_reopen.stop();
    delete m_notifier;
    m_notifier = nullptr;
    serialio::closeFd(m_fd);
    serialio::closeFd(m_slaveFd);
    if (m_isPty && !m_device.isEmpty()) serialio::removeLink(m_link, m_device);
}

void RtuSlave::onReadable()
{
    const auto now = ReplySender::Clock::now();
    if (m_rx.isEmpty() && !m_discarding) {
        m_frameStart = now;
        if (m_strict && now - m_replyEnd < frameGap()) {
            const double ms = std::chrono::duration<double, std::milli>(now - m_replyEnd).count();
            log(Dir::Note, {},
                QStringLiteral("request began %1 ms after the reply; ignored (strict)")
                    .arg(ms, 0, 'f', 2));
            m_discarding = true;
        }
    }
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            m_rx.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
            // A serial device that went away: stop listening rather than spin on it.
            log(Dir::Note, {}, QStringLiteral("line closed"));
            m_notifier->setEnabled(false);
        }
        break;
    }
    m_silence.start(silenceMs());
    parse();
}

void RtuSlave::parse()
{
    while (!m_discarding && m_rx.size() >= 2) {
        const int length = rtu::requestLength(m_rx);
        if (length <= 0 || m_rx.size() < length)
            return; // wait for more, or for the silence that ends a frame of unknown length
        const QByteArray frame = m_rx.left(length);
        m_rx.remove(0, length);
        if (!rtu::crcOk(frame)) {
            // Out of step with the master: ignore everything up to the next silence.
            log(Dir::Rx, frame + m_rx, QStringLiteral("bad CRC, ignored until the line is quiet"));
            m_rx.clear();
            m_discarding = true;
            return;
        }
        handleFrame(frame);
    }
}

void RtuSlave::onSilence()
{
    if (!m_rx.isEmpty() && !m_discarding) {
        if (rtu::requestLength(m_rx) < 0 && rtu::crcOk(m_rx))
            handleFrame(m_rx);
        else
            log(Dir::Rx, m_rx, QStringLiteral("incomplete frame dropped"));
    }
    m_rx.clear();
    m_discarding = false;
}

void RtuSlave::handleFrame(const QByteArray& frame)
{
    const quint8 unit = quint8(frame[0]);
    const QByteArray pdu = frame.mid(1, frame.size() - 3);
    log(Dir::Rx, frame, describeRequest(unit, pdu));
    const SimCore::Exchange ex = m_core.process(unit, pdu, Transport::Rtu);
    const ReplyPlan plan = planRtuReply(unit, ex.answer, ex.fault ? &*ex.fault : nullptr);
    if (plan.isEmpty()) {
        log(Dir::Note, {}, ex.silence);
        return;
    }
    // A paced line: the request had all its bytes on the wire only frame.size() characters
    // after its first one came in at once, and a reply may begin 3.5 characters after that.
    ReplySender::Clock::time_point notBefore{};
    if (m_isPty && m_baud > 0)
        notBefore = m_frameStart +
                    frame.size() * std::chrono::nanoseconds(10'000'000'000LL / m_baud) + frameGap();
    m_sender.enqueue(plan, notBefore);
}

void RtuSlave::onStep(const Step& step)
{
    switch (step.action) {
    case Step::Action::Write:
        log(Dir::Tx, step.bytes, step.note);
        break;
    case Step::Action::Hangup:
        if (m_isPty) {
            log(Dir::Note, {}, QStringLiteral("hung up ") + step.note);
            hangup(step.value);
        } else {
            log(Dir::Note, {}, QStringLiteral("no reply ") + step.note);
        }
        break;
    case Step::Action::Close:
        log(Dir::Note, {}, QStringLiteral("no reply ") + step.note);
        break;
    case Step::Action::Restart:
        emit restartRequested();
        break;
    }
}

void RtuSlave::hangup(int reopenMs)
{
    close(); // the master goes away: whoever holds the slave sees the hang-up
    m_reopen.start(reopenMs);
}

void RtuSlave::reopen()
{
    QString error;
    if (!createPty(&error))
        log(Dir::Note, {}, QStringLiteral("cannot re-create the pseudo-terminal: ") + error);
}

} // namespace krxsim
