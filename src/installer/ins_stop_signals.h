// ins_stop_signals: the orderly stop a stop signal asks for while the window
// runs. It stands on the install engine alone, below the frame that looks for
// the signal each frame and below the steps. Main thread only.
#pragma once

// SIGTERM, SIGINT and SIGHUP are noted instead of ending the program where
// it stands, and end the main loop and any question that is up; main
// thread, at start-up. A lost X display stops the same way, with status 1.
void ins_catch_stop_signals();
// When a stop signal arrived: stops the running install or scan in order (no
// part file stays), removes the private temporary folder, writes the log and
// ends the program with 128 plus the signal's number. Else returns.
void ins_stop_if_signalled();
