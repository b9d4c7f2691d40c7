// The installer's frame, frame by frame on the recording GL table: the
// pacing, the bottom bar cut from the elements sheet, the progress bar, the
// step transitions the buttons and Return ask for, the language's sheet,
// a launch of the simulator that fails, and the preferences panel.
#include "../imui/imui_fixture.h"
#include "../imui/scripted_rounds.h"

#include "BTN_focus.h"
#include "clock_fixture.h"
#include "drawn_text.h"
#include "gl_recorder.h"
#include "texture_table_guard.h"
#include "UTL_app_info.h"
#include "UTL_http.h"
#include "UTL_translate.h"
#include "WIN_app.h"
#include "WIN_app_hooks.h"
#include "WIN_services.h"
#include "ZAZOVO_alert.h"
#include "ins_frame.h"
#include "ins_globals.h"
#include "ins_prefs.h"
#include "keys.h"
#include "test_support.h"
#include "wizard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace halden_test;

namespace {

// A step that writes each call into its wizard's list as "<name>.<call>";
// its page has its wizard's Back and Next unless the test changes it.
class test_step : public wizard_func {
public:
    test_step(wizard_collection* owner, std::string_view name, std::vector<std::string>& calls)
        : wizard_func(owner, name), calls(calls)
    {
    }
    wizard_target go(wizard_screen& s) override
    {
        calls.push_back(name + ".go");
        s.back = owner->prev_for_step(this);
        s.next = owner->next_for_step(this);
        s.show_prefs = 1;
        if (page) page(s);
        return answer.is_none() ? wizard_target(this) : answer;
    }
    wizard_func* open() override
    {
        calls.push_back(name + ".open");
        return this;
    }
    void close() override { calls.push_back(name + ".close"); }
    int check_can_close(ins_btn_type how) override
    {
        calls.push_back(name + ".check" + std::to_string(int(how)));
        return can_close;
    }

