// The alert's window form, the save question and the loading screen: their
// text read back from the recording GL table, the window background and the
// progress bars from the interface sheet's quads, the button toolkit's
// stand-ins checked call by call. The main loop's rounds run on a scripted X connection: each
// round applies the next scripted event (a key, a click, a screen switch).
#include "UTL_app_info.h"
#include "UTL_translate.h"
#include "WIN_app.h"
#include "WIN_launch.h"
#include "ZAZOVO_alert_window.h"
#include "ZAZOVO_frame.h"
#include "ZAZOVO_loading.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "OGL_sub_vbo.h"
#include "OGL_viewport.h"
#include "OGL_font.h"
#include "OGL_font_table.h"
#include "OGL_text.h"
#include "clock_fixture.h"
#include "drawn_text.h"
#include "gl_recorder.h"
#include "BTN_buttons.h"
#include "ins_questions.h"
#include "sheet_fixture.h"
#include "keys.h"
#include "mnw.h"
#include "test_support.h"
#include "wins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace halden_test;

namespace {

using calls_t = std::vector<std::string>;

std::deque<std::function<void()>> g_script;
int g_pipe[2] = {-1, -1};
bool g_ran_out = false;
std::vector<std::string> g_opened;

int scripted_fd()
{
    return g_pipe[0];
}

// One scripted event a round; a modal loop that outlives its script is
// closed, so a test fails instead of hanging.
void scripted_events()
{
    if (g_script.empty()) {
        g_ran_out = true;
        wins.start_win(0);
        return;
    }
    g_script.front()();
    g_script.pop_front();
}

void press(int key)
{
    keys.handle_key(key, key, tolk_DownFlag);
}

// The pointer goes to (x, y) of the panel and the main button goes down; the
// next round lets it go: a click on whatever button is drawn there.
void press_at(float x, float y)
{
    mnw.mouse_x = x;
    mnw.mouse_y = y;
    mnw.mouse_down_now[0] = 1;
}

void release()
{
    mnw.mouse_up_now[0] = 1;
}

void click_at(float x, float y)
{
    g_script.push_back([x, y] { press_at(x, y); });
    g_script.push_back(release);
}

void record_url(const std::string& url)
{
    g_opened.push_back(url);
}

class Modal : public testing::Test {
protected:
    void SetUp() override
    {
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        OGL_legacy_forget_programs();   // made again on this recording, under names of its own
        ASSERT_EQ(0, pipe(g_pipe));
        WIN_set_x_pump(WIN_x_pump{scripted_fd, scripted_events});
        WIN_set_open_url(record_url);
        wins.window_w = 1024;
        wins.window_h = 768;
        OGL_pix_specs(0);
        wins.start_win(wins_alert_id);
        alert_x = wins.panel_x;
        alert_y = wins.panel_y;
        wins.start_win(0);
        g_ran_out = false;
        g_opened.clear();
    }
    void TearDown() override
    {
        WIN_set_open_url(nullptr);
        WIN_set_x_pump(WIN_x_pump{});
        close(g_pipe[0]);
        close(g_pipe[1]);
        g_script.clear();
        WIN_reset_quit();
        btn_buttons.reset();
        g_vbo.kill();
        EXPECT_FALSE(g_ran_out) << "a modal loop outlived its script";
    }
    void alert(const std::string& line4, ZAZOVO_alert_mode_t mode = ZAZOVO_alert_notice)
    {
        ZAZOVO_alert_window("Disk full", "No room left.", "Free some space.", line4, mode, "src/x/y.cpp", 42);
    }

    // The first n lines of the alert's own text; the window's caption,
    // drawn first, is left out.
    std::vector<drawn_line> first_text(size_t n) const
    {
        std::vector<drawn_line> all = drawn_text(gl.gl, *font_from_enum(font_std), alert_x, alert_y);
        if (!all.empty() && all.front().text == "BE ADVISED") all.erase(all.begin());
        all.resize(std::min(all.size(), n));
        return all;
    }

    // How many frames drew this text (a button's label, for one).
    int frames_with(const std::string& text) const
    {
        int n = 0;
        for (const drawn_line& l : drawn_text(gl.gl, *font_from_enum(font_std), 0, 0)) n += l.text == text;
        return n;
    }

