// The add-or-remove-scenery wizard in halden-installer on an X server of its
// own, started with "-path SCN<folder>/" on an installation that holds two of
// the release's four scenery cells, against the loopback mirror and its
// download-URL service, driven with xdotool: Return on "Welcome", clicks on
// the map, Return, and QUIT on the last page.
#include "mirror_fixture.h"
#include "private_display.h"
#include "step_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// $CELLS: the map cells to click ("i j" pairs); $MODE "fail" expects the
// last page straight after the server check, "upgrade" the update's first
// page after the install (then stops the installer). Appends "exit <status>".
const char* const k_scenery_run = R"(
mkdir -p home tmp
export HOME="$PWD/home" TMPDIR="$PWD/tmp" LANG=en_US.UTF-8
launch
# Return until the welcome page has taken it
for _ in $(seq 100); do logged 'step -> "Check Servers"' && break; xdotool key --window "$W" Return 2>/dev/null; sleep 0.3; done
if [ "$MODE" != fail ] && log_wait 'step -> "Select New Scenery"' 2400; then
  sleep 1
  set -- $CELLS
  while [ $# -ge 2 ]; do
    xdotool mousemove --window "$W" $((248 + 14 * $1 + 7)) $((600 - 150 - 14 * $2 - 7)) click 1 2>/dev/null
    sleep 0.5
    shift 2
  done
  xdotool key --window "$W" Return 2>/dev/null
fi
if [ "$MODE" = upgrade ]; then
  log_wait 'step -> "Install"' 2400 && log_wait 'step -> "Welcome"' 2400
  stop
  exit 0
fi
log_wait 'step -> "Finish"' 2400
sleep 1
[ -n "$W" ] && import -window "$W" finish.png 2>/dev/null   # no window: import would wait for a click
# QUIT in CONTINUE's place, until the installer has ended
for _ in $(seq 240); do
  kill -0 "$PID" 2>/dev/null || break
  xdotool mousemove --window "$W" 740 578 click 1 2>/dev/null
  sleep 0.5
done
ended
)";

const char* const k_installed_a = "Global Scenery/Pack 1/Earth nav data/-70+090";   // cell 27 2
const char* const k_new_b = "Global Scenery/Pack 2/Earth nav data/-50-120";         // cell 6 4

class X11Scenery : public testing::Test {
protected:
    // The release with four cells in two packs; the installation without Pack 2.
    void SetUp() override
    {
        make_sample_release({"--generate", dir_ / "release", "--seed", "3", "--files", "30", "--cells", "4", "--out",
                             dir_ / "served"});
        run_command("cp -a " + shell_quote(dir_ / "release") + " " + shell_quote(dir_ / "inst"));
        std::filesystem::remove_all(dir_ / "inst/Global Scenery/Pack 2");
        // what a run of the simulator or the installer leaves, and tells an installation apart
        std::filesystem::create_directories(dir_ / "inst/Output/preferences");
        ASSERT_TRUE(std::filesystem::exists(dir_ / "inst/" + k_installed_a));
        ASSERT_TRUE(std::filesystem::exists(dir_ / "release/" + k_new_b));
    }
    // Runs the wizard with the map clicks given; url_service overrides the service's address.
    std::vector<std::string> run(const std::string& cells, const std::string& mode = "",
                                 const std::string& url_service = "", const std::string& prefix = "SCN")
    {
        mirror_server server(dir_ / "served");
        make_sample_release({"--server-list-only", "--out", dir_ / "served", "--mirror", server.host() + "/"});
        write_file(dir_ / "args.txt", "-path " + prefix + dir_ / "inst/" +
                                          " --lang=en --pref:mount_table=/dev/null --pref:disc_folders= "
                                          "--pref:lookup_host=" + server.host() + " --pref:url_service_address=" +
                                          (url_service.empty() ? server.base_url() + "url-service" : url_service));
        setenv("CELLS", cells.c_str(), 1);
        setenv("MODE", mode.c_str(), 1);
        auto lines = run_on_private_display(dir_, k_x11_step_helpers + k_scenery_run, "halden-installer");
        unsetenv("CELLS");
        unsetenv("MODE");
        return lines;
    }
    std::vector<std::string> steps() const
    {
        std::vector<std::string> out;
        for (const std::string& line : split_lines(read_file(dir_ / "home/Halden Installer Log.txt"))) {
            const size_t at = line.find("step -> ");
            if (at != std::string::npos) out.push_back(line.substr(at + 8));
        }
        return out;
    }
    // What differs between the installation and the release with these folders left out.
    std::string differences(const std::vector<std::string>& left_out) const
    {
        run_command("rm -rf " + shell_quote(dir_ / "want") + " && cp -a " + shell_quote(dir_ / "release") + " " +
                    shell_quote(dir_ / "want"));
        for (const std::string& f : left_out) std::filesystem::remove_all(dir_ / "want/" + f);
        return run_command("diff -r --no-dereference -x Output " + shell_quote(dir_ / "want") + " " +
                           shell_quote(dir_ / "inst") + " 2>&1 || true");
    }
    static std::vector<std::string> split_lines(const std::string& text)
    {
        std::vector<std::string> lines;
        size_t from = 0;
        for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
            lines.push_back(text.substr(from, at - from));
        return lines;
    }

