// The run-the-simulator wizard in the real start-up and frame
// (tools/wizard_harness) on an X server of its own, over installations
// whose simulator is a stub that leaves a marker in its own folder.
#include "step_fixture.h"

#include "OGL_text.h"
#include "private_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace halden_test;

namespace {


class X11RunSim : public StepTest {
protected:
    // An installation whose simulator writes "flew" into its folder.
    std::string installation(const std::string& name)
    {
        const std::string folder = home / name + "/";
        for (const char* sub : {"Airfoils", "Instructions", "Output", "Resources"})
            std::filesystem::create_directories(folder + sub);
        write_file(folder + "Halden-x86_64", "#!/bin/sh\necho \"$@\" >\"$(dirname \"$0\")/flew\"\n");
        std::filesystem::permissions(folder + "Halden-x86_64", std::filesystem::perms(0755));
        return folder;
    }
    void know(const std::vector<std::string>& folders)
    {
        std::string list;
        for (const std::string& f : folders) list += f + "\n";
        std::filesystem::create_directories(home / ".halden");
        write_file(home / ".halden/halden_install_10.txt", list);
    }
    static bool flew(const std::string& folder) { return std::filesystem::exists(folder + "flew"); }
    std::vector<std::string> run(const std::string& body)
    {
        const std::string home_folder = home.path().substr(0, home.path().size() - 1);
        return run_on_private_display(
            dir, "export HOME=" + home_folder + " LANG=en_US.UTF-8\n" + k_x11_step_helpers + body,
            "wizard_harness");
    }
    // Where "Find It" sits, right of the list's question.
    static int find_it_x(const std::string& question)
    {
        return 285 + int(std::min(400.0f, OGL_measure_string(question)));
    }
    temp_dir dir, home;
};

} // namespace

TEST_F(X11RunSim, OneKnownInstallationStartsBeforeThePageIsDrawn)
{
    const std::string only = installation("only");
    know({only});
    const auto lines = run(R"(
"$H" --wizard=run_sim_wizard --lang=en >"$OUT" 2>&1
echo "exit $?" >>"$OUT"
)");
    EXPECT_TRUE(flew(only)) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
    EXPECT_FALSE(has(lines, "ready")) << "no page was shown\n" << joined(lines);
}

TEST_F(X11RunSim, TwoCopiesWaitForATickThenContinueStartsThatOne)
{
    const std::string a = installation("a"), b = installation("b");
    know({a, b});
    const auto lines = run(R"(
start --wizard=run_sim_wizard --lang=en
read_ready
xdotool windowfocus --sync "$ID"
xdotool key Return          # nothing ticked: CONTINUE is grey
sleep 1
kill -0 "$PID" || { echo "ended early" >>"$OUT"; exit 1; }
click 250 375               # the second copy
wait_for '^dest ".*/b/"' || exit 1
xdotool key Return
ended
)");
    EXPECT_TRUE(flew(b)) << joined(lines);
    EXPECT_FALSE(flew(a));
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}

// With no known copy only "Find It" can help: Return does nothing.
TEST_F(X11RunSim, NoKnownCopyKeepsContinueGrey)
{
    const auto lines = run(R"(
start --wizard=run_sim_wizard --lang=en
read_ready
xdotool windowfocus --sync "$ID"
xdotool key Return
sleep 2
kill -0 "$PID" || echo "ended early" >>"$OUT"
stop
)");
    EXPECT_EQ((std::vector<std::string>{"step \"Run Halden\"", "exit 0"}), only(lines, {"step", "exit", "ended"}))
        << joined(lines);
}

TEST_F(X11RunSim, FindItRegistersAThirdCopyWhichThenStarts)
{
    const std::string a = installation("a"), b = installation("b"), c = installation("c");
    know({a, b});
    const int x = find_it_x("Is the copy of Halden 10 you're looking for missing from this list?");
    // typed keys may be lost on a loaded machine: one more try then (the
    // script itself goes on, so that the try is not counted as a failure)
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 2 && !flew(c); ++attempt)
        lines = run("FIND_X=" + std::to_string(x) + R"(
start --wizard=run_sim_wizard --lang=en
read_ready
click "$FIND_X" 353
answer_dialog "Select Halden 10" "~/c/Resources/"
wait_for '^dest ".*/c/"'
xdotool windowfocus --sync "$ID"
xdotool key Return
ended
)");
    EXPECT_EQ(a + "\n" + b + "\n" + c + "\n", read_file(home / ".halden/halden_install_10.txt")) << joined(lines);
    EXPECT_TRUE(flew(c)) << joined(lines);
    EXPECT_TRUE(has(lines, "exit 0")) << joined(lines);
}
