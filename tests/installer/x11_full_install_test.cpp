// The full installation wizard in the real start-up and frame
// (tools/wizard_harness) on an X server of its own, driven with xdotool: a
// disc set in a folder, and the net through the loopback mirror's
// download-URL service, each into a new folder of an empty home, checked
// with md5sum against the release.
#include "mirror_fixture.h"
#include "private_display.h"
#include "step_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Return on the welcome page and the destination, the agreement ticked,
// SELECT ALL on the scenery page and Return: the run is on its way.
const char* const k_to_the_install = R"SH(
wait_for '^step "Welcome"' || exit 1
xdotool windowfocus --sync "$ID"
key Return
wait_for '^step "Pick Destination"' || exit 1
key Return
wait_for '^step "License"' || exit 1
click 250 328
key Return
wait_for '^step "Select Scenery"' || exit 1
click 557 133
key Return
wait_for '^step "Install"' || exit 1
)SH";


class X11FullInstall : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "home");
        make_sample_release({"--generate", dir / "src", "--seed", "62", "--files", "80", "--cells", "4", "--out",
                             dir / "served", "--disc", dir / "disc", "--md5-list", dir / "release.md5"});
    }
    std::vector<std::string> run(const std::string& args, const std::string& body)
    {
        return run_on_private_display(dir,
                                      "export HOME=" + dir / "home" + " LANG=en_US.UTF-8\n" + k_x11_step_helpers +
                                          "start --wizard=full_install_wizard --lang=en " +
                                          "--pref:mount_table=/dev/null " + args + "\nread_ready\n" + body,
                                      "wizard_harness");
    }
    // The mirror's lists name the mirror itself.
    void serve_lists(const mirror_server& server)
    {
        make_sample_release({"--server-list-only", "--out", dir / "served", "--mirror", server.host() + "/"});
    }
    std::string net_args(const mirror_server& server) const
    {
        return "--pref:disc_folders= --pref:lookup_host=" + server.host() +
               " --pref:url_service_address=" + server.base_url() + "url-service";
    }
    // md5sum's complaints about the new folder; empty when it holds the release.
    std::string release_check() const
    {
        return run_command("cd " + shell_quote(dir / "home/Halden 10") + " && md5sum --quiet -c " +
                           shell_quote(dir / "release.md5") + " 2>&1 || echo failed");
    }
    temp_dir dir;
};

} // namespace

// From the disc: the last page offers the update of the new folder, whose
// Back returns to the welcome page (which empties the destination again).
TEST_F(X11FullInstall, FromTheDiscThenCheckForUpdatesAndBack)
{
    mirror_server server(dir / "served");
    serve_lists(server);
    const auto lines = run("--pref:disc_folders=" + dir / "disc" + " --pref:lookup_host=" + server.host(),
                           std::string(k_to_the_install) + R"SH(
wait_for '^step "Finish"' || exit 1
frames 2
import -window root finish.png
click 500 350
wait_count '^step "Welcome"' 2 || exit 1
frames 2
import -window root update.png
click 594 23
wait_for '^dest ""$' || exit 1
stop
)SH");
    EXPECT_EQ((std::vector<std::string>{"step \"Welcome\"", "step \"Pick Destination\"", "step \"License\"",
                                        "step \"Select Scenery\"", "step \"Install\"", "step \"Finish\"",
                                        "step \"Welcome\"", "step \"Welcome\"", "exit 0"}),
              only(lines, {"step", "exit", "script"}))
        << joined(lines);
    EXPECT_EQ((std::vector<std::string>{"dest \"" + dir / "home/Halden 10/\"", "dest \"\""}), only(lines, {"dest"}));
    EXPECT_EQ("", release_check());
    EXPECT_EQ(0, server.request_count("/10.50r1/directory.txt.zip"));   // the disc's manifest served
}

// From the net: a first try whose server list is missing ends on the last
// page; Back leads to the welcome page, and the second try installs.
TEST_F(X11FullInstall, FromTheNetThroughTheUrlServiceAfterAFailedTry)
{
    mirror_server server(dir / "served");
    serve_lists(server);
    ASSERT_TRUE(server.set_rule("/_lookup_10_/server_list_cdn.txt", R"({"status": 404, "times": 1})"));
    const auto lines = run(net_args(server), R"SH(
xdotool windowfocus --sync "$ID"
key Return
wait_for '^step "Finish"' || exit 1
frames 2
import -window root failed.png
click 640 23   # GO BACK, left of QUIT
wait_count '^step "Welcome"' 2 || exit 1
)SH" + std::string(k_to_the_install) + R"SH(
wait_count '^step "Finish"' 2 2400 || exit 1
frames 2
import -window root done.png
stop
)SH");
    EXPECT_EQ((std::vector<std::string>{"step \"Welcome\"", "step \"Check Servers\"", "step \"Finish\"",
                                        "step \"Welcome\"", "step \"Check Servers\"", "step \"Pick Destination\"",
                                        "step \"License\"", "step \"Select Scenery\"", "step \"Install\"",
                                        "step \"Finish\"", "exit 0"}),
              only(lines, {"step", "exit", "script"}))
        << joined(lines);
    EXPECT_EQ("", release_check());
    EXPECT_EQ(2, server.request_count("/_lookup_10_/server_list_cdn.txt"));
    EXPECT_EQ(0, server.request_count("/_lookup_10_/server_list_10.txt"));
    EXPECT_LE(1, server.request_count("/url-service"));
}

