// halden-installer on an X server of its own, driven as a user drives it:
// by a recording given with "--qa_script=<file>", or by xdotool.
#include "mirror_fixture.h"
#include "private_display.h"
#include "step_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
: >"$OUT"
# shellcheck disable=SC2086
HOME="$PWD/home" LANG=en_US.UTF-8 "$H" $(cat args.txt) </dev/null >>"$OUT" 2>&1 &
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
    write_file(dir / "quit.txt", recording({{55, 22}}));
    // no disc, no installation: the brand-new menu, left with QUIT at the bottom left
    write_file(dir / "args.txt", "--pref:mount_table=/dev/null --pref:disc_folders= --qa_script=" + dir / "quit.txt");
    const auto lines = run_on_private_display(dir, k_run_alone, "halden-installer");
    EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "script"})) << joined(lines);
    EXPECT_EQ(1u, only(lines, {"Read in 2 interactions"}).size()) << joined(lines);
}

// ---------------------------------------------------------------------------
// The update end to end against the loopback mirror

// Runs the installer with args.txt (HOME home/, TMPDIR tmp/) and drives it by
// $MODE: "qa" lets the recording do it, "click" presses the right-hand bottom
// button with xdotool about twice a second, "fly" does the same until the
// last page, then presses "Fly Halden Now", "stop" presses "Stop" on the
// error question during the install, "kill" until the log says the
// install step is current, then sends SIGTERM a second later, "lost" the
// same, but ends the X server instead, "goback" the same as "click", but
// once the install runs presses GO BACK and answers "Continue".
// Appends "exit <status>".
const char* const k_update_run = R"SH(
mkdir -p home tmp
export HOME="$PWD/home" TMPDIR="$PWD/tmp" LANG=en_US.UTF-8
launch
for _ in $(seq 3600); do
  kill -0 "$PID" 2>/dev/null || break
  if [ "$MODE" = qa ]; then
    sleep 0.05
    continue
  fi
  if [ "$MODE" = fly ] && logged 'step -> "Finish"'; then
    press 500 350   # "Fly Halden Now"
    continue
  fi
  if [ "$MODE" = stop ] && logged 'step -> "Install"' && ! logged 'step -> "Finish"'; then
    press 146 253   # "Stop" on the error question, once it is up (the panel is centred)
    continue
  fi
  if [ "$MODE" = kill ] && logged 'step -> "Install"'; then
    sleep 1
    kill -TERM "$PID"
    break
  fi
  if [ "$MODE" = goback ] && [ ! -e asked ] && logged 'step -> "Install"'; then
    # GO BACK in the bottom bar (it acts on the press), then "Continue" on the question
    touch asked
    press 594 23
    # the question's title bar, dark where the page is light: up once it is dark
    for _ in $(seq 300); do
      import -window "$W" -crop 1x1+100+205 -depth 8 txt:- 2>/dev/null | tail -n 1 >asked
      # shellcheck disable=SC2046
      set -- $(sed -E 's/^[^(]*\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3/' asked) 255 255 255
      [ $(($1 + $2 + $3)) -lt 240 ] && break
      sleep 0.1
    done
    press 146 228
    continue
  fi
  if [ "$MODE" = lost ] && logged 'step -> "Install"'; then
    sleep 1
    kill -KILL "$WITH_DISPLAY_XVFB_PID"
    break
  fi
  press 740 22   # the right-hand bottom button
done
ended
)SH";

