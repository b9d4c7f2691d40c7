// The three main menus in the real start-up and frame (tools/wizard_harness)
// on an X server of their own, driven with xdotool: Return does nothing on a
// menu, each choice opens its wizard, and GO BACK from that wizard's first
// step comes back to the menu; from the existing-installation menu the
// scenery wizard reaches the scan of the installation the user ticks.
#include "step_fixture.h"

#include "mirror_fixture.h"
#include "private_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace halden_test;

namespace {


// Every test gets two fresh folders: dir_ holds the two fake installations and is the folder
// handed to run_on_private_display, and home_ serves as the user's HOME. SetUp lists both
// installations as known before the test body runs, so a test that needs another list has to
// overwrite the file, as the consent test does for each of its rows.
class X11Menus : public testing::Test {
protected:
    void SetUp() override
    {
        // two installations, so that neither the run nor the pick page moves on by itself
        std::string list;
        // The order counts: the list names a first and b second, and the scenery test clicks the
        // second entry and expects b. Each line keeps its closing slash.
        for (const char* name : {"a", "b"}) {
            const std::string folder = dir_ / name + "/";
            for (const char* sub : {"Airfoils", "Instructions", "Output", "Resources"})
                std::filesystem::create_directories(folder + sub);
            list += folder + "\n";
        }
        std::filesystem::create_directories(home_ / ".halden");
        write_file(home_ / ".halden/halden_install_10.txt", list);
    }
    std::vector<std::string> run(const std::string& body)
    {
        // Drops exactly one character, so this relies on path() ending in a slash; without one the
        // folder's own name would be cut short.
        const std::string home = home_.path().substr(0, home_.path().size() - 1);
        // The export and the helpers stand before the body, so that the body can call start,
        // read_ready or click at once and the harness it starts inherits HOME and LANG.
        return run_on_private_display(
            dir_, "export HOME=" + home + " LANG=en_US.UTF-8\n" + k_x11_step_helpers + body,
            "wizard_harness");
    }
    temp_dir dir_, home_;
};

} // namespace

TEST_F(X11Menus, EachChoiceOpensItsWizardAndGoBackReturnsToTheMenu)
{
    // the server check waits on a server list that does not come
    temp_dir served;
    mirror_server lookup(served.path());
    // Without the stall, an answer or an error could carry a "Check Servers" wizard on to another
    // step before GO BACK is clicked, and the extra step line would upset both the counting in the
    // script and the exact comparison after it.
    ASSERT_TRUE(lookup.set_rule("/_lookup_10_/*", R"({"stall": 120})"));
    struct menu_case {
        const char* wizard;
        // The index does double duty: entry i is clicked at y = 350 - 25 * i, and its name is
        // expected in the i-th pair of step lines. Reordering the names therefore changes what
        // each click is expected to open.
        std::vector<std::string> first_steps;   // of each choice's wizard, top to bottom
    };
    const menu_case cases[] = {
        {"main_menu_brand_new_wizard", {"License", "Check Servers"}},
        {"main_menu_existing_install_wizard", {"Run Halden", "Check Servers", "Welcome", "Check Servers"}},
        {"main_menu_existing_demo_wizard", {"Run Halden", "Welcome", "Check Servers"}},
    };
    for (const menu_case& c : cases) {
        SCOPED_TRACE(c.wizard);
        // In the script, n is the number of step lines expected so far: 1 for the menu, then one
        // more when a wizard opens and one more when GO BACK returns. With four choices i runs
        // from 0 to 3, the clicks land at y = 350, 325, 300 and 275, and n ends at 9. It waits for
        // a count and not a name because "Welcome" comes back after every choice.
        const auto lines =
            run("start --wizard=" + std::string(c.wizard) +
                " --lang=en --pref:mount_table=/dev/null --pref:disc_folders= --pref:lookup_host=" + lookup.host() +
                "\nread_ready\nkey Return\nn=1\nfor i in $(seq 0 " + std::to_string(c.first_steps.size() - 1) +
                R"(); do
  click 500 $((350 - 25 * i))
  n=$((n + 1)); wait_count '^step ' $n || exit 1
  # GO BACK, where it lies beside CONTINUE and beside QUIT in its place
  xdotool mousemove --window "$ID" $((PX + 620)) $((WH - PY - 22)) click 1
  n=$((n + 1)); wait_count '^step ' $n || exit 1
done
key Return
stop
)");
        std::vector<std::string> want = {"step \"Welcome\""};
        for (const std::string& first : c.first_steps) {
            want.push_back("step \"" + first + "\"");
            want.push_back("step \"Welcome\"");
        }
        want.push_back("exit 0");
        // "script" lines are asked for although none is expected, so that one in the output fails
        // the comparison. A step line caused by either Return would fail it too.
        EXPECT_EQ(want, only(lines, {"step", "exit", "script"})) << joined(lines);
    }
}

