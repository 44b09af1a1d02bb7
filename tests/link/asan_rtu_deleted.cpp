// Built with AddressSanitizer: an RTU exchange whose serial component is deleted
// while it waits must return -1 without touching the freed component.
#include "link/ModBusPro.h"
#include "link/PtyFarSide.h"
#include "link/ResultCode.h"
#include "link/VexlComms.h"

#include <QTest>
#include <QTimer>

// Deletes the serial component from a timer while an RTU call waits on a far side that never
// answers.
class TestRtuDeleted : public QObject
{
    Q_OBJECT
private slots:
    // Rows choose the call: 0 reads, 1 writes one register, and any other value writes a block.
    void componentDeletedDuringTheWait_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("read") << 0;
        QTest::newRow("write one") << 1;
        QTest::newRow("write block") << 2;
    }
    void componentDeletedDuringTheWait()
    {
        QFETCH(int, operation);
        PtyFarSide far; // stays silent
        QVERIFY(far.Ok());
        auto* comms = new TVexlComms;
        comms->SetPortNumber(far.UseAsPort(9));
        comms->SetRxBufferSize(200);
        QVERIFY(comms->OpenPort());
        // The lambda runs on this thread, so it can only fire if the call handles events while it
        // waits; 200 ms falls well inside the 50-tick time-out.
        QTimer::singleShot(200, [comms] { delete comms; });

        std::uint16_t values[2] = {0xAAAA, 0xBBBB};
        int result = 99;
        switch (operation) {
        case 0:
            result = RtuReadRegisters(comms, 19, 107, 20, 2, 50, values);
            break;
        case 1:
            result = RtuWriteRegister(comms, 19, 103, 32, 0, 50);
            break;
        default:
            result = RtuWriteRegisters(comms, 20, 109, 7, 2, values, 50);
            break;
        }
        QCOMPARE(result, ResultCode::Failure);
        // values[0] keeping 0xAAAA shows that no read was copied into the caller's buffer.
        QCOMPARE(values[0], std::uint16_t(0xAAAA));
        qunsetenv("KRX_COM9");
    }
};

QTEST_GUILESS_MAIN(TestRtuDeleted)
#include "asan_rtu_deleted.moc"
