// Every public setter and builder call that takes a size, offset, ratio,
// duration, gravity, range or count, fed NaN, both infinities, huge and
// negative values and zero, then laid out (and, for the timed ones, run
// through frames): what it stored reads back a number within its range, and
// no conversion inside meets a value it cannot hold (UndefinedBehaviorSanitizer
// stops test_widgets_asan at the first float-to-int overflow).
#include "controller_fixture.h"

#include "fake_font.h"
#include "gui_builder.h"
#include "gui_floating_window.h"
#include "gui_gesture_kinds.h"
#include "gui_image.h"
#include "gui_physics_spring.h"
#include "gui_scroller.h"
#include "gui_scrollbar.h"
#include "gui_slider.h"
#include "gui_transition_container.h"
#include "gui_widget_tree.h"
#include "pnl_table.h"
#include "pnl_table_content.h"
#include "recording_controller.h"
#include "table_fixture.h"
#include "widget_art.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace widgets_test;

namespace {

constexpr double k_inf = std::numeric_limits<double>::infinity();
// The finite values cover different limits: 3e9 is an ordinary float but larger than an int's
// 2147483647, 1e30 is far beyond any integer type, and -5 and 0 are harmless to convert but make
// no sense as a size or a duration.
const double k_wild[] = {std::nan(""), k_inf, -k_inf, 1e30, -1e30, 3e9, -3e9, -5, 0};

// Both ends are included, and NaN fails whatever the range.
bool within(double v, double lo, double hi)
{
    return !std::isnan(v) && lo <= v && v <= hi;
}

// Asks for 2000 by 3000, so inside the 300 by 200 scroller below the furthest scroll positions are
// 2000 - 300 = 1700 and 3000 - 200 = 2800.
class tall_leaf : public gui_widget {
public:
    tall_leaf() : gui_widget(nullptr, 0) {}
    void minimum_width(int& out) override { out = 2000; }
    void minimum_height(int, int& out) override { out = 3000; }
};

// A provider of scroll numbers as wild as the value asked for.
class wild_scroll : public gui_scrollbar_provider {
public:
    // Page, value and range all report the same wild number, so the scrollbar gets no sane figure
    // to fall back on.
    float get_page(int) override { return float(v); }
    float get_value(int) override { return float(v); }
    float get_range(int) override { return float(v); }
    void set_value(int, float) override {}
    double v = 0;
};

class no_rows : public rec_content {
public:
    no_rows() : rec_content(2, 0) {}
};

// The entries below reach the fixture through a WildNumbers reference. C++ refuses protected
// non-static members through a base class reference, even inside the derived test class, so
// screen_ctl and the data members are public. The static frames can stay protected because it is
// called without an object.
class WildNumbers : public controller_frame_test {
public:
    using controller_frame_test::screen_ctl;

protected:
    void SetUp() override
    {
        controller_frame_test::SetUp();
        // These names have to match the ones the slider and builder entries ask for.
        art.add("thumb.png", 20, 20);
        art.add("track.png", 100, 10);
        art.add("pic.png", 30, 40);
        style.main_font = &font;
    }
    // Sets the clock by hand in steps of a quarter second and runs one frame at each: frames(1, 3)
    // plays 1, 1.25 and 1.5. Callers move the start forward so that time never runs backwards
    // within an entry.
    static void frames(float from, int n)
    {
        for (int i = 0; i < n; ++i) {
            xtim.real_time = from + 0.25f * float(i);
            gui_widget_controller::LEGACY_do_widgets_per_frame();
        }
    }

public:
    halden_test::art_stand_in art;
    halden_test::fake_font font;
    gui_font_style_info style;
    halden_test::recording_controller provider;
};

struct entry {
    const char* name;
    std::function<void(WildNumbers&, double)> call;
};

TEST_F(WildNumbers, EveryNumericSetterAndBuilderCallHoldsWhatItIsGiven)
{
    // Each entry is run once per wild value and builds its own widgets. The fixture's art, font
    // and provider are shared by all the runs, so an entry that needs a particular provider state
    // sets it itself.
    const entry entries[] = {
        {"scroller scroll_to, scroll_by and set_value",
         [](WildNumbers&, double v) {
             // The scroller is a local and becomes the leaf's owner through set_parent, so the
             // leaf is deleted with it.
             gui_scroller s("", bkgnd_both_caps, 1, 1, 0, nullptr);
             (new tall_leaf())->set_parent(&s);
             const int b[4] = {0, 0, 300, 200};
             // Laid out once before any scrolling, so the scroller already knows its own size and
             // its content's. The pass is repeated after each call because the positions are
             // checked only once layout has dealt with them.
             gui_repack_recursive(&s, b);
             s.scroll_to(float(v), float(v));
             gui_repack_recursive(&s, b);
             EXPECT_TRUE(within(s.scroll_x, 0, 1700) && within(s.scroll_y, 0, 2800));
             // Opposite signs send the two axes in different directions for the same value.
             s.scroll_by(float(v), float(-v));
             gui_repack_recursive(&s, b);
             EXPECT_TRUE(within(s.scroll_x, 0, 1700) && within(s.scroll_y, 0, 2800));
             s.set_value(0, float(v));
             s.set_value(1, float(v));
             gui_repack_recursive(&s, b);
             EXPECT_TRUE(within(s.get_value(0), 0, 1700) && within(s.get_value(1), 0, 2800));
         }},
        {"scrollbar over a provider's numbers",
         [](WildNumbers& t, double v) {
             wild_scroll p;
             p.v = v;
             gui_scrollbar bar(1, &p, 1, nullptr, &g_pln_theme);
             bar.set_bounds(0, 0, 16, 300);
             int splits[4];
             // The splits are looked at only when the call says it filled them in, and then just
             // their order matters: they must never run backwards.
             if (bar.get_splits(splits)) {
                 EXPECT_LE(splits[0], splits[1]);
                 EXPECT_LE(splits[1], splits[2]);
             }
             (void)t;
         }},
        {"transition container request",
         [](WildNumbers&, double v) {
             gui_transition_container box(1, nullptr);
             auto* a = new gui_widget(nullptr, 0);
             auto* b = new gui_widget(nullptr, 0);
             box.init_contents({a, nullptr});
             xon_info_t info;
             info.kind = 13;
             info.duration = float(v);
             for (float& z : info.zoom_rect) z = float(v);
             box.queue_xon({b, nullptr}, info, nullptr);
             const int r[4] = {0, 0, 300, 200};
             // The clock goes from the start through half a second to two seconds, with a layout
             // pass at each time.
             for (float t : {0.0f, 0.5f, 2.0f}) {
                 xtim.real_time = t;
                 gui_repack_recursive(&box, r);
             }
             EXPECT_TRUE(within(box.get_xon_ratio(), 0, 1));
             // Work put off during the passes is run now, while box still exists and before a's
             // parent is looked at.
             gui_defer::do_all_deferred_work();
             // Once a has left the box nobody owns it, so it is deleted here. If it is still
             // inside, the box deletes it.
             if (!a->get_parent()) delete a;
         }},
        {"controller transitions",
         [](WildNumbers& t, double v) {
             auto a = t.screen_ctl("a");
             auto b = t.screen_ctl("b");
             gui_widget_controller::set_root_controller(a.get());
             gui_widget_controller::push_widget_controller_OBSOLETE(
                 b.get(), new gui_slide_transition(float(v), gui_slide_transition::mode_push, gui_slide_transition::dir_left),
                 new gui_flip_transition(float(v), true));
             frames(0, 3);
             gui_widget_controller::pop_widget_controller_OBSOLETE(b.get(), nullptr);
             frames(1, 3);
             // Written as a negation so that NaN, both infinities, zero and negative durations all
             // land here. For 1e30 and 3e9 seconds the transition may rightly still be playing, so
             // nothing is claimed about them.
             if (!(std::isfinite(v) && v > 0))
                 EXPECT_EQ(nullptr, gui_widget_controller::current_transition) << "no time to play: over at once";
             // The root is cleared before a and b go out of scope, so that it is not left pointing
             // at a destroyed controller.
             gui_widget_controller::set_root_controller(nullptr);
         }},
        {"window gravity, fade time and place",
         [](WildNumbers&, double v) {
             gui_floating_window_mgr mgr;
             gui_widget_controller::set_root_controller(&mgr);
             log_ctl client("w", nullptr);
             client.set_this_as_my_root_widget(new gui_widget(nullptr, 0));
             mgr.create_window(&client, 0, gui_window_style_framed, true);
             EXPECT_TRUE(mgr.set_window_gravity(&client, float(v), float(-v)));
             const int place[4] = {10, 10, 200, 150};
             mgr.set_window_position(&client, place);
             // Two layouts of different sizes, 640 by 480 and then 320 by 240, so the window is
             // placed again after a size change with the wild gravity in force.
             const int grow[4] = {0, 0, 640, 480}, shrink[4] = {0, 0, 320, 240};
             gui_repack_recursive(mgr.get_root_widget(), grow);
             gui_repack_recursive(mgr.get_root_widget(), shrink);
             // Hiding and showing take the wild duration through two different effects, with
             // frames run after each so that the timing is really computed.
             mgr.set_window_visible(&client, 0, gui_window_effect_fade, float(v));
             frames(0, 3);
             mgr.set_window_visible(&client, 1, gui_window_effect_zoom, float(v));
             frames(1, 3);
             mgr.destroy_window(&client);
             gui_widget_controller::set_root_controller(nullptr);
             gui_widget_controller::end_widgets_per_frame();   // the window's frame, given up
         }},
        {"widget opacity",
         [](WildNumbers&, double v) {
             gui_widget w(nullptr, 0);
             w.set_opacity(float(v));
             // Reads the widget's own value, so the check is on what set_opacity stored.
             EXPECT_TRUE(within(w.get_own_opacity(), 0, 1));
         }},
        {"slider value by the pointer",
         [](WildNumbers& t, double v) {
             // The slider has id 1, so it works on the provider's limits and value under that
             // index. Whatever the pointer position, the value written must stay within these
             // limits.
             t.provider.limits[1] = {0.0f, 1.0f};
             gui_slider s(1, &t.provider, "thumb.png", "track.png", "", "", false, 100, 0, false, nullptr, false);
             s.set_bounds(0, 0, 200, 20);
             s.set_value_by_mouse(float(v), float(v));
             EXPECT_TRUE(within(t.provider.values[1], 0, 1));
         }},
        {"drag recogniser's smoothing",
         [](WildNumbers&, double v) {
             gui_widget w(nullptr, 0);
             gui_gesture_drag_recognizer r(1, &w);
             // The ratio is set before the press and the drag, so it governs the whole gesture.
             // However wild it is, the smoothed x may not leave the range from 0 to the drag's 10.
             r.set_blend_ratio(float(v));
             click_event_info_t e;
             e.commit = 1;
             r.inform_click_down(e);
             e.x = 10;
             r.inform_click_drag(e);
             float loc[2];
             r.get_curr_finger_loc(0, loc);
             EXPECT_TRUE(within(loc[0], 0, 10));
         }},
        {"table column widths",
         [](WildNumbers& t, double v) {
             no_rows c;
             pnl_table table(&c, 18, nullptr, false, 0);
             table.set_column_width(0, float(v), float(v));
             table.set_column_width(1, 50, float(v));
             // The index is limited before the cast, which would itself be undefined for 1e30.
             // fmin and fmax ignore a NaN operand, so NaN ends up as 3, while -5 becomes -3: the
             // table is also given a negative column index.
             table.set_column_width(int(std::fmax(-3, std::fmin(v, 3))), float(v), 1);
             table.set_bounds(0, 0, 300, 100);
             table.rebuild_columns(300);
             (void)t;
         }},
        {"builder sizes, radii, alphas, ratios, counts and scales",
         [](WildNumbers& t, double v) {
             const float f = float(v);
             // The integer parameters cannot take v directly, since casting NaN or 1e30 to int is
             // undefined, so it goes through UTL_whole_int.
             const int n = UTL_whole_int(v);
             // The first round tries the wild numbers on their own, the second combines them with
             // an equally wild scale.
             for (float scale : {1.0f, f}) {
                 gui_builder b(&t.provider, &g_pln_theme, scale);
                 b.START_frame(gui_row_col::align_fill, gui_row_col::align_top, n, n, n, n, n, "");
                 b.PROP_add_decorator_clipped_rrect(f);
                 b.PROP_add_decorator_rounded_solid_bkgnd(1, 1, f);
                 b.PROP_add_decorator_solid_bkgnd(1, f);
                 b.START_grid(n);
                 b.ADD_spacer_h(n);
                 b.ADD_image_static("pic.png", pos_center, pos_center, f, false);
                 b.PROP_image_set_scale(f);
                 b.END_grid();
                 b.START_col(gui_row_col::align_fill, gui_row_col::align_top, "");
                 b.PROP_row_col_set_fill_ratio(f);
                 b.ADD_spacer_v(n);
                 b.ADD_detent_slider(2, f, "thumb.png", "track.png", "", false, f);
                 b.ADD_edit_text(3, font_std, gui_edit_single_line, n, false);
                 b.END_col();
                 b.END_frame();
                 b.finish();
                 const int screen[4] = {0, 0, 640, 480};
                 // The layout pass is what turns the stored sizes into bounds. It is skipped when
                 // the provider has no root widget.
                 if (gui_widget* root = t.provider.get_root_widget()) gui_repack_recursive(root, screen);
             }
         }},
        {"bindings' limits and values",
         [](WildNumbers&, double v) {
             float f = 0.5f;
             // Passing v and -v gives the limits in both orders over the whole list: 3e9 with
             // -3e9, and later -3e9 with 3e9. The unique_ptr frees the binding at the end of the
             // entry.
             std::unique_ptr<float_2_way_binding_provider<float>> fb(bind_float(&f, float(v), float(-v), 2, float(v)));
             fb->set_control_value(0, float(v));
             std::string text;
             // Nothing is compared in this entry. Asking for the text sends the stored value
             // through its formatting, where a bad conversion would show.
             fb->get_text(0, text);
             int i = 0;
             std::unique_ptr<int_2_way_binding_provider> ib(bind_int(&i, UTL_whole_int(v), UTL_whole_int(-v)));
             ib->set_control_value(0, float(v));
             ib->get_text(0, text);
             std::unique_ptr<ratio_2_way_binding_provider<float>> rb(bind_ratio(&f));
             rb->set_control_value(0, float(v));
             rb->get_text(0, text);
         }},
    };
    for (const entry& e : entries) {
        for (double v : k_wild) {
            // Names the entry and the value in any failure message, as the checks inside the
            // lambdas do not mention them.
            SCOPED_TRACE(std::string(e.name) + " with " + std::to_string(v));
            e.call(*this, v);
        }
    }
}

} // namespace
