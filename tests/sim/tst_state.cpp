// The live status block and the saved register state.
#include "sim/RegisterSpace.h"
#include "sim/StatusTicker.h"
#include "sim/UnitSim.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace krxsim;

// init runs before every slot, so each test starts from default registers and a freshly reset
// ticker, whatever an earlier slot wrote.
class TestState : public QObject
{
    Q_OBJECT

    RegisterSpace regs;
    StatusTicker ticker;

    // Reads 40 registers of unit 21 from register 0, the block the ticker animates, so s[i] below
    // is register i of unit 21.
    QVector<quint16> status() const { return regs.read(21, 0, 40); }

private slots:
    void init()
    {
        // The defaults are loaded before the ticker is reset against them, so each test sees a
        // unit that has just powered on.
        regs.loadDefaults(UnitOptions{});
        ticker.reset(regs);
    }

    void startsLikeAUnitJustPoweredOn()
    {
        const QVector<quint16> s = status();
        QCOMPARE(s[0], quint16(0));
        QCOMPARE(s[3], quint16(0));
        QCOMPARE(s[14], quint16(0));
        // Register 22 is the transmit buffer count. It is already positive before the first tick,
        // and ringAndBuffersMove holds it between 1 and 15.
        QVERIFY(s[22] > 0);
    }

    void activityComesOnInSequence()
    {
        int lastBits = 0;
        // Eight ticks leave room for five lamps to come on one at a time. A tick may add no bit,
        // but it must never add two or clear one.
        for (int t = 0; t < 8; ++t) {
            ticker.tick(regs);
            const int bits = qPopulationCount(regs.value(21, 14));
            QVERIFY2(bits == lastBits || bits == lastBits + 1,
                     qPrintable(QString("tick %1").arg(t)));
            lastBits = bits;
        }
        // 0x1F is the five low bits of register 14, the five G50 lamps the display draws from that
        // word.
        QCOMPARE(regs.value(21, 14), quint16(0x1F));
        QVERIFY(regs.value(21, 3) != 0); // G50 link up
        QVERIFY(regs.value(21, 0) != 0); // Mnet up
    }

    void pollStateCyclesWithTheGroup()
    {
        QList<int> states;
        QSet<int> groups;
        // The high byte of register 38 is the poll state and the low byte is the group. Thirty
        // ticks cover more than three nine-step cycles of states 2 to 10.
        for (int t = 0; t < 30; ++t) {
            ticker.tick(regs);
            states << (regs.value(21, 38) >> 8);
            groups << (regs.value(21, 38) & 0xFF);
        }
        // Starting at 1 compares each sample with the one before it. The state after 10 must be 2,
        // and any other state must step up by one.
        for (int i = 1; i < states.size(); ++i) {
            QVERIFY(states[i] >= 2 && states[i] <= 10);
            QCOMPARE(states[i], states[i - 1] == 10 ? 2 : states[i - 1] + 1);
        }
        QVERIFY(groups.size() >= 3); // the group moves on with every completed cycle
    }

    void ringAndBuffersMove()
    {
        QSet<quint16> heads, usage;
        bool busy = false, free = false;
        for (int t = 0; t < 20; ++t) {
            ticker.tick(regs);
            // Registers 19 and 20 are the ring indices. Usage counts the slots between them with
            // wrap-around: a=0, b=1 gives 0+4352-1-1=4350, and a=b+1 gives 0.
            const int a = regs.value(21, 19), b = regs.value(21, 20);
            QVERIFY(a < StatusTicker::RingSize && b < StatusTicker::RingSize);
            heads << quint16(a);
            usage << quint16(a < b ? a + 4352 - b - 1 : a - b - 1);
            const int n = regs.value(21, 22);
            QVERIFY(n > 0 && n <= 15);
            // Each of the n registers from 23 on is one transmit buffer, busy when nonzero and
            // free when zero. Over 20 ticks both kinds must appear.
            for (int i = 0; i < n; ++i)
                (regs.value(21, 23 + i) ? busy : free) = true;
        }
        QVERIFY(heads.size() > 10);
        QVERIFY(usage.size() > 3);
        QVERIFY(busy && free);
    }

    void bacnetOptionsAndSwitchesStayPut()
    {
        // Eight option words go into registers 4 to 11 and a switch word into register 39. Twelve
        // ticks must leave all of them as written.
        const QVector<quint16> options{1, 0, 10, 0, 0, 1, 600, 47809};
        regs.write(21, 4, options);
        regs.setValue(21, 39, 0x30);
        for (int t = 0; t < 12; ++t)
            ticker.tick(regs);
        QCOMPARE(regs.read(21, 4, 8), options);
        QCOMPARE(regs.value(21, 39), quint16(0x30));
    }

    void registrationBitsFollowTheOption()
    {
        for (int t = 0; t < 5; ++t)
            ticker.tick(regs);
        // Bits 1 to 3 of register 15 stay dark until register 5 is set, then light on the very
        // next tick.
        QCOMPARE(regs.value(21, 15) & 0x0E, 0);
        regs.setValue(21, 5, 1);
        ticker.tick(regs);
        QCOMPARE(regs.value(21, 15) & 0x0E, 0x0E);
    }