    std::vector<std::string>& calls;
    std::function<void(wizard_screen&)> page;
    wizard_target answer;   // none: the step stays
    int can_close = 1;
};

class test_wizard : public wizard_collection {
public:
    explicit test_wizard(std::vector<std::string> names) : wizard_collection(nullptr)
    {
        for (const std::string& n : names) step.push_back(add_step(std::make_unique<test_step>(this, n, calls)));
    }
    std::vector<std::string> calls;
    std::vector<test_step*> step;
};

// The main button in a frame, as ControlTest::frame takes it.
enum mouse : int { m_up = 0, m_press = 1, m_hold = 2, m_release = 3 };

// One frame's input: the pointer, the main button and the Return key.
struct input {
    float x = -100, y = -100;
    mouse button = m_up;
    bool ret = false;
};

// One drawn piece of the elements sheet: corners and texels.
struct sheet_piece {
    float left, right, bottom, top;
    float s1, s2, t1, t2;
    float alpha;
};

std::vector<int> g_sleeps;
void record_sleep(int ms)
{
    g_sleeps.push_back(ms);
}

std::vector<int> g_waits;
void record_wait(int ms)
{
    g_waits.push_back(ms);
}

std::vector<std::string> g_alert;
void keep_alert(const std::string& title, const std::string& text, const std::string& line3, const std::string&,
                ZAZOVO_alert_mode_t mode, const char*, int)
{
    g_alert = {title, text, line3, std::to_string(mode)};
}

class Frame : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        g_wizard = nullptr;   // never a step another test left behind
        saved_language = system_info->language;
        saved_mnw = mnw;
        system_info_writable.language = 0;
        auto* px = static_cast<unsigned char*>(std::malloc(16));   // the table takes it
        std::memset(px, 128, 16);
        tman.load_texture_mem_idx(tman_ref_background, 0x2, px, 2, 2, 1, "background");
        wins.cur_id = 0;
        wins.window_w = 800;
        wins.window_h = 600;
        ins_frame_reset();
        ins_frame.last_lang = 0;   // the blank sheet stands in for English's
        ins_frame.sleep_ms = record_sleep;
        ins_frame.wait_ms = record_wait;
        g_sleeps.clear();
        g_waits.clear();
        WIN_note_activity();   // the frame keeps its full pace until a test stills it
        xtim.smoothed_dt = 0.05f;
        mnw.return_pressed = 0;
        g_alert.clear();
        ZAZOVO_set_alert_presenter(keep_alert);
        system_info_writable.window_ready = true;
    }
    void TearDown() override
    {
        ZAZOVO_set_alert_presenter(nullptr);
        system_info_writable.window_ready = false;
        g_wizard = nullptr;
        WIN_reset_quit();
        ins_frame_reset();
        tman.unload_texture(tman_ref_background);
        TEX_reset_module_state();
        system_info_writable.language = saved_language;
        UTL_translate_setup_for_lang();
        mnw = saved_mnw;
        ControlTest::TearDown();
    }

    // Opens the step and forgets the calls so far.
    static void start_at(test_wizard& w, size_t index)
    {
        wizard_open(w.step[index]);
        w.calls.clear();
    }
    void run(const input& in)
    {
        frame(in.x, in.y, button_state(in.button));
        mnw.return_pressed = in.ret;
        rc.gl.clear();
        ins_app_update();
    }

    // What the frame drew from the elements sheet: the labels, and the bars
    // (several quads each) round them.
    std::vector<sheet_piece> pieces(bool labels, unsigned name = 0) const
    {
        if (!name) name = unsigned(tman.fetch_ref(tman_ref_elements)->gl_name);
        std::vector<sheet_piece> out;
        for (const gl_draw& d : rc.gl.draws()) {
            if (d.textures_2d[0] != name) continue;
            const std::vector<gl_vertex> v = emitted(d);
            sheet_piece p{1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f, 1e9f, -1e9f, v.at(0).color.at(3)};
            for (const gl_vertex& c : v) {
                p.left = std::min(p.left, c.position[0]);
                p.right = std::max(p.right, c.position[0]);
                p.bottom = std::min(p.bottom, c.position[1]);
                p.top = std::max(p.top, c.position[1]);
                p.s1 = std::min(p.s1, c.texcoord0[0] * 1024);
                p.s2 = std::max(p.s2, c.texcoord0[0] * 1024);
                p.t1 = std::min(p.t1, c.texcoord0[1]);
                p.t2 = std::max(p.t2, c.texcoord0[1]);
            }
            const bool label = v.size() == 4 && p.s2 < 960;   // the bars and panels lie right of the words
            if (label == labels && (labels || p.t1 >= 96.0f / 128)) out.push_back(p);
        }
        return out;
    }
    // The bar style drawn round a label, told by where its art lies on the sheet.
    static int bar_style(const sheet_piece& bar)
    {
        if (bar.s1 >= 975) return 12;
        if (bar.s1 >= 926) return 11;
        if (bar.s1 >= 877) return 13;
        return 0;
    }

    int saved_language = 0;
    struct mnw saved_mnw;
};

} // namespace

TEST_F(Frame, PacesTowardThirtyFramesASecond)
{
    struct row {
        float smoothed;
        int sleeps;   // 0: none
    };
    const row rows[] = {
        {0.01f, 23}, {0.0f, 33}, {0.029f, 4}, {0.03f, 0}, {0.05f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.smoothed);
        EXPECT_EQ(r.sleeps, ins_frame_pause_ms(r.smoothed));
        g_sleeps.clear();
        xtim.smoothed_dt = r.smoothed;
        ins_frame.paused = 0;   // no pause of its own yet
        ins_app_update();
        EXPECT_EQ(r.sleeps ? std::vector<int>{r.sleeps} : std::vector<int>{}, g_sleeps);
    }
}

// The clock's smoothed frame time holds the frame's own pauses: frames of
// work w settle at work plus pause near 33 ms, not at (33 + w) / 2.
TEST_F(Frame, WorkAndPauseSettleNearThirtyThreeMilliseconds)
{
    fake_clocks clocks;
    test_wizard w({"A"});
    start_at(w, 0);
    struct row {
        double work;   // seconds a frame takes without its pause
        double frame;  // milliseconds a frame takes once settled
    };
    for (const row r : {row{0.010, 33}, row{0.040, 40}}) {
        SCOPED_TRACE(r.work);
        xtim.xtim_update();   // from here on the clock runs on the fake time
        xtim.smoothed_dt = 0;
        ins_frame.paused = 0;
        ins_frame.paused_at_frame = xtim.frame_count;
        int pause = 0;
        for (int i = 0; i < 50; ++i) {   // the smoothing forgets 1/8 a frame
            clocks.advance(r.work + pause / 1000.0);
            xtim.xtim_update();
            WIN_set_quiet_us(0);   // a busy user: a slow run must not turn into the wait for events
            g_sleeps.clear();
            rc.gl.clear();
            ins_app_update();
            pause = g_sleeps.empty() ? 0 : g_sleeps.back();
        }
        EXPECT_NEAR(r.frame, r.work * 1000 + pause, 1.0);
    }
}

