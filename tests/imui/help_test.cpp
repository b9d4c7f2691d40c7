// The help tip and the pointer's shape, frame by frame: the cursor step runs
// on recording cursor operations, the tip's box and its text are read back
// from the recording GL table, and the cursor images are real PNG files in
// a temporary bitmaps folder. The image conversions run on their own.
#include "display_fixture.h"   // first: gtest before the X headers
#include "drawn_text.h"
#include "gl_recorder.h"

#include "OGL_font_table.h"
#include "TEX_png.h"
#include "UTL_app_info.h"
#include "WIN_ogl_window.h"
#include "help.h"
#include "OGL_legacy.h"
#include "OGL_sub_vbo.h"
#include "mbar.h"
#include "sheet_fixture.h"
#include "mnw.h"
#include "test_support.h"
#include "gui_event_dispatcher.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"
#include "wins.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

std::string num(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", double(v));
    return b;
}

std::vector<std::string> g_ops;
int g_hidden = 0;
unsigned long g_next_handle = 100;

const help_cursor_ops k_recording_ops = {
    [](int w, int h, int pad, const unsigned char*, int hx, int hy) {
        g_ops.push_back("create " + std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(pad) +
                        " hot " + std::to_string(hx) + "," + std::to_string(hy));
        return g_next_handle++;
    },
    [](unsigned long c) { g_ops.push_back("destroy " + std::to_string(c)); },
    [](unsigned long c) { g_ops.push_back("custom " + std::to_string(c)); },
    [] { g_ops.push_back("arrow"); },
    [] {
        g_ops.push_back("hide");
        ++g_hidden;
    },
    [] {
        g_ops.push_back("show");
        --g_hidden;
    },
    [] { return g_hidden == 0; },
};

using lines_t = std::vector<std::string>;

// A widget over the whole window offering a tip (empty: none) and a cursor
// shape (mc_default: none).
class offering_widget : public gui_widget {
public:
    offering_widget(std::string tip, mouse_cursor_type shape) : gui_widget(nullptr, 0), shape(shape)
    {
        help_tip = std::move(tip);
        set_bounds(0, 0, 1024, 768);
    }
    gui_event_result cursor_adjust(float, float, mouse_cursor_type* c) override
    {
        if (shape == mc_default) return gui_pass_it_up;
        *c = shape;
        return gui_ate_it;
    }
    mouse_cursor_type shape;
};

// The widget on a controller on top of the stack until the scope ends.
struct widget_on_screen {
    widget_on_screen(const std::string& tip, mouse_cursor_type shape)
    {
        controller.set_this_as_my_root_widget(new offering_widget(tip, shape));
        gui_widget_controller::controller_stack.push_back(&controller);
    }
    ~widget_on_screen() { gui_widget_controller::controller_stack.pop_back(); }
    gui_widget_controller controller{"help"};
};

class Help : public testing::Test {
protected:
    void SetUp() override
    {
        saved_bitmaps_ = app_info::instance()->bitmaps_folder;
        app_info::writable()->bitmaps_folder = bitmaps_.path();
        ASSERT_EQ(0, mkdir((bitmaps_ / "interface").c_str(), 0755));
        help_set_cursor_ops(&k_recording_ops);
        g_ops.clear();
        g_hidden = 0;
        saved_mnw_ = mnw;
        saved_time_ = xtim.real_time;
        // whatever frames earlier tests ran: no cached cursor, no held tip or input
        help.reset();
        mnw = decltype(mnw){};
        wins.cur_id = 0;
        wins.panel_x = wins.panel_y = 0;
        wins.window_w = 1024;
        wins.window_h = 768;
        mbar.open_menu = -1;
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        sheets_ = std::make_unique<sheets_guard>();
        OGL_legacy_forget_programs();   // made again on this recording, under names of its own
    }
    void TearDown() override
    {
        help.reset();
        help_set_cursor_ops(nullptr);
        app_info::writable()->bitmaps_folder = saved_bitmaps_;
        mnw = saved_mnw_;
        xtim.real_time = saved_time_;
        mbar.open_menu = -1;
        sheets_.reset();
        g_vbo.kill();
    }

    // One frame at real time `now` asking for `type`; what it printed.
    std::string frame(int type, float now = 0.0f, int screen = 0)
    {
        xtim.real_time = now;
        mnw.cursor_type = type;
        stdout_capture out;
        gl_.gl.clear();
        const size_t before = drawn_.size();
        help.mouse_help_per_wind(screen);
        note_tip_box(before);
        return out.text();
    }
    lines_t take_ops()
    {
        lines_t out;
        out.swap(g_ops);
        return out;
    }
    std::string image(const std::string& name) const { return bitmaps_ / ("interface/" + name + ".png"); }
    void write_image(const std::string& name, int w, int h)
    {
        std::vector<unsigned char> rgba(size_t(w * h * 4), 200);
        ASSERT_TRUE(write_png_to_disk(image(name), w, h, 4, rgba.data()));
    }

