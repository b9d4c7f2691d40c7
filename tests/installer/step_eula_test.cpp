// The agreement and consent page, frame by frame with a scripted mouse: the
// agreement gates CONTINUE, and consent reaches the settings and the
// analytics session only by the user's own act.
#include "step_fixture.h"

#include "UTL_analytics.h"
#include "UTL_memory.h"
#include "UTL_runloop.h"
#include "WIN_launch.h"
#include "WIN_services.h"
#include "ins_analytics.h"
#include "ins_step_eula.h"
#include "mirror_fixture.h"

using namespace halden_test;

namespace {

class EulaStep : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        stg.analytics_allowed = 0;
        stg.analytics_decided = 0;
    }
    // A frame with the pointer pressed on (x, y), then one at rest.
    void click(float x, float y)
    {
        frame(x, y, press);
        page(w.step);
        frame(x, y, release);
        page(w.step);
        frame(0, 0);
    }
    void tick_agreement() { click(250, 328); }
    void tick_consent() { click(250, 188); }
    one_step_wizard<see_eula> w;
};

TEST_F(EulaStep, ContinueIsLiveFromTheFrameAfterTheTick)
{
    EXPECT_EQ(w.before, page(w.step).back);
    EXPECT_TRUE(page(w.step).next.is_none());
    frame(250, 328, press);
    EXPECT_TRUE(page(w.step).next.is_none());   // the tick's own frame still greys it
    EXPECT_EQ(1, w.step->agreed);
    frame(0, 0);
    EXPECT_EQ(wizard_target(w.after), page(w.step).next);
    EXPECT_EQ(wizard_target(w.step), went);

    tick_agreement();   // untick
    EXPECT_TRUE(page(w.step).next.is_none());
}

TEST_F(EulaStep, TheBoxShowsTickedButNothingIsAllowedBeforeTheUserActs)
{
    see_eula made(nullptr);   // the menus build it at start-up
    EXPECT_EQ(0, stg.analytics_allowed);
    EXPECT_EQ(1, see_eula_consent_shown());
    for (int i = 0; i < 3; ++i) page(w.step);
    EXPECT_EQ(0, stg.analytics_allowed);
    // leaving backwards or quitting is no consent
    EXPECT_EQ(1, w.step->check_can_close(ins_btn_back));
    EXPECT_EQ(1, w.step->check_can_close(ins_btn_quit));
    EXPECT_EQ(0, stg.analytics_allowed);

    tick_consent();   // untick: still nothing
    EXPECT_EQ(0, see_eula_consent_shown());
    EXPECT_EQ(1, w.step->check_can_close(ins_btn_continue));
    EXPECT_EQ(0, stg.analytics_allowed);

    tick_consent();
    EXPECT_EQ(1, stg.analytics_allowed);
    tick_consent();
    EXPECT_EQ(0, stg.analytics_allowed);
}

// The menus build one agreement page per product: a choice made on one is
// the choice every other shows and keeps.
TEST_F(EulaStep, ADecisionOnOnePageIsTheDecisionOfEveryPage)
{
    one_step_wizard<see_eula> full;
    page(w.step);
    tick_consent();   // no, on the first page
    ASSERT_EQ(0, stg.analytics_allowed);

    page(full.step);
    EXPECT_EQ(0, see_eula_consent_shown());
    EXPECT_EQ(1, full.step->check_can_close(ins_btn_continue));   // moving on keeps the no
    EXPECT_EQ(0, stg.analytics_allowed);

    StepTest::click(full.step, 250, 188);   // a click on the second page ticks its box
    EXPECT_EQ(1, stg.analytics_allowed);
    page(w.step);
    EXPECT_EQ(1, see_eula_consent_shown());
    tick_consent();   // and unticks it on the first again
    EXPECT_EQ(0, stg.analytics_allowed);
    EXPECT_EQ(1, w.step->check_can_close(ins_btn_continue));
    EXPECT_EQ(0, stg.analytics_allowed);
}

TEST_F(EulaStep, LearnMoreOpensTheAnalyticsPageAndTheStepStays)
{
    path_stub opener("xdg-open");
    const std::string host = UTL_get_lookup_host();
    UTL_set_lookup_host("127.0.0.1:8123");
    WIN_set_open_url(LIN_open_url);
    frame(710, 185, press);
    page(w.step);
    frame(710, 185, release);
    page(w.step);
    WIN_set_open_url(nullptr);
    UTL_set_lookup_host(host);
    EXPECT_EQ(std::vector<std::string>{"[http://127.0.0.1:8123/_lookup_10_/installer_about_analytics.html]"},
              opener.calls());
    EXPECT_EQ(wizard_target(w.step), went);
}

// What reaches a loopback collector: a session start for each tick, and for
// moving on with the box still ticked unless one was sent already.
class EulaSessions : public EulaStep {
protected:
    void SetUp() override
    {
        EulaStep::SetUp();
        ASSERT_TRUE(collector.running());
        UTL_analytics_set_collect_url(collector.base_url() + "collect");
        UTL_runloop_init();
        recorder = std::make_unique<ins_analytics_recorder>();
        g_analytics = recorder.get();
    }
    void TearDown() override
    {
        g_analytics = nullptr;
        recorder.reset();
        UTL_analytics_set_collect_url("");
        UTL_runloop_drain();
        UTL_runloop_shutdown();
        EulaStep::TearDown();
    }
    // Session starts the collector holds once everything queued went out.
    int sessions()
    {
        EXPECT_TRUE(eventually([&] {
            UTL_runloop_run(-1);
            return recorder->queued_hits() == 0;
        }));
        const http_reply all = loopback_http(collector.port(), "GET", "/__collected");
        const size_t at = all.body.find("\"count\": ");
        const int n = at == std::string::npos ? 0 : atoi(all.body.c_str() + at + 9);
        int starts = 0;
        for (int i = 0; i < n; ++i)
            starts += count_of(loopback_http(collector.port(), "GET", "/__collected/" + std::to_string(i)).body,
                               "Start_Session");
        return starts;
    }
    temp_dir root;
    mirror_server collector{root.path()};
    std::unique_ptr<ins_analytics_recorder> recorder;
};

TEST_F(EulaSessions, EachTickStartsASessionInItsFrame)
{
    page(w.step);
    EXPECT_EQ(0, sessions());
    tick_consent();   // off
    EXPECT_EQ(0, sessions());
    frame(250, 188, press);
    page(w.step);
    EXPECT_TRUE(recorder->session_started());   // in the frame of the tick
    EXPECT_EQ(1, sessions());
    frame(250, 188, release);
    page(w.step);
    tick_consent();   // off
    tick_consent();   // on again
    EXPECT_EQ(2, sessions());
    w.step->check_can_close(ins_btn_continue);   // already started: no second one for moving on
    EXPECT_EQ(2, sessions());
}

TEST_F(EulaSessions, MovingOnWithTheBoxTickedStartsTheSession)
{
    tick_agreement();
    page(w.step);
    EXPECT_EQ(0, sessions());
    EXPECT_EQ(1, w.step->check_can_close(ins_btn_continue));
    EXPECT_EQ(1, stg.analytics_allowed);
    EXPECT_EQ(1, sessions());
}

} // namespace