// A page that stands still lets the frame wait for events; a progress bar or
// a page that changed keeps the full pace.
TEST_F(Frame, AStillPageWaitsForEventsWhileABarOrAChangeKeepsThePace)
{
    test_wizard w({"A"});
    start_at(w, 0);
    std::string text = "Nothing moves.";
    float progress = -1;
    w.step[0]->page = [&](wizard_screen& s) {
        s.text = text;
        s.progress = progress;
    };
    xtim.smoothed_dt = 0.01f;
    run({});
    constexpr std::uint64_t still = 3000000;
    struct row {
        const char* what;
        std::string text;
        float progress;
        bool keeps_pace;   // the frame after it sleeps rather than waits
    };
    const row rows[] = {
        {"the same page", "Nothing moves.", -1, false},
        {"a progress bar", "Nothing moves.", 0.5f, true},
        {"the bar standing still", "Nothing moves.", 0.5f, true},
        {"the bar gone, the text the same", "Nothing moves.", -1, false},
        {"another text", "Something moved.", -1, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        WIN_set_quiet_us(still);
        text = r.text;
        progress = r.progress;
        g_sleeps.clear();
        g_waits.clear();
        run({});
        EXPECT_EQ(std::vector<int>{500}, g_waits);   // this frame's pause came before its page
        EXPECT_TRUE(g_sleeps.empty());
        g_waits.clear();
        xtim.smoothed_dt = 0.01f;
        ins_frame.paused = 0;
        run({});
        if (r.keeps_pace) {
            EXPECT_EQ(std::vector<int>{23}, g_sleeps);
            EXPECT_TRUE(g_waits.empty());
        } else {
            EXPECT_EQ(std::vector<int>{500}, g_waits);
        }
    }
}

TEST_F(Frame, WithoutAStepTheInstallerQuits)
{
    run({});
    EXPECT_TRUE(WIN_is_app_done());
}

TEST_F(Frame, BottomBarLabelsSitWhereTheLanguageCutsThem)
{
    struct label {
        float left, right, s1, s2;
    };
    struct row {
        const char* name;
        int language;
        int quit_width;
        label quit, options, go_back, next;
    };
    const row rows[] = {
        {"English", 0, 76, {30, 86, 0, 56}, {116, 202, 605, 691}, {550, 639, 56, 145}, {669, 770, 145, 246}},
        {"German", 2, 116, {30, 126, 0, 96}, {156, 253, 762, 859}, {580, 665, 96, 181}, {695, 770, 181, 256}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        system_info_writable.language = r.language;
        ins_frame.last_lang = r.language;   // the blank sheet stays
        test_wizard w({"A", "B", "C"});
        start_at(w, 1);
        run({});
        const std::vector<sheet_piece> got = pieces(true);
        ASSERT_EQ(4u, got.size());
        const label want[] = {r.quit, r.options, r.next, r.go_back};   // in the order they are drawn
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(want[i].left, got[i].left);
            EXPECT_FLOAT_EQ(want[i].right, got[i].right);
            EXPECT_NEAR(want[i].s1, got[i].s1, 0.01);
            EXPECT_NEAR(want[i].s2, got[i].s2, 0.01);
            EXPECT_FLOAT_EQ(12, got[i].bottom);
            EXPECT_FLOAT_EQ(34, got[i].top);
        }
        int width = 0;
        rc.gl.clear();
        interface_rect(30, 12, ir_quit, 1, &width, 1, ic_normal);
        EXPECT_EQ(r.quit_width, width);
    }
}

TEST_F(Frame, SheetButtonLookFollowsThePointerAndAPressIsReportedEvenWhenGreyed)
{
    struct row {
        const char* name;
        int enabled;
        interface_col_t look;
        input in;
        float v0, v1;
        int style;
        float alpha;
        int clicked;
    };
    const input outside{300, 300, m_up}, over{50, 20, m_up}, held{50, 20, m_hold},
        press{50, 20, m_press};
    const row rows[] = {
        {"normal", 1, ic_normal, outside, 0.359375f, 0.53125f, 11, 1, 0},
        {"greyed", 0, ic_greyed, outside, 0.359375f, 0.53125f, 13, 0.5f, 0},
        {"under the pointer", 1, ic_normal, over, 0, 0.171875f, 11, 1, 0},
        {"pressed", 1, ic_normal, held, 0.1796875f, 0.3515625f, 12, 1, 0},
        {"a press", 1, ic_normal, press, 0.1796875f, 0.3515625f, 12, 1, 1},
        {"greyed under a press", 0, ic_greyed, press, 0.359375f, 0.53125f, 13, 0.5f, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        frame(r.in.x, r.in.y, button_state(r.in.button));
        rc.gl.clear();
        EXPECT_EQ(r.clicked, interface_rect(30, 12, ir_quit, 1, nullptr, r.enabled, r.look));
        const std::vector<sheet_piece> labels = pieces(true), bars = pieces(false);
        ASSERT_EQ(1u, labels.size());
        EXPECT_FLOAT_EQ(r.v0, labels[0].t1);
        EXPECT_FLOAT_EQ(r.v1, labels[0].t2);
        EXPECT_FLOAT_EQ(r.alpha, labels[0].alpha);
        ASSERT_EQ(1u, bars.size());
        EXPECT_EQ(r.style, bar_style(bars[0]));
    }
}

TEST_F(Frame, FinalPageShowsQuitAtTheRightOnlyAndIgnoresReturn)
{
    test_wizard w({"A", "B"});
    start_at(w, 1);
    run({.ret = true});
    EXPECT_EQ(w.step[1], g_wizard);
    EXPECT_EQ((std::vector<std::string>{"B.go"}), w.calls);
    EXPECT_EQ(1, mnw.return_pressed) << "the key is left alone";
    const std::vector<sheet_piece> labels = pieces(true);
    ASSERT_EQ(2u, labels.size()) << "QUIT at the right and GO BACK";
    EXPECT_FLOAT_EQ(714, labels[0].left);
    EXPECT_FLOAT_EQ(770, labels[0].right);
    EXPECT_NEAR(0, labels[0].s1, 0.01);
    EXPECT_NEAR(56, labels[0].s2, 0.01);
    EXPECT_FLOAT_EQ(684, labels[1].right) << "GO BACK 10 left of it";

    run({740, 20, m_press});
    EXPECT_TRUE(WIN_is_app_done());
    EXPECT_EQ((std::vector<std::string>{"B.go", "B.go", "B.check2", "B.close"}), w.calls);
}

// Which control wins when several act, what the old step is asked and
// what it is told. Steps A, B, C; choice buttons lie at (500, 350) down.
TEST_F(Frame, TransitionsFollowTheControlsInTheirOrder)
{
    const input continue_click{720, 20, m_press}, back_click{600, 20, m_press}, quit_click{50, 20, m_press};
    const input choice_press{500, 350, m_press}, choice_release{500, 350, m_release};
    struct row {
        const char* name;
        size_t from;
        int answer;      // index of the step go answers; -1 itself
        int choice;      // index of the step the one choice button names; -1 no button
        int can_close;
        std::vector<input> inputs;
        int now;         // index of the current step afterwards
        bool quit;
        std::vector<std::string> calls;
    };
    const row rows[] = {
        {"CONTINUE", 0, -1, -1, 1, {continue_click}, 1, false, {"A.go", "A.check2", "A.close", "B.open"}},
        {"Return as CONTINUE", 0, -1, -1, 1, {{.ret = true}}, 1, false, {"A.go", "A.check2", "A.close", "B.open"}},
        {"go leaves unasked", 0, 2, -1, 1, {{}}, 2, false, {"A.go", "A.close", "C.open"}},
        {"a click beats go, unasked", 0, 2, -1, 1, {continue_click}, 1, false, {"A.go", "A.close", "B.open"}},
        {"refused", 0, -1, -1, 0, {continue_click}, 0, false, {"A.go", "A.check2"}},
        {"GO BACK beats Return", 1, -1, -1, 1, {{600, 20, m_press, true}}, 0, false,
         {"B.go", "B.check1", "B.close", "A.open"}},
        {"GO BACK", 1, -1, -1, 1, {back_click}, 0, false, {"B.go", "B.check1", "B.close", "A.open"}},
        {"Return beats a choice", 0, -1, 2, 1, {choice_press, {500, 350, m_release, true}}, 1, false,
         {"A.go", "A.go", "A.check2", "A.close", "B.open"}},
        {"a choice", 0, -1, 2, 1, {choice_press, choice_release}, 2, false,
         {"A.go", "A.go", "A.check2", "A.close", "C.open"}},
        {"QUIT", 0, -1, -1, 1, {quit_click}, 0, true, {"A.go", "A.check0", "A.close"}},
        {"QUIT refused", 0, -1, -1, 0, {quit_click}, 0, false, {"A.go", "A.check0"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_wizard w({"A", "B", "C"});
        test_step* from = w.step[r.from];
        if (r.answer >= 0) from->answer = w.step[size_t(r.answer)];
        if (r.choice >= 0) {
            test_step* to = w.step[size_t(r.choice)];
            from->page = [to](wizard_screen& s) {
                s.buttons = {"Choice"};
                s.button_targets = {to};
            };
        }
        from->can_close = r.can_close;
        start_at(w, r.from);
        for (const input& in : r.inputs) run(in);
        EXPECT_EQ(w.step[size_t(r.now)], g_wizard);
        EXPECT_EQ(r.quit, WIN_is_app_done());
        EXPECT_EQ(r.calls, w.calls);
        EXPECT_EQ(0, mnw.return_pressed) << "Return is consumed where it acts";
        WIN_reset_quit();
        reset_toolkit();
        g_wizard = nullptr;
    }
}

// The desktop's close box is QUIT of the step the next frame shows: asked
// once, after go, and passed on when go leaves by itself in that frame.
TEST_F(Frame, TheDesktopsCloseAsksTheStepAsQuitDoes)
{
    const WIN_app_hooks saved = WIN_get_app_hooks();
    ins_route_desktop_close();
    struct row {
        const char* name;
        int answer;      // index of the step go answers first; -1 itself
        int can_close;
        int frames;
        bool quit;
        std::vector<std::string> calls;
    };
    const row rows[] = {
        {"agreed", -1, 1, 1, true, {"A.go", "A.check0", "A.close"}},
        {"refused, and not asked again", -1, 0, 2, false, {"A.go", "A.check0", "A.go"}},
        {"go leaves: the next step is asked", 2, 1, 2, true, {"A.go", "A.close", "C.open", "C.go", "C.check0", "C.close"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_wizard w({"A", "B", "C"});
        if (r.answer >= 0) w.step[0]->answer = w.step[size_t(r.answer)];
        for (test_step* s : w.step) s->can_close = r.can_close;
        start_at(w, 0);
        WIN_get_app_hooks().desktop_close();
        EXPECT_FALSE(WIN_is_app_done());   // nothing ends before the step is asked
        for (int i = 0; i < r.frames; ++i) run({});
        EXPECT_EQ(r.quit, WIN_is_app_done());
        EXPECT_EQ(r.calls, w.calls);
        WIN_reset_quit();
        ins_frame.desktop_close = false;
        g_wizard = nullptr;
    }
    WIN_set_app_hooks(saved);
}

TEST_F(Frame, ProgressBarFillsItsShareOfTheTrough)
{
    struct row {
        float progress;
        std::vector<float> widths;   // trough and fill as drawn: even whole units
        bool text;
    };
    const row rows[] = {
        {0, {520, 20}, true},   // 4 % of the trough, 20.8 asked
        {1, {520, 520}, true},
        {0.5f, {520, 270}, true},
        {-0.5f, {}, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.progress);
        test_wizard w({""});   // a nameless step: the list draws nothing
        w.step[0]->page = [&r](wizard_screen& s) {
            s.progress = r.progress;
            s.progress_text = "Busy";
        };
        start_at(w, 0);
        run({});
        std::vector<float> widths;
        for (const auto& b : bars()) widths.push_back(b[1] - b[0]);
        ASSERT_EQ(r.widths.size(), widths.size());
        for (size_t i = 0; i < widths.size(); ++i) EXPECT_NEAR(r.widths[i], widths[i], 0.01) << i;
        if (!widths.empty()) {
            EXPECT_FLOAT_EQ(240, bars()[1][0]) << "the fill starts at the trough's left";
        }
        // the page text stays empty: font 0 draws the progress line only
        expect_text(r.text ? std::vector<line>{left("Busy", 242, 120)} : std::vector<line>{});
        g_wizard = nullptr;
    }
}

TEST_F(Frame, LanguageChangeReloadsTheSheetAfterTheFrameThatSawIt)
{
    EXPECT_EQ(8, ins_frame_state{}.last_lang);
    ins_frame.last_lang = 8;
    test_wizard w({"A", "B"});
    start_at(w, 0);
    run({});
    EXPECT_EQ("RESOURCE:elements_English.png", tman.fetch_ref(tman_ref_elements)->name);
    EXPECT_TRUE(g_alert.empty()) << testing::PrintToString(g_alert);

    system_info_writable.language = 2;   // as the preferences panel sets it
    const unsigned english = unsigned(tman.fetch_ref(tman_ref_elements)->gl_name);
    run({});
    const std::vector<sheet_piece> labels = pieces(true, english);
    ASSERT_FALSE(labels.empty());
    EXPECT_NEAR(96, labels[0].s2, 0.01) << "German cuts at once";
    EXPECT_EQ("RESOURCE:elements_German.png", tman.fetch_ref(tman_ref_elements)->name);
    EXPECT_EQ(2, ins_frame.last_lang);

    system_info_writable.language = 7;   // a language without a sheet of its own
    run({});
    EXPECT_EQ("RESOURCE:elements_English.png", tman.fetch_ref(tman_ref_elements)->name);
}

// A launch that cannot start: the user is told which executable and why, and
// the frame goes on from a step where the launch is not asked again at once.
TEST_F(Frame, FailedLaunchAlertsAndReturnsToAStep)
{
    const input choice_press{500, 350, m_press}, choice_release{500, 350, m_release};
    struct row {
        const char* name;
        std::vector<std::string> steps;
        size_t from;
        bool by_go;     // go answers the launch, else a choice button asks for it
        int now;        // index of the current step afterwards; -1 the installer quits
        std::vector<std::string> calls;
    };
    const row rows[] = {
        {"a choice returns to its page", {"A", "B"}, 0, false, 0, {"A.go", "A.go", "A.check2", "A.close", "A.open"}},
        {"go lands on the Back target", {"A", "B"}, 1, true, 0, {"B.go", "B.close", "A.open"}},
        {"go without a Back target quits", {"A", "B"}, 0, true, -1, {"A.go", "A.close"}},
    };
    temp_dir dir;
    dest_dir_path = dir.path() + "/";
    launch_app_name = "Halden-x86_64";
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_wizard w(r.steps);
        test_step* from = w.step[r.from];
        if (r.by_go)
            from->answer = wizard_target::launch();
        else
            from->page = [](wizard_screen& s) {
                s.buttons = {"Start"};
                s.button_targets = {wizard_target::launch()};
            };
        start_at(w, r.from);
        g_alert.clear();
        if (!r.by_go) run(choice_press);
        run(r.by_go ? input{} : choice_release);
        ASSERT_EQ(4u, g_alert.size());
        EXPECT_EQ(dest_dir_path + "Halden-x86_64", g_alert[1]);
        EXPECT_EQ(error_str(make_err(err_domain_errno, ENOENT)), g_alert[2]);
        EXPECT_EQ("1", g_alert[3]);
        EXPECT_EQ(r.now < 0, WIN_is_app_done());
        if (r.now >= 0) {
            EXPECT_EQ(w.step[size_t(r.now)], g_wizard);
        }
        EXPECT_EQ(r.calls, w.calls);
        WIN_reset_quit();
        reset_toolkit();
        g_wizard = nullptr;
    }
    dest_dir_path.clear();
    launch_app_name.clear();
}

TEST(InterfaceSheet, LanguageSheetsWithEnglishForTheRest)
{
    const char* const want[] = {"English", "French", "German", "Russian", "Italian", "Spanish", "English", "English"};
    for (int lang = -1; lang < 8; ++lang)
        EXPECT_EQ(std::string("RESOURCE:elements_") + want[lang < 0 ? 0 : lang] + ".png",
                  ins_interface_sheet(lang))
            << lang;

    gl_recorded_context gl;
    texture_table_guard table;
    for (const auto& [lang, sheet] : {std::pair{2, "German"}, {7, "English"}}) {
        ins_load_interface_sheet(lang);
        EXPECT_EQ(std::string("RESOURCE:elements_") + sheet + ".png", tman.get_path(tman_ref_elements));
        EXPECT_TRUE(tman.tex_loaded(tman_ref_elements));
        EXPECT_FALSE(tman.tex_err(tman_ref_elements));
        EXPECT_EQ(1024.0f, tman.tex_dx_vis(tman_ref_elements));
    }
}

TEST(LaunchCheck, OnlyAnExecutableFileCanBeStarted)
{
    temp_dir dir;
    write_file(dir / "plain", "#!/bin/sh\n");
    write_file(dir / "runs", "#!/bin/sh\n");
    chmod((dir / "runs").c_str(), 0755);
    chmod((dir / "plain").c_str(), 0644);
    struct row {
        const char* name;
        std::string path;
        int err;   // errno, 0 for none
    };
    const row rows[] = {
        {"missing", dir / "none", ENOENT},
        {"a folder", dir.path(), EISDIR},
        {"not executable", dir / "plain", EACCES},
        {"executable", dir / "runs", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.err ? make_err(err_domain_errno, r.err) : err_ok, ins_launch_check(r.path));
    }
}

// The panel pass by pass, the pointer in the panel's own units.
class PrefsPanel : public Frame {
protected:
    void SetUp() override
    {
        Frame::SetUp();
        saved_os = stg.target_os;
        UTL_get_proxy_host(saved_proxy);
        wins.start_win(ins_prefs_win);
    }
    void TearDown() override
    {
        stg.target_os = saved_os;
        UTL_set_proxy_host(saved_proxy);
        wins.start_win(0);
        Frame::TearDown();
    }
    void pass(const input& in = {})
    {
        frame(in.x, in.y, button_state(in.button));
        BTN_begin_focus_ring();
        rc.gl.clear();
        ins_prefs_pass();
    }
    // Keys between passes, as the platform hands them to the focused field.
    static void type(int character, int vkey, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            BTN_dispatch_to_focus(character, vkey, 8);
            BTN_dispatch_to_focus(character, vkey, 16);
        }
    }
    int saved_os = 0;
    std::string saved_proxy;
};

TEST_F(PrefsPanel, LanguagesLieInColumnsOfThree)
{
    struct row {
        int language;
        float x, y;
    };
    const row rows[] = {{1, 50, 230}, {2, 50, 210}, {3, 150, 250}, {5, 150, 230}, {0, 50, 250}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.language);
        pass({r.x, r.y + 3, m_press});
        EXPECT_EQ(r.language, system_info->language);
        pass();
    }
}

TEST_F(PrefsPanel, SystemListShowsNoChoiceForEverySystemAndStoresOnlyWhatIsPicked)
{
    // the system the closed list shows as chosen
    const auto shown = [this] {
        std::vector<std::string> out;
        for (const drawn_line& l : drawn_text(rc.gl, *font_from_enum(font_std), 0, 0))
            if (l.text == "Macintosh" || l.text == "Windows" || l.text == "Linux") out.push_back(l.text);
        return out;
    };
    stg.target_os = 0;   // "--os=ALL": no row names it
    pass();
    pass();
    EXPECT_EQ(0, stg.target_os);
    EXPECT_EQ(std::vector<std::string>{}, shown());
    mbar.picked_owner = 300 * 1024 + 250;   // the list's popup answered Windows, below its empty row
    mbar.picked_item = 2;
    pass();
    EXPECT_EQ(2, stg.target_os);
    pass();
    EXPECT_EQ(2, stg.target_os);
    EXPECT_EQ(std::vector<std::string>{"Windows"}, shown());
    mbar.picked_owner = 300 * 1024 + 250;   // Linux, the last of three rows now
    mbar.picked_item = 2;
    pass();
    EXPECT_EQ(3, stg.target_os);
}

TEST_F(PrefsPanel, ProxyFieldStoresItsTextUpTo255Characters)
{
    UTL_set_proxy_host("proxy.example:3128");
    pass();   // the field takes the focus at once
    type(8, TOLK_VK_BACK, 30);
    pass();
    std::string proxy = "unchanged";
    UTL_get_proxy_host(proxy);
    EXPECT_EQ("", proxy) << "cleared: no proxy";

    for (int round = 0; round < 30; ++round) {
        type('a', 'A', 10);
        pass();
    }
    UTL_get_proxy_host(proxy);
    EXPECT_EQ(std::string(255, 'a'), proxy);
}

TEST_F(PrefsPanel, RunsItsOwnRoundsUntilClosed)
{
    wins.start_win(0);
    scripted_rounds script;
    script.click_at(50, 213);   // German
    script.then([] { scripted_rounds::key(27, TOLK_VK_ESCAPE); });
    handle_prefs();
    EXPECT_FALSE(script.ran_out());
    EXPECT_EQ(2, system_info->language);
    EXPECT_EQ(0, wins.cur_id);
}
