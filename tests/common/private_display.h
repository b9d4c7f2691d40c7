// Scripts run on an X server of their own: scripts/with-display with no
// DISPLAY set starts a private Xvfb, so focus and the pointer are nobody
// else's. The script's shell has $H (the program under test), $OUT (the file
// its output goes to) and these functions:
//   start [args]   runs "$H" in the background and waits for its "ready" line
//   wait_for RE    waits until $OUT has a line matching RE (else ends $H)
//   wait_count RE N  the same, for N such lines
//   stop           sends SIGTERM, waits (a kill after ten seconds) and
//                  appends "exit <status>" to $OUT
//   ended          waits a minute for $PID to end by itself (else a kill)
//                  and appends "exit <status>" to $OUT
//   start_wm       starts openbox and waits until it answers
//   close_by_wm    asks the window manager to close "Corvane" until $PID
//                  ends, then appends "exit <status>" to $OUT
//   stop_wm        ends openbox
#pragma once

#include "test_support.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace halden_test {

inline const char* const k_private_display_preamble = R"SH(set -u
# xdotool presses and releases a key with a pause between: held up there on a
# loaded machine, it would have the server repeat the key
xset r off
start() {
  # made here, not by the background job, so a wait never greps a file not yet there
  : >"$OUT"
  "$H" "$@" >>"$OUT" 2>&1 &
  PID=$!
  wait_for '^ready ' || exit 1
  ID=$(awk '/^ready /{print $2}' "$OUT")
}
wait_for() {
  for _ in $(seq "${2:-1200}"); do grep -qE "$1" "$OUT" && return 0; sleep 0.05; done
  echo "timed out waiting for: $1" >&2
  kill -TERM "$PID" 2>/dev/null
  return 1
}
wait_count() {
  for _ in $(seq "${3:-1200}"); do [ "$(grep -cE "$1" "$OUT")" -ge "$2" ] && return 0; sleep 0.05; done
  echo "timed out waiting for $2 of: $1" >&2
  kill -TERM "$PID" 2>/dev/null
  return 1
}
# the end of $PID, and its status; a kill once it outlives $1 tenths of a second
reaped() {
  for _ in $(seq "$1"); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PID" 2>/dev/null && { echo "still running" >>"$OUT"; kill -KILL "$PID"; }
  wait "$PID"
  echo "exit $?" >>"$OUT"
}
# a program left inside a dialog ignores SIGTERM: it gets ten seconds
stop() {
  kill -TERM "$PID" 2>/dev/null
  reaped 100
}
ended() { reaped 600; }
start_wm() {
  openbox --sm-disable >"$OUT.wm" 2>&1 &
  OB=$!
  for _ in $(seq 2400); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
}
close_by_wm() {
  # a close sent before the window manager has taken the window on is lost:
  # ask again until the program ends (or give up after a minute)
  for _ in $(seq 600); do
    kill -0 "$PID" 2>/dev/null || break
    wmctrl -c Corvane 2>/dev/null
    sleep 0.1
  done
  kill -0 "$PID" 2>/dev/null && { echo "still running after the close" >>"$OUT"; kill -KILL "$PID"; }
  wait "$PID"
  echo "exit $?" >>"$OUT"
}
stop_wm() {
  kill "$OB"
  wait "$OB" 2>/dev/null
}
)SH";

// Runs the script body on a private display in dir with $H the program
// (a path under the build folder); returns the lines of $OUT, and the
// script's own complaint as a last line "script: ...".
inline std::vector<std::string> run_on_private_display(const temp_dir& dir, const std::string& body,
                                                       const std::string& program = "input_harness")
{
    const std::string script = dir / "run.sh";
    write_file(script, std::string(k_private_display_preamble) + body);
    const std::string command = "cd " + dir.path() + " && env -u DISPLAY H=" HALDEN_BINARY_DIR "/" + program +
                                " OUT=" + dir / "out.txt" + " timeout 300 " +
                                HALDEN_SOURCE_DIR "/scripts/with-display bash " + script + " 2>&1";
    const std::string complaint = run_command(command);
    std::vector<std::string> lines;
    std::istringstream in(read_file(dir / "out.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (!complaint.empty()) lines.push_back("script: " + complaint);
    return lines;
}

// The lines that start with one of the prefixes, in order.
inline std::vector<std::string> only(const std::vector<std::string>& lines,
                                     const std::vector<std::string>& prefixes)
{
    std::vector<std::string> out;
    for (const std::string& l : lines)
        for (const std::string& p : prefixes)
            if (l.rfind(p, 0) == 0) {
                out.push_back(l);
                break;
            }
    return out;
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

inline bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace halden_test