    fake_clocks clock;
    gl_recorded_context gl;
    sheets_guard sheets;   // the window background is cut from the interface sheet
    float alert_x = 0, alert_y = 0;   // the alert's panel
};

// The alert's lines from the top of its panel, one line height apart.
std::vector<drawn_line> lines_at(std::vector<std::string> texts)
{
    std::vector<drawn_line> out;
    float y = 215;
    for (const std::string& t : texts) {
        out.push_back({t, 20, y, {}});
        y = std::floor(y) - font_from_enum(font_std)->get_line_height();
    }
    return out;
}


} // namespace

TEST_F(Modal, NoticeDrawsItsLinesAndReturnCloses)
{
    mnw.mouse_x = 33;
    mnw.mouse_y = 44;
    g_script = {[] {}, [] { press(TOLK_VK_RETURN); }};
    alert("");
    const auto lines = lines_at({"Disk full", " ", "No room left.", " ", "Free some space.", " ", " "});
    EXPECT_EQ(lines, first_text(lines.size()));
    const std::vector<drawn_line> all = drawn_text(gl.gl, *font_from_enum(font_std), alert_x, alert_y);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ("BE ADVISED", all.front().text) << "the window's caption comes first";
    EXPECT_EQ(247, all.front().y);
    // a frame before each round: the third sees the Return of the second round
    EXPECT_EQ(3, frames_with("Understood"));
    EXPECT_EQ(0, wins.cur_id);   // the screen it found
    EXPECT_EQ(33.0f, mnw.mouse_x);
    EXPECT_EQ(44.0f, mnw.mouse_y);
    EXPECT_EQ(0, mnw.return_pressed);
    EXPECT_EQ("BE ADVISED", mnw.win_title);
}

TEST_F(Modal, ClickingTheButtonCloses)
{
    click_at(210, 18);
    alert("");
    EXPECT_EQ(0, wins.cur_id);
    EXPECT_TRUE(g_script.empty());
    EXPECT_EQ(3, frames_with("Understood"));   // press, release, the click seen
}

