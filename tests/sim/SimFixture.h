#pragma once
// A simulated unit on a loopback port and a pseudo-terminal, with masters connected to both.
#include "sim/UnitSim.h"

#include "RawMaster.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

struct SimFixture {
    QTemporaryDir dir;
    std::unique_ptr<krxsim::UnitSim> sim;
    quint16 port = 0;
    QString link;
    raw::Tcp tcp;
    raw::Rtu rtu;

    // Returns false (after a failed check) when the unit does not come up.
    bool start(int baud = 0)
    {
        sim = std::make_unique<krxsim::UnitSim>();
        sim->freezeStatus(true);
        sim->setRestartTime(400);
        sim->setBaud(baud);
        port = sim->startTcp(QHostAddress(QStringLiteral("127.0.0.1")));
        link = dir.filePath(QStringLiteral("com1"));
        const bool ptyOk = sim->startPty(link);
        [&] {
            QVERIFY2(port != 0, qPrintable(sim->lastError()));
            QVERIFY2(ptyOk, qPrintable(sim->lastError()));
            QVERIFY(tcp.connectTo("127.0.0.1", port));
            QVERIFY(rtu.open(link));
        }();
        return !QTest::currentTestFailed();
    }

    void stop()
    {
        tcp.close();
        rtu.close();
        sim.reset();
    }

    // One request and what came back within ms (at most `want` bytes are waited for).
    QByteArray tcpAsk(quint8 unit, const QByteArray& pdu, int want, quint16 tid = 1, int ms = 2000)
    {
        return tcp.exchange(tid, unit, pdu, want, ms);
    }
    QByteArray rtuAsk(quint8 unit, const QByteArray& pdu, int want, int ms = 2000)
    {
        return rtu.exchange(unit, pdu, want, ms);
    }
    QByteArray ask(bool overTcp, quint8 unit, const QByteArray& pdu, int want, int ms = 2000)
    {
        return overTcp ? tcpAsk(unit, pdu, want, 1, ms) : rtuAsk(unit, pdu, want, ms);
    }
    // The frame of a reply to ask().
    static QByteArray frame(bool overTcp, quint8 unit, const QByteArray& pdu)
    {
        return overTcp ? raw::tcpFrame(1, unit, pdu) : raw::rtuFrame(unit, pdu);
    }
};