    // The toolkit's calls, then each line of text drawn as "text <text> at x y".
    lines_t seen() const
    {
        lines_t out = drawn_;
        for (const drawn_line& l : drawn_text(gl_.gl, *font_from_enum(font_std), wins.panel_x, wins.panel_y))
            out.push_back("text " + l.text + " at " + num(l.x) + " " + num(l.y));
        return out;
    }
    void forget()
    {
        drawn_.clear();
        gl_.gl.clear();
    }


    // The tip's box as the quads of the interface sheet span it, in panel
    // units, noted among the text calls where it was drawn.
    void note_tip_box(size_t at)
    {
        const std::vector<sheet_quad> q = sheet_quads(gl_.gl, sheets_->interface_name, 512, 512);
        if (q.empty()) return;
        float l = q[0].left, b = q[0].bottom, r = q[0].right, t = q[0].top, s1 = q[0].s1, s2 = q[0].s2;
        for (const sheet_quad& e : q) {
            l = std::min(l, e.left);
            b = std::min(b, e.bottom);
            r = std::max(r, e.right);
            t = std::max(t, e.top);
            s1 = std::min(s1, e.s1);
            s2 = std::max(s2, e.s2);
        }
        char line[160];
        std::snprintf(line, sizeof line, "tip box %g %g %g %g s %g-%g", double(l - wins.panel_x),
                      double(b - wins.panel_y), double(r - wins.panel_x), double(t - wins.panel_y), double(s1),
                      double(s2));
        drawn_.insert(drawn_.begin() + long(at), line);
    }

    std::unique_ptr<sheets_guard> sheets_;
    temp_dir bitmaps_;
    std::string saved_bitmaps_;
    struct mnw saved_mnw_;
    float saved_time_ = 0;
    lines_t drawn_;
    gl_recorded_context gl_;
};

} // namespace

TEST_F(Help, WithoutImagesEveryTypeIsTheArrowAndOneAndTwoHideThePointer)
{
    std::string printed;
    lines_t want;
    for (int type = 1; type <= 24; ++type) {
        printed += frame(type);
        if (type == 1) want.push_back("hide");
        if (type == 3) want.push_back("show");
        if (type >= 3) want.push_back("custom 0");   // a handle of 0: the default arrow
    }
    printed += frame(0);
    want.push_back("arrow");
    printed += frame(25);   // outside the types: no cache entry, the arrow
    want.push_back("arrow");
    EXPECT_EQ(want, take_ops());
    EXPECT_EQ("", printed);
    EXPECT_EQ(23u, help.cursor_cache.size());
}

TEST_F(Help, AnImageLoadsOnceAndAMissingOneIsNotLookedForAgain)
{
    write_image("mc_rot1", 32, 24);
    write_image("mc_handle_dragging", 24, 30);
    const std::string printed = frame(0);
    EXPECT_EQ("Loading " + image("mc_rot1") + " for the first time\n" + "Loading " + image("mc_handle_dragging") +
                  " for the first time\n",
              printed);
    EXPECT_EQ((lines_t{"create 32x24+0 hot 31,14", "create 24x30+0 hot 12,18"}), take_ops());

    write_image("mc_rot2", 16, 16);   // too late: looked for once at the first frame
    std::string later = frame(mc_rot1) + frame(mc_rot2) + frame(mc_rot1);
    EXPECT_EQ("", later);
    EXPECT_EQ((lines_t{"custom 100", "custom 0", "custom 100"}), take_ops());

    // the dragging image follows the first button, applied every frame
    mnw.mouse_held[0] = 1;
    later = frame(mc_handle) + frame(mc_handle);
    mnw.mouse_held[0] = 0;
    later += frame(mc_handle);
    EXPECT_EQ("", later);
    EXPECT_EQ((lines_t{"custom 101", "custom 101", "custom 0"}), take_ops());

    help.free_cursors();
    EXPECT_EQ((lines_t{"destroy 100", "destroy 101"}), take_ops());
}

TEST_F(Help, AnUnchangedTypeTouchesNoCursor)
{
    frame(mc_rot3);
    frame(mc_hidden);
    take_ops();
    frame(mc_hidden);
    frame(mc_hidden);
    EXPECT_EQ(lines_t{}, take_ops());
    frame(mc_rot3);
    frame(mc_rot3);
    EXPECT_EQ((lines_t{"show", "custom 0"}), take_ops());
}

