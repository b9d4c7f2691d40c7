// The input harness's two single-line edit fields under real typing: a
// click focuses one, Return commits the UTF-8 bytes typed, Escape drops the
// edits, and Tab commits and moves the focus to the next field. Field 0's
// middle is window pixel (650, 138), interface y being row 600 - y.
#include "private_display.h"

#include <gtest/gtest.h>

using namespace halden_test;

TEST(X11EditText, TypingReturnEscapeAndTabReachTheProvider)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, R"SH(
# focused <index> <n>: waits for the field's n-th focus; keys typed before it are lost
focused() {
  for _ in $(seq 1200); do [ "$(grep -c "^edit_focus $1\$" "$OUT")" -ge "$2" ] && return 0; sleep 0.05; done
  echo "no focus $1 $2" >&2; kill -TERM "$PID"; exit 1
}
xmodmap -e "keycode 200 = udiaeresis Udiaeresis" -e "keycode 201 = EuroSign"
start --scroll
wait_for '^scroll ready' || exit 1
xdotool windowfocus --sync "$ID"
xdotool mousemove --window "$ID" 650 138 click 1
focused 0 1
# a frame queues at most ten key events (downs and ups): slow frames need slow typing
xdotool type --delay 100 'Zürich 3€'
xdotool key Return
wait_for '^edit 0 ' || exit 1
xdotool mousemove --window "$ID" 700 138 click 1
focused 0 2
xdotool type 'abc'
xdotool key Escape
# Escape's focus end writes the provider's own text back: a second line
for _ in $(seq 1200); do [ "$(grep -c '^edit 0' "$OUT")" -ge 2 ] && break; sleep 0.05; done
xdotool click 1
focused 0 3
xdotool type 'x'
xdotool key Tab
focused 1 1
xdotool type 'q'
xdotool key Return
wait_for '^edit 1 ' || exit 1
stop
)SH");
    EXPECT_EQ((std::vector<std::string>{"edit 0 Z\xc3\xbcrich 3\xe2\x82\xac",   // Return commits
                                        "edit 0 Z\xc3\xbcrich 3\xe2\x82\xac",   // Escape: the edits dropped
                                        "edit 0 Z\xc3\xbcrich 3\xe2\x82\xac" "x",  // Tab commits
                                        "edit 1 q"}),                             // and the next field types
              only(lines, {"edit "}))
        << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}
