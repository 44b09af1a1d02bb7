#pragma once
#include "unit/StatusBlock.h"

class RegisterAccess;

// The status poll's two exchanges, shared by the window's poll and the command-line
// tool: the live status block, and after a good read its acknowledgement, which tells
// the unit that someone is watching. Both return the master's result code.
int ReadStatusBlock(RegisterAccess& registers, StatusBlock::Registers& block);
int AcknowledgeStatus(RegisterAccess& registers);