TEST_F(Modal, TheFourthLineRules)
{
    struct row {
        const char* name;
        std::string line4;
        std::vector<std::string> texts;   // after the three lines and their spacers
        calls_t tail;                     // after the frame
    };
    const row rows[] = {
        {"a bracketed label names the button", "[ Retry ]", {" "}, {"Retry"}},
        {"five characters are text", "[ X ]", {"[ X ]", " "}, {"Understood"}},
        {"the bare scheme is text", "http://", {"http://", " "}, {"Understood"}},
        {"an address adds Learn More", "http://support.example.invalid/disk", {" "},
         {"Learn More", "Understood"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        gl.gl.clear();
        g_script = {[] { press(TOLK_VK_ESCAPE); }};
        alert(r.line4);
        for (const std::string& button : r.tail) EXPECT_LE(1, frames_with(button)) << button;
        std::vector<std::string> texts = {"Disk full", " ", "No room left.", " ", "Free some space.", " "};
        texts.insert(texts.end(), r.texts.begin(), r.texts.end());
        const auto lines = lines_at(texts);
        EXPECT_EQ(lines, first_text(lines.size()));
        EXPECT_EQ(0, wins.cur_id);
    }
}

// The button, alone or beside Learn More, lies wholly below the panel of
// the lines, clear of the panel's border: none of its art overlaps the
// panel's (told apart on the interface sheet: the panel's tiles lie in
// columns 203 to 303 and rows 358 to 458, the push button's in rows 486 to 512).
TEST_F(Modal, TheButtonStaysClearOfThePanelsBorder)
{
    for (const std::string line4 : {"", "http://support.example.invalid/disk"}) {
        SCOPED_TRACE(line4);
        gl.gl.clear();
        g_script = {[] { press(TOLK_VK_ESCAPE); }};
        alert(line4);
        float panel_bottom = 1e9f, panel_top = -1e9f, button_top = -1e9f;
        int buttons = 0;
        for (const sheet_quad& q : sheet_quads(gl.gl, sheets.interface_name, 512, 512)) {
            if (q.s1 >= 203 && q.s2 <= 303 && q.t1 >= 358 && q.t2 <= 458) {
                panel_bottom = std::min(panel_bottom, q.bottom);
                panel_top = std::max(panel_top, q.top);
            } else if (q.t1 >= 486 && q.t2 <= 512) {
                button_top = std::max(button_top, q.top);
                ++buttons;
            }
        }
        ASSERT_LT(panel_bottom, panel_top) << "no panel drawn";
        ASSERT_GT(buttons, 0) << "no button drawn";
        EXPECT_LE(button_top, panel_bottom);
    }
}

TEST_F(Modal, LearnMoreOpensTheAddressAndCloses)
{
    click_at(140, 18);
    alert("http://support.example.invalid/disk");
    EXPECT_EQ(std::vector<std::string>{"http://support.example.invalid/disk"}, g_opened);
    EXPECT_EQ(0, wins.cur_id);
    EXPECT_EQ(0, mnw.return_pressed);
}

TEST_F(Modal, LearnMoreRunsTheDesktopOpenerWithTheAddress)
{
    path_stub opener("xdg-open");
    WIN_set_open_url(LIN_open_url);   // as start-up installs it
    click_at(140, 18);
    alert("http://support.example.invalid/disk");
    EXPECT_EQ(std::vector<std::string>{"[http://support.example.invalid/disk]"}, opener.calls());
    EXPECT_EQ(0, wins.cur_id);
}

TEST_F(Modal, AssertionShowsItsLocationAndLeavesTheScreenUp)
{
    click_at(210, 18);
    alert("", ZAZOVO_alert_assert);
    const auto lines = lines_at({"Disk full", " ", "No room left.", " ", "Free some space.", " ", " ", "(y.cpp:42)"});
    EXPECT_EQ(lines, first_text(lines.size()));
    EXPECT_EQ(wins_alert_id, wins.cur_id);   // the stop follows; nothing is restored
}

TEST_F(Modal, AnotherScreenEndsTheLoopWithoutRestoring)
{
    wins.start_win(998);
    g_script = {[] { wins.start_win(993); }};
    alert("");
    EXPECT_EQ(993, wins.cur_id);
}

TEST_F(Modal, TheQuitThatEndsTheMainLoopEndsTheAlertAndTheSaveQuestion)
{
    g_script = {[] { WIN_quit_app(); }};
    alert("");
    EXPECT_EQ(1, frames_with("Understood"));
    WIN_reset_quit();
    g_script = {[] { WIN_quit_app(); }};
    EXPECT_EQ(3, ZAZOVO_nuke_alert("Flight 1", 0));
}

TEST_F(Modal, TheLanguageChooserIgnoresEscape)
{
    const int saved = system_info->language;
    system_info_writable.language = 0;
    std::vector<int> languages;
    UTL_lang_get_languages(languages);
    ASSERT_GT(languages.size(), 1u);
    // the second radio button (at y 160) is pressed between Escape and Return
    g_script = {[] { press(TOLK_VK_ESCAPE); }, [] { press_at(185, 163); }, release, [] { press(TOLK_VK_RETURN); }};
    alert("-", ZAZOVO_alert_show);
    EXPECT_EQ(5, frames_with("Accept"));   // Escape closed nothing
    EXPECT_EQ(languages[1], system_info->language);
    EXPECT_EQ(0, wins.cur_id);
    system_info_writable.language = saved;
}

TEST_F(Modal, SaveQuestionAnswers)
{
    struct row {
        const char* name;
        int can_cancel;
        std::function<void()> event;
        int answer;
    };
    const row rows[] = {
        {"Save", 1, [] { press_at(OGL_measure_string("Save") / 2 + 20, 60); }, 1},
        {"Don't Save", 1, [] { press_at(OGL_measure_string("Don't Save") / 2 + 20, 25); }, 2},
        {"Cancel", 1, [] { press_at(300 - OGL_measure_string("Cancel") / 2 - 20, 25); }, 3},
        {"Escape cancels", 1, [] { press(TOLK_VK_ESCAPE); }, 3},
        {"closed from elsewhere", 0, [] { wins.start_win(0); }, 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        gl.gl.clear();
        wins.start_win(998);
        float panel_x = 0, panel_y = 0, panel_w = 0;   // the question's panel
        g_script = {[&] {
            panel_x = wins.panel_x;
            panel_y = wins.panel_y;
            panel_w = wins.panel_w;
            r.event();
        }, release};
        EXPECT_EQ(r.answer, ZAZOVO_nuke_alert("Flight 1", r.can_cancel));
        EXPECT_EQ(0, wins.cur_id);
        EXPECT_EQ(300, panel_w);
        EXPECT_LE(1, frames_with("Save"));
        EXPECT_EQ(r.can_cancel != 0, frames_with("Cancel") > 0);
        // the question is drawn on the panel it stood on, under the window's caption
        const auto text = drawn_text(gl.gl, *font_from_enum(font_std), panel_x, panel_y);
        ASSERT_LE(2u, text.size());
        EXPECT_EQ("SAY INTENTIONS", text[0].text);
        EXPECT_EQ((drawn_line{"Save changes to Flight 1 first?", 20, 126, {}}), text[1]);
    }
}

TEST_F(Modal, EscapeWithoutCancelAsksAgain)
{
    wins.start_win(0);
    g_script = {[] { press(TOLK_VK_ESCAPE); }};
    click_at(OGL_measure_string("Don't Save") / 2 + 20, 25);
    EXPECT_EQ(2, ZAZOVO_nuke_alert("Flight 1", 0));
}

TEST_F(Modal, TheAlertStartsFromAKnownGlState)
{
    gl.ctx.ctx.bound_framebuffer = 7;
    gl.ctx.ctx.scissor_enabled = 1;
    OGL_set_blend_func(ogl_blend_alpha);   // drawing under way in another mode
    gl.gl.clear();
    g_script = {[] { press(TOLK_VK_RETURN); }};
    alert("");
    EXPECT_EQ(30, gl.gl.count("glGetError"));
    const calls_t& c = gl.gl.calls();
    const auto at = std::find(c.begin(), c.end(), gl_call("glBindFramebufferEXT", GL_FRAMEBUFFER_EXT, 0u));
    ASSERT_NE(c.end(), at);
    EXPECT_EQ(calls_t({gl_call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA),
                       gl_call("glDisable", GL_SCISSOR_TEST), gl_call("glPolygonMode", GL_FRONT_AND_BACK, GL_FILL)}),
              calls_t(at + 1, at + 4));
    EXPECT_EQ(0u, gl.ctx.ctx.bound_framebuffer);
    EXPECT_EQ(0, gl.ctx.ctx.scissor_enabled);
    // the cache knows the mode the alert left, so asking for alpha again reaches GL
    OGL_set_blend_func(ogl_blend_alpha);
    const gl_fake_state& st = gl.gl.state;
    EXPECT_EQ((std::vector<GLenum>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}),
              (std::vector<GLenum>{st.blend_src, st.blend_dst, st.blend_src_alpha, st.blend_dst_alpha}));
}

// The engine's questions, once start-up installed the window form, wait for
// a click on one of their buttons.
TEST_F(Modal, TheEnginesQuestionsAnswerTheButtonClicked)
{
    ZAZOVO_alert_window_install();
    click_at(318, 48);
    EXPECT_EQ(ins_answer_act_folder, select_alert("/games/halden/Resources/plane.acf", 0));
    EXPECT_EQ(0, wins.cur_id);
    EXPECT_EQ(3, frames_with("OVERWRITE EVERY OLD FILE IN THIS DIRECTORY"));

    click_at(96, 31);
    EXPECT_EQ(0, abort_alert("Stop?", "Stop", "Stops now.", "Go on", "Goes on."));
    click_at(96, 56);
    EXPECT_EQ(1, abort_alert("Stop?", "Stop", "Stops now.", "Go on", "Goes on."));
    ins_set_modal_ui(nullptr);
    ZAZOVO_set_alert_presenter(nullptr);
}

// The loading screen paints a whole frame by itself; the bar follows the
// running count without progress values.
namespace {
// The bars drawn since the recorder was last cleared, each as its style
// (5 the track, 6 the fill, told apart by the left cap's texels), centre,
// y centre and width in panel units.
calls_t drawn_bars(gl_recorded_context& gl, const sheets_guard& sheets)
{
    // a bar starts at its left cap: s 112 for the track, 83 for the fill
    std::vector<std::vector<sheet_quad>> bars;
    for (const sheet_quad& q : sheet_quads(gl.gl, sheets.interface_name, 512, 512)) {
        if (q.s1 == 112 || q.s1 == 83 || bars.empty()) bars.emplace_back();
        bars.back().push_back(q);
    }
    calls_t out;
    for (const auto& quads : bars) {
        const sheet_quad &first = quads.front(), &last = quads.back();
        const float left = first.left - wins.panel_x, right = last.right - wins.panel_x;
        char line[120];
        std::snprintf(line, sizeof line, "BTN_frame1 %d %g %g %g", first.s1 == 112 ? 5 : 6,
                      double(left + right) / 2, double(first.bottom - wins.panel_y + 8), double(right - left));
        out.push_back(line);
    }
    gl.gl.clear();
    return out;
}
} // namespace

TEST(LoadingScreen, BandTextAndBar)
{
    gl_recorded_context gl;
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    sheets_guard sheets;
    const int saved_lights = plot_init_lights;
    wins.window_w = 1000;
    wins.window_h = 700;
    OGL_pix_specs(0);
    auto fill = [&] { return drawn_bars(gl, sheets).back(); };

    plot_init_lights = 0;   // no screen switch yet
    ZAZOVO_reset_show_init_count();
    ZAZOVO_show_init("Will init plugins.", nullptr);
    EXPECT_EQ(0, gl.gl.count("glDrawArrays") + gl.gl.count("glDrawElements"));

    wins.start_win(-1);   // the band then sits at the window's corner as it is
    ASSERT_EQ(1, plot_init_lights);
    gl.gl.clear();
    ZAZOVO_show_init("Will init plugins.", nullptr);
    OGL_font* font = font_from_enum(font_std);
    EXPECT_EQ((std::vector<drawn_line>{{"Will init plugins.", 10, 31, {}}}), drawn_text(gl.gl, *font, wins.panel_x, wins.panel_y));
    // the fill is drawn at a whole centre and an even width
    EXPECT_EQ((calls_t{"BTN_frame1 5 500 15 984", "BTN_frame1 6 18 15 20"}), drawn_bars(gl, sheets));
    // the first three calls (0, 1 and 2 %) show the least bar; the 101st the whole
    for (int i = 2; i <= 103; ++i) {
        ZAZOVO_show_init("x", nullptr);
        SCOPED_TRACE(i);
        const std::string bar = fill();
        if (i <= 3) {
            EXPECT_EQ("BTN_frame1 6 18 15 20", bar);
        }
        if (i == 4) {
            EXPECT_EQ("BTN_frame1 6 23 15 30", bar);
        }
        if (i >= 101) {
            EXPECT_EQ("BTN_frame1 6 500 15 984", bar);
        }
    }

    struct row {
        float progress;
        const char* bar;
    };
    const row rows[] = {{1.5f, "BTN_frame1 6 500 15 984"}, {-1.0f, "BTN_frame1 6 18 15 20"},
                        {0.5f, "BTN_frame1 6 254 15 492"}};
    for (const row& r : rows) {
        ZAZOVO_show_init("y", &r.progress);
        EXPECT_EQ(r.bar, fill()) << r.progress;
    }

    // on a screen with a panel the offsets take the panel origin back out
    wins.start_win(994);   // 420 x 260 at (290, 220)
    gl.gl.clear();
    const float half = 0.5f;
    ZAZOVO_show_init("z", &half);
    EXPECT_EQ((std::vector<drawn_line>{{"z", -280, -189, {}}}), drawn_text(gl.gl, *font, wins.panel_x, wins.panel_y));
    EXPECT_EQ("BTN_frame1 5 210 -205 984", drawn_bars(gl, sheets).front());

    g_vbo.kill();
    plot_init_lights = saved_lights;
    ZAZOVO_reset_show_init_count();
    wins.start_win(0);
}
