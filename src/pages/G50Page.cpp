/*
 * Builds the G50 page. A group holds one labelled row of four octet fields for the G50's IP
 * address, with the shared button row and a trailing stretch below it. addStatusGroup later slots
 * a status group in just above that stretch.
 */
#include "pages/G50Page.h"

#include "app/FormHelpers.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

G50Page::G50Page(QWidget* parent)
    : ConfigPage(QStringLiteral("G50_Tab"), QStringLiteral("G50"), parent)
{
    auto* group = new QGroupBox(QStringLiteral(" G50 Configuration "), this);
    group->setObjectName(QStringLiteral("G50Config_Grp"));
    auto* grid = new QGridLayout(group);
    auto* label = new QLabel(QStringLiteral("IP Address"), group);
    const OctetRow octets =
        MakeOctetRow(group, QStringLiteral("G50IP_Edit"), QStringLiteral("G50 IP Address"));
    label->setBuddy(octets.fields[0]);
    Octets = octets.fields;
    grid->addWidget(label, 0, 0);
    grid->addWidget(octets.row, 0, 1);
    grid->setColumnStretch(1, 1);

    layout_ = new QVBoxLayout(this);
    layout_->addWidget(group);
    addButtonRow(layout_);
    layout_->addStretch(1);
}

void G50Page::addStatusGroup(QWidget* group)
{
    // count() - 1 is the index of the trailing stretch, so the group goes in below the buttons and
    // above the stretch.
    layout_->insertWidget(layout_->count() - 1, group);
}