    void jsonRoundTrip()
    {
        regs.setValue(20, 19, 77);
        // Register 999 and the value 65535 are the upper limits a round trip must keep; register
        // 1000 and 65536 are refused in jsonRejectsBadFilesWhole.
        regs.setValue(26, 999, 65535);
        RegisterSpace copy;
        QString error;
        QVERIFY2(copy.fromJson(regs.toJson(), &error), qPrintable(error));
        // Comparing the whole JSON form checks every unit at once rather than the two registers
        // written.
        QCOMPARE(copy.toJson(), regs.toJson());
    }

    void jsonPreloadBySparseRegisters()
    {
        // A unit may be an object keyed by register number or an array starting at register 0.
        // Register 9 of unit 20 and register 2 of unit 19 are not named, so they keep their
        // earlier values.
        const auto doc =
            QJsonDocument::fromJson(R"({"units": {"20": {"7": 10, "8": 0}, "19": [1, 2]}})");
        QString error;
        QVERIFY2(regs.fromJson(doc.object(), &error), qPrintable(error));
        QCOMPARE(regs.read(20, 7, 3), (QVector<quint16>{10, 0, 1}));
        QCOMPARE(regs.read(19, 0, 3), (QVector<quint16>{1, 2, 0}));
        QCOMPARE(regs.value(19, 20), quint16(2516)); // not in the file: as it was
    }

    void jsonRejectsBadFilesWhole_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no units") << QByteArray(R"({"20": {"7": 1}})");
        // The unknown-unit and too-big rows put a valid entry before the bad one, so the test's
        // comparison with the earlier snapshot shows nothing at all is applied when any part
        // fails.
        QTest::newRow("unknown unit")
            << QByteArray(R"({"units": {"20": {"7": 1}, "23": {"0": 1}}})");
        QTest::newRow("value too big") << QByteArray(R"({"units": {"20": {"7": 1, "8": 65536}}})");
        QTest::newRow("negative") << QByteArray(R"({"units": {"20": {"7": -1}}})");
        QTest::newRow("fraction") << QByteArray(R"({"units": {"20": {"7": 1.5}}})");
        QTest::newRow("register 1000") << QByteArray(R"({"units": {"20": {"7": 1, "1000": 1}}})");
        QTest::newRow("text value") << QByteArray(R"({"units": {"20": {"7": "1"}}})");
        // 1000 copies of "0," plus a final 0 make 1001 entries, one more than registers 0 to 999.
        QTest::newRow("1001 registers")
            << QByteArray(R"({"units": {"20": [)" + QByteArray("0,").repeated(1000) + "0]}}");
    }

    void jsonRejectsBadFilesWhole()
    {
        QFETCH(QByteArray, json);
        const QJsonObject before = regs.toJson();
        QString error;
        // Loading must fail, set an error text and leave the register space equal to the snapshot
        // taken before the call.
        QVERIFY(!regs.fromJson(QJsonDocument::fromJson(json).object(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(regs.toJson(), before);
    }

    void facadeSavesAndLoads()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("unit.json");
        {
            UnitSim sim;
            sim.setRegisters(22, 3, encodeDeviceName("Plant Room"));
            QVERIFY2(sim.saveState(path), qPrintable(sim.lastError()));
        }
        UnitSim sim;
        QVERIFY2(sim.loadState(path), qPrintable(sim.lastError()));
        // The encoded name fills 11 registers of unit 22 from register 3.
        QCOMPARE(sim.registers(22, 3, 11), encodeDeviceName("Plant Room"));
        // A missing file fails, and the error text names that file.
        QVERIFY(!sim.loadState(dir.filePath("missing.json")));
        QVERIFY(sim.lastError().contains("missing.json"));
    }

    void facadeStatusRunsUnlessFrozen()
    {
        UnitSim running;
        // Register 38 stays zero until the running simulator's timer has ticked. QTRY processes
        // events while it waits, which lets that timer fire.
        QTRY_VERIFY_WITH_TIMEOUT(running.registerValue(21, 38) != 0, 5000);

        UnitSim frozen;
        frozen.freezeStatus(true);
        QVector<quint16> block(40);
        for (int i = 0; i < 40; ++i)
            block[i] = quint16(1000 + i);
        frozen.setRegisters(21, 0, block);
        // The running unit's register 38 serves as a clock. Once it changes, a tick has passed,
        // and the frozen unit must still hold the 1000+i values.
        const quint16 seen = running.registerValue(21, 38);
        QTRY_VERIFY_WITH_TIMEOUT(running.registerValue(21, 38) != seen,
                                 5000); // a second has passed
        QCOMPARE(frozen.registers(21, 0, 40), block);
    }
};

// A core application is enough, since nothing here is drawn.
QTEST_GUILESS_MAIN(TestState)
#include "tst_state.moc"
