// The web demo wizard in the real start-up and frame (tools/wizard_harness)
// on an X server of its own, against a loopback mirror, with an empty home:
// the agreement ticked with xdotool, Return on each page.
#include "step_fixture.h"

#include "mirror_fixture.h"
#include "private_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using namespace halden_test;

namespace {

// Drives the demo by its pages' names: the agreement box and Return on
// "License", Return on "Pick Destination", then "Finish"; a page it does not
// name on the way is passed with Return. $AFTER names what follows: "fly"
// presses "Fly Halden 10 Now", "cancel" answers the install's question with
// its left-hand button, "grey" stops after Return on "Pick Destination"
// showed it stays there, "refused" stops on "Finish".
const char* const k_demo_run = R"SH(
BY_ITSELF='"Check Servers" "Install"'
# shellcheck disable=SC2086
start --wizard=demo_install_wizard $ARGS
read_ready
page License || { stop; exit 0; }
click 250 328                 # "I agree to the terms of the EULA."
key Return
if [ "$AFTER" = refused ]; then
  page Finish
  stop
  exit 0
fi
page "Pick Destination" || { stop; exit 0; }
key Return
if [ "$AFTER" = grey ]; then
  frames 60
  stop
  exit 0
fi
if [ "$AFTER" = cancel ]; then
  answer_question 1 56        # the question's left-hand button
  page Finish
  stop
  exit 0
fi
page Finish 2400 || { stop; exit 0; }
click 500 350                 # "Fly Halden 10 Now"
ended
)SH";

class X11Demo : public testing::Test {
protected:
    // A release with scenery, whose simulator is a stub that leaves a marker
    // in the home; the list of the simulator's own files (no scenery, no
    // earth-orbit textures).
    void SetUp() override
    {
        make_sample_release({"--generate", dir / "tree", "--seed", "7", "--files", "16", "--cells", "2", "--out",
                             dir / "served"});
        write_file(dir / "tree/Halden-x86_64", "#!/bin/sh\ntouch \"$HOME/launched\"\n");
        std::filesystem::permissions(dir / "tree/Halden-x86_64", std::filesystem::perms(0755));
        make_sample_release({"--source", dir / "tree", "--out", dir / "served", "--md5-list", dir / "all.md5"});
        // a demo leaves out the scenery and the files only a full installation holds
        run_command("grep -v -e 'Global Scenery/' -e 'earth orbit textures/' " + shell_quote(dir / "all.md5") + " >" +
                    shell_quote(dir / "sim.md5"));
        std::filesystem::create_directories(home.path());
    }
    // The harness with these settings; HOME is home/, the mirror's host the lookup host.
    // `args` replace "--lang=en"; `shell` is put before the script (e.g. another H).
    std::vector<std::string> run(const std::string& lookup_host, const std::string& after,
                                 const std::string& args = "", const std::string& shell = "")
    {
        make_sample_release({"--server-list-only", "--out", dir / "served", "--mirror", lookup_host + "/"});
        const std::string all = (args.empty() ? "--lang=en" : args) +
                                " --frames --pref:mount_table=/dev/null --pref:disc_folders= "
                                "--pref:lookup_host=" + lookup_host;
        const std::string home_folder = home.path().substr(0, home.path().size() - 1);
        return run_on_private_display(work, "export HOME=" + home_folder + " LANG=en_US.UTF-8 AFTER=" + after +
                                                " ARGS='" + all + "'\n" + shell + "\n" + k_x11_step_helpers +
                                                k_demo_run,
                                      "wizard_harness");
    }
    std::string installed() const { return home / "Halden 10/"; }
    temp_dir dir, home, work;
};

