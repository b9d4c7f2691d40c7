// Two copies of halden-installer at once, as two users of one machine (two
// homes) or one user with two terminals (one home) start them: copy A
// installs or updates a folder against the loopback mirror, which holds one
// file back so that A is still writing; copy B is started meanwhile. A is
// driven with xdotool on an X server of its own; every wait is on a line A
// writes to its log or on the mirror's count, and every process is ended by
// its pid.
#include "lock_holder.h"
#include "mirror_fixture.h"
#include "private_display.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <sys/wait.h>

using namespace halden_test;

namespace {

// Starts A with argsA.txt (HOME homeA/), drives it to its install step
// (DRIVE=fresh: through the brand-new menu into a new "Halden 10";
// DRIVE=update: CONTINUE until the step opens) and waits until the held file
// $HELD has been asked for. Then starts B once per line of bpaths.txt, with
// HOME $BHOME and "-path <line>" (none for an empty line, the line itself
// for one that starts with "--") before argsB.txt,
// appending "B <status> <line>" and what B printed. Then $MODE: "term" stops A with SIGTERM;
// "whole" lets the held file go, waits for the last page and then stops A
// so. Appends "A <status>".
const char* const k_two_copies = R"SH(
mkdir -p homeA homeB tmp
export TMPDIR="$PWD/tmp" LANG=en_US.UTF-8
LOG="$PWD/homeA/Halden Installer Log.txt"
log_wait() {
  for _ in $(seq "${2:-2400}"); do grep -qa "$1" "$LOG" 2>/dev/null && return 0; sleep 0.05; done
  echo "timed out waiting for: $1" >>"$OUT"
  kill -KILL "$PID" 2>/dev/null
  return 1
}
# one press and release at a layout point of the 800 x 600 window (y up)
press() { xdotool mousemove --window "$W" "$1" $((600 - $2)) mousedown 1 2>/dev/null; sleep 0.3; xdotool mouseup 1 2>/dev/null; }
steps() { grep -ac 'step -> ' "$LOG"; }
# presses until A opens another step
press_step() {
  n=$(steps)
  for _ in $(seq 30); do
    press "$1" "$2"
    for _ in $(seq 40); do [ "$(steps)" -gt "$n" ] && return 0; sleep 0.05; done
  done
  echo "no step followed the press at $1 $2" >>"$OUT"
  return 1
}
: >"$OUT"
# shellcheck disable=SC2046
HOME="$PWD/homeA" "$H" $(cat argsA.txt) </dev/null >a.txt 2>&1 &
PID=$!
log_wait 'Starting with the ' || exit 1
W=""
for _ in $(seq 1200); do W=$(xdotool search --name Corvane 2>/dev/null | tail -n 1); [ -n "$W" ] && break; sleep 0.05; done
if [ "$DRIVE" = fresh ]; then
  press_step 500 325 && log_wait 'step -> "Pick Destination"' || exit 1   # "Install an Halden Product Purchase"
  press_step 740 22 && log_wait 'step -> "License"' || exit 1
  press 250 328                                                           # the agreement
  press_step 740 22 && log_wait 'step -> "Select Scenery"' || exit 1
  press 557 133                                                           # SELECT ALL
  press_step 740 22
else
  for _ in $(seq 100); do grep -qa 'step -> "Install"' "$LOG" && break; press_step 740 22; done
fi
log_wait 'step -> "Install"' || exit 1
for _ in $(seq 2400); do curl -s "$MIRROR/__stats" | grep -q "$HELD" && break; sleep 0.05; done
curl -s "$MIRROR/__stats" | grep -q "$HELD" || echo "the held file was never asked for" >>"$OUT"
while IFS= read -r p; do
  case "$p" in "") set -- ;; --*) set -- "$p" ;; *) set -- -path "$p" ;; esac
  # shellcheck disable=SC2046
  HOME="$BHOME" timeout 60 "$H" "$@" $(cat argsB.txt) </dev/null >b.txt 2>&1
  echo "B $? $p" >>"$OUT"
  cat b.txt >>"$OUT"
done <bpaths.txt
if [ "$MODE" = whole ]; then
  curl -s -d "{\"rules\": {\"$HELD_RULE\": null}}" "$MIRROR/__control" >/dev/null
  log_wait 'step -> "Finish"' || exit 1