class X11Update : public testing::Test {
protected:
    // An installation of the release before, with files missing; the release
    // now: one file changed (its old version known), one gone, one new.
    void SetUp() override
    {
        make_sample_release({"--generate", dir_ / "old", "--seed", "11", "--files", "40", "--out", dir_ / "served_old"});
        run_command("cp -a " + shell_quote(dir_ / "old") + " " + shell_quote(dir_ / "new"));
        run_command("cp -a " + shell_quote(dir_ / "old") + " " + shell_quote(dir_ / "inst"));
        // the release now
        gone_ = first_plain_file(dir_ / "new/Resources/");
        ASSERT_FALSE(gone_.empty());
        std::filesystem::remove(dir_ / "new/Resources/" + gone_);
        write_file(dir_ / "new/README.txt", "changed for the new release\n");
        // large enough that a slowed mirror is still sending it a minute on
        run_command("head -c 400000 /dev/urandom >" + shell_quote(dir_ / "new/Resources/added file.txt"));
        // the simulator: a stub that leaves a marker in HOME
        write_file(dir_ / "new/Halden-x86_64", "#!/bin/sh\ntouch \"$HOME/launched\"\n");
        std::filesystem::permissions(dir_ / "new/Halden-x86_64", std::filesystem::perms(0755));
        run_command("touch -d '2021-03-04 12:00:00' " + shell_quote(dir_ / "new/Halden-x86_64"));
        // zip times have 2-second steps: an even time survives the trip whole
        run_command("touch -d '2021-03-04 12:00:00' " + shell_quote(dir_ / "new/README.txt") + " " +
                    shell_quote(dir_ / "new/Resources/added file.txt"));
        make_sample_release({"--source", dir_ / "new", "--out", dir_ / "served", "--previous",
                             dir_ / "served_old/10.50r1/directory.txt.zip", "--md5-list", dir_ / "new.md5"});
        // the installation: a file missing
        missing_ = first_plain_file(dir_ / "inst/");
        std::filesystem::remove(dir_ / "inst/" + missing_);
        ASSERT_TRUE(std::filesystem::exists(dir_ / "inst/Resources/" + gone_));
    }
    // Every file's mode and time, every link's target, outside "Output".
    static std::string listing(const std::string& root)
    {
        return run_command("cd " + shell_quote(root) + " && find . -path ./Output -prune -o \\( -type f -printf "
                           "'%P %m %T+\\n' \\) -o \\( -type l -printf '%P -> %l\\n' \\) | sort");
    }
    static std::string first_plain_file(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.is_regular_file() && !e.is_symlink() && e.path().filename() != "README.txt")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names.empty() ? "" : names.front();
    }
    std::vector<std::string> run(mirror_server& server, const std::string& mode, const std::string& extra = "")
    {
        make_sample_release({"--server-list-only", "--out", dir_ / "served", "--mirror", server.host() + "/"});
        // what a run of the simulator or the installer leaves, and tells an installation apart
        std::filesystem::create_directories(dir_ / "inst/Output/preferences");
        write_file(dir_ / "args.txt", "-path " + dir_ / "inst/" + " --pref:mount_table=/dev/null --pref:disc_folders= "
                                      "--pref:lookup_host=" + server.host() + " " + extra);
        setenv("MODE", mode.c_str(), 1);
        auto lines = run_on_private_display(dir_, k_x11_step_helpers + k_update_run, "halden-installer");
        unsetenv("MODE");
        return lines;
    }
    void expect_the_release(const std::vector<std::string>& lines)
    {
        EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "script"})) << joined(lines);
        EXPECT_EQ((std::vector<std::string>{"Complete: yes", "Fatal Errors: 0"}),
                  only(lines, {"Complete:", "Fatal Errors:"}));
        EXPECT_EQ("", run_command("cd " + shell_quote(dir_ / "inst") + " && md5sum --quiet -c " +
                                  shell_quote(dir_ / "new.md5") + " 2>&1 || true"));
        EXPECT_FALSE(std::filesystem::exists(dir_ / "inst/Resources/" + gone_));
        EXPECT_EQ("", run_command("diff -r --no-dereference -x Output " + shell_quote(dir_ / "new") + " " +
                                  shell_quote(dir_ / "inst") + " 2>&1 || true"));
        EXPECT_EQ(listing(dir_ / "new"), listing(dir_ / "inst"));
        EXPECT_FALSE(std::filesystem::exists(dir_ / "inst/Output/preferences/Halden Analytics.prf"));
        EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));
    }

    temp_dir dir_;
    std::string gone_, missing_;
};

