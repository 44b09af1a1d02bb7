#include "pages/SetMAC.h"

TMACFrm::TMACFrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MACFrm"));
    setWindowTitle(QStringLiteral("Set MAC Address..."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(297, 161);
}
