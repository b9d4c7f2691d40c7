// The wizard steps' common ground: the drawing fixture of the button toolkit
// with its scripted mouse (each frame() sets the pointer and button 0 before
// the step draws), a small wizard around the step under test, and one page
// per frame as the frame driver hands it out.
#pragma once
#include "../imui/imui_fixture.h"

#include "engine_globals_guard.h"
#include "gtk_dialog_script.h"
#include "test_support.h"
#include "ins_globals.h"
#include "wizard.h"

#include <memory>
#include <string>
#include <vector>

namespace halden_test {

// A step that only stays: what comes before and after the step under test.
class still_step : public wizard_func {
public:
    using wizard_func::wizard_func;
    wizard_target go(wizard_screen&) override { return this; }
};

// before, the step, after: Back and Next of the step are real steps.
template <typename Step>
class one_step_wizard : public wizard_collection {
public:
    template <typename... Args>
    explicit one_step_wizard(Args&&... args) : wizard_collection(nullptr)
    {
        before = add_step(std::make_unique<still_step>(this, "before"));
        step = add_step(std::make_unique<Step>(this, std::forward<Args>(args)...));
        after = add_step(std::make_unique<still_step>(this, "after"));
    }
    still_step* before;
    Step* step;
    still_step* after;
};

// The names of the wizard's steps, in order.
inline std::vector<std::string> step_names(const wizard_collection& w)
{
    std::vector<std::string> out;
    for (const auto& s : w.steps) out.push_back(s->name);
    return out;
}

// The shell helpers of every window script that drives the installer's
// pages, on top of those of private_display.h, and the GTK dialog's
// answer_dialog and cancel_dialog. Each waits on what the program prints,
// never on time.
// The test program (tools/wizard_harness, started with --frames):
//   start ARGS     starts "$H" --frames ARGS and waits for its "ready" line
//   read_ready     ID, PX, PY, WH from the ready line
//   frames N       waits for N more frame lines
//   click X Y      a press at a layout point (y up), its release two frames
//                  later (a push button acts on a release in a later frame
//                  than its press), then two frames more
//   key KEYS...    the keys, then two frames
//   typed TEXT     types TEXT
//   page NAME [TRIES]  waits until the current step is NAME (the last step
//                  line, in English whatever the language); a page shown
//                  since the last page the script waited for, that it does
//                  not name and that is not one of $BY_ITSELF (pages that
//                  move on by themselves, as '"Check Servers" "Install"'),
//                  is passed with Return
//   answer_question N Y  the N-th time the engine's question (screen 997)
//                  is up, presses its button Y above its panel's bottom
// The installer itself (halden-installer, its arguments in args.txt, its
// log $LOG, by default in $HOME, an 800 x 600 window):
//   launch         starts it, waits for the log's first wizard and its
//                  window W, shown, and appends "started <wizard>" to $OUT
//   logged RE      the log has a line matching RE
//   log_wait RE [TRIES]  waits until it has (else ends the installer)
//   press X Y      a press and its release at a layout point (y up)
inline const std::string k_x11_step_helpers = std::string(k_gtk_dialog_script) + R"SH(
read_ready() { read -r _ ID PX PY WH < <(grep '^ready ' "$OUT"); }
start() {
  : >"$OUT"   # made here, not by the background job, so a wait never greps a file not yet there
  "$H" --frames "$@" >>"$OUT" 2>&1 &
  PID=$!
  wait_for '^ready ' || exit 1
  ID=$(awk '/^ready /{print $2}' "$OUT")
}
frames() {
  f0=$(grep -c '^frame ' "$OUT")
  for _ in $(seq 1500); do
    [ "$(grep -c '^frame ' "$OUT")" -ge $((f0 + $1)) ] && return 0
    kill -0 "$PID" 2>/dev/null || return 1
    sleep 0.02
  done
  return 1
}
click_window() {
  xdotool mousemove --window "$ID" "$1" "$2" mousedown 1 2>/dev/null
  frames 2
  xdotool mouseup 1 2>/dev/null
  frames 2
}
click() { click_window $((PX + $1)) $((WH - PY - $2)); }
key() { xdotool key --window "$ID" "$@" 2>/dev/null; frames 2; }
typed() { xdotool type --window "$ID" --delay 50 "$1" 2>/dev/null; }
PAGE_SEEN=0   # step lines the script has dealt with
page() {
  for _ in $(seq "${2:-1200}"); do
    steps=$(grep '^step ' "$OUT")
    n=$(printf '%s' "$steps" | grep -c '^')
    now=${steps##*$'\n'}
    [ "$now" = "step \"$1\"" ] && { PAGE_SEEN=$n; return 0; }
    if [ "$n" -gt "$PAGE_SEEN" ]; then
      PAGE_SEEN=$n
      case " ${BY_ITSELF:-} " in *" ${now#step } "*) ;; *) key Return ;; esac
    fi
    kill -0 "$PID" 2>/dev/null || break
    sleep 0.05
  done
  echo "timed out waiting for page $1" >&2
  kill -TERM "$PID" 2>/dev/null
  return 1
}
answer_question() {
  wait_count '^screen 997 ' "$1" || exit 1
  y=$2
  set -- $(grep '^screen 997 ' "$OUT" | tail -1)
  frames 2   # drawn: the modal rounds print frames too
  click_window $(($3 + 96)) $(($5 - $4 - y))
}
log_file() { echo "${LOG:-$HOME/Halden Installer Log.txt}"; }
logged() { grep -q "$1" "$(log_file)" 2>/dev/null; }
log_wait() {
  for _ in $(seq "${2:-1200}"); do
    logged "$1" && return 0
    kill -0 "$PID" 2>/dev/null || { logged "$1" && return 0; break; }
    sleep 0.05
  done
  echo "timed out waiting for: $1" >&2
  kill -TERM "$PID" 2>/dev/null
  return 1
}
launch() {
  touch "$OUT"   # before the background job, so the first wait finds the file
  # shellcheck disable=SC2046
  "$H" $(cat args.txt) </dev/null >>"$OUT" 2>&1 &
  PID=$!
  log_wait 'Starting with the ' || exit 1
  W=""
  for _ in $(seq 1200); do
    W=$(xdotool search --onlyvisible --name Corvane 2>/dev/null | tail -n 1)
    [ -n "$W" ] && break
    sleep 0.05
  done
  echo "started $(sed -n 's/.*Starting with the //p' "$(log_file)")" >>"$OUT"
}
# the installer prints no frames: the release comes 0.4 s after the press,
# some frames later on any machine the window tests run on
# (the window may go in between: a press may end the program)
press() {
  xdotool mousemove --window "$W" "$1" $((600 - $2)) mousedown 1 2>/dev/null
  sleep 0.4
  xdotool mouseup 1 2>/dev/null
  sleep 0.4
}
)SH";


class StepTest : public ControlTest {
protected:
    void TearDown() override
    {
        g_wizard = nullptr;
        ControlTest::TearDown();
    }
    // One frame of the step: a fresh page, go(), the answer kept in `went`.
    wizard_screen page(wizard_func* step)
    {
        wizard_screen s;
        went = step->go(s);
        return s;
    }
    // A press and, a frame later, its release: how push buttons and boxes are clicked.
    void click(wizard_func* step, float x, float y)
    {
        frame(x, y, press);
        page(step);
        frame(x, y, release);
        page(step);
        frame(0, 0);
    }
    wizard_target went;
    engine_globals_guard globals_;
    restore_on_exit<stg_class> stg_saved_{stg};
};

} // namespace halden_test