TEST_F(X11Update, ARecordingUpdatesTheInstallation)
{
    mirror_server server(dir_ / "served");
    // the right-hand button every 1.5 s: it only acts where CONTINUE is live
    // (Welcome, the disk check) and, at the end, as QUIT
    std::vector<std::pair<int, int>> presses(40, k_right_button);
    write_file(dir_ / "presses.txt", recording(presses));
    expect_the_release(run(server, "qa", "--qa_script=" + dir_ / "presses.txt"));
}

TEST_F(X11Update, ClicksUpdateTheInstallationAndStartTheSimulator)
{
    mirror_server server(dir_ / "served");
    expect_the_release(run(server, "fly"));
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(dir_ / "home/launched"); }));
}

// Release 1 had a file where the update has a folder, and a folder (holding
// a file of the user's too) where it has a file: the file is replaced, the
// folder moved aside whole.
TEST_F(X11Update, AFileBecomesAFolderAndAFolderAFile)
{
    for (const std::string& tree : {dir_ / "old/", dir_ / "inst/"}) {
        std::filesystem::create_directories(tree + "Custom/was folder");
        write_file(tree + "Custom/was file", "a file in release 1\n");
        write_file(tree + "Custom/was folder/inside.txt", "a folder in release 1\n");
    }
    write_file(dir_ / "inst/Custom/was folder/my notes.txt", "the user's own\n");
    std::filesystem::create_directories(dir_ / "new/Custom/was file");
    write_file(dir_ / "new/Custom/was file/inside.txt", "a folder in the update\n");
    write_file(dir_ / "new/Custom/was folder", "a file in the update\n");
    run_command("touch -d '2021-03-04 12:00:00' " + shell_quote(dir_ / "new/Custom/was file/inside.txt") + " " +
                shell_quote(dir_ / "new/Custom/was folder"));
    std::filesystem::remove_all(dir_ / "served_old");
    std::filesystem::remove_all(dir_ / "served");
    make_sample_release({"--source", dir_ / "old", "--out", dir_ / "served_old"});
    make_sample_release({"--source", dir_ / "new", "--out", dir_ / "served", "--previous",
                         dir_ / "served_old/10.50r1/directory.txt.zip", "--md5-list", dir_ / "new.md5"});

    mirror_server server(dir_ / "served");
    const auto lines = run(server, "click");
    const std::string aside = dir_ / "inst/Custom/was folder (moved aside)";
    EXPECT_EQ("the user's own\n", read_file(aside + "/my notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(aside + "/inside.txt"));   // the release's own file went
    const std::string log = read_file(dir_ / "home/Halden Installer Log.txt");
    EXPECT_NE(std::string::npos, log.find("Moving " + dir_ / "inst/Custom/was folder out of the release's way, to " +
                                          aside + "\n"))
        << log;
    std::filesystem::remove_all(aside);
    expect_the_release(lines);
}

TEST_F(X11Update, AnUpToDateInstallationSkipsTheInstall)
{
    run_command("rm -rf " + shell_quote(dir_ / "inst") + " && cp -a " + shell_quote(dir_ / "new") + " " +
                shell_quote(dir_ / "inst"));
    mirror_server server(dir_ / "served");
    const auto lines = run(server, "click");
    EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "script"})) << joined(lines);
    EXPECT_TRUE(only(lines, {"Files:", "Complete:"}).empty());   // nothing was downloaded
    const std::string log = read_file(dir_ / "home/Halden Installer Log.txt");
    EXPECT_NE(std::string::npos, log.find("step -> \"Check Disk Space\"\n")) << log;
    EXPECT_EQ(std::string::npos, log.find("step -> \"Install\"")) << log;
    EXPECT_NE(std::string::npos, log.find("step -> \"Finish\"")) << log;
}

