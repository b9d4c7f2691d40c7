// The installer's frame as a user meets it: tools/wizard_harness on an X
// server of its own, driven with xdotool, its pixels read back with
// ImageMagick. X counts rows down from the top, the layout up from the
// bottom: a layout point (x, y) is the window pixel (x, H - y).
#include "mirror_fixture.h"
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// H, the window's height, once started; waits for the n-th line matching RE;
// push: a press and, two frames later, its release at a layout point.
const char* const k_helpers = R"SH(
window_height() { H=$(awk '/^ready /{print $5}' "$OUT"); }
wait_count() {
  for _ in $(seq 1200); do [ "$(grep -cE "$1" "$OUT")" -ge "$2" ] && return 0; sleep 0.05; done
  echo "timed out waiting for $2 of: $1" >&2
  kill -TERM "$PID" 2>/dev/null
  return 1
}
click_at() { xdotool mousemove --window "$ID" "$1" $((H - $2)) click 1; }
push() {
  xdotool mousemove --window "$ID" "$1" $((H - $2)) mousedown 1
  n=$(grep -c '^frame ' "$OUT")
  wait_count '^frame ' $((n + 2)) || exit 1
  xdotool mouseup 1
}
)SH";

std::vector<std::string> steps(const std::vector<std::string>& lines)
{
    return only(lines, {"step "});
}

} // namespace

TEST(X11InstallerFrame, ReturnAndTheBottomBarMoveBetweenStepsAndQuitEndsTheRun)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, std::string(k_helpers) + R"SH(
start --wizard=pages --lang=en --log_path="$PWD/log.txt"
window_height
xdotool windowfocus --sync "$ID"
xdotool key Return
wait_for '^step "Second Page"' || exit 1
click_at 720 23      # CONTINUE
wait_for '^step "Last Page"' || exit 1
click_at 640 23      # GO BACK, left of QUIT
wait_count '^step "Second Page"' 2 || exit 1
xdotool key Return
wait_count '^step "Last Page"' 2 || exit 1
click_at 740 23      # QUIT in CONTINUE's place
wait "$PID"
echo "exit $?" >>"$OUT"
)SH",
                                              "wizard_harness");
    EXPECT_EQ((std::vector<std::string>{"step \"First Page\"", "step \"Second Page\"", "step \"Last Page\"",
                                        "step \"Second Page\"", "step \"Last Page\""}),
              steps(lines))
        << joined(lines);
    EXPECT_TRUE(has(lines, "bye")) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);

    std::vector<std::string> logged;
    std::istringstream log(read_file(dir / "log.txt"));
    for (std::string line; std::getline(log, line);) {
        const size_t at = line.find("I/INS: ");
        if (at != std::string::npos) logged.push_back(line.substr(at + 7));
    }
    EXPECT_EQ((std::vector<std::string>{"step -> \"Second Page\"", "step -> \"Last Page\"", "step -> \"Second Page\"",
                                        "step -> \"Last Page\"", "quit"}),
              logged);
}

// The QUIT label's opaque pixels are its crop of the language's sheet (the
// normal band, rows 60 to 81 from the sheet's top); the bar under the label
// shows through elsewhere. OPTIONS opens the panel, German relabels it on
// the next pass, and after Escape the bottom bar is cut from German's sheet.
TEST(X11InstallerFrame, OptionsSwitchesTheLanguageAndTheBottomBarFollows)
{
    temp_dir dir;
    const std::string sheets = "SHEETS=\"" HALDEN_BINARY_DIR "/sheets\"\n";
    const auto lines = run_on_private_display(dir, std::string(k_helpers) + sheets + R"SH(
label_ae() {
  import -window "$ID" shot.png
  convert shot.png -crop "${2}x22+30+$((H - 34))" +repage drawn.png
  convert "$SHEETS/$1" -crop "${2}x22+0+60" +repage label.png
  convert label.png -alpha extract -threshold 99% mask.png
  convert label.png -background black -flatten mask.png -compose multiply -composite want.png
  convert drawn.png -alpha off mask.png -compose multiply -composite got.png
  compare -metric AE -fuzz 2% got.png want.png null: 2>&1
}
caption() {
  import -window "$ID" panel.png
  convert panel.png -crop "500x28+$((PX + 100))+$((H - PY - 380 + 30))" +repage "$1"
}
start --wizard=pages --lang=en
window_height
xdotool windowfocus --sync "$ID"
xdotool mousemove --window "$ID" 400 300
echo "en $(label_ae elements_English.png 56)" >ae.txt
click_at 159 23      # OPTIONS
wait_for '^screen 998 ' || exit 1
set -- $(grep '^screen 998 ' "$OUT" | tail -1)
PX=${3%.*}; PY=${4%.*}
caption english.png
xdotool mousemove --window "$ID" $((PX + 50)) $((H - PY - 213)) click 1    # Deutsch
changed=0
for _ in $(seq 200); do
  caption now.png
  [ "$(compare -metric AE english.png now.png null: 2>&1)" != 0 ] && { changed=1; break; }
  sleep 0.05
done
echo "relabelled $changed" >>ae.txt
xdotool key Escape
wait_count '^screen 0 ' 2 || exit 1
for _ in $(seq 200); do
  ae=$(label_ae elements_German.png 96)
  [ "$ae" = 0 ] && break
  sleep 0.05
done
echo "de $ae" >>ae.txt
stop
cat ae.txt >>"$OUT"
)SH",
                                              "wizard_harness");
    EXPECT_TRUE(has(lines, "en 0")) << joined(lines);
    EXPECT_TRUE(has(lines, "relabelled 1")) << joined(lines);
    EXPECT_TRUE(has(lines, "de 0")) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

