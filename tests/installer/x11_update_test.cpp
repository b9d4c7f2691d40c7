// halden-installer on an X server of its own, driven as a user drives it:
// by a recording given with "--qa_script=<file>", or by xdotool.
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// A recording of presses and releases at layout points (from the lower left
// of the 800 x 600 window), the first at `start` seconds, one every `gap`.
std::string recording(const std::vector<std::pair<int, int>>& points, float start = 1.0f, float gap = 1.5f)
{
    std::string text = "I\n1 version\n";
    float t = start;
    for (const auto& [x, y] : points) {
        const std::string at = std::to_string(x) + " " + std::to_string(600 - y) + " 0 )\n";
        text += "3 " + std::to_string(t) + " 0 3 (" + at;          // press
        text += "3 " + std::to_string(t + 0.3f) + " 1 3 (" + at;   // release, frames later
        t += gap;
    }
    return text;
}

// Runs the installer once with these arguments (HOME is home/), waits for it
// to end by itself within a few minutes, and appends "exit <status>".
const char* const k_run_alone = R"(
mkdir -p home
# shellcheck disable=SC2086
HOME="$PWD/home" LANG=en_US.UTF-8 "$H" $(cat args.txt) </dev/null >"$OUT" 2>&1 &
PID=$!
for _ in $(seq 3600); do kill -0 "$PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$PID" 2>/dev/null && { echo "still running" >>"$OUT"; kill -KILL "$PID"; }
wait "$PID"
echo "exit $?" >>"$OUT"
)";

// The right-hand bottom button, QUIT on a last page.
constexpr std::pair<int, int> k_right_button{740, 22};

TEST(X11QaScript, TheRecordingPlaysAgainstTheFirstStep)
{
    temp_dir dir;
    write_file(dir / "quit.txt", recording({k_right_button}));
    // no disc, no installation: the brand-new menu, whose one page ends with QUIT
    write_file(dir / "args.txt", "--pref:mount_table=/dev/null --pref:disc_folders= --qa_script=" + dir / "quit.txt");
    const auto lines = run_on_private_display(dir, k_run_alone, "halden-installer");
    EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "script"})) << joined(lines);
    EXPECT_EQ(1u, only(lines, {"Read in 2 interactions"}).size()) << joined(lines);
}

} // namespace
