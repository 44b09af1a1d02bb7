/*
 * Returns the window to its disconnected look. It clears the numbered fields, restores the COM
 * port and unit address from the shared state, and puts placeholder text on the MAC, firmware and
 * G50 labels. It also refills the names table with its defaults, unticks the option boxes and
 * zeroes the activity display. SharedState::Resetting is raised around these changes so that the
 * pages' change handlers ignore them. The change marks are cleared after the flag drops.
 */
#include "window/ResetDisplay.h"

#include "app/ChangeMarks.h"
#include "app/ConnectionPage.h"
#include "app/SharedState.h"
#include "pages/BacnetPage.h"
#include "pages/NamesPage.h"
#include "pages/NetworkPage.h"
#include "status/DiagnosticsPage.h"
#include "status/G50StatusGroup.h"
#include "status/StatusDisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace
{
// Captions for the system rows of the names table. resetNames indexes this array for i below
// NamesPage::SystemRows, so it needs at least that many entries.
const char* const SystemNames[] = {"Sys_Mnet_State", "Sys_Forced_Off_w", "Sys_Forced_Off_r",
                                   "Sys_G50_Comms_State", "Sys_New_Setting_Compare"};

// The via-COM button is enabled only when the list has entries and the port is positive. For
// example, port 3 selects "COM3". If that text is missing, findText gives -1, so nothing is
// selected, yet the button is still enabled.
void selectComPort(ConnectionPage* c, int port)
{
    if (c->ComPortList->count() == 0) {
        c->ViaComButton->setEnabled(false);
    } else if (port <= 0) {
        c->ComPortList->setCurrentIndex(-1);
        c->ViaComButton->setEnabled(false);
    } else {
        c->ComPortList->setCurrentIndex(
            c->ComPortList->findText(QStringLiteral("COM%1").arg(port)));
        c->ViaComButton->setEnabled(true);
    }
}

void resetNames(NamesPage* names)
{
    // Object rows are numbered from 1 and get three-digit addresses, so row 7 shows "007".
    // NameList then records what each row holds after the reset.
    for (int row = 1; row <= NamesPage::ObjectRows; ++row) {
        names->setAddress(row, QStringLiteral("%1").arg(row, 3, 10, QLatin1Char('0')));
        names->setName(row, QString());
        names->NameList[row] = names->name(row);
    }
    for (int i = 0; i < NamesPage::SystemRows; ++i) {
        // The system rows follow straight after the object rows and are labelled Sys-1, Sys-2 and
        // so on.
        const int row = NamesPage::ObjectRows + 1 + i;
        names->setAddress(row, QStringLiteral("Sys-%1").arg(i + 1));
        names->setName(row, QString::fromLatin1(SystemNames[i]));
        names->NameList[row] = names->name(row);
    }
    names->scrollToFirstRow();
}
} // namespace

void ResetDisplay(DisplayParts& p)
{
    p.state.Resetting = true;
    for (int i = 1; i <= 29; ++i)
        p.fields[static_cast<std::size_t>(i)]->clear();
    selectComPort(p.connection, p.state.CommPortNumber);
    // Each octet is padded to three digits, so 10 shows as "010".
    for (std::size_t i = 0; i < 4; ++i)
        p.connection->Address[i]->setText(
            QStringLiteral("%1").arg(p.state.UnitOctets[i], 3, 10, QLatin1Char('0')));
    p.network->MacLabel->setText(QStringLiteral("00:00:00:00:00:00"));
    p.network->FirmwareLabel->setText(QStringLiteral("KT???? v?.??"));
    p.statusPanel->setText(QStringLiteral(" Port:"));

    G50StatusGroup* g50 = p.status->g50Status();
    for (QLabel* l : {g50->MnetLabel, g50->G50LinkLabel})
        l->setStyleSheet(QStringLiteral("color: rgb(0,0,128);"));
    g50->MnetLabel->setText(QStringLiteral("Mnet..."));
    g50->G50LinkLabel->setText(QStringLiteral("G50..."));

    resetNames(p.names);
    p.names->DefaultsButton->setText(QStringLiteral("Load\nDefaults"));

    p.bacnet->Comparison->setChecked(false);
    p.bacnet->ForeignDevice->setChecked(false);
    p.network->AllowConfig->setChecked(false);
    p.bacnet->ForeignDevice->setToolTip(
        QStringLiteral("Tick If Velmora Unit Needs to Register Itself With A BBMD"));

    p.status->G50Activity = 0;
    p.status->BACnetActivity = 0;
    p.status->setRegistrationCaptionsEnabled(false);
    p.status->ShowActivity();
    p.state.Resetting = false;

    // Done after Resetting drops, so no mark made before the reset survives it.
    p.marks.clearAll();

    DiagnosticsPage* d = p.status->diagnostics();
    for (std::size_t i = 0; i < 2; ++i) {
        d->SwitchState[i]->setText(QStringLiteral("?"));
        d->SwitchDescription[i]->setText(QStringLiteral("Refreshing....."));
    }
    // Position 0 lies below the bar's range (2 to 10); like any low position it
    // comes to rest at the minimum.
    d->PollStateBar->setValue(d->PollStateBar->minimum());
    d->GroupPollLabel->setText(QStringLiteral("??"));
}
