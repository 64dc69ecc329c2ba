#pragma once
// SIGTERM, SIGINT and SIGHUP end the game the way closing the window does:
// the loops see StopRequested() and return, so the store is closed and a
// recording gets its closing line. A second stop signal, of any of the
// three, ends the program at once.

namespace curb {

void InstallStopSignals();
// True once a stop signal arrived.
bool StopRequested();
// The signal that asked for the stop; 0 when none.
int StopSignal();

}  // namespace curb
