#include "tools/PingDisp.h"

#include "app/FormHelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TPingForm::TPingForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PingForm"));
    setWindowTitle(QStringLiteral("Ping Test....."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(337, 209);

    auto* group = new QGroupBox(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("IP Address"), group));
    TargetLabel = new QLabel(group);
    TargetLabel->setObjectName(QStringLiteral("PingTarget_Lab"));
    TargetLabel->setAccessibleDescription(QStringLiteral("IP Address"));
    TargetLabel->setStyleSheet(QStringLiteral("color: rgb(0,0,128); font-weight: bold;"));
    top->addWidget(TargetLabel, 1);
    Results = new QListWidget(group);
    Results->setObjectName(QStringLiteral("PingResults_List"));
    Results->setAccessibleName(QStringLiteral("Ping Results"));
    auto* g = new QVBoxLayout(group);
    g->addLayout(top);
    g->addWidget(Results);

    CloseButton = MakeButton(this, QStringLiteral("PingClose_Btn"), QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group, 1);
    v->addWidget(CloseButton, 0, Qt::AlignHCenter);
}