TEST_F(X11Demo, InstallsTheSimulatorsFilesOnlyAndFliesIt)
{
    mirror_server server(dir / "served");
    const auto lines = run(server.host(), "fly");
    // (the order of all the steps is the wizard's unit test's)
    EXPECT_EQ((std::vector<std::string>{"step \"License\"", "step \"Check Servers\"", "step \"Pick Destination\"",
                                        "step \"Install\"", "step \"Finish\"", "exit 0"}),
              only(lines, {"step \"License", "step \"Check", "step \"Pick", "step \"Install", "step \"Finish", "exit",
                           "still", "script"}))
        << joined(lines);
    EXPECT_EQ("", run_command("cd " + shell_quote(installed()) + " && md5sum --quiet -c " +
                              shell_quote(dir / "sim.md5") + " 2>&1 || true"));
    EXPECT_FALSE(std::filesystem::exists(installed() + "Global Scenery"));
    EXPECT_EQ(installed() + "\n", read_file(home / ".halden/halden_install_10.txt"));
    EXPECT_EQ("I\n10 version\n_send_analytics 2\n",
              read_file(installed() + "Output/preferences/Halden Analytics.prf"));
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(home / "launched"); })) << joined(lines);
}

// A file the mirror never sends whole halts the install on its budget; the
// question's left-hand button cancels, and the new folder goes.
TEST_F(X11Demo, ABrokenMirrorThenCancelLeavesNoFolder)
{
    mirror_server server(dir / "served");
    ASSERT_TRUE(server.set_rule("/10.50r1/README.txt.zip", R"({"flip": 42})"));
    const auto lines = run(server.host(), "cancel");
    EXPECT_TRUE(has(lines, "step \"Finish\"")) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
    EXPECT_FALSE(std::filesystem::exists(installed()));
    EXPECT_FALSE(std::filesystem::exists(home / "launched"));
}

// Nobody answers at the lookup host: the finish page says to check the
// connection, and nothing is made.
TEST_F(X11Demo, ARefusedConnectionEndsOnTheFinishPage)
{
    std::string host;
    {
        mirror_server closed(dir / "served");
        host = closed.host();
    }
    const auto lines = run(host, "refused");
    EXPECT_TRUE(has(lines, "step \"Finish\"")) << joined(lines);
    EXPECT_FALSE(std::filesystem::exists(installed()));
    EXPECT_NE(std::string::npos, read_file(home / "Halden Installer Log.txt").find("Download failed with error: 7"));
}

// Too little room where the demo would go keeps CONTINUE grey: the home is a
// 1 MB file system of its own (root only, in a private mount namespace).
TEST_F(X11Demo, TooLittleSpaceKeepsThePickStepGrey)
{
    if (geteuid() != 0 || run_command("unshare -m true 2>&1; echo $?") != "0\n")
        GTEST_SKIP() << "needs root and mount namespaces";
    // 3 MB more than the home holds
    run_command("head -c 3000000 /dev/urandom >" + shell_quote(dir / "tree/Resources/big.bin"));
    make_sample_release({"--source", dir / "tree", "--out", dir / "served"});
    mirror_server server(dir / "served");
    // the program under test in a namespace of its own, its home on a small tmpfs
    write_file(work / "tiny.sh", "#!/bin/sh\nexec unshare -m sh -c 'mount -t tmpfs -o size=1m tmpfs \"$HOME\" && "
                                 "exec \"$0\" \"$@\"' " HALDEN_BINARY_DIR "/wizard_harness \"$@\"\n");
    std::filesystem::permissions(work / "tiny.sh", std::filesystem::perms(0755));
    const auto lines = run(server.host(), "grey", "", "H=" + work / "tiny.sh");
    EXPECT_TRUE(has(lines, "step \"Pick Destination\"")) << joined(lines);
    EXPECT_FALSE(has(lines, "step \"Install\"")) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

// The whole flow in German, with every text asked for recorded when the
// table lacks it, beside the log in the home folder: nothing is missing.
TEST_F(X11Demo, GermanHasEveryText)
{
    mirror_server server(dir / "served");
    const auto lines = run(server.host(), "fly", "--lang=de --missing_strings");
    EXPECT_TRUE(has(lines, "step \"Finish\"")) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(home / "launched"); })) << joined(lines);
    ASSERT_TRUE(std::filesystem::exists(home / "Halden Installer Log.txt"));
    EXPECT_FALSE(std::filesystem::exists(home / "Untranslated Strings.txt"))
        << read_file(home / "Untranslated Strings.txt");
}

} // namespace
