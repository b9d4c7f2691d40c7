// Monitors, screen modes and the window settings: the mode list from an
// XRandR stand-in and from the real display, mode changes that fail, the
// synthetic environment, and the settings' own rules.
#include "display_fixture.h"

#include "test_support.h"

#include <X11/extensions/Xrandr.h>

using namespace halden_test;

namespace {

// XRandR and Xinerama as a test describes them.
class fake_queries final : public UTL_monitor_queries {
public:
    // The defaults describe one screen of 1920 x 1200 with both extensions present; a test changes
    // just the members it is about, even between two calls, since the answers are read afresh at
    // the time of the query.
    bool xinerama = true;
    int screen[4] = {0, 0, 1920, 1200};
    bool randr = true;
    std::vector<UTL_randr_size> sizes;
    int current_rate = 60;
    bool accept = true;
    std::vector<std::pair<int, int>> set_calls;   // (size index, rate)

    // With xinerama off the rectangle stays untouched and the answer is false, so the code under
    // test has to take its size from display_size instead.
    bool first_screen(int rect[4]) override
    {
        if (xinerama) std::copy(screen, screen + 4, rect);
        return xinerama;
    }
    // These figures differ from the 1920 x 1200 in screen, so a result of 2560 x 1440 shows that
    // it came from this query.
    void display_size(int* w, int* h, int* depth) override
    {
        *w = 2560;
        *h = 1440;
        *depth = 24;
    }
    bool randr_present() override { return randr; }
    void randr_sizes(std::vector<UTL_randr_size>& out, int* rate) override
    {
        out = sizes;
        *rate = current_rate;
    }
    // The request is recorded before it is answered, so a change refused through accept still
    // shows up in set_calls.
    bool randr_set(int index, int rate) override
    {
        set_calls.emplace_back(index, rate);
        return accept;
    }
};

// The mode before a change is kept in globals that outlive a test. The destructor zeroes them on
// the way out, also when an ASSERT leaves the test early, so a later test starts without a saved
// mode.
struct saved_original {
    ~saved_original() { original_width = original_height = original_hz = original_bpp = 0; }
};

std::vector<std::string> labels_of(const std::vector<monitor_res_struct>& modes)
{
    std::vector<std::string> out;
    for (const monitor_res_struct& m : modes) out.push_back(m.label);
    return out;
}

// The screen size the server reports now (Xlib's own figures are cached).
std::pair<int, int> server_screen_size()
{
    XRRScreenConfiguration* config = XRRGetScreenInfo(WIN_x11.dpy, RootWindow(WIN_x11.dpy, DefaultScreen(WIN_x11.dpy)));
    Rotation rotation = 0;
    SizeID id = XRRConfigCurrentConfiguration(config, &rotation);
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    // The size table belongs to config, so the two figures have to be copied out before the
    // configuration is freed.
    std::pair<int, int> size{sizes[id].width, sizes[id].height};
    XRRFreeScreenConfigInfo(config);
    return size;
}

} // namespace

TEST(MonitorModes, OfferedModesFromXRandR)
{
    window_settings_guard guard;
    fake_queries q;
    // Eight rates in five sizes give five entries after the default one. 800 x 600 is dropped for
    // its size and 43 hz for its rate, while the rates 0 and 1 give a label without a rate, and
    // the pair of them on 1280 x 720 gives one entry, not two.
    q.sizes = {{800, 600, {60}}, {1024, 768, {60, 75, 43}}, {1280, 1024, {60}},
               {1280, 720, {0, 1}}, {1152, 864, {0}}};
    UTL_set_monitor_queries(&q);
    std::vector<monitor_res_struct> modes;
    ZAZOVO_find_monitor_modes(modes);
    EXPECT_EQ((std::vector<std::string>{"Default Monitor Settings", "1024 x 768, 32 bit (60 hz)",
                                        "1024 x 768, 32 bit (75 hz)", "1280 x 1024, 32 bit (60 hz)",
                                        "1280 x 720, 32 bit", "1152 x 864, 32 bit"}),
              labels_of(modes));
    // Entry 0 is the default, so entry 2 is the second rate of 1024 x 768.
    EXPECT_EQ(75, modes[2].hz);
    EXPECT_EQ(32, modes[2].bpp);
    EXPECT_EQ(0, ZAZOVO_get_picked_mode(modes));

    ZAZOVO_set_picked_mode(3, modes);
    EXPECT_EQ(3, ZAZOVO_get_picked_mode(modes));
    // An index one past the end is ignored: the pick stays at 3.
    ZAZOVO_set_picked_mode(int(modes.size()), modes);
    EXPECT_EQ(3, ZAZOVO_get_picked_mode(modes));
    // The picked index is found by comparing the settings with the list. No entry has 85 hz, so
    // the answer is the list's size, 6, which callers must not use as an index.
    wins_hz_full = 85;
    EXPECT_EQ(int(modes.size()), ZAZOVO_get_picked_mode(modes));

    // Without XRandR the default entry is what remains. The same vector is passed again, so this
    // also shows that old entries are cleared and not added to.
    q.randr = false;
    ZAZOVO_find_monitor_modes(modes);
    EXPECT_EQ(1u, modes.size());
}

