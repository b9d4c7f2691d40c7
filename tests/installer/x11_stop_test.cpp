// halden-installer stopped from outside while it installs: a stop signal,
// the window destroyed by another client, a kill; and what a program it
// starts receives of its descriptors. Driven with xdotool against the
// loopback mirror on an X server of its own.
#include "mirror_fixture.h"
#include "private_display.h"
#include "step_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Starts the program with args.txt (HOME home/, TMPDIR tmp/) and drives it to
// the install step: DRIVE=fresh through the brand-new menu into a new
// "Halden 10", DRIVE=update by CONTINUE. Once the install runs, the
// descriptors that a program started now would receive go to inherited.txt,
// and $MODE acts: "term", "int" and "kill" send that signal, "close"
// destroys the window from this client, "fly" lets the run finish and
// presses "Fly Halden Now". Appends "exit <status>".
const char* const k_stop_run = R"SH(
mkdir -p home tmp
export HOME="$PWD/home" TMPDIR="$PWD/tmp" LANG=en_US.UTF-8
# The program's descriptors without close-on-exec, each with what it is open
# on; those it was given by this script are not its own. Of the sockets only
# network ones count: the local pairs libcurl makes for itself cannot be
# flagged, and the launcher closes them in the started program.
inherited() {
  own=$(for l in /proc/$$/fd/*; do readlink "$l"; done 2>/dev/null)
  for f in /proc/"$PID"/fdinfo/*; do
    n=${f##*/}
    flags=$(awk '/^flags:/ {print $2}' "$f" 2>/dev/null) || continue
    [ -n "$flags" ] && [ $(( 8#$flags & 8#2000000 )) -eq 0 ] || continue
    t=$(readlink /proc/"$PID"/fd/"$n" 2>/dev/null) || continue
    printf '%s\n' "$own" | grep -qxF "$t" && continue
    case "$t" in
      socket:*) i=${t#socket:[}; i=${i%]}
                awk -v i="$i" '$10 == i {f = 1} END {exit !f}' /proc/"$PID"/net/tcp /proc/"$PID"/net/tcp6 || continue ;;
    esac
    echo "$n $t"
  done
}
LOG="$HOME/Halden Installer Log.txt"
launch
if [ "$DRIVE" = fresh ]; then
  press 500 325                  # "Install an Halden Product Purchase"
  log_wait 'step -> "Pick Destination"' || exit 1
  press 740 22
  log_wait 'step -> "License"' || exit 1
  press 250 328                  # the agreement
  press 740 22
  log_wait 'step -> "Select Scenery"' || exit 1
  press 557 133                  # SELECT ALL
  press 740 22
else
  for _ in $(seq 200); do grep -q 'step -> "Install"' "$LOG" 2>/dev/null && break; press 740 22; done
fi
log_wait 'step -> "Install"' 2400 || exit 1
sleep 1
case "$MODE" in
  term) kill -TERM "$PID" ;;
  int) kill -INT "$PID" ;;
  kill) kill -KILL "$PID" ;;
  close) xdotool windowclose "$W" ;;
  fly)
    until grep -q 'step -> "Finish"' "$LOG" 2>/dev/null; do
      kill -0 "$PID" 2>/dev/null || break
      inherited >>inherited.txt
      sleep 0.05
    done
    press 500 350 ;;             # "Fly Halden Now"
esac
ended 2>/dev/null
)SH";

class X11Stop : public testing::Test {
protected:
    void SetUp() override
    {
        make_sample_release({"--generate", dir / "src", "--seed", "23", "--files", "60", "--cells", "2", "--out",
                             dir / "served"});
        list = dir / "home/.halden/halden_install_10.txt";
    }
    std::vector<std::string> run(const mirror_server& server, const std::string& drive, const std::string& mode,
                                 const std::string& args = "")
    {
        make_sample_release({"--server-list-only", "--out", dir / "served", "--mirror", server.host() + "/"});
        write_file(dir / "args.txt", args + " --lang=en --pref:mount_table=/dev/null --pref:disc_folders= "
                                            "--pref:lookup_host=" + server.host() +
                                            " --pref:url_service_address=" + server.base_url() + "url-service");
        setenv("DRIVE", drive.c_str(), 1);
        setenv("MODE", mode.c_str(), 1);
        auto lines = run_on_private_display(dir, k_x11_step_helpers + k_stop_run, "halden-installer");
        unsetenv("DRIVE");
        unsetenv("MODE");
        return lines;
    }
    // What the program held open without close-on-exec while it installed.
    std::string inherited() const
    {
        return run_command("sort -u " + shell_quote(dir / "inherited.txt") + " | grep -v '^[012] ' || true");
    }
    // inst/ holds the release served now; the next release, whose changes
    // `change` makes in src/, is served instead, its older versions known.
    void serve_an_update(const std::function<void()>& change)
    {
        run_command("cp -a " + shell_quote(dir / "src") + " " + shell_quote(dir / "inst"));
        std::filesystem::create_directories(dir / "inst/Output/preferences");
        std::filesystem::rename(dir / "served", dir / "served_old");
        write_file(dir / "src/README.txt", "changed for the next release\n");
        run_command("head -c 300000 /dev/urandom >" + shell_quote(dir / "src/Resources/added file.txt"));
        change();
        // zip times have 2-second steps: an even time survives the trip whole
        run_command("cd " + shell_quote(dir / "src") + " && touch -d '2021-03-04 12:00:00' README.txt Halden-x86_64 "
                    "'Resources/added file.txt'");
        make_sample_release({"--source", dir / "src", "--out", dir / "served", "--previous",
                             dir / "served_old/10.50r1/directory.txt.zip"});
    }
    bool listed(const std::string& folder) const
    {
        return std::filesystem::exists(list) && read_file(list).find(folder + "\n") != std::string::npos;
    }
    temp_dir dir;
    std::string list;
};

