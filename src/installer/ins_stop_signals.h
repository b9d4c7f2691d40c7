// ins_stop_signals: the orderly stop a stop signal asks for while the window
// runs. It stands on the install engine alone, below the frame that looks for
// the signal each frame and below the steps. Main thread only.
#pragma once

#include <string>

// SIGTERM, SIGINT and SIGHUP are noted instead of ending the program where
// it stands, and end the main loop and any question that is up; main
// thread, at start-up. A lost X display stops the same way, with status 1,
// and so does the program's window destroyed under it (the next frame
// stops; status 1).
void ins_catch_stop_signals();
// When a stop signal arrived or the window was destroyed: stops the running
// install or scan in order (no part file stays), removes the new
// installation's folder named below, removes the private temporary folder,
// writes the log and ends the program with 128 plus the signal's number (1
// for the window). Else returns.
void ins_stop_if_signalled();
// The folder of a new installation that this run made and has not finished
// ("" for none): an orderly stop removes it and drops it from the known
// installations, as a confirmed cancel does. A killed run leaves it listed,
// so the next start offers to finish it. Never an existing installation:
// the run step names only a folder it made and locked while it was still
// empty, and only while it holds that lock, so nothing in it is another
// copy's.
void ins_stop_note_fresh_folder(const std::string& folder);
const std::string& ins_stop_fresh_folder();