// The step list follows a change of language as the page does: switched
// to German on the first menu, the menu's step and then the steps of the
// wizard its choice opens read as in a run started in German.
TEST(X11InstallerFrame, TheStepListFollowsALanguageChange)
{
    temp_dir dir, served;
    mirror_server lookup(served.path());   // the server check waits on a list that does not come
    ASSERT_TRUE(lookup.set_rule("/_lookup_10_/*", R"({"stall": 120})"));
    const auto lines = run_on_private_display(dir, std::string(k_helpers) + "LOOKUP=" + lookup.host() + R"SH(
export HOME="$PWD/home"; mkdir -p "$HOME"
# the step list's panel, once two more frames have drawn it
step_list() {
  n=$(grep -c '^frame ' "$OUT")
  wait_count '^frame ' $((n + 2)) || exit 1
  import -window "$ID" shot.png
  convert shot.png -crop "190x453+10+$((H - 503))" +repage "$1"
}
HARNESS=$H   # window_height takes H for the height
for run in switched started; do
  lang=en; [ $run = started ] && lang=de
  H=$HARNESS
  start --wizard=main_menu_brand_new_wizard --lang=$lang --frames --pref:mount_table=/dev/null     --pref:disc_folders= --pref:lookup_host=$LOOKUP
  window_height
  xdotool windowfocus --sync "$ID"
  if [ $run = switched ]; then
    step_list english.png
    click_at 159 23      # OPTIONS
    wait_for '^screen 998 ' || exit 1
    set -- $(grep '^screen 998 ' "$OUT" | tail -1)
    PX=${3%.*}; PY=${4%.*}
    xdotool mousemove --window "$ID" $((PX + 50)) $((H - PY - 213)) click 1    # Deutsch
    xdotool key Escape
    wait_count '^screen 0 ' 2 || exit 1
  fi
  step_list "menu-$run.png"
  push 500 325         # the product
  wait_for '^step "Check Servers"' || exit 1
  step_list "servers-$run.png"
  stop
  cp "$OUT" "out-$run.txt"
done
ae() { compare -metric AE "$1" "$2" null: 2>&1; }
{
  cat out-switched.txt out-started.txt
  echo "english $(ae english.png menu-started.png)"
  echo "menu $(ae menu-switched.png menu-started.png)"
  echo "servers $(ae servers-switched.png servers-started.png)"
} >"$OUT"
)SH",
                                              "wizard_harness");
    EXPECT_EQ(2, std::count(lines.begin(), lines.end(), "step \"Check Servers\"")) << joined(lines);
    EXPECT_FALSE(has(lines, "english 0")) << "German names differ from English ones: " << joined(lines);
    EXPECT_TRUE(has(lines, "menu 0")) << joined(lines);
    EXPECT_TRUE(has(lines, "servers 0")) << joined(lines);
}