    temp_dir dir_;
};

const std::vector<std::string> k_whole_run = {"\"Check Servers\"", "\"Scan Existing Files\"",
                                              "\"Select New Scenery\"", "\"Install\"", "\"Finish\""};

} // namespace

TEST_F(X11Scenery, DeselectingACellRemovesExactlyItsFiles)
{
    const auto lines = run("27 2");
    EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "never", "script"})) << joined(lines);
    EXPECT_EQ(k_whole_run, steps());
    EXPECT_TRUE(only(lines, {"Files:"}).empty());   // nothing was downloaded
    EXPECT_EQ("", differences({"Global Scenery/Pack 2", k_installed_a}));
}

TEST_F(X11Scenery, SelectingANewCellInstallsIt)
{
    const auto lines = run("6 4");
    EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "never", "script"})) << joined(lines);
    EXPECT_EQ(k_whole_run, steps());
    EXPECT_EQ((std::vector<std::string>{"Complete: yes", "Fatal Errors: 0"}),
              only(lines, {"Complete:", "Fatal Errors:"}));
    // without --verbose the downloads leave no transfer trace on the terminal
    EXPECT_EQ(std::vector<std::string>{}, only(lines, {"* ", "> GET ", "< HTTP/"})) << joined(lines);
    EXPECT_EQ("", differences({"Global Scenery/Pack 2/Earth nav data/-70+030"}));
}

TEST_F(X11Scenery, ChangingNothingLeavesTheInstallationAsItWas)
{
    const auto lines = run("");
    EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "never", "script"})) << joined(lines);
    EXPECT_EQ(k_whole_run, steps());
    EXPECT_EQ("", differences({"Global Scenery/Pack 2"}));
}

TEST_F(X11Scenery, ARefusedConnectionEndsOnTheLastPage)
{
    const auto lines = run("", "fail", "http://127.0.0.1:1/url-service");
    EXPECT_EQ((std::vector<std::string>{"exit 0"}), only(lines, {"exit", "still", "never", "script"})) << joined(lines);
    EXPECT_EQ((std::vector<std::string>{"\"Check Servers\"", "\"Finish\""}), steps());
    EXPECT_NE(std::string::npos, read_file(dir_ / "home/Halden Installer Log.txt").find("error: 7 for URL"));
    EXPECT_EQ("", differences({"Global Scenery/Pack 2"}));
}

TEST_F(X11Scenery, TheUpgradeGoesStraightOnIntoTheUpdate)
{
    const auto lines = run("6 4", "upgrade", "", "UPG");
    EXPECT_EQ((std::vector<std::string>{"exit 143"}), only(lines, {"exit", "still", "never", "script"}))
        << joined(lines);
    EXPECT_EQ((std::vector<std::string>{"\"Check Servers\"", "\"Scan Existing Files\"", "\"Select New Scenery\"",
                                        "\"Install\"", "\"Welcome\""}),
              steps());
    EXPECT_EQ("", differences({"Global Scenery/Pack 2/Earth nav data/-70+030"}));
}
