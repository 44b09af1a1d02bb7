#pragma once

// Returns after at least the given time, handling window events meanwhile. It
// sleeps until an event or the deadline; it does not spin.
void Pause(int milliseconds);