TEST(X11Monitors, RealXvfbOffersItsOneSize)
{
    window_settings_guard guard;
    WIN_initialize(0);
    std::vector<monitor_res_struct> modes;
    ZAZOVO_find_monitor_modes(modes);
    EXPECT_EQ((std::vector<std::string>{"Default Monitor Settings", "1280 x 1024, 32 bit"}), labels_of(modes));
    EXPECT_EQ(1, UTL_count_monitors());
    // The start values differ from the expected ones, so an output that was not written fails the
    // comparison.
    int x = -1, y = -1, w = 0, h = 0, bpp = 0, hz = -1;
    UTL_get_monitor_res(3, &x, &y, &w, &h, &bpp, &hz);   // every index reads the first screen
    EXPECT_EQ((std::vector<int>{0, 0, 1280, 1024, 24, 0}), (std::vector<int>{x, y, w, h, bpp, hz}));
}

TEST(X11Monitors, AFailedModeChangeLeavesTheScreenAsItWas)
{
    window_settings_guard guard;
    saved_original restore_saved;
    WIN_initialize(0);
    EXPECT_EQ(0, UTL_set_monitor_res(0, 1024, 768, 32, 60)) << "no such size";
    EXPECT_EQ((std::pair<int, int>{1280, 1024}), server_screen_size());
    // The saving comes before the size is looked up: the change above failed, and still the
    // figures are there for the restore below.
    EXPECT_EQ(1280, original_width) << "the mode before the first change is saved";
    EXPECT_EQ(1024, original_height);
    UTL_restore_monitor_res(0);
    EXPECT_EQ((std::pair<int, int>{1280, 1024}), server_screen_size());
}

TEST(MonitorModes, ModeChangesThroughXRandR)
{
    window_settings_guard guard;
    saved_original restore_saved;
    fake_queries q;
    // 1024 x 768 stands in the list twice, and 85 hz belongs to the second one. The search must
    // not stop at index 1, where the size fits but the rate does not.
    q.sizes = {{800, 600, {60}}, {1024, 768, {60, 75}}, {1024, 768, {85}}};
    q.current_rate = 75;
    UTL_set_monitor_queries(&q);

    EXPECT_EQ(1, UTL_set_monitor_res(0, 1024, 768, 32, 85)) << "the first size that has the rate";
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 85}}), q.set_calls);
    // Width, height and depth come from display_size, the rate from current_rate.
    EXPECT_EQ((std::vector<int>{2560, 1440, 75, 24}),
              (std::vector<int>{original_width, original_height, original_hz, original_bpp}));
    EXPECT_EQ(0, UTL_set_monitor_res(0, 1024, 768, 32, 50));
    q.accept = false;
    EXPECT_EQ(0, UTL_set_monitor_res(0, 800, 600, 32, 60)) << "a refused change is no success";
    q.set_calls.clear();

    // The saved mode was in no list entry until now. Restoring looks it up by size and rate and
    // finds index 3; accept is still false, but the request is recorded all the same.
    q.sizes.push_back({2560, 1440, {75}});
    UTL_restore_monitor_res(0);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{3, 75}}), q.set_calls);

    q.randr = false;
    stdout_capture out;
    EXPECT_EQ(0, UTL_set_monitor_res(0, 800, 600, 32, 60));
    EXPECT_EQ("Cannot set monitor res because xrandr is not available on the X server.\n", out.text());
}