// GO BACK during the install, then "Cancel": the new folder goes, and
// nothing else of the home.
TEST_F(X11FullInstall, CancellingTheNetInstallRemovesOnlyTheNewFolder)
{
    mirror_server server(dir / "served");
    serve_lists(server);
    ASSERT_TRUE(server.set_rule("/10.50r1/*.zip", R"({"rate": 2000})"));   // the manifest too: slow but whole
    write_file(dir / "home/Halden 10 notes.txt", "mine\n");
    std::filesystem::create_directories(dir / "home/Halden 10 old");
    write_file(dir / "home/Halden 10 old/keep.txt", "mine\n");
    const auto lines = run(net_args(server), std::string(k_to_the_install) + R"SH(
frames 2
click 594 23
answer_question 1 56   # "Cancel"
wait_count '^step "Select Scenery"' 2 || exit 1
stop
)SH");
    EXPECT_EQ((std::vector<std::string>{"step \"Select Scenery\"", "step \"Install\"", "step \"Select Scenery\"",
                                        "exit 0"}),
              only(lines, {"step \"Select", "step \"Install", "exit", "script"}))
        << joined(lines);
    EXPECT_FALSE(std::filesystem::exists(dir / "home/Halden 10")) << joined(lines);
    EXPECT_EQ("mine\n", read_file(dir / "home/Halden 10 notes.txt"));
    EXPECT_EQ("mine\n", read_file(dir / "home/Halden 10 old/keep.txt"));
}

// The README's walk in the real program: from the first menu of an empty
// home the release with every scenery cell goes into "Halden 10"; started
// again, the program finds that installation whole and shows the
// existing-installation menu, not the demo's upgrade.
TEST_F(X11FullInstall, TheProgramFindsItsNewInstallationOnTheNextStart)
{
    mirror_server server(dir / "served");
    serve_lists(server);
    write_file(dir / "args.txt", "--lang=en --pref:mount_table=/dev/null " + net_args(server));
    const auto lines = run_on_private_display(dir, "export HOME=" + dir / "home" + " LANG=en_US.UTF-8\n" +
                                                  k_x11_step_helpers + R"SH(
launch
press 500 325                  # "Install an Halden Product Purchase"
log_wait 'step -> "Pick Destination"' || exit 1
press 740 22                   # CONTINUE
log_wait 'step -> "License"' || exit 1
press 250 328                  # the agreement
press 740 22
log_wait 'step -> "Select Scenery"' || exit 1
press 557 133                  # SELECT ALL
press 740 22
log_wait 'step -> "Finish"' 2400 || exit 1
press 740 22                   # QUIT on the last page
ended
mv "$(log_file)" first.log
launch
stop
)SH",
                                              "halden-installer");
    EXPECT_EQ((std::vector<std::string>{"started main_menu_brand_new_wizard", "exit 0",
                                        "started main_menu_existing_install_wizard", "exit 143"}),
              only(lines, {"started", "exit", "script"}))
        << joined(lines) << read_file(dir / "first.log");
    EXPECT_EQ("", release_check());
    EXPECT_EQ(dir / "home/Halden 10/\n", read_file(dir / "home/.halden/halden_install_10.txt"));
}

// The window closed from the desktop (openbox's close) during the install
// asks the run's cancel question as QUIT does: going on keeps the run; a
// second close and "stop" remove the new folder, forget it, and end in order.
TEST_F(X11FullInstall, TheDesktopsCloseAsksBeforeItStopsTheInstall)
{
    mirror_server server(dir / "served");
    serve_lists(server);
    ASSERT_TRUE(server.set_rule("/10.50r1/*.zip", R"({"rate": 2000})"));   // slow but whole
    const std::string list = dir / "home/.halden/halden_install_10.txt";
    const auto lines = run_on_private_display(
        dir,
        "export HOME=" + dir / "home" + " LANG=en_US.UTF-8\n" + k_x11_step_helpers + R"SH(
start_wm
start --wizard=full_install_wizard --lang=en --pref:mount_table=/dev/null )SH" +
            net_args(server) + "\nread_ready\n" + k_to_the_install + R"SH(
frames 2
wmctrl -c Corvane
answer_question 1 31   # go on
wait_count '^screen 0 ' 2 || exit 1
frames 2
# beside $OUT, which the program writes at its own offset
echo "listed $(grep -c 'Halden 10/$' )SH" + shell_quote(list) + R"SH()" >>notes.txt
[ -d "$HOME/Halden 10" ] && echo "folder there" >>notes.txt
wmctrl -c Corvane
answer_question 2 56   # stop
ended
stop_wm
)SH",
        "wizard_harness");
    EXPECT_EQ((std::vector<std::string>{"step \"Install\"", "bye", "exit 0"}),
              only(lines, {"step \"Install", "step \"Finish", "bye", "exit", "script", "still"}))
        << joined(lines);
    EXPECT_EQ("listed 1\nfolder there\n", read_file(dir / "notes.txt"));   // the run went on after the first close
    EXPECT_FALSE(std::filesystem::exists(dir / "home/Halden 10")) << joined(lines);
    EXPECT_EQ(std::string::npos, read_file(list).find("Halden 10")) << read_file(list);
}
