// The main window as start-up leaves it, and the helpers every page relies on.
#include "app/ChangeMarks.h"
#include "app/ConnectionPage.h"
#include "app/ControlState.h"
#include "app/MsgDisp.h"
#include "app/Pause.h"
#include "app/ServiceCode.h"
#include "pages/BacnetPage.h"
#include "pages/G50Page.h"
#include "pages/NamesPage.h"
#include "pages/NetworkPage.h"
#include "platform/Beep.h"
#include "status/ActivityIndicator.h"
#include "status/DiagnosticsPage.h"
#include "support/MessageRecorder.h"
#include "support/WindowQueries.h"
#include "support/WorkDir.h"
#include "window/AppWindows.h"
#include "window/Main1.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

class TestMainWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<WorkDir> dir;
    // Built by CreateAppWindows from an argument list whose first element stands as the program
    // name, as the serviceCode rows show with the code in second place.
    std::unique_ptr<TMainForm> w;

private slots:
    void init()
    {
        // Each test gets its own working directory, created before the window and removed after
        // it.
        dir = std::make_unique<WorkDir>();
        w = CreateAppWindows({"vm_krx_cfg"});
    }
    void cleanup()
    {
        w.reset();
        dir.reset();
    }

    void startsDisconnected()
    {
        QCOMPARE(w->windowTitle(), QString("Velmora KRX-50 Configuration....."));
        // Only the connection tab is visible before a connection.
        QCOMPARE(VisibleTabs(w->PageControl), QStringList({"Choose Connection"}));
        QCOMPARE(w->PageControl->currentIndex(), int(ConnectionTab));
        QCOMPARE(w->StatusPanels[0]->text(), QString(" Port:"));
        QCOMPARE(w->StatusPanels[1]->text(), QString());
        QVERIFY(!w->CloseConnection1->isEnabled());
        QVERIFY(!w->SaveCurrentConfig1->isEnabled());
        QVERIFY(!w->UpgradeFirmware1->isVisible());
        QVERIFY(!w->UpgradeSeparator->isVisible());
        QVERIFY(!w->CommsPort1->isEnabled());
        QVERIFY(w->Exit1->isEnabled() && w->About1->isEnabled());
        // Neither timer runs before a connection; Timer1 is set to 2000 ms and Timer2 to 1000 ms.
        QVERIFY(!w->Timer1.isActive() && !w->Timer2.isActive());
        QCOMPARE(w->Timer1.interval(), 2000);
        QCOMPARE(w->Timer2.interval(), 1000);
        QCOMPARE(w->ConnPage->FindButton->text(), QString("Find Installed\nCOM Ports"));
        QVERIFY(!w->ConnPage->FindButton->isHidden());
        QVERIFY(w->NetPage->SetButton->isHidden());
        QCOMPARE(w->DiagPage->Pages->currentWidget(), w->DiagPage->ActivityTab);
        QVERIFY(!w->DiagPage->Pages->isTabVisible(
            w->DiagPage->Pages->indexOf(w->DiagPage->MonitorTab)));
        // The foreign-device box was ticked and unticked: its panel ends disabled.
        QVERIFY(!w->BACnetPg->ForeignDevice->isChecked());
        QVERIFY(!w->BACnetPg->BbmdPanel->isEnabled());
        for (QLineEdit* e : w->BACnetPg->Bbmd)
            QVERIFY(!e->isEnabled());
        QVERIFY(!w->BACnetPg->TimeToLive->isEnabled());
        QVERIFY(w->BACnetPg->Comparison->toolTip().startsWith("Tick If You Want To Enable"));
    }

    void resetDisplayState()
    {
        QCOMPARE(w->NetPage->MacLabel->text(), QString("00:00:00:00:00:00"));
        QCOMPARE(w->NetPage->FirmwareLabel->text(), QString("KT???? v?.??"));
        QTableWidget* grid = w->NamesPg->Grid;
        // 100 numbered address rows, "001" to "100", followed by system rows such as "Sys-5" at
        // row 104.
        QCOMPARE(w->NamesPg->totalRows(), 106);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Address"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("Name"));
        QCOMPARE(grid->item(0, 0)->text(), QString("001"));
        QCOMPARE(grid->item(99, 0)->text(), QString("100"));
        QCOMPARE(grid->item(99, 1)->text(), QString());
        QCOMPARE(grid->item(104, 0)->text(), QString("Sys-5"));
        QCOMPARE(grid->item(104, 1)->text(), QString("Sys_New_Setting_Compare"));
        QCOMPARE(w->NamesPg->NameList.at(101), QString("Sys_Mnet_State"));
        QCOMPARE(w->NamesPg->DefaultsButton->text(), QString("Load\nDefaults"));
        QCOMPARE(w->DiagPage->SwitchState[0]->text(), QString("?"));
        QCOMPARE(w->DiagPage->SwitchDescription[1]->text(), QString("Refreshing....."));
        QCOMPARE(w->DiagPage->GroupPollLabel->text(), QString("??"));
        QVERIFY(!w->DiagPage->BacnetLamps[2]->isCaptionEnabled());
        QVERIFY(!w->DiagPage->BacnetLamps[3]->isCaptionEnabled());
        QVERIFY(w->DiagPage->BacnetLamps[1]->isCaptionEnabled());
        for (std::size_t i = 0; i < 5; ++i)
            QVERIFY(!w->DiagPage->G50Lamps[i]->isLit() && !w->DiagPage->BacnetLamps[i]->isLit());
        for (ConfigPageId p :
             {ConfigPageId::Network, ConfigPageId::G50, ConfigPageId::BACnet, ConfigPageId::Names})
            QVERIFY(!w->Marks().isMarked(p));
    }

    void resetDisplayClearsEditsAndMarks()
    {
        // Fields 23 to 26 are the connection address fields, which ResetDisplay refills from
        // UnitOctets instead of clearing.
        for (int i = 1; i <= 29; ++i)
            w->Field(i)->setText("9");
        w->Marks().setMarked(ConfigPageId::G50, true);
        w->BACnetPg->ForeignDevice->setChecked(true);
        w->NetPage->AllowConfig->setChecked(true);
        w->State().UnitOctets = {127, 0, 0, 42};
        w->ResetDisplay();
        for (int i = 1; i <= 29; ++i)
            if (i < 23 || i > 26)
                QVERIFY2(w->Field(i)->text().isEmpty(), qPrintable(QString::number(i)));
        // Refilled padded to three digits: 42 becomes "042".
        QCOMPARE(w->Field(23)->text(), QString("127"));
        QCOMPARE(w->Field(26)->text(), QString("042"));
        QVERIFY(!w->Marks().isMarked(ConfigPageId::G50));
        QVERIFY(!w->G50Pg->SendButton()->isEnabled());
        QVERIFY(!w->BACnetPg->ForeignDevice->isChecked() && !w->BACnetPg->BbmdPanel->isEnabled());
        QVERIFY(!w->NetPage->AllowConfig->isChecked());
        // The Resetting guard is back to false once ResetDisplay returns.
        QVERIFY(!w->State().Resetting);
    }

    void fieldTableHoldsTheNumberedFields()
    {
        const QStringList expected = {
            "NetIP_Edit1",      "NetIP_Edit2",      "NetIP_Edit3",      "NetIP_Edit4",
            "NetGateway_Edit1", "NetGateway_Edit2", "NetGateway_Edit3", "NetGateway_Edit4",
            "NetMask_Edit1",    "NetMask_Edit2",    "NetMask_Edit3",    "NetMask_Edit4",
            "G50IP_Edit1",      "G50IP_Edit2",      "G50IP_Edit3",      "G50IP_Edit4",
            "BBMD_Edit1",       "BBMD_Edit2",       "BBMD_Edit3",       "BBMD_Edit4",
            "DeviceID_Edit",    "DeviceName_Edit",  "ConnIP_Edit1",     "ConnIP_Edit2",
            "ConnIP_Edit3",     "ConnIP_Edit4",     "NameEditor_Edit",  "TTL_Edit",
            "UDPPort_Edit"};
        for (int i = 1; i <= 29; ++i)
            QCOMPARE(w->Field(i)->objectName(), expected.at(i - 1));
        // Field is numbered from 1; 0 and 30 fall outside the table and give nullptr.
        QCOMPARE(w->Field(0), nullptr);
        QCOMPARE(w->Field(30), nullptr);
    }

    void fieldLimits()
    {
        for (int i : {17, 23})
            QCOMPARE(w->Field(i)->maxLength(), 3);
        // The Network and G50 octet fields take three typed characters, yet show a value
        // read from the unit whole, so that it cannot be sent back cut short.
        for (int i : {1, 12, 13, 16}) {
            QLineEdit* e = w->Field(i);
            // Typing stops at three characters while setText keeps all four digits.
            QTest::keyClicks(e, "1234");
            QCOMPARE(e->text(), QString("123"));
            e->setText("1000");
            QCOMPARE(e->text(), QString("1000"));
        }
        // Device ID takes 7 characters, Device Name and the name editor 19, TTL and UDP port 5.
        QCOMPARE(w->Field(21)->maxLength(), 7);
        QCOMPARE(w->Field(22)->maxLength(), 19);
        QCOMPARE(w->Field(27)->maxLength(), 19);
        QCOMPARE(w->Field(28)->maxLength(), 5);
        QCOMPARE(w->Field(29)->maxLength(), 5);
    }

    void serviceCode_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("service");
        // Rows build their arguments from ServiceAccessCode, so they follow whatever the code is.
        const QString code = ServiceAccessCode();
        QTest::newRow("none") << QStringList{"vm"} << false;
        QTest::newRow("exact") << QStringList{"vm", code} << true;
        QTest::newRow("upper") << QStringList{"vm", code.toUpper()} << true;
        QTest::newRow("lower") << QStringList{"vm", code.toLower()} << true;
        // Only the first argument after the program name is checked.
        QTest::newRow("second argument ignored") << QStringList{"vm", "x", code} << false;
        QTest::newRow("extra argument ignored") << QStringList{"vm", code, "x"} << true;
        // The match must be exact in length, though not in case.
        QTest::newRow("one character short") << QStringList{"vm", code.chopped(1)} << false;
        QTest::newRow("one character more") << QStringList{"vm", code + "x"} << false;
        QTest::newRow("written out, other case") << QStringList{"vm", "KRX50VELM7SV"} << true;
    }
    void serviceCode()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, service);
        // The code is 12 characters long, as the one-short and one-more rows rely on.
        QCOMPARE(ServiceAccessCode().size(), 12);
        // A separate window per row; the w made in init is not used here.
        auto sw = CreateAppWindows(args);
        QCOMPARE(sw->State().ServiceMode, service);
        QCOMPARE(sw->NetPage->SetButton->isHidden(), !service);
    }

    void lockAndUnlockFollowTheMarks()
    {
        w->Marks().setMarked(ConfigPageId::BACnet, true);
        // LockControls force-disables every page's Get and Send buttons and the whole window.
        w->LockControls();
        for (ConfigPage* p :
             std::initializer_list<ConfigPage*>{w->NetPage, w->G50Pg, w->BACnetPg, w->NamesPg}) {
            QVERIFY(p->GetButton()->testAttribute(Qt::WA_ForceDisabled));
            QVERIFY(p->SendButton()->testAttribute(Qt::WA_ForceDisabled));
        }
        QVERIFY(!w->isEnabled());
        QVERIFY(w->PageControl->testAttribute(Qt::WA_ForceDisabled));
        QVERIFY(!w->NamesPg->DefaultsButton->isEnabled());
        // UnlockControls re-enables every Get button but a Send button only on a marked page:
        // BACnet was marked, so only its Send comes back.
        w->UnlockControls();
        QVERIFY(w->isEnabled() && w->PageControl->isEnabled());
        QVERIFY(w->NamesPg->DefaultsButton->isEnabled());
        QVERIFY(w->NetPage->GetButton()->isEnabled());
        QVERIFY(w->BACnetPg->SendButton()->isEnabled());
        QVERIFY(!w->NetPage->SendButton()->isEnabled());
        QVERIFY(!w->G50Pg->SendButton()->isEnabled());
        QVERIFY(!w->NamesPg->SendButton()->isEnabled());
    }

    void changedMarkHighlightsTheTab()
    {
        QTabBar* bar = w->PageControl->tabBar();
        const QColor plain = bar->tabTextColor(G50Tab);
        w->Marks().setMarked(ConfigPageId::G50, true);
        // The mark changes the tab's text colour and enables the page's Send; clearing it restores
        // the same colour.
        QVERIFY(bar->tabTextColor(G50Tab) != plain);
        QVERIFY(w->G50Pg->SendButton()->isEnabled());
        QVERIFY(w->Marks().anyMarked());
        w->Marks().setMarked(ConfigPageId::G50, false);
        QCOMPARE(bar->tabTextColor(G50Tab), plain);
        QVERIFY(!w->Marks().anyMarked());
    }

    void cascadeEnabledReachesNestedControls()
    {
        QWidget panel;
        auto* edit = new QLineEdit(&panel);
        auto* inner = new QFrame(&panel);
        auto* nested = new QLineEdit(inner);
        panel.setEnabled(false);
        // CascadeEnabled copies the panel's state onto every descendant, including those inside a
        // nested frame, setting each one explicitly.
        CascadeEnabled(&panel);
        QVERIFY(edit->testAttribute(Qt::WA_ForceDisabled));
        QVERIFY(nested->testAttribute(Qt::WA_ForceDisabled));
        panel.setEnabled(true);
        QVERIFY(!nested->isEnabled()); // still explicitly off until the cascade
        CascadeEnabled(&panel);
        QVERIFY(edit->isEnabled() && nested->isEnabled());
    }

    void busyWindowCentresOnTheMainWindow()
    {
        // centredPosition centres the busy size on the window rect: (417 - 338) / 2 = 39 and (421
        // - 90) / 2 = 165 in integer division.
        QCOMPARE(TMsg_Frm::centredPosition(QRect(100, 50, 417, 421), QSize(338, 90)),
                 QPoint(100 + 39, 50 + 165));
        // A window smaller than the busy box gives negative offsets: (300 - 338) / 2 = -19 and (80
        // - 90) / 2 = -5.
        QCOMPARE(TMsg_Frm::centredPosition(QRect(0, 0, 300, 80), QSize(338, 90)), QPoint(-19, -5));
        w->show();
        w->ShowBusy("Retrieving Network Settings....");
        TMsg_Frm* busy = w->windows().busy;
        QVERIFY(busy->isVisible());
        QCOMPARE(busy->text(), QString("Retrieving Network Settings...."));
        QCOMPARE(busy->size(), QSize(338, 90));
        // ShowBusy also sets a wait cursor, which HideBusy removes.
        QVERIFY(QApplication::overrideCursor() &&
                QApplication::overrideCursor()->shape() == Qt::WaitCursor);
        w->SetBusyText("Retrieving Object Names....37%");
        QCOMPARE(busy->text(), QString("Retrieving Object Names....37%"));
        w->HideBusy();
        QVERIFY(!busy->isVisible());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void messageDialogBeepsByKind_data()
    {
        QTest::addColumn<int>("kind");
        // Each kind maps to its own beep value; the values are compared as given.
        QTest::addColumn<unsigned>("beep");
        QTest::newRow("warning") << int(MsgKind::Warning) << 0x30u;
        QTest::newRow("error") << int(MsgKind::Error) << 0x10u;
        QTest::newRow("information") << int(MsgKind::Information) << 0x00u;
        QTest::newRow("confirmation") << int(MsgKind::Confirmation) << 0x20u;
        QTest::newRow("custom") << int(MsgKind::Custom) << 0x40u;
    }
    void messageDialogBeepsByKind()
    {
        QFETCH(int, kind);
        QFETCH(unsigned, beep);
        MessageRecorder rec;
        // The recorder answers No for the next dialog, so no real dialog waits for input.
        rec.answerNext(MsgAnswer::No);
        const int before = BeepCount();
        QCOMPARE(ShowMessageDialog("Question?", MsgKind(kind), MsgButtons::YesNo), MsgAnswer::No);
        QCOMPARE(BeepCount(), before + 1);
        QCOMPARE(unsigned(LastBeepKind()), beep);
        QCOMPARE(rec.messages().size(), 1);
        QCOMPARE(int(rec.messages().first().kind), kind);
        // The silent variant returns Ok, records the message with beeped false and adds no beep.
        QCOMPARE(ShowMessageDialogSilent("Quiet", MsgKind(kind), MsgButtons::Ok), MsgAnswer::Ok);
        QCOMPARE(BeepCount(), before + 1);
        QVERIFY(!rec.messages().last().beeped);
    }

    void messageTitlesAndLineBreaks()
    {
        QCOMPARE(MessageTitle(MsgKind::Warning), QString("Warning"));
        QCOMPARE(MessageTitle(MsgKind::Error), QString("Error"));
        QCOMPARE(MessageTitle(MsgKind::Information), QString("Information"));
        QCOMPARE(MessageTitle(MsgKind::Confirmation), QString("Confirm"));
        // A "\r" in message text becomes "\n" for display, as the messages in the page tests use.
        QCOMPARE(DisplayText("one\rtwo"), QString("one\ntwo"));
    }

    void closingRefusedWhileConnected()
    {
        MessageRecorder rec;
        w->show();
        w->CloseConnection1->setEnabled(true); // as a connection leaves it
        // Exit is refused while Close Connection is enabled: the window stays and an information
        // message asks for the connection to be closed first.
        w->Exit1->trigger();
        QVERIFY(w->isVisible());
        QCOMPARE(rec.texts(),
                 QStringList({"Please close the connection before exiting the application."}));
        QCOMPARE(rec.messages().first().kind, MsgKind::Information);
        w->CloseConnection1->setEnabled(false);
        w->Exit1->trigger();
        QVERIFY(!w->isVisible());
        // The second Exit closes the window without another message.
        QCOMPARE(rec.messages().size(), 1);
    }

    void controlsReachableByName_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* n :
             {"Via COM Port", "Via Network", "Ping", "Get From Unit", "Send To Unit",
              "Restart Unit", "Allow Config Via Network", "New Setting Comparison",
              "Register as a Foreign Device", "Device ID", "Device Name", "UDP Port",
              "Time To Live", "No. of Tx Buffers", "NIC Revision ID", "Start Process",
              "Network Cable Connected", "Received Who-Is Request"})
            QTest::newRow(n) << QString(n);
    }
    void controlsReachableByName()
    {
        QFETCH(QString, name);
        w->show();
        // Every tab is made visible first, since before a connection only the connection tab is
        // shown.
        for (int i = 0; i < w->PageControl->count(); ++i)
            w->PageControl->setTabVisible(i, true);
        QSet<QString> names;
        const auto widgets = w->findChildren<QWidget*>();
        // Collects each widget's accessible name, so a control is found by the name an
        // accessibility client would read.
        for (QWidget* child : widgets)
            if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(child))
                names.insert(a->text(QAccessible::Name));
        QVERIFY2(names.contains(name), qPrintable(name));
    }

    void pauseWaitsAndHandlesEvents()
    {
        bool fired = false;
        QTimer::singleShot(20, [&] { fired = true; });
        QElapsedTimer t;
        t.start();
        // Pause must take at least 150 ms and still run events, since the 20 ms timer has to fire
        // during it.
        Pause(150);
        QVERIFY(t.elapsed() >= 150);
        QVERIFY(fired);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
