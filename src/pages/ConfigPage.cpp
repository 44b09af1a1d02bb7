/*
 * Creates the Get and Send buttons that every configuration page shares, with Send disabled at
 * first. A subclass calls addButtonRow from its own layout, and the buttons appear as one centred
 * row at that point.
 */
#include "pages/ConfigPage.h"

#include "app/FormHelpers.h"

#include <QBoxLayout>
#include <QPushButton>

ConfigPage::ConfigPage(const QString& objectName, const QString& prefix, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    get_ = MakeButton(this, prefix + QStringLiteral("Get_Btn"), QStringLiteral("Get From Unit"));
    send_ = MakeButton(this, prefix + QStringLiteral("Send_Btn"), QStringLiteral("Send To Unit"));
    send_->setEnabled(false);
}

void ConfigPage::addButtonRow(QBoxLayout* layout, QWidget* extra)
{
    auto* row = new QHBoxLayout;
    // The stretches on both sides centre the buttons and any extra one.
    row->addStretch(1);
    row->addWidget(get_);
    row->addWidget(send_);
    if (extra) row->addWidget(extra);
    row->addStretch(1);
    layout->addLayout(row);
}
