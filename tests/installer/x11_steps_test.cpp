// The agreement, pick-installation and scan steps in the real start-up and
// frame (tools/wizard_harness) on an X server of their own, driven with
// xdotool as a user would: the mouse, the keyboard, the GTK folder dialog.
#include "step_fixture.h"

#include "mirror_fixture.h"
#include "private_display.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace halden_test;

namespace {

// Both folders are new for each test and start out empty: dir is handed to run_on_private_display,
// and home is the user's HOME, where a test makes the installations it needs. The scripts report
// back through their output lines, which the tests pick out by prefix, by exact match or by
// position.
class X11Steps : public StepTest {
protected:
    // A case that answers a GTK dialog is run once more when the line it
    // waits for never came (typed keys lost on a loaded machine).
    std::vector<std::string> run_until(const std::string& body, const std::string& wanted)
    {
        // An empty start makes the first attempt certain, and the second happens only if the
        // wanted line is missing. Only the last run's lines are returned. The home folder is not
        // reset in between, so a body has to cope with what its first run left there.
        std::vector<std::string> lines;
        for (int attempt = 0; attempt < 2 && !has(lines, wanted); ++attempt) lines = run(body);
        return lines;
    }
    std::vector<std::string> run(const std::string& body)
    {
        const std::string home_folder = home.path().substr(0, home.path().size() - 1);
        return run_on_private_display(dir, "export HOME=" + home_folder + " LANG=en_US.UTF-8\n" + k_x11_step_helpers + body,
                                      "wizard_harness");
    }
    static int index_of(const std::vector<std::string>& lines, const std::string& line)
    {
        // Finds the first exact match, so two results can be compared to tell which line was
        // printed earlier. A line that never came gives -1, which sorts before every real
        // position.
        const auto at = std::find(lines.begin(), lines.end(), line);
        return at == lines.end() ? -1 : int(at - lines.begin());
    }
    temp_dir dir, home;
};

// Asks the mirror how many reports it has received. A reply without a count gives -1, so that a
// failed query is not taken for "nothing was sent".
int collected_count(const mirror_server& m)
{
    const http_reply r = loopback_http(m.port(), "GET", "/__collected");
    const size_t at = r.body.find("\"count\": ");
    // 9 is the length of the text searched for, quotes, colon and space included; atoi then reads
    // the digits and stops at the first other character.
    return at == std::string::npos ? -1 : atoi(r.body.c_str() + at + 9);
}

TEST_F(X11Steps, NothingIsSentBeforeConsentAndMovingOnSendsTheSessionStart)
{
    temp_dir root;
    mirror_server collector(root.path());
    ASSERT_TRUE(collector.running());
    // Both runs use these arguments and the same collector, so the count carries over: 0 after the
    // first run and 1 after the second means that the second sent exactly one report.
    const std::string args = "--wizard=eula --pref:analytics_collect_url=" + collector.base_url() + "collect";
    // left before the agreement step ever opened
    auto lines = run("start " + args + "\nstop\n");
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
    EXPECT_EQ(0, collected_count(collector));

    // tick the agreement box and press Return: the consent box stayed ticked
    lines = run("start " + args + "\nread_ready\nkey Return\nwait_for '^step \"License\"'\n"
                "key Return\nclick 250 328\nkey Return\nwait_for '^step \"After\"'\n"
                "for _ in $(seq 600); do curl -s " + collector.base_url() + "__collected | grep -q '\"count\": [1-9]' "
                "&& break; sleep 0.05; done\nstop\n");
    EXPECT_EQ((std::vector<std::string>{"step \"Before\"", "step \"License\"", "step \"After\"", "exit 0"}),
              only(lines, {"step", "exit", "script"}));
    // The step line does not tell when the report arrives, so the script polled the collector
    // before stopping, up to 600 times with 0.05 seconds between.
    EXPECT_EQ(1, collected_count(collector));
    EXPECT_EQ(1, count_of(loopback_http(collector.port(), "GET", "/__collected/0").body, "Start_Session"));
}

TEST_F(X11Steps, TypeANameThenChangeTheDestinationInTheDialog)
{
    // Gives the typed name "Taken" a folder that already exists, the case in which Return must not
    // move on.
    mkdir((home / "Taken").c_str(), 0755);
    const std::string other = home / "elsewhere";
    mkdir(other.c_str(), 0755);
    const float w = float(int(OGL_measure_string("Change Destination")) + 21);
    // The click follows the measured widths of both texts. If they measured 130.4 and 80.7, w
    // would be 151, the sum 75.5 + 310 + 80 = 465.5, cut to 465, and the click would land at x =
    // 505.
    const std::string field = std::to_string(int(w * 0.5 + 300 + 10 + int(OGL_measure_string("Install Name:"))) + 40);
    // Nine BackSpaces are enough for "Halden 10" and five for "Taken". The awaited dest patterns
    // have a slash on both sides of the name, so leftover characters of the old name would keep
    // them from matching.
    const auto lines =
        run_until("start --wizard=pick\nread_ready\nkey Return\nwait_for '^step \"Pick Destination\"'\n"
                  "click " + field + " 205\nkey End\nfor _ in $(seq 9); do key BackSpace; done\n"
                  "typed Taken\nwait_for '^dest .*/Taken/\"'\n"
                  "key Return\nfor _ in $(seq 5); do key BackSpace; done\n"
                  "typed Fresh\nwait_for '^dest .*/Fresh/\"'\n"
                  "click 290 203\nanswer_dialog 'Select Destination' '~/elsewhere/'\n"
                  "wait_for '^dest \"" + other + "/Fresh/\"' 400\nkey Return\n"
                  "wait_for '^step \"Installations\"' 400\nstop\n",
                  "step \"Installations\"");
    const int taken = index_of(lines, "dest \"" + home / "Taken/\"");
    const int moved = index_of(lines, "dest \"" + other + "/Fresh/\"");
    const int next = index_of(lines, "step \"Installations\"");
    // The three checks form a chain: taken must be at least 0 and each later position greater than
    // the one before, so a missing line, at -1, fails as well.
    EXPECT_GE(taken, 0) << joined(lines);
    EXPECT_GT(moved, taken) << joined(lines);
    EXPECT_GT(next, moved);   // Return on the existing folder's name did not move on
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

TEST_F(X11Steps, ClickAnInstallationAndFindAnotherFromInsideIt)
{
    const auto installation = [&](const std::string& name) {
        const std::string f = home / name;
        mkdir(f.c_str(), 0755);
        for (const char* sub : {"Airfoils", "Instructions", "Output", "Resources"})
            mkdir((f + "/" + sub).c_str(), 0755);
        return f + "/";
    };
    const std::string a = installation("a"), b = installation("b"), c = installation("c");
    mkdir((home / ".halden").c_str(), 0755);
    // c exists on disk but is left out of the list, so it has to come in through the dialog.
    write_file(home / ".halden/halden_install_10.txt", a + "\n" + b + "\n");
    const std::string question = "Is the copy of Halden 10 you're looking for missing from this list?";
    // The width is capped at 400: a question measuring 350.6 gives x = 635, one measuring 450
    // gives 685.
    const std::string find_x = std::to_string(int(285 + std::min(400.0f, OGL_measure_string(question))));
    // The dialog is answered with a folder inside c, yet the awaited dest line names c itself.
    const auto lines =
        run_until("start --wizard=pick\nread_ready\nkey Return\nwait_for '^step \"Pick Destination\"'\n"
                  "key Return\nwait_for '^step \"Installations\"'\n"
                  "click 250 378\nwait_for '^dest \"" + b + "\"'\n"
                  "click " + find_x + " 353\nanswer_dialog 'Select Halden 10' '~/c/Resources/'\n"
                  "wait_for '^dest \"" + c + "\"' 400\nstop\n",
                  "dest \"" + c + "\"");
    // Lines for a are asked for though none is expected, so a tick on the wrong entry would show.
    // Dest lines from the page before, which name other folders, are filtered out.
    EXPECT_EQ((std::vector<std::string>{"dest \"" + b + "\"", "dest \"" + c + "\"", "exit 0"}),
              only(lines, {"dest \"" + a, "dest \"" + b, "dest \"" + c, "exit", "script"}));
    // The found installation is added at the end, once, and the two known lines keep their order.
    EXPECT_EQ(a + "\n" + b + "\n" + c + "\n", read_file(home / ".halden/halden_install_10.txt"));
}

// Hundreds of sparse gigabyte files: the scan could not finish them within
// the script's wait, so the step before shows only if GO BACK stopped it.
TEST_F(X11Steps, GoBackDuringTheScanOfALargeTree)
{
    const std::string tree = dir / "tree/";
    mkdir(tree.c_str(), 0755);
    for (int i = 0; i < 300; ++i) {
        const std::string f = tree + "big" + std::to_string(i);
        write_file(f, "");
        // truncate needs an existing file, hence the empty one written first. Each grows to 2^30
        // bytes, 300 GiB in all by size, with hardly any disk space used; a file system that
        // refuses the size ends the test here.
        ASSERT_EQ(0, truncate(f.c_str(), off_t(1) << 30));
    }
    const auto lines = run("start --wizard=scan --dest=" + tree +
                           "\nread_ready\nkey Return\nwait_for '^step \"Scan Existing Files\"'\n"
                           "click 594 23\nwait_for '^step \"Before\"' 200\nstop\n");
    // The second "Before" is the proof that GO BACK worked; otherwise the list would go from the
    // scan straight to the exit line.
    EXPECT_EQ((std::vector<std::string>{"step \"Before\"", "step \"Scan Existing Files\"", "step \"Before\"",
                                        "exit 0"}),
              only(lines, {"step", "exit", "script"}))
        << joined(lines);
}

} // namespace