TEST_F(X11Menus, TheSceneryChoiceReachesTheScanOfTheTickedInstallation)
{
    make_sample_release({"--generate", dir_ / "release", "--seed", "5", "--files", "10", "--cells", "2", "--out",
                         dir_ / "served"});
    mirror_server server(dir_ / "served");
    // The list names the mirror by its host, which is known only once the server exists, so it is
    // written into the served folder after the server has started on it.
    make_sample_release({"--server-list-only", "--out", dir_ / "served", "--mirror", server.host() + "/"});
    // The dest line is awaited before the second Return because it shows that the tick has been
    // taken. Each failed wait leaves the script at once instead of clicking on into the wrong
    // page.
    const auto lines = run("start --wizard=main_menu_existing_install_wizard --lang=en --pref:mount_table=/dev/null "
                           "--pref:disc_folders= --pref:lookup_host=" + server.host() +
                           " --pref:url_service_address=" + server.base_url() + R"(url-service
read_ready
click 500 325               # Add Or Remove Scenery
wait_for '^step "Select Halden"' || exit 1
key Return                  # nothing ticked: CONTINUE is grey
click 250 375               # the second installation
wait_for '^dest ".*/b/"' || exit 1
key Return
wait_for '^step "Scan Existing Files"' || exit 1
stop
)");
    std::vector<std::string> steps = only(lines, {"step", "exit", "script"});
    // the quick scan may have moved on to the map before the stop
    steps.erase(std::remove(steps.begin(), steps.end(), "step \"Select New Scenery\""), steps.end());
    EXPECT_EQ((std::vector<std::string>{"step \"Welcome\"", "step \"Check Servers\"", "step \"Select Halden\"",
                                        "step \"Scan Existing Files\"", "exit 0"}),
              steps)
        << joined(lines);
    // The pattern in the script accepts any path that ends in /b/; this checks the whole path.
    EXPECT_TRUE(has(lines, "dest \"" + dir_ / "b/" + "\"")) << joined(lines);
}

// Started on each wizard start-up may choose, with a collector set, and
// stopped at once: nothing was sent without the user's consent.
TEST_F(X11Menus, NothingIsSentBeforeConsentOnAnyFirstWizard)
{
    temp_dir root;
    mirror_server collector(root.path());
    ASSERT_TRUE(collector.running());
    const std::string disc = dir_ / "disc";
    std::filesystem::create_directories(disc);
    write_file(disc + "/dvd_version.txt", "I\n1000\nDVD\n");   // found, with no description to read
    const std::string a = dir_ / "a/", known = home_ / ".halden/halden_install_10.txt";
    // Read before the loop, because every row overwrites the file that SetUp wrote.
    const std::string both = read_file(known);
    // known becomes the whole content of the list file, so an empty string means an empty file and
    // not a missing one.
    struct row {
        const char* name;
        std::string args;
        std::string known;
        const char* started;
    };
    // The same disc leads to three different wizards as the list grows from none to one to two
    // installations, while the -path rows keep the list fixed and vary only the prefix.
    const row rows[] = {
        {"scenery", "-path SCN" + a, both, "add_remove_scenery_wizard"},
        {"scenery and update", "-path UPG" + a, both, "add_remove_scenery_wizard"},
        {"update", "-path " + a, both, "net_update_wizard"},
        {"disc, none known", "--pref:disc_folders=" + disc, "", "full_install_wizard"},
        {"disc, one partial", "--pref:disc_folders=" + disc, a + "\n", "add_remove_scenery_wizard"},
        {"disc, two known", "--pref:disc_folders=" + disc, both, "main_menu_existing_install_wizard"},
        {"none known", "--pref:disc_folders=", "", "main_menu_brand_new_wizard"},
        {"two known", "--pref:disc_folders=", both, "main_menu_existing_install_wizard"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        write_file(known, r.known);
        // The script expands this file unquoted, so the shell splits it at spaces: "-path
        // SCN<folder>" arrives as two arguments. A path with a space in it would break apart.
        write_file(dir_ / "args.txt", r.args + " --lang=en --pref:mount_table=/dev/null --pref:lookup_host=" +
                                          collector.host() + " --pref:analytics_collect_url=" + collector.base_url() +
                                          "collect");
        // An old log would satisfy the grep at once, hence its removal first. The poll sleeps for
        // at most 1200 * 0.05 = 60 seconds, and the signal goes out even if the line never came;
        // the log check below then fails.
        const auto lines = run_on_private_display(dir_, "export HOME=" + home_.path() + R"(
rm -f "$HOME/Halden Installer Log.txt"   # the last row's
: >"$OUT"
# shellcheck disable=SC2086
"$H" $(cat args.txt) </dev/null >>"$OUT" 2>&1 &
PID=$!
# the wizard is chosen after the window shows, and its name is in the log at once
for _ in $(seq 1200); do grep -q "Starting with the " "$HOME/Halden Installer Log.txt" 2>/dev/null && break; sleep 0.05; done
kill -TERM "$PID"
wait "$PID"
echo "exit $?" >>"$OUT"
)",
                                                  "halden-installer");
        // 143 is 128 + 15, the status that stands for SIGTERM in a shell.
        EXPECT_EQ((std::vector<std::string>{"exit 143"}), only(lines, {"exit", "script"})) << joined(lines);
        const std::string log = read_file(home_ / "Halden Installer Log.txt");
        // The newline makes the name match to its end, so a longer wizard name with the same
        // beginning does not pass.
        EXPECT_NE(std::string::npos, log.find(std::string("Starting with the ") + r.started + "\n")) << log;
    }
    // All rows share one collector, so a single question after the loop covers every one of them.
    const http_reply collected = loopback_http(collector.port(), "GET", "/__collected");
    EXPECT_NE(std::string::npos, collected.body.find("\"count\": 0")) << collected.body;
}
