/*
 * Builds a fixed-size firmware upgrade dialog whose only control is a Cancel button that rejects
 * it, along with a menu handler that answers with an information message box.
 */
#include "tools/Upgrade.h"

#include "app/FormHelpers.h"
#include "app/MessageDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TUpg_Form::TUpg_Form(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Upg_Form"));
    setWindowTitle(QStringLiteral("Upgrade Firmware....."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(541, 312);
    auto* cancel = MakeButton(this, QStringLiteral("UpgCancel_Btn"), QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    // The stretches push the button row to the bottom right of the window.
    row->addStretch(1);
    row->addWidget(cancel);
    auto* v = new QVBoxLayout(this);
    v->addStretch(1);
    v->addLayout(row);
}

void UpgradeFirmware1Click()
{
    ShowMessageDialog(QStringLiteral("This feature has not been implemented yet."),
                      MsgKind::Information, MsgButtons::Ok);
}