// A new installation stopped in order (a signal, the window destroyed under
// it) leaves what a confirmed cancel leaves: no folder, no line in the known
// installations, no temporary folder. Killed, it stays listed, so the next
// start can finish it.
TEST_F(X11Stop, AnOrderlyStopOfANewInstallationRemovesIt)
{
    mirror_server server(dir / "served");
    ASSERT_TRUE(server.set_rule("/10.50r1/*.zip", R"({"rate": 2000})"));   // slow but whole
    struct row {
        std::string mode;
        std::string exit;
        std::string said;   // in the log
        bool kept;
    };
    const row rows[] = {
        {"term", "exit 143", "Stopped by signal 15", false},
        {"int", "exit 130", "Stopped by signal 2", false},
        {"close", "exit 1", "Stopped: the window was destroyed", false},
        {"kill", "exit 137", "", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.mode);
        std::filesystem::remove_all(dir / "home");
        std::filesystem::remove_all(dir / "tmp");
        std::filesystem::remove(dir / "out.txt");
        const auto lines = run(server, "fresh", r.mode);
        // (the shell may report the job SIGKILL ended)
        EXPECT_EQ((std::vector<std::string>{r.exit}), only(lines, {"exit", "still", "script: timed"}))
            << joined(lines);
        for (const char* crash : {"malloc", "Aborted", "core dumped", "X Error of failed request"})
            EXPECT_EQ(std::string::npos, joined(lines).find(crash)) << joined(lines);
        const std::string log = run_command("grep -a '/INS: ' " + shell_quote(dir / "home/Halden Installer Log.txt"));
        if (!r.said.empty()) {
            EXPECT_EQ(1, count_of(log, r.said)) << log;
        }
        EXPECT_EQ(r.kept, std::filesystem::exists(dir / "home/Halden 10")) << joined(lines);
        EXPECT_EQ(r.kept, listed(dir / "home/Halden 10/")) << read_file(list);
        if (!r.kept) {
            EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));
            EXPECT_EQ(1, count_of(log, "Removed the unfinished new installation")) << log;
        }
        if (r.mode == "close") {
            EXPECT_TRUE(has(lines, "The program's window was destroyed.")) << joined(lines);
        }
    }
}

// An update destroyed under it keeps the installation and its line.
TEST_F(X11Stop, AnUpdateStoppedByTheWindowsEndKeepsTheInstallation)
{
    serve_an_update([] {});
    mirror_server server(dir / "served");
    ASSERT_TRUE(server.set_rule("/10.50r1/*.zip", R"({"rate": 2000})"));
    const auto lines = run(server, "update", "close", "-path " + dir / "inst/");
    EXPECT_EQ((std::vector<std::string>{"exit 1"}), only(lines, {"exit", "still", "script"})) << joined(lines);
    EXPECT_TRUE(std::filesystem::exists(dir / "inst/Resources"));
    EXPECT_TRUE(listed(dir / "inst/")) << read_file(list);
    EXPECT_EQ(std::string::npos, read_file(dir / "home/Halden Installer Log.txt").find("Removed the unfinished"));
}

// While the install runs, and in the simulator started at its end, no
// descriptor but standard input, output and error passes on.
TEST_F(X11Stop, AStartedProgramReceivesOnlyTheStandardDescriptors)
{
    serve_an_update([this] {
        // the simulator of the release: lists what it received
        write_file(dir / "src/Halden-x86_64",
                   "#!/bin/sh\nexec /bin/sh -c 'ls -l /proc/$$/fd; true' >\"$HOME/fds.txt\"\n");
        std::filesystem::permissions(dir / "src/Halden-x86_64", std::filesystem::perms(0755));
    });
    mirror_server server(dir / "served");
    ASSERT_TRUE(server.set_rule("/10.50r1/Resources/added*", R"({"rate": 100000})"));   // three seconds of it
    const auto lines = run(server, "update", "fly", "-path " + dir / "inst/");
    EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "script"})) << joined(lines);
    EXPECT_EQ("", inherited());
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir / "home/fds.txt"); })) << joined(lines);
    // "total 0", then one line per descriptor, ending "N -> target"
    const std::string fds =
        run_command("sed -n 's/.* \\([0-9]*\\) -> .*/\\1/p' " + shell_quote(dir / "home/fds.txt") + " | sort -n");
    EXPECT_EQ("0\n1\n2\n", fds) << read_file(dir / "home/fds.txt");
}

} // namespace