fi
kill -TERM "$PID"
for _ in $(seq 1200); do kill -0 "$PID" 2>/dev/null || break; sleep 0.05; done
kill -0 "$PID" 2>/dev/null && { echo "A still running" >>"$OUT"; kill -KILL "$PID"; }
wait "$PID"
echo "A $?" >>"$OUT"
cat a.txt >>"$OUT"
)SH";

const char* const k_busy = "is being installed or updated by another copy of the installer";

// Without a display: what another copy holds (stood in for by a process
// that holds its lock) ends the start before the window, the log or any
// folder; once that holder is gone, even killed, the start goes on to the
// window.
TEST(TwoCopiesStart, WhatAnotherCopyHoldsEndsTheStartBeforeAnythingIsMade)
{
    temp_dir dir;
    for (const char* sub : {"Airfoils", "Instructions", "Output", "Resources"})
        std::filesystem::create_directories(dir / (std::string("inst/") + sub));
    struct row {
        const char* name;
        std::string held, args;
        int status;
        std::string said;
    };
    const row rows[] = {
        {"the folder, from another home", dir / "inst/", "-path " + dir / "inst/", 2,
         "-path " + dir / "inst/: The folder " + dir / "inst/ " + k_busy},
        {"the folder as scenery", dir / "inst/", "-path SCN" + dir / "inst/", 2, "The folder " + dir / "inst/ " + k_busy},
        {"the home", dir / "home/.halden/Halden Installer.lock", "", 3,
         "The Halden installer is already running for this user (it holds " + dir /
             "home/.halden/Halden Installer.lock), so I did not start a second copy."},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(dir / "home");
        std::filesystem::remove_all(dir / "tmp");
        std::filesystem::create_directories(dir / "home/.halden");
        std::filesystem::create_directories(dir / "tmp");
        write_file(dir / "home/.halden/Halden Installer.lock", "");
        const std::string start = "cd " + dir.path() + " && env -u DISPLAY HOME=" + dir / "home" + " TMPDIR=" +
                                  dir / "tmp" + " " HALDEN_BINARY_DIR "/halden-installer " + r.args + " >out.txt 2>&1";
        lock_holder other(r.held);
        ASSERT_TRUE(other.held());
        int status = std::system(start.c_str());
        std::string out = read_file(dir / "out.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == r.status) << status << "\n" << out;
        EXPECT_NE(std::string::npos, out.find(r.said)) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / "home/Halden Installer Log.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir / "home/.halden/halden_install_10.txt"));
        EXPECT_TRUE(std::filesystem::is_empty(dir / "tmp"));

        other.end();
        status = std::system(start.c_str());
        out = read_file(dir / "out.txt");
        EXPECT_FALSE(WIFEXITED(status) && (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3)) << out;
        EXPECT_NE(std::string::npos, out.find("could not open an X display")) << out;
    }
}

class X11TwoCopies : public testing::Test {
protected:
    // inst/ holds the release before; the release served now changes a
    // file and adds one, which the mirror holds back.
    void SetUp() override
    {
        make_sample_release({"--generate", dir / "src", "--seed", "23", "--files", "60", "--cells", "2", "--out",
                             dir / "served_old"});
        run_command("cp -a " + shell_quote(dir / "src") + " " + shell_quote(dir / "inst"));
        std::filesystem::create_directories(dir / "inst/Output/preferences");
        write_file(dir / "src/README.txt", "changed for the next release\n");
        run_command("head -c 300000 /dev/urandom >" + shell_quote(dir / "src/Resources/added file.txt"));
        // zip times have 2-second steps: an even time survives the trip whole
        run_command("cd " + shell_quote(dir / "src") +
                    " && touch -d '2021-03-04 12:00:00' README.txt 'Resources/added file.txt'");
        make_sample_release({"--source", dir / "src", "--out", dir / "served", "--previous",
                             dir / "served_old/10.50r1/directory.txt.zip", "--md5-list", dir / "release.md5"});
        before = tree(dir / "inst");
    }
    // Runs the script with A on `a_args`, B once per path, the file whose
    // name holds `held` held back.
    std::vector<std::string> run(mirror_server& server, const std::string& drive, const std::string& mode,
                                 const std::string& a_args, const std::vector<std::string>& b_paths,
                                 const std::string& b_home, const std::string& held)
    {
        make_sample_release({"--server-list-only", "--out", dir / "served", "--mirror", server.host() + "/"});
        const std::string common = " --lang=en --pref:mount_table=/dev/null --pref:disc_folders= "
                                   "--pref:lookup_host=" + server.host() +
                                   " --pref:url_service_address=" + server.base_url() + "url-service";
        write_file(dir / "argsA.txt", a_args + common);
        write_file(dir / "argsB.txt", common);
        std::string paths;
        for (const std::string& p : b_paths) paths += p + "\n";
        write_file(dir / "bpaths.txt", paths);
        const std::string rule = "/10.50r1/*" + held + "*";
        EXPECT_TRUE(server.set_rule(rule, R"({"hold": 1})"));
        setenv("DRIVE", drive.c_str(), 1);
        setenv("MODE", mode.c_str(), 1);
        setenv("BHOME", b_home.c_str(), 1);
        setenv("MIRROR", server.base_url().substr(0, server.base_url().size() - 1).c_str(), 1);
        setenv("HELD", held.c_str(), 1);
        setenv("HELD_RULE", rule.c_str(), 1);
        auto lines = run_on_private_display(dir, k_two_copies, "halden-installer");
        for (const char* name : {"DRIVE", "MODE", "BHOME", "MIRROR", "HELD", "HELD_RULE"}) unsetenv(name);
        return lines;
    }
    // Every file under root with its checksum, and every folder.
    static std::string tree(const std::string& root)
    {
        return run_command("cd " + shell_quote(root) + " && find . -type d | sort && find . -type f -exec md5sum {} + "
                           "| sort");
    }
    static std::vector<std::string> names_in(const std::string& folder)
    {
        std::vector<std::string> out;
        if (std::filesystem::exists(folder))
            for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename());
        return out;
    }
    bool listed(const std::string& home, const std::string& folder) const
    {
        const std::string list = home + "/.halden/halden_install_10.txt";
        return std::filesystem::exists(list) && read_file(list).find(folder + "\n") != std::string::npos;
    }
    temp_dir dir;
    std::string before;
};