TEST_F(Help, MenusAndPseudoWindowsForceTheVisibleArrow)
{
    frame(mc_hidden);
    mbar.open_menu = 0;
    frame(mc_hidden);
    EXPECT_EQ((lines_t{"hide", "show", "arrow"}), take_ops());
    EXPECT_EQ(0, mnw.cursor_type);
    mbar.open_menu = -1;

    frame(mc_rot1);
    take_ops();
    frame(mc_rot1, 0, wins_alert_id);
    EXPECT_EQ(lines_t{"arrow"}, take_ops());
    EXPECT_EQ(0, mnw.cursor_type);
}

TEST_F(Help, TheDispatchersCursorWins)
{
    widget_on_screen shown("", mc_splitter_h);
    frame(mc_rot1);
    EXPECT_EQ(lines_t{"custom 0"}, take_ops());
    EXPECT_EQ(int(mc_splitter_h), mnw.cursor_type);
}

namespace {
// The box and the text's call for a tip whose left and bottom edges are x
// and y, h high: the help-tip panel around (x - 10, y - 10), 420 x h + 20.
lines_t tip_calls(int x, int y, int h, const std::string& text)
{
    return {"tip box " + std::to_string(x - 19) + " " + std::to_string(y - 24) + " " + std::to_string(x + 419) + " " +
                std::to_string(y + h + 14) + " s 304-404",
            "text " + text + " at " + std::to_string(x + 3) + " " + std::to_string(y + h - 11)};
}
} // namespace

TEST_F(Help, TipHeightFollowsItsLengthWithinItsLimits)
{
    struct row {
        size_t bytes;
        int height;
    };
    for (const row& r : {row{120, 60}, row{1000, 220}, row{3000, 300}}) {
        SCOPED_TRACE(r.bytes);
        forget();
        help.shown_tip = k_undef_msg;
        mnw.mouse_x = 100;
        mnw.mouse_y = 100;
        help.pending_tip = std::string(r.bytes, 'x');
        frame(0, 5.0f);
        const lines_t s = seen();
        ASSERT_LE(3u, s.size()) << "the box and wrapped lines of text";
        EXPECT_EQ(tip_calls(10, 115, r.height, "")[0], s[0]);
        EXPECT_EQ(0u, s[1].find("text xxx")) << s[1];
        EXPECT_NE(std::string::npos, s[1].find(" at 13 " + std::to_string(115 + r.height - 11))) << s[1];
    }
}

TEST_F(Help, TipStaysInsideTheWindow)
{
    struct row {
        const char* name;
        float px, py, panel_x, panel_y;
        int x, y;
    };
    const row rows[] = {
        {"near the left edge", 100, 100, 0, 0, 10, 115},
        {"near the right edge", 1000, 100, 0, 0, 585, 115},   // 1000 - 415 is below 1024 - 410
        {"past the right edge", 1100, 100, 0, 0, 614, 115},
        {"near the top", 500, 740, 0, 0, 85, 688},             // 768 - 20 - 60
        {"below the bottom", 500, -50, 0, 0, 85, 10},
        {"panel moved in", 50, -30, 100, 40, -90, -15},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        forget();
        help.shown_tip = k_undef_msg;
        wins.panel_x = r.panel_x;
        wins.panel_y = r.panel_y;
        mnw.mouse_x = r.px;
        mnw.mouse_y = r.py;
        help.pending_tip = "tip";
        frame(0, 5.0f);
        EXPECT_EQ(tip_calls(r.x, r.y, 60, "tip"), seen());
    }
}

TEST_F(Help, TipShowsAfterARestKeepsItsTextAndGoesOnTheNextMove)
{
    mnw.last_mouse_activity = 10.0f;
    mnw.mouse_x = 100;
    mnw.mouse_y = 100;
    const auto offer_and_frame = [&](const std::string& tip, float now) {
        forget();
        help.pending_tip = tip;
        frame(0, now);
        return seen();
    };
    EXPECT_EQ(lines_t{}, offer_and_frame("first", 10.5f));
    EXPECT_EQ(lines_t{}, offer_and_frame("first", 11.0f));   // one second is not yet more than one
    EXPECT_EQ(tip_calls(10, 115, 60, "first"), offer_and_frame("first", 11.1f));
    EXPECT_EQ(tip_calls(10, 115, 60, "first"), offer_and_frame("second", 11.2f));
    EXPECT_EQ(tip_calls(10, 115, 60, "first"), offer_and_frame("", 11.3f));
    EXPECT_EQ("", help.pending_tip);

    mnw.last_mouse_activity = 11.4f;   // a move or a press
    EXPECT_EQ(lines_t{}, offer_and_frame("second", 11.4f));
    EXPECT_EQ(k_undef_msg, help.shown_tip);
    EXPECT_EQ(tip_calls(10, 115, 60, "second"), offer_and_frame("second", 12.5f));
}

