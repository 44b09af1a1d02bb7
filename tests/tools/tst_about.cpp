// The about box's lines from a version resource, the box of this build, and the
// upgrade menu item during network and serial connections.
#include "app/ConnectionPage.h"
#include "platform/VersionResource.h"
#include "support/MessageRecorder.h"
#include "support/SimHarness.h"
#include "support/WorkDir.h"
#include "tools/AboutText.h"
#include "tools/about.h"
#include "window/AppWindows.h"
#include "window/Main1.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// Each check that builds a window first creates a WorkDir and a MessageRecorder, so the settings
// file lands in a temporary directory and no message box can block.
class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    // The beta stamp shows only when bit 0x2 is set in both flags and mask: flags 0x3 with mask
    // 0x2 is beta, while flags 0x2 with mask 0x3D is not.
    void lines_data()
    {
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<QString>("copyright");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("copyrightLine");
        QTest::addColumn<bool>("beta");
        const QString c = "Copyright (c) 2024 Velmora";
        QTest::newRow("four parts")
            << "1.0.3.27" << c << 0u << 0x3Fu << "Version 1.0.3  Build 27" << c << false;
        QTest::newRow("no full stop")
            << "N/A" << c << 0u << 0x3Fu << "Version   Build N/A" << c << false;
        QTest::newRow("none given") << ""
                                    << "" << 0u << 0x3Fu << "Version   Build N/A"
                                    << "N/A" << false;
        QTest::newRow("pre-release")
            << "2.1.0.5" << c << 0x2u << 0x3Fu << "Version 2.1.0  Build 5" << c << true;
        QTest::newRow("pre-release among other flags")
            << "1.2" << c << 0x3u << 0x2u << "Version 1  Build 2" << c << true;
        QTest::newRow("mask lacks pre-release")
            << "1.0.0.1" << c << 0x2u << 0x3Du << "Version 1.0.0  Build 1" << c << false;
        QTest::newRow("mask without the flag")
            << "1.0.0.1" << c << 0x1u << 0x3Fu << "Version 1.0.0  Build 1" << c << false;
    }
    void lines()
    {
        QFETCH(QString, fileVersion);
        QFETCH(QString, copyright);
        QFETCH(quint32, flags);
        QFETCH(quint32, mask);
        // The same resource goes through the text function and through the box, and the box must
        // show exactly what the function computed.
        const AboutText t = AboutTextFor({fileVersion, copyright, flags, mask});
        QCOMPARE(t.title, QString("Velmora KRX Configuration Program"));
        QTEST(t.version, "version");
        QTEST(t.copyright, "copyrightLine");
        QTEST(t.beta, "beta");

        TAboutBox box;
        box.ShowVersion({fileVersion, copyright, flags, mask});
        QCOMPARE(box.Version->text(), t.version);
        QCOMPARE(box.Copyright->text(), t.copyright);
        // isVisibleTo is relative to the box, because the box itself is never shown here.
        QCOMPARE(box.BetaStamp->isVisibleTo(&box), t.beta);
    }

    // The box as this build made it, filled once when the program starts.
    void programBox()
    {
        WorkDir dir;
        MessageRecorder messages;
        auto w = CreateAppWindows({"vm_krx_cfg"});
        TAboutBox* box = w->windows().about;
        // The expected lines come from the same resource the program reads, so the check holds for
        // whatever version the build carries.
        const AboutText t = AboutTextFor(ProgramVersionResource());
        QCOMPARE(box->windowTitle(), QString("About...."));
        QCOMPARE(box->size(), QSize(337, 193));
        QCOMPARE(box->ProductName->text(), QString("Velmora KRX Configuration Program"));
        QCOMPARE(box->Version->text(), t.version);
        QCOMPARE(box->BetaStamp->isVisibleTo(box), t.beta);
        QVERIFY(!box->ProgramIcon->pixmap().isNull());
        QVERIFY(!box->windowIcon().isNull());
        const QString fileVersion = ProgramVersionResource().fileVersion;
        // A file version is either absent or has four parts, that is, three full stops.
        QVERIFY2(fileVersion.isEmpty() || fileVersion.count('.') == 3, qPrintable(fileVersion));
        // Every build has a version, a build number (0 unless given) and a copyright.
        const QRegularExpression line(
            "^Version " + QRegularExpression::escape(ProgramReleaseVersion()) + "  Build \\d+$");
        QVERIFY2(line.match(box->Version->text()).hasMatch(), qPrintable(box->Version->text()));
        QVERIFY(!box->Copyright->text().isEmpty());
        QVERIFY(!box->Copyright->text().contains("N/A"));
        // The zero-delay timer can only fire inside the event loop that runs while the box is
        // shown, so OK is clicked before trigger returns; the check below relies on this.
        QTimer::singleShot(0, box, [box] { box->findChild<QPushButton*>("AboutOK_Btn")->click(); });
        w->About1->trigger();
        QVERIFY(!box->isVisible());
    }

    // Visible but greyed below 999, enabled from 999, only over the network.
    void upgradeItem_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("firmware");
        QTest::addColumn<bool>("enabled");
        // Firmware 999 is the threshold: below it the item is visible but disabled. Each row uses
        // its own loopback address for the simulator's port 502.
        QTest::newRow("firmware 130") << "127.0.0.96" << 130 << false;
        QTest::newRow("firmware 999") << "127.0.0.97" << 999 << true;
    }
    void upgradeItem()
    {
        QFETCH(QString, address);
        QFETCH(int, firmware);
        QFETCH(bool, enabled);
        WorkDir dir;
        MessageRecorder messages;
        krxsim::UnitOptions options;
        options.firmware = quint16(firmware);
        SimHarness sim(options);
        auto w = CreateAppWindows({"vm_krx_cfg"});
        w->show();
        // Before any connection, both the item and its separator are hidden.
        QVERIFY(!w->UpgradeFirmware1->isVisible() && !w->UpgradeSeparator->isVisible());
        // Binding port 502 needs root, so where that fails the row is skipped rather than failed.
        if (!sim.startTcp(address)) QSKIP(qPrintable(sim.error()));
        const QStringList parts = address.split('.');
        for (int i = 0; i < 4; ++i)
            w->ConnPage->Address[std::size_t(i)]->setText(parts.at(i));
        w->ConnPage->ViaNetworkButton->click();
        QVERIFY(w->CloseConnection1->isEnabled());
        QVERIFY(w->UpgradeFirmware1->isVisible() && w->UpgradeSeparator->isVisible());
        QCOMPARE(w->UpgradeFirmware1->isEnabled(), enabled);
        QCOMPARE(messages.texts(), QStringList());
        // Only the enabled row expects the not-implemented message; the disabled row expects
        // nothing to be recorded.
        w->UpgradeFirmware1->trigger();
        if (enabled) {
            QCOMPARE(messages.texts(), QStringList{"This feature has not been implemented yet."});
            QCOMPARE(messages.messages().at(0).kind, MsgKind::Information);
        } else {
            QCOMPARE(messages.texts(), QStringList()); // a greyed item does nothing
        }
        w->CloseConnection1->trigger();
        // Closing finishes asynchronously, so this polls until the close item is disabled, for at
        // most 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(!w->CloseConnection1->isEnabled(), 5000);
        QVERIFY(!w->UpgradeFirmware1->isVisible() && !w->UpgradeSeparator->isVisible());
    }

    // Over a COM port the item stays hidden even with firmware 999, which enables it over the
    // network.
    void noUpgradeItemOverSerial()
    {
        WorkDir dir;
        MessageRecorder messages;
        krxsim::UnitOptions options;
        options.firmware = 999;
        SimHarness sim(options);
        // A pseudo-terminal needs no root, so failing to start one fails the test instead of
        // skipping it.
        QVERIFY2(sim.startPty(1), qPrintable(sim.error()));
        auto w = CreateAppWindows({"vm_krx_cfg"});
        w->show();
        w->ConnPage->ViaComButton->click();
        QVERIFY(w->CloseConnection1->isEnabled());
        QVERIFY(!w->UpgradeFirmware1->isVisible() && !w->UpgradeSeparator->isVisible());
        w->CloseConnection1->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w->CloseConnection1->isEnabled(), 5000);
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
