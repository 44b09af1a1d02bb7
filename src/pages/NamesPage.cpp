/*
 * Builds the Unit Names page. A fixed-size two-column table has 105 rows: 100 object names, then
 * five system names shaded in the button colour. A hidden line edit is laid over a cell while a
 * name is edited, and a Load Defaults button sits beside the table. The table itself never edits.
 * setAddress, setName and name take 1-based rows and subtract one to reach the table's rows, and
 * NameList is indexed the same way.
 */
#include "pages/NamesPage.h"

#include "app/FormHelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

NamesPage::NamesPage(QWidget* parent)
    : ConfigPage(QStringLiteral("Name_Tab"), QStringLiteral("Names"), parent)
{
    // The loop runs from 0 to 105 inclusive and gives 106 empty entries, so NameList[row] works
    // for rows 1 to 105.
    for (int i = 0; i <= ObjectRows + SystemRows; ++i)
        NameList.append(QString());

    auto* group = new QGroupBox(QStringLiteral(" Unit Names "), this);
    group->setObjectName(QStringLiteral("UnitNames_Grp"));

    Grid = new QTableWidget(ObjectRows + SystemRows, 2, group);
    Grid->setObjectName(QStringLiteral("Names_Grid"));
    Grid->setAccessibleName(QStringLiteral("Unit Names"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Address"), QStringLiteral("Name")});
    Grid->verticalHeader()->setVisible(false);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(18);
    Grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->horizontalHeader()->setHighlightSections(false);
    Grid->setColumnWidth(AddressColumn, 64);
    Grid->setColumnWidth(NameColumn, 178);
    // No edit triggers: any editing goes through Editor, which the page's logic places over the
    // cell.
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    Grid->setShowGrid(true);
    // The width is the two fixed column widths (64 + 178 = 242 pixels) plus the always-on scroll
    // bar and both frame sides, so no horizontal scrolling is ever needed.
    Grid->setFixedWidth(64 + 178 + Grid->verticalScrollBar()->sizeHint().width() +
                        2 * Grid->frameWidth());
    for (int row = 1; row <= ObjectRows + SystemRows; ++row) {
        auto* address = new QTableWidgetItem;
        // Enabled but not selectable, so an address cell cannot become the selection.
        address->setFlags(Qt::ItemIsEnabled); // the fixed column
        Grid->setItem(row - 1, AddressColumn, address);
        auto* name = new QTableWidgetItem;
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // Rows 101 to 105 hold the system names.
        if (row > ObjectRows) {
            name->setBackground(palette().button());
            name->setForeground(Qt::black);
        }
        Grid->setItem(row - 1, NameColumn, name);
    }

    Editor = MakeField(group, QStringLiteral("NameEditor_Edit"), QStringLiteral("Name"), 19);
    Editor->setStyleSheet(QStringLiteral("QLineEdit { background: palette(button); }"));
    // Stays hidden until a name cell is chosen.
    Editor->setVisible(false);

    DefaultsButton =
        MakeButton(group, QStringLiteral("Defaults_Btn"), QStringLiteral("Load\rDefaults"));
    DefaultsButton->setAccessibleName(QStringLiteral("Load Defaults"));

    auto* side = new QVBoxLayout;
    side->addWidget(DefaultsButton);
    side->addStretch(1);
    auto* h = new QHBoxLayout(group);
    h->addWidget(Grid);
    h->addLayout(side);

    auto* page = new QVBoxLayout(this);
    page->addWidget(group, 1);
    addButtonRow(page);
}

void NamesPage::setAddress(int row, const QString& text)
{
    Grid->item(row - 1, AddressColumn)->setText(text);
}

void NamesPage::setName(int row, const QString& text)
{
    Grid->item(row - 1, NameColumn)->setText(text);
}

QString NamesPage::name(int row) const
{
    return Grid->item(row - 1, NameColumn)->text();
}

void NamesPage::scrollToFirstRow()
{
    Grid->scrollToTop();
}
