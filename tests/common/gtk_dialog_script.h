// Shell functions that answer a GTK file dialog with the keyboard, as a user
// would, waiting on what the dialog shows rather than on time:
//   answer_dialog TITLE PATH   types PATH into the location entry, checks that
//                              the entry holds exactly PATH, presses Return and
//                              waits until the dialog is no longer shown
//   cancel_dialog TITLE        Escape until the dialog is gone
// Both return 1 when the dialog never came or would not close; a dialog left
// open is cancelled, so the program is never left inside it. PATH is best
// typed from "~" (a home of few entries), so that completion never lists a
// busy folder late over typed keys.
#pragma once

namespace halden_test {

inline const char* const k_gtk_dialog_script = "X_PRIMARY='" HALDEN_BINARY_DIR "/x_primary'\n" R"(
# shown: a dialog closed may stay behind, unmapped, under its title
dialog_open() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# the dialog gone within $2 seconds
dialog_gone() {
  for _ in $(seq $(($2 * 10))); do dialog_open "$1" || return 0; sleep 0.1; done
  return 1
}
dialog_focus() {
  # the dialog may hold the focus already, and then --sync would wait for ever
  timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null
}
# ctrl+a selects all of the focused entry, which then owns PRIMARY: its text
# comes back in ENTRY once the keys before have been handled (the dialog
# answers in order). Status 1 when it is not TEXT, or nothing held PRIMARY
# for half a minute (no entry had the focus).
entry_holds() {
  ENTRY=""
  for _ in $(seq 150); do
    xdotool key ctrl+a 2>/dev/null
    if ENTRY=$("$X_PRIMARY" 30); then [ "$ENTRY" = "$1" ]; return; fi
    sleep 0.2
  done
  return 1
}
cancel_dialog() {
  d=$(timeout 120 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)
  [ -n "$d" ] || { echo "no dialog $1" >&2; return 1; }
  # the first Escape may only close a completion popup
  for _ in 1 2 3 4 5; do
    dialog_focus "$d"
    dialog_open "$1" || return 0
    xdotool key Escape 2>/dev/null
    dialog_gone "$1" 20 && return 0
  done
  echo "dialog $1 would not close" >&2
  return 1
}
answer_dialog() {
  d=$(timeout 120 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)
  [ -n "$d" ] || { echo "no dialog $1" >&2; return 1; }
  # a round again only when the entry showed keys gone astray, or the dialog
  # stayed after Return: the first listing of a busy start folder, late,
  # writes the name of the row it selects into the entry
  for round in 1 2 3; do
    # gone late after the last Return: that Return was taken
    dialog_open "$1" || return 0
    dialog_focus "$d"
    # "/" opens the location entry, a little later: keys typed before it
    # has the focus go to the file list. Whatever it then holds, all
    # selected, is typed over.
    xdotool type "/" 2>/dev/null
    entry_holds "/"
    xdotool type --delay 30 "$2" 2>/dev/null
    if ! entry_holds "$2"; then
      echo "dialog $1: the entry held '$ENTRY' in round $round" >&2
      continue
    fi
    xdotool key Return 2>/dev/null
    dialog_gone "$1" 30 && return 0
    echo "dialog $1 still open after Return in round $round" >&2
  done
  dialog_open "$1" && cancel_dialog "$1"
  return 1
}
)";

} // namespace halden_test
