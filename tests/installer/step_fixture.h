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

// Helpers of the scripts that drive steps in the test program: a stop with
// a limit, click at a point of the layout (y up; press and release in frames
// of their own, as push buttons want), type; and the GTK dialog's
// answer_dialog and cancel_dialog.
inline const std::string k_x11_step_helpers = std::string(k_gtk_dialog_script) + R"(
# a program left inside a dialog ignores SIGTERM: give it ten seconds
stop() {
  kill -TERM "$PID"
  for _ in $(seq 100); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$PID" 2>/dev/null && { echo "still running after SIGTERM" >>"$OUT"; kill -KILL "$PID"; }
  wait "$PID"
  echo "exit $?" >>"$OUT"
}
read_ready() { read -r _ ID PX PY WH < <(grep '^ready ' "$OUT"); }
# the test program prints a line per frame, so that a click can wait for frames
start() {
  : >"$OUT"   # made here, not by the background job, so a wait never greps a file not yet there
  "$H" --frames "$@" >>"$OUT" 2>&1 &
  PID=$!
  wait_for '^ready ' || exit 1
  ID=$(awk '/^ready /{print $2}' "$OUT")
}
# a push button acts on a release in a later frame than its press: the
# release waits for two new frames, however slow the machine
click() {
  xdotool mousemove --window "$ID" $((PX + $1)) $((WH - PY - $2)) mousedown 1 2>/dev/null
  f0=$(grep -c '^frame ' "$OUT")
  for _ in $(seq 500); do
    f=$(grep -c '^frame ' "$OUT")
    [ "$f" -ge $((f0 + 2)) ] && break
    sleep 0.02
  done
  xdotool mouseup 1 2>/dev/null
  sleep 0.3
}
key() { xdotool key --window "$ID" "$@" 2>/dev/null; sleep 0.3; }
typed() { xdotool type --window "$ID" --delay 50 "$1" 2>/dev/null; }
)";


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
