// UTL_stop_signal: SIGTERM, SIGINT and SIGHUP ask the program to stop in
// order instead of ending it where it stands. The handler only notes the
// signal; the main thread looks between frames, stops what runs (the stages
// cancel, no part file stays, the temporary folder goes) and exits with 128
// plus the signal's number, as a shell reports a process the signal ended.
// A second signal while that stop runs ends the process at once.
#pragma once

// Installs the handlers; main thread, at start-up.
void UTL_stop_signals_catch();
// 0, or the number of the first stop signal caught. Any thread.
int UTL_stop_signal_pending();
