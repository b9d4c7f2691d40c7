/*
 * These tests drive the command registry through its public calls and compare what it returns,
 * stores and passes on to a handler. Commands are addressed by index, and a fresh registry starts
 * with three, 0 to 2. Each test of the registry builds its own, while the clock in xtim and the
 * solo masks are shared by the whole process. A test that depends on time therefore sets the clock
 * before it sends a press or a hold.
 */
#include "cmnd.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using paths_t = std::vector<std::string>;

struct recording_handler : cmnd_handler {
    std::vector<std::string> calls;
    // -1 is a time no test expects, so a hold that never arrived cannot pass for one at time 0.
    float last_t = -1, last_dt = -1;
    void handle_press(cmnd_t c) override { calls.push_back("press " + std::to_string(c)); }
    void handle_hold(cmnd_t c, float t, float dt) override
    {
        calls.push_back("hold " + std::to_string(c));
        last_t = t;
        last_dt = dt;
    }
    void handle_release(cmnd_t c) override { calls.push_back("release " + std::to_string(c)); }
};

} // namespace

TEST(CommandRegistry, LookupPrefersAliasesThenExactPaths)
{
    cmnd_class r;
    // The exact match is case-sensitive, and an unknown name gives 0, which is also a valid index.
    EXPECT_EQ(1, r.get_cmnd_by_name("sim/operation/quit"));
    EXPECT_EQ(0, r.get_cmnd_by_name("sim/Operation/quit"));
    EXPECT_EQ(0, r.get_cmnd_by_name("not/registered"));
    r.alias_cmd("shot", 2);
    EXPECT_EQ(2, r.get_cmnd_by_name("shot"));
    r.alias_cmd("sim/operation/quit", 2); // an alias equal to a path wins over it
    EXPECT_EQ(2, r.get_cmnd_by_name("sim/operation/quit"));
}

TEST(CommandRegistry, HoldRateRisesFromOneToFourOverTheSecondSecond)
{
    struct row {
        float t, multiplier;
    };
    // Between one and two seconds the multiplier climbs by 3 per second: at 1.5 s it is 1 + 0.5 *
    // 3 = 2.5, so the rate is 2.5 * 0.02 = 0.05. The handler still gets the unscaled frame time.
    for (row w : {row{0.5f, 1.0f}, row{1.5f, 2.5f}, row{3.0f, 4.0f}}) {
        SCOPED_TRACE(w.t);
        cmnd_class r;
        recording_handler h;
        r.set_cmnd_handler(2, &h);
        // The press must be sent before the clock moves on, because the hold time is counted from
        // it.
        xtim.real_time = 10.0f;
        xtim.frame_dt = 0.02f;
        r.send_press(2, 0);
        xtim.real_time = 10.0f + w.t;
        r.send_hold(2, 0);
        EXPECT_FLOAT_EQ(w.multiplier * 0.02f, r.hold_rate);
        EXPECT_FLOAT_EQ(w.t, h.last_t);
        EXPECT_FLOAT_EQ(0.02f, h.last_dt);
    }
}

TEST(CommandRegistry, PressesCountAndReleaseAlwaysReachesTheHandler)
{
    cmnd_class r;
    recording_handler h;
    r.set_cmnd_handler(1, &h);
    xtim.real_time = 1.0f;
    r.send_press(1, 0);
    xtim.real_time = 2.0f;
    r.send_press(1, 0); // the first press time stays
    EXPECT_EQ(2, r.press_counts[1]);
    EXPECT_FLOAT_EQ(1.0f, r.first_press_times[1]);
    r.send_release(1, 0);
    r.send_release(1, 0);
    r.send_release(1, 0); // already 0: stays there, the handler still hears it
    EXPECT_EQ(0, r.press_counts[1]);
    EXPECT_EQ((paths_t{"press 1", "press 1", "release 1", "release 1", "release 1"}), h.calls);

    h.calls.clear();
    // The clock still reads 2 and the earlier first press was at 1, so a hold time of 0 shows that
    // a press from count 0 stores a new start.
    r.single_press(1, 0);
    EXPECT_EQ((paths_t{"press 1", "hold 1", "release 1"}), h.calls);
    EXPECT_FLOAT_EQ(0.0f, h.last_t);
    EXPECT_EQ(0, r.press_counts[1]);
}

