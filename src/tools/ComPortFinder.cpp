/*
 * Fills and explains the connection page's COM port list. FindClick rescans the system and relists
 * the ports, and DescribeEntries re-describes the entries already listed. Both store each entry's
 * device description in its tooltip role. ShowCurrent and ShowInStatusBar copy it from there to
 * the list's tooltip, its status tip and the status bar.
 */
#include "tools/ComPortFinder.h"

#include "app/ConnectionPage.h"
#include "app/SharedState.h"
#include "platform/ComPortNames.h"

#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>

namespace
{
// Ports absent from the map are described as "no device" rather than left blank.
QString Describe(const ComPortMap& map, int n)
{
    const auto it = map.constFind(n);
    return ComPortName(n) + QStringLiteral(": ") +
           (it == map.cend() ? QStringLiteral("no device") : it->description);
}
} // namespace

ComPortFinder::ComPortFinder(ConnectionPage* page, SharedState& state, QStatusBar* statusBar,
                             QObject* parent)
    : QObject(parent), page(page), state(state), statusBar(statusBar)
{
    QComboBox* list = page->ComPortList;
    connect(page->FindButton, &QPushButton::clicked, this, &ComPortFinder::FindClick);
    connect(list, &QComboBox::currentIndexChanged, this, &ComPortFinder::ShowCurrent);
    // highlighted fires while moving through the open popup and activated on a pick, so the status
    // bar follows both.
    connect(list, &QComboBox::highlighted, this, &ComPortFinder::ShowInStatusBar);
    connect(list, &QComboBox::activated, this, &ComPortFinder::ShowInStatusBar);
    DescribeEntries();
}

void ComPortFinder::FindClick()
{
    QComboBox* list = page->ComPortList;
    page->FindButton->setEnabled(false);
    list->clear();
    const ComPortMap map = MapComPorts(SystemComPortSources());
    for (const FoundComPort& p : FindComPorts(map)) {
        list->addItem(ComPortName(p.number));
        // "Via COM Port" says the same, with the way into the dialout group.
        const QString why = p.noPermission ? QStringLiteral(", no permission") : QString();
        // count() - 1 is the item just added.
        list->setItemData(list->count() - 1, Describe(map, p.number) + why, Qt::ToolTipRole);
    }
    // Nothing is chosen after a rescan, so Via COM is switched off and the stored port number
    // cleared.
    list->setCurrentIndex(-1);
    page->FindButton->setEnabled(true);
    page->ViaComButton->setEnabled(false);
    state.CommPortNumber = 0; // the user must choose; the settings file keeps the old port
}

void ComPortFinder::DescribeEntries()
{
    QComboBox* list = page->ComPortList;
    const ComPortMap map = MapComPorts(SystemComPortSources());
    for (int i = 0; i < list->count(); ++i)
        list->setItemData(i, Describe(map, ComPortNumber(list->itemText(i))), Qt::ToolTipRole);
    ShowCurrent();
}

void ComPortFinder::ShowCurrent()
{
    QComboBox* list = page->ComPortList;
    const QString text = list->currentData(Qt::ToolTipRole).toString();
    list->setToolTip(text);
    list->setStatusTip(text);
}

void ComPortFinder::ShowInStatusBar(int index)
{
    const QString text = page->ComPortList->itemData(index, Qt::ToolTipRole).toString();
    // An entry with no stored description leaves the status bar as it is.
    if (!text.isEmpty()) statusBar->showMessage(text, MessageMs);
}