TEST_F(Help, TheDispatchersTipWins)
{
    widget_on_screen shown("from a widget", mc_default);
    help.shown_tip = k_undef_msg;
    mnw.mouse_x = 100;
    mnw.mouse_y = 100;
    help.pending_tip = "from a control";
    frame(0, 5.0f);
    EXPECT_EQ(tip_calls(10, 115, 60, "from a widget"), seen());
}

TEST(CursorImage, ArgbIsPremultipliedAndTopRowFirst)
{
    // stored bottom row first, with 4 pad bytes a row
    const unsigned char rgba[] = {
        255, 0, 0, 128,   255, 255, 255, 255, 9, 9, 9, 9,
        10, 20, 30, 0,    0, 0, 255, 255,    9, 9, 9, 9,
    };
    unsigned out[4] = {};
    WIN_cursor_argb(2, 2, 4, rgba, out);
    EXPECT_EQ(0x00000000u, out[0]);   // fully transparent: all zero
    EXPECT_EQ(0xFF0000FFu, out[1]);
    EXPECT_EQ(0x80800000u, out[2]);   // alpha 128, red 255 * 128 / 255 = 128
    EXPECT_EQ(0xFFFFFFFFu, out[3]);   // white and opaque stays so
}

TEST(CursorImage, TwoColourMasksByAlphaAboveHalf)
{
    // one row of ten pixels: the row needs two bytes
    std::vector<unsigned char> rgba(10 * 4, 0);
    const auto set = [&](int x, int r, int g, int b, int a) {
        rgba[size_t(x) * 4 + 0] = static_cast<unsigned char>(r);
        rgba[size_t(x) * 4 + 1] = static_cast<unsigned char>(g);
        rgba[size_t(x) * 4 + 2] = static_cast<unsigned char>(b);
        rgba[size_t(x) * 4 + 3] = static_cast<unsigned char>(a);
    };
    set(0, 255, 255, 255, 128);   // alpha 128: not in the mask
    set(1, 200, 100, 0, 129);     // foreground
    set(2, 100, 20, 20, 255);     // sum 140: foreground
    set(3, 40, 40, 40, 255);      // sum 120: background
    set(9, 0, 0, 0, 255);         // background, in the second byte
    WIN_cursor_bitmaps bits;
    ASSERT_TRUE(WIN_cursor_two_colour(10, 1, 0, rgba.data(), bits));
    EXPECT_EQ(2, bits.row_bytes);
    EXPECT_EQ(0x0E, bits.mask[0]);
    EXPECT_EQ(0x02, bits.mask[1]);
    EXPECT_EQ(0x06, bits.source[0]);
    EXPECT_EQ(0x00, bits.source[1]);
    EXPECT_EQ(150 * 257, bits.fore[0]);
    EXPECT_EQ(60 * 257, bits.fore[1]);
    EXPECT_EQ(10 * 257, bits.fore[2]);
    EXPECT_EQ(20 * 257, bits.back[0]);
    std::free(bits.source);
    std::free(bits.mask);
}

class X11Help : public Help {};

TEST_F(X11Help, OnAWindowOnlyAChangeReachesTheServer)
{
    window_settings_guard guard;
    WIN_initialize(0);
    WIN_ogl_window* w = WIN_ogl_window_create(0, 0, 320, 200, 320, 200, WIN_style_windowed, nullptr);
    ASSERT_NE(nullptr, w);
    help_set_cursor_ops(nullptr);   // the window layer's own operations
    write_image("mc_rot1", 32, 32);
    EXPECT_EQ("Loading " + image("mc_rot1") + " for the first time\n", frame(0));
    EXPECT_NE(0u, (help.cursor_cache[{mc_rot1, false}]));

    const auto requests_of = [&](int type) {
        const unsigned long before = NextRequest(WIN_x11.dpy);
        frame(type);
        return NextRequest(WIN_x11.dpy) - before;
    };
    EXPECT_NE(0u, requests_of(mc_rot1));
    EXPECT_EQ(0u, requests_of(mc_rot1));
    EXPECT_NE(0u, requests_of(mc_hidden));
    EXPECT_FALSE(WIN_cursor_is_visible());
    EXPECT_EQ(0u, requests_of(mc_hidden));
    EXPECT_NE(0u, requests_of(mc_handle));
    EXPECT_TRUE(WIN_cursor_is_visible());
    EXPECT_NE(0u, requests_of(mc_handle));   // again every frame
    EXPECT_NE(0u, requests_of(mc_default));
    EXPECT_EQ(0u, requests_of(mc_default));

    help.free_cursors();
    WIN_ogl_window_destroy(w);
    XSync(WIN_x11.dpy, False);
}