// A choice that starts a simulator that is not there, or one that cannot
// run (an executable file the system does not know how to start): the
// alert, then the same page. A step whose own go starts it: the alert, then
// its Back target.
TEST(X11InstallerFrame, ASimulatorThatCannotStartIsReportedAndTheRunGoesOn)
{
    for (const char* folder : {"none", "bad"}) {
        SCOPED_TRACE(folder);
        temp_dir dir;
        std::filesystem::create_directories(dir / "bad");
        write_file(dir / "bad/Halden-x86_64", std::string("\x7f\x01 not a program this machine runs\n"));
        std::filesystem::permissions(dir / "bad/Halden-x86_64", std::filesystem::perms(0755));
        const auto lines =
            run_on_private_display(dir, std::string(k_helpers) + "start --wizard=launch --dest=\"$PWD/" + folder +
                                            R"SH(/" --lang=en --frames
window_height
xdotool windowfocus --sync "$ID"
push 500 350         # Start the Simulator
wait_for '^alert ' || exit 1
xdotool key Return
wait_count '^step "Pick"' 2 || exit 1
push 500 325         # Go to Run at Once
wait_count '^alert I' 2 || exit 1
xdotool key Return
wait_count '^step "Pick"' 3 || exit 1
stop
)SH",
                                   "wizard_harness");
        EXPECT_EQ(
            (std::vector<std::string>{"step \"Pick\"", "step \"Pick\"", "step \"Run at Once\"", "step \"Pick\""}),
            steps(lines))
            << joined(lines);
        EXPECT_EQ((std::vector<std::string>{"alert I could not start Halden.", "alert closed",
                                            "alert I could not start Halden.", "alert closed"}),
                  only(lines, {"alert"}))
            << joined(lines);
        EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
    }
}

// While anything moves the frame sleeps toward 30 frames a second; a page
// that has stood still for 2 s redraws about twice a second, and the next
// event brings the full pace back at once. The processor time of the still
// span is printed, not checked: it follows the machine's load.
TEST(X11InstallerFrame, AStillPageSlowsDownAndAnEventBringsThePaceBack)
{
    temp_dir dir;
    const auto lines = run_on_private_display(dir, std::string(k_helpers) + R"SH(
start --wizard=pages --lang=en --frames
wait_count '^frame ' 30 || exit 1
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
sleep 3              # past the 2 s a page must stand still
T0=$(ticks); N0=$(grep -c '^frame ' "$OUT")
sleep 5              # the still span
T1=$(ticks); N1=$(grep -c '^frame ' "$OUT")
xdotool mousemove --window "$ID" 400 300 mousemove --window "$ID" 410 310
N2=$(grep -c '^frame ' "$OUT")
sleep 1.5            # the span after the event
N3=$(grep -c '^frame ' "$OUT")
stop
echo "measured $N0 $N1 $N2 $N3 $((T1 - T0)) $(getconf CLK_TCK)" >>"$OUT"
)SH",
                                              "wizard_harness");
    const auto measured = only(lines, {"measured "});
    ASSERT_EQ(1u, measured.size()) << joined(lines);
    std::istringstream m(measured[0].substr(9));
    int n0 = 0, n1 = 0, n2 = 0, n3 = 0, ticks = 0, hz = 100;
    m >> n0 >> n1 >> n2 >> n3 >> ticks >> hz;

    std::map<int, double> at;   // each frame's time by its number
    for (const std::string& l : only(lines, {"frame "})) {
        std::istringstream f(l.substr(6));
        int n = 0;
        double ms = 0;
        f >> n >> ms;
        at[n] = ms;
    }
    // the median interval between the frames numbered (from, to]
    const auto median_gap = [&](int from, int to) {
        std::vector<double> gaps;
        for (int n = from + 1; n < to; ++n)
            if (at.count(n) && at.count(n + 1)) gaps.push_back(at[n + 1] - at[n]);
        if (gaps.empty()) return 0.0;
        std::nth_element(gaps.begin(), gaps.begin() + long(gaps.size() / 2), gaps.end());
        return gaps[gaps.size() / 2];
    };
    // Which pause follows how long a stand-still, and the 33 ms pace itself,
    // are the frame's unit tests' (on an injected clock); here only what a
    // loaded machine cannot blur: the still page waits, the event ends it.
    const double still = median_gap(n0, n1), moved = median_gap(n2 + 2, n3);
    EXPECT_GE(still, 450.0) << joined(lines);
    EXPECT_LE(n1 - n0, 14) << "frames in the 5 s still span";
    EXPECT_GE(n3 - n2, 4) << "frames in the 1.5 s after the event";
    EXPECT_LT(moved, still / 3) << "the pace after the event";
    std::printf("still page: %d frames and %.2f s of processor time in 5 s, median interval %.0f ms; "
                "after an event %.1f ms\n",
                n1 - n0, double(ticks) / hz, still, moved);
}
