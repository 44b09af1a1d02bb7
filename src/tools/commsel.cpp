/*
 * Builds a fixed-size dialog where the user picks one of COM1 to COM8 from a combo box. OK accepts
 * the dialog and Cancel rejects it, and the caller reads the choice from PortList afterwards.
 */
#include "tools/commsel.h"

#include "app/FormHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TCommSelFrm::TCommSelFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CommSelFrm"));
    setWindowTitle(QStringLiteral("Comm Port Selection"));
    auto* group = new QGroupBox(QStringLiteral(" Select Comms Port To Use "), this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Comm Port"), group));
    PortList = new QComboBox(group);
    PortList->setObjectName(QStringLiteral("CommSelPort_Combo"));
    PortList->setAccessibleName(QStringLiteral("Comm Port"));
    for (int n = 1; n <= 8; ++n)
        PortList->addItem(QStringLiteral("COM%1").arg(n));
    row->addWidget(PortList, 1);

    auto* ok = MakeButton(this, QStringLiteral("CommSelOk_Btn"), QStringLiteral("&Ok"));
    auto* cancel = MakeButton(this, QStringLiteral("CommSelCancel_Btn"), QStringLiteral("&Cancel"));
    // Cancel is the default button, so pressing Enter closes the dialog as a rejection.
    cancel->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addLayout(buttons);
    // Fixed to the layout's preferred size, which is taken only after every widget and layout is
    // in place.
    setFixedSize(sizeHint());
}