TEST_F(X11Update, RepeatedBadDownloadsAskAndStopEndsOnTheLastPage)
{
    mirror_server server(dir_ / "served");
    ASSERT_TRUE(server.set_rule("/10.50r1/README.txt.zip", R"({"flip": 42})"));   // its data, never a clean copy
    const auto lines = run(server, "stop");
    EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "script"})) << joined(lines);
    EXPECT_EQ((std::vector<std::string>{"Complete: no", "Fatal Errors: 1"}),
              only(lines, {"Complete:", "Fatal Errors:"}));
    const std::string log = read_file(dir_ / "home/Halden Installer Log.txt");
    EXPECT_LT(log.find("step -> \"Install\""), log.find("step -> \"Finish\"")) << log;
    EXPECT_NE(std::string::npos, log.find("Halting on our")) << log;
    EXPECT_NE("changed for the new release\n", read_file(dir_ / "inst/README.txt"));   // never written whole
    EXPECT_TRUE(std::filesystem::exists(dir_ / "inst/Resources"));   // an update keeps what it has
}

TEST_F(X11Update, AStopSignalDuringTheDownloadStopsInOrder)
{
    mirror_server server(dir_ / "served");
    ASSERT_TRUE(server.set_rule("/10.50r1/*.zip", R"({"rate": 3000})"));   // the manifest too: slow but whole
    const auto lines = run(server, "kill");
    EXPECT_EQ((std::vector<std::string>{"exit 143"}), only(lines, {"exit", "still", "script"})) << joined(lines);
    EXPECT_EQ("", run_command("find " + shell_quote(dir_ / "inst") + " -name '.halden-part-*'"));
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));   // the private temporary folder is gone
    // a shell reports 143 for a process the signal simply ended, too: the log tells them apart
    EXPECT_EQ(1, count_of(read_file(dir_ / "home/Halden Installer Log.txt"), "Stopped by signal 15"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "inst/Resources/added file.txt"));   // still on its way
}

// GO BACK during the download asks first; "Continue" carries on to the end.
TEST_F(X11Update, GoBackDuringTheDownloadThenContinueFinishes)
{
    mirror_server server(dir_ / "served");
    ASSERT_TRUE(server.set_rule("/10.50r1/Resources/added*", R"({"rate": 40000})"));   // ten seconds of it
    const auto lines = run(server, "goback");
    expect_the_release(lines);
    const std::string pixel = read_file(dir_ / "asked");   // "0,0: (r,g,b) ..."
    int r = 255, g = 255, b = 255;
    EXPECT_EQ(3, std::sscanf(pixel.c_str() + std::min(pixel.size(), pixel.find('(') + 1), "%d,%d,%d", &r, &g, &b))
        << pixel;
    EXPECT_LT(r + g + b, 240) << "the question was not up: " << pixel;
    const std::string log = read_file(dir_ / "home/Halden Installer Log.txt");
    EXPECT_EQ(std::string::npos, log.find("step -> \"Check Disk Space\"", log.find("step -> \"Install\""))) << log;
}

// The X server going away mid-install stops the install in order.
TEST_F(X11Update, ALostDisplayDuringTheDownloadStopsInOrder)
{
    mirror_server server(dir_ / "served");
    ASSERT_TRUE(server.set_rule("/10.50r1/*.zip", R"({"rate": 3000})"));
    const auto lines = run(server, "lost");
    // (the display's own script reports the server it lost)
    EXPECT_EQ((std::vector<std::string>{"exit 1"}), only(lines, {"exit", "still"})) << joined(lines);
    EXPECT_TRUE(has(lines, "The connection to the X display was lost.")) << joined(lines);
    EXPECT_EQ("", run_command("find " + shell_quote(dir_ / "inst") + " -name '.halden-part-*'"));
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp"));
    EXPECT_EQ(1, count_of(read_file(dir_ / "home/Halden Installer Log.txt"), "Stopped: the X display is gone"));
}

} // namespace
