// The modal two-choice alert, driven round by round through the scripted
// round of the main loop; its drawing checked call by call.
#include "BTN_message.h"
#include "WIN_app.h"
#include "list_fixture.h"
#include "scripted_rounds.h"
#include "wins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Plays scripted mouse presses, releases, screen changes and a quit into the alert and checks its
// answer, its drawing and the screen it leaves behind. A test queues its rounds in script first
// and then calls ask(), which returns once the alert has ended. The answer is 1 for the first
// button, 0 for the second and 3 when something else ended the alert. TearDown fails a test whose
// alert was still waiting when the script ran out.
class MessageAlert : public imui_test {
protected:
    void SetUp() override
    {
        imui_test::SetUp();
        text_screen = 994;
    }
    void TearDown() override
    {
        imui_test::TearDown();
        EXPECT_FALSE(script.ran_out()) << "the alert outlived its script";
    }
    int ask(const std::string& second_line = "Fetch them again.")
    {
        return msg_alert("Some files were changed.", "Keep", "Keep your changes.", "Replace", second_line);
    }
    scripted_rounds script;
};

} // namespace

TEST_F(MessageAlert, TheFirstButtonAnswersOneOnScreenZero)
{
    wins.start_win(998);
    script.then([] {});
    script.click_at(96, 127);
    EXPECT_EQ(1, ask());
    EXPECT_EQ(0, wins.cur_id);
    EXPECT_EQ(3, script.rounds()) << "a round to wait, one to press, one to release";
}

TEST_F(MessageAlert, TheSecondButtonAnswersZero)
{
    script.click_at(96, 103);
    EXPECT_EQ(0, ask());
    EXPECT_EQ(0, wins.cur_id);
}

TEST_F(MessageAlert, DrawsItsFrameHeadlineAndALineBesideEachButton)
{
    script.click_at(96, 127);
    ask();
    std::vector<text_at> drawn = texts();
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ("BE ADVISED", drawn[0].text);   // the frame's caption
    EXPECT_EQ("Some files were changed.", drawn[1].text);   // centred on 210
    EXPECT_EQ((text_at{"Keep your changes.", 150, 125}), drawn[2]);
    EXPECT_EQ((text_at{"Fetch them again.", 150, 100}), drawn[3]);
    EXPECT_TRUE(drew_text("Keep"));
    EXPECT_TRUE(drew_text("Replace"));
}

TEST_F(MessageAlert, AnEmptySecondLineStillShowsTheSecondButton)
{
    script.click_at(96, 103);
    EXPECT_EQ(0, ask(""));
    EXPECT_TRUE(drew_text("Replace"));
    // The drawing test finds the second line at y 100, so no text at that height means the empty
    // line was not drawn there.
    for (const text_at& t : texts()) EXPECT_NE(100, t.y) << t;
}

TEST_F(MessageAlert, AnotherScreenTakingOverAnswersThree)
{
    script.then([] { wins.start_win(993); });
    EXPECT_EQ(3, ask());
    EXPECT_EQ(993, wins.cur_id);
}

TEST_F(MessageAlert, TheQuitThatEndsTheMainLoopEndsTheAlertAfterItsRound)
{
    script.then([] { WIN_quit_app(); });
    EXPECT_EQ(3, ask());
    // One round shows that the alert ended with the quit and did not wait for a further round.
    EXPECT_EQ(1, script.rounds());
}

TEST_F(MessageAlert, APressMovedOffTheButtonBeforeItsReleaseKeepsTheAlertUp)
{
    script.then([] { scripted_rounds::press_at(96, 127); });
    script.then([] { mnw.mouse_x = 300; });   // held, off the button
    script.then([] { scripted_rounds::release_at(300, 127); });
    // Without this takeover the alert would wait on past its script. The answer 3 also shows that
    // the release at 300 chose neither button.
    script.then([] { wins.start_win(993); });   // still up: something else takes over
    EXPECT_EQ(3, ask());
    EXPECT_EQ(4, script.rounds());
}