// From another home, while A writes: B refuses the folder at "-path",
// whichever wizard it names, before it makes a log, a list or a folder; and
// A's orderly stop then keeps what it should (an update's folder) and
// removes only what it made alone (its new installation).
TEST_F(X11TwoCopies, FromAnotherHomeTheFolderIsRefusedWhileTheFirstWrites)
{
    mirror_server server(dir / "served");
    struct row {
        const char* name;
        std::string drive, a_args, folder, held;
        bool kept;   // by A's stop
    };
    const row rows[] = {
        {"update against update and scenery", "update", "-path " + dir / "inst/", dir / "inst/", "added", true},
        {"install against update and scenery", "fresh", "", dir / "homeA/Halden 10/", "Halden-x86_64", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove_all(dir / "homeA");
        std::filesystem::remove_all(dir / "homeB");
        const auto lines = run(server, r.drive, "term", r.a_args, {r.folder, "SCN" + r.folder, "UPG" + r.folder},
                               dir / "homeB", r.held);
        EXPECT_EQ((std::vector<std::string>{"B 2 " + r.folder, "B 2 SCN" + r.folder, "B 2 UPG" + r.folder, "A 143"}),
                  only(lines, {"B ", "A ", "timed", "no step", "the held", "script"}))
            << joined(lines);
        EXPECT_EQ(3, count_of(joined(lines), "The folder " + r.folder + " " + k_busy)) << joined(lines);
        // B made nothing of its own: no log, no list of installations
        EXPECT_EQ(std::vector<std::string>{}, names_in(dir / "homeB")) << joined(lines);
        EXPECT_EQ(r.kept, std::filesystem::exists(r.folder));
        EXPECT_EQ(r.kept, listed(dir / "homeA", r.folder));
        if (r.kept) {
            EXPECT_TRUE(std::filesystem::exists(r.folder + "Resources/README.txt") ||
                        std::filesystem::exists(r.folder + "Resources"));
        }
    }
}

// Once the first one is done, the folder is free again, and whole.
TEST_F(X11TwoCopies, TheFolderIsWholeAfterTheRefusalAndFreeOnceTheFirstIsDone)
{
    mirror_server server(dir / "served");
    const std::string inst = dir / "inst/";
    const auto lines = run(server, "update", "whole", "-path " + inst, {inst}, dir / "homeB", "added");
    EXPECT_EQ((std::vector<std::string>{"B 2 " + inst, "A 143"}),
              only(lines, {"B ", "A ", "timed", "no step", "the held", "script"}))
        << joined(lines);
    EXPECT_NE(std::string::npos, joined(lines).find("Complete: yes")) << joined(lines);
    EXPECT_EQ("", run_command("cd " + shell_quote(inst) + " && md5sum --quiet -c " + shell_quote(dir / "release.md5") +
                              " 2>&1"));
    lock_holder next(inst);   // as the next copy would take it
    EXPECT_TRUE(next.held());
}

// In one home the second start ends at once, before it opens the log: the
// first one's log and folder stay whole, and it finishes its install.
TEST_F(X11TwoCopies, ASecondStartInTheSameHomeEndsAtOnce)
{
    mirror_server server(dir / "served");
    const std::string fresh = dir / "homeA/Halden 10/";
    const auto lines = run(server, "fresh", "whole", "", {"", dir / "inst/"}, dir / "homeA", "Halden-x86_64");
    EXPECT_EQ((std::vector<std::string>{"B 3 ", "B 3 " + dir / "inst/", "A 143"}),
              only(lines, {"B ", "A ", "timed", "no step", "the held", "script"}))
        << joined(lines);
    EXPECT_EQ(2, count_of(joined(lines), "The Halden installer is already running")) << joined(lines);
    const std::string log = read_file(dir / "homeA/Halden Installer Log.txt");
    EXPECT_EQ(0u, log.rfind("Installer log.txt for ", 0)) << log.substr(0, 200);
    EXPECT_EQ(std::string::npos, log.find('\0'));
    EXPECT_EQ(1, count_of(log, "Starting with the ")) << log;
    EXPECT_EQ(1, count_of(log, "step -> \"Finish\"")) << log;
    EXPECT_EQ("", run_command("cd " + shell_quote(fresh) + " && md5sum --quiet -c " +
                              shell_quote(dir / "release.md5") + " 2>&1 | grep -v '^md5sum: WARNING' || true"));
    EXPECT_EQ(before, tree(dir / "inst"));   // B never reached it
}

// The one known installation, partial, would open the scenery wizard at
// start-up; while another copy writes it, the start says so and offers the
// menu instead (a recording presses its QUIT).
TEST_F(X11TwoCopies, AtStartUpTheKnownInstallationAnotherCopyWritesIsLeftAlone)
{
    const std::string inst = dir / "inst/";
    std::filesystem::remove(inst + "Resources/bitmaps/earth orbit textures/orbit_00.dds");   // 49 of 50: partial
    std::filesystem::create_directories(dir / "homeB/.halden");
    write_file(dir / "homeB/.halden/halden_install_10.txt", inst + "\n");
    // a press and release of QUIT, at the bottom left
    write_file(dir / "quit.txt", "I\n1 version\n3 1.0 0 3 (55 578 0 )\n3 1.3 1 3 (55 578 0 )\n");
    mirror_server server(dir / "served");
    const std::string quit = "--qa_script=" + dir / "quit.txt";
    const auto lines = run(server, "update", "term", "-path " + inst, {quit}, dir / "homeB", "orbit_00");
    EXPECT_EQ((std::vector<std::string>{"B 0 " + quit, "A 143"}),
              only(lines, {"B ", "A ", "timed", "no step", "the held", "script"}))
        << joined(lines);
    EXPECT_EQ(1, count_of(joined(lines), "The folder " + inst + " " + k_busy)) << joined(lines);
    const std::string log = read_file(dir / "homeB/Halden Installer Log.txt");
    EXPECT_EQ(1, count_of(log, "Starting with the main_menu_existing_install_wizard")) << log;
    EXPECT_TRUE(std::filesystem::exists(inst + "Resources"));
}

} // namespace
