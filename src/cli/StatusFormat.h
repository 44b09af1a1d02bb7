#pragma once
#include "unit/StatusBlock.h"

#include <QJsonObject>
#include <QString>

// What the "G50" and "Diagnostics" pages show of one status block, as text and as
// JSON. The poll state and group exist only from firmware v1.30 on, as on the page.
QString StatusText(const StatusBlock::Report& report, int firmware);
QJsonObject StatusJson(const StatusBlock::Report& report, int firmware);