TEST(MonitorModes, LeavingFullScreenRestoresOnlyAChosenMode)
{
    window_settings_guard guard;
    saved_original restore_saved;
    fake_queries q;
    q.sizes = {{1024, 768, {60}}, {2560, 1440, {60}}};
    UTL_set_monitor_queries(&q);

    wins_x_res_full = 1024;
    wins_y_res_full = 768;
    wins_hz_full = 60;
    ZAZOVO_go_full_screen(1);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 60}}), q.set_calls);
    ZAZOVO_go_full_screen(1);   // already on
    EXPECT_EQ(1u, q.set_calls.size());
    ZAZOVO_go_full_screen(0);
    // The mode saved on entering was 2560 x 1440 at 60 hz, which is index 1, so leaving asks for
    // that one.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 60}, {1, 60}}), q.set_calls) << "the saved mode";

    q.set_calls.clear();
    ZAZOVO_set_custom_monitor_res(1000, 700);
    ZAZOVO_go_full_screen(1);
    ZAZOVO_go_full_screen(0);
    // Requests for index 1, the saved mode, are allowed here; what must not appear is index 0, the
    // 1024 x 768 chosen earlier. An empty list passes too.
    for (const auto& call : q.set_calls) EXPECT_NE(0, call.first) << "a custom size changes no mode";
}

TEST(Monitors, SyntheticEnvironmentReplacesTheDisplay)
{
    window_settings_guard guard;
    // Four numbers describe a monitor: left, top, width and height. The second one begins at x
    // 1024, where the first one ends.
    const int rects[] = {0, 0, 1024, 768, 1024, 0, 800, 600};
    UTL_set_synthetic_monitor_environment(2, rects);
    EXPECT_EQ(2, UTL_count_monitors());
    struct res_case {
        const char* name;
        int monitor;
        std::vector<int> res;
    };
    const res_case cases[] = {
        {"second", 1, {1024, 0, 800, 600, 32, 60}},
        {"beyond the count answers monitor 0", 2, {0, 0, 1024, 768, 32, 60}},
        {"negative answers monitor 0", -1, {0, 0, 1024, 768, 32, 60}},
    };
    for (const res_case& c : cases) {
        SCOPED_TRACE(c.name);
        int x, y, w, h, bpp, hz;
        UTL_get_monitor_res(c.monitor, &x, &y, &w, &h, &bpp, &hz);
        EXPECT_EQ(c.res, (std::vector<int>{x, y, w, h, bpp, hz}));
    }
    // Callers may pass null for values they do not want; the check is that the call returns.
    UTL_get_monitor_res(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A synthetic monitor has no mode to change, so the request fails, and the list below offers
    // nothing but monitor 0's own size.
    EXPECT_EQ(0, UTL_set_monitor_res(0, 1024, 768, 32, 60));
    std::vector<monitor_res_struct> modes;
    ZAZOVO_find_monitor_modes(modes);
    EXPECT_EQ((std::vector<std::string>{"Default Monitor Settings", "1024 x 768, 32 bit (60 hz)"}), labels_of(modes));

    // A count of 0 ends the synthetic environment, so the queries set next are asked again.
    UTL_set_synthetic_monitor_environment(0, nullptr);
    fake_queries q;
    q.xinerama = false;
    UTL_set_monitor_queries(&q);
    int w = 0, h = 0;
    UTL_get_monitor_res(0, nullptr, nullptr, &w, &h, nullptr, nullptr);
    EXPECT_EQ((std::pair<int, int>{2560, 1440}), (std::pair<int, int>{w, h})) << "no Xinerama: the display";
}

TEST(WindowSettings, PreloadedWindowedSizeOutsideItsRangeFallsBack)
{
    window_settings_guard guard;
    struct size_case {
        int w, h, want_w, want_h;
    };
    // 600 x 9999 is kept as it is. The other two pairs are replaced as a whole by 1024 x 768, not
    // one side at a time.
    const size_case cases[] = {{500, 10000, 1024, 768}, {600, 9999, 600, 9999}, {10000, 599, 1024, 768}};
    for (const size_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        v10_window_config_prefs p{c.w, c.h, 1280, 1024, 0, 60, 0, 1, 2};
        ZAZOVO_preload_prefs_for_init(p);
        v10_window_config_prefs back{};
        ZAZOVO_get_prefs_for_current_config(&back);
        EXPECT_EQ(c.want_w, back.x_res_wind);
        EXPECT_EQ(c.want_h, back.y_res_wind);
        // The fallback is limited to the windowed size: the seven other settings come back as they
        // were preloaded.
        EXPECT_EQ((std::vector<int>{1280, 1024, 0, 60, 0, 1, 2}),
                  (std::vector<int>{back.x_res_full, back.y_res_full, back.is_full_screen, back.hz_full,
                                    back.sec_mon_inuse, back.use_vsync, back.alias_req}));
    }
    EXPECT_EQ(2, ZAZOVO_get_fsaa());
    EXPECT_EQ(1, ZAZOVO_get_vsync_all());
}
