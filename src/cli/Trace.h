#pragma once
#include "session/RegisterAccess.h"

#include <QString>

// --trace: every frame sent and received, one line each on standard error:
//   2026-12-13T01:02:03.456 TX tcp 00 01 00 00 00 06 13 6b 00 14 00 02
//   2026-12-13T01:02:03.459 RX tcp 00 01 ... (3 ms)
// A reply that never came shows as "RX none" with the reason.
QString TraceLines(const ExchangeRecord& record);
void PrintTrace(const ExchangeRecord& record);