TEST(CommandRegistry, IndexOutsideTheRegistryChangesNothing)
{
    cmnd_class r;
    recording_handler h;
    r.set_cmnd_handler(1, &h);
    // 3 is the first index past the end; setting a handler there must not grow the list.
    for (cmnd_t bad : {-1, 3, 1000}) {
        SCOPED_TRACE(bad);
        r.send_press(bad, 0);
        r.send_hold(bad, 0);
        r.send_release(bad, 0);
        r.single_press(bad, 0);
        r.set_cmnd_handler(bad, &h);
        EXPECT_FALSE(r.cmd_is_dynamically_created(bad));
    }
    EXPECT_TRUE(h.calls.empty());
    EXPECT_EQ(3, r.count());
    EXPECT_EQ((std::vector<int>{0, 0, 0}), r.press_counts);
    EXPECT_EQ(3u, r.handlers.size());
}

TEST(CommandRegistry, TabCompletionFilterAndChildren)
{
    cmnd_class r;
    struct completion {
        const char* in;
        bool ok;
        const char* out;
    };
    // Completion stops where the matching paths part, and a text without a match stays as it was.
    for (completion c : {completion{"sim/op", true, "sim/operation/"},
                         completion{"sim/operation/q", true, "sim/operation/quit"},
                         completion{"", true, "sim/"}, completion{"xyz", false, "xyz"}}) {
        SCOPED_TRACE(c.in);
        std::string text = c.in;
        EXPECT_EQ(c.ok, r.tab_complete_cmnd(text));
        EXPECT_EQ(c.out, text);
    }

    // The old entry shows that the result list is replaced. Words match in any case, all of them
    // must occur, and blanks alone let every command through.
    paths_t out{"stale"};
    r.get_cmnds_by_filter("OPERATION quit", out);
    EXPECT_EQ((paths_t{"sim/operation/quit"}), out);
    r.get_cmnds_by_filter("s", out);
    EXPECT_EQ((paths_t{"sim/none/none", "sim/operation/quit", "sim/operation/screenshot"}), out);
    r.get_cmnds_by_filter(" \t\n", out);
    EXPECT_EQ(3u, out.size());

    struct children {
        const char* prefix;
        paths_t want;
    };
    // A child is the rest of a path up to and including its next slash, listed once: quit and
    // screenshot share "operation/". The prefix may end inside a name.
    for (const children& c : {children{"", {"sim/"}}, children{"sim/", {"none/", "operation/"}},
                              children{"sim/operation/", {"quit", "screenshot"}},
                              children{"sim/operation/quit", {}}, children{"sim/op", {"eration/"}},
                              children{"sim", {"/"}}, children{"sim/operation/sc", {"reenshot"}}}) {
        SCOPED_TRACE(c.prefix);
        r.get_cmds_in_path(c.prefix, out);
        EXPECT_EQ(c.want, out);
    }
}

TEST(CommandRegistry, CommandsAddedAtRunTime)
{
    cmnd_class r;
    // A path that is already registered is accepted again and gets the next index.
    EXPECT_EQ(3, r.add_cmd("sim/operation/quit", "Again."));
    EXPECT_EQ(1, r.get_cmnd_by_name("sim/operation/quit")); // lookups find the first
    EXPECT_EQ(std::vector<cmnd_t>{3}, r.get_dynamically_created_commands());
    EXPECT_TRUE(r.cmd_is_dynamically_created(3));
    EXPECT_FALSE(r.cmd_is_dynamically_created(0));
    r.try_all_desc_translations();
}

TEST(CommandRegistry, SoloMasksKeepOnlyExceptions)
{
    auto& s = s_solo_flag_helper;
    solo_one_cmnd(2, 1);
    EXPECT_EQ((std::map<cmnd_t, int>{{2, 1}}), s.exceptions);
    solo_all_cmnds(1);
    EXPECT_EQ(1, s.default_mask);
    EXPECT_TRUE(s.exceptions.empty());
    // Clearing bit 1 leaves 0, which differs from the default of 1, so it has to be kept as an
    // exception.
    unsolo_one_cmnd(2, 1);
    EXPECT_EQ((std::map<cmnd_t, int>{{2, 0}}), s.exceptions);
    unsolo_all_cmnds(1);
    EXPECT_EQ(0, s.default_mask);
    EXPECT_TRUE(s.exceptions.empty());
}
