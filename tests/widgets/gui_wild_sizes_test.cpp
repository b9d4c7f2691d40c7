// Sizes, scales and ratios of any value through the screen builder and the
// widgets it makes: NaN, infinities and the ends of the int range become
// whole numbers held to a million points either way (NaN 0), never a plain cast, which
// UndefinedBehaviorSanitizer stops in test_widgets_asan. Also the detent
// slider whose spacing means no detents.
#include "gui_builder.h"
#include "gui_containers.h"
#include "gui_image.h"
#include "gui_row_col.h"
#include "gui_slider.h"
#include "gui_widget_tree.h"

#include "UTL_whole_int.h"

#include "recording_controller.h"
#include "widget_art.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using halden_test::recording_controller;

namespace {

// One NaN and one infinity serve the whole file as scale, length, picture scale, fill ratio and
// detent spacing. NaN compares false with everything, so the tests ask std::isnan before they pick
// the expected result.
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// The argument is a double, which holds both ends of the int range exactly, so the rows can sit
// right on the limits. Floats near 2^31 are 128 apart: the largest below the top is 2147483648 -
// 128 = 2147483520, which must come through unclamped.
TEST(WholeInt, HeldToTheIntRangeWithNaNAsZero)
{
    struct row {
        const char* name;
        double v;
        int want;
    };
    const row rows[] = {
        {"NaN", std::nan(""), 0},
        {"infinity", HUGE_VAL, INT_MAX},
        {"minus infinity", -HUGE_VAL, INT_MIN},
        {"just past the top", 2147483648.0, INT_MAX},
        {"the top", 2147483647.0, INT_MAX},
        {"the bottom", -2147483648.0, INT_MIN},
        {"past the bottom as a float", double(-3e9f), INT_MIN},
        {"the largest float below the top", double(2147483520.0f), 2147483520},
        {"a fraction truncates toward zero", -2.75, -2},
        {"and up", 2.75, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.want, UTL_whole_int(r.v));
    }
}

// The art is registered before each test, because the sliders and pictures are built from these
// names. The picture is 30 x 40, not square, so equal width and height after scaling show that
// both hit the limit.
class WildSizes : public testing::Test {
protected:
    void SetUp() override
    {
        art.add("thumb.png", 20, 20);
        art.add("track.png", 100, 10);
        art.add("pic.png", 30, 40);
    }
    halden_test::art_stand_in art;
    recording_controller ctl;
};

// The result starts at -1, so a widget that writes nothing does not pass for one whose minimum is
// 0.
int min_w(gui_widget* w)
{
    int out = -1;
    w->get_minimum_width(out);
    return out;
}

// The height is asked for at a fixed width of 100, as get_minimum_height takes the width first.
int min_h(gui_widget* w)
{
    int out = -1;
    w->get_minimum_height(100, out);
    return out;
}

// One size goes through padding, gap, bounds and both spacers and must give the same number in
// each. 101 at 1.5 is 151.5 and truncates to 151; 0 times infinity is NaN and so gives 0, not the
// limit.
TEST_F(WildSizes, EverySizeAndScaleTheBuilderTakes)
{
    struct row {
        const char* name;
        float scale;
        int size;
        int want;   // the size for the scale, held to the points a screen may have
    };
    const int most = int(gui_coordinate_limit);
    const row rows[] = {
        {"INT_MAX at scale 1", 1, INT_MAX, most},
        {"INT_MAX at scale 2", 2, INT_MAX, most},
        {"INT_MIN at scale 2", 2, INT_MIN, -most},
        {"any size at a scale of NaN", k_nan, 40, 0},
        {"any size at an infinite scale", k_inf, 40, most},
        {"any size at minus infinity", -k_inf, 40, -most},
        {"0 at an infinite scale", k_inf, 0, 0},
        {"an ordinary size", 1.5f, 101, 151},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        recording_controller c;
        gui_builder b(&c, &g_pln_theme, r.scale);
        b.START_row(gui_row_col::align_fill, gui_row_col::align_top, "r");
        b.PROP_row_col_set_padding(r.size, r.size, r.size, r.size, r.size);
        auto* row_col = dynamic_cast<gui_row_col*>(b.get_cur_widget());
        ASSERT_NE(nullptr, row_col);
        EXPECT_EQ(r.want, row_col->pad_left);
        EXPECT_EQ(r.want, row_col->gap);
        b.PROP_widget_set_bounds(r.size, r.size, r.size, r.size);
        // All four bounds were given the same size, so the one at index 2 stands for the rest.
        int bounds[4];
        row_col->get_bounds(bounds);
        EXPECT_EQ(r.want, bounds[2]);
        EXPECT_EQ(r.want, min_w(b.ADD_spacer_h(r.size)));
        EXPECT_EQ(r.want, min_h(b.ADD_spacer_v(r.size)));
        // the slider's minimum length is a float size of its own
        gui_slider* s = b.ADD_slider(1, "thumb.png", "track.png", "", false, float(r.size));
        // The slider and the picture are measured here just to run their conversions under the
        // sanitizer; their results are dropped. The next test checks the numbers.
        ASSERT_NE(nullptr, s);
        (void)min_w(s);
        gui_image* im = b.ADD_image_static("pic.png", pos_center, pos_center, 1, false);
        ASSERT_NE(nullptr, im);
        b.PROP_image_set_scale(r.scale);
        (void)min_w(im);
        (void)min_h(im);
        b.END_row();
        b.finish();
    }
}

// 3e38 is still a finite float, but multiplied by the picture's 30 or 40 it overflows, so finite
// and infinite values must end at the same limit.
TEST_F(WildSizes, SliderLengthsAndPictureScalesOfAnyValue)
{
    for (float v : {k_nan, k_inf, -k_inf, 3e38f, -3e38f}) {
        SCOPED_TRACE(v);
        gui_builder b(&ctl, &g_pln_theme, 1);
        b.START_row(gui_row_col::align_fill, gui_row_col::align_top, "r");
        gui_slider* h = b.ADD_slider(1, "thumb.png", "track.png", "", false, v);
        gui_slider* vert = b.ADD_slider(2, "thumb.png", "track.png", "", true, v);
        gui_image* im = b.ADD_image_static("pic.png", pos_center, pos_center, 1, false);
        b.PROP_image_set_scale(v);
        const int hw = min_w(h), vh = min_h(vert), iw = min_w(im), ih = min_h(im);
        const int most = int(gui_coordinate_limit);
        // NaN needs its own check, since v < 0 is false for it and it would fall into the branch
        // that expects the limit. For NaN and negative lengths the test asks no exact minimum,
        // just one that is not negative.
        if (std::isnan(v) || v < 0) {
            EXPECT_LE(0, hw);
            EXPECT_LE(0, vh);
        } else {
            EXPECT_EQ(most, hw);
            EXPECT_EQ(most, vh);
        }
        EXPECT_EQ(std::isnan(v) ? 0 : v > 0 ? most : -most, iw);
        EXPECT_EQ(iw, ih);
        b.END_row();
        b.finish();
    }
}

// The odd ratio is tried in a row beside a child of ratio 1, and in a column where it is set
// before both spacers. 1e-38 lies below the smallest normal float, so dividing by it can overflow.
TEST_F(WildSizes, FillRatiosOfAnyValueShareOnlyTheSpareRoom)
{
    for (float ratio : {k_nan, k_inf, -k_inf, 3e38f, 1e-38f, -1.0f}) {
        for (auto v : {gui_row_col::align_top, gui_row_col::align_v_fill}) {
            SCOPED_TRACE(ratio);
            gui_builder b(&ctl, &g_pln_theme, 1);
            auto* row = b.START_row(gui_row_col::align_fill, v, "r");
            b.PROP_row_col_set_fill_ratio(1);
            b.ADD_spacer_h(10);
            b.PROP_row_col_set_fill_ratio(ratio);
            b.ADD_spacer_h(10);
            b.END_row();
            auto* column = b.START_col(gui_row_col::align_fill, gui_row_col::align_top, "c");
            b.PROP_row_col_set_fill_ratio(ratio);
            b.ADD_spacer_v(10);
            b.ADD_spacer_v(10);
            b.END_col();
            const int screen[4] = {0, 0, 300, 200};
            for (gui_row_col* rc : {row, column}) {
                rc->set_bounds(screen);
                int w = -1, h = -1;
                // The minimums are measured before the repack and not compared; what counts is
                // that measuring with such a ratio does not trap.
                rc->get_minimum_width(w);
                rc->get_minimum_height(300, h);
                gui_repack_recursive(rc, screen);
                // Bounds run left, bottom, right, top. Each child must stay inside the 300 x 200
                // screen on all four sides, so a ratio that claims more than the spare room shows
                // as a child past an edge.
                for (int i = 0; i < rc->count_children(); ++i) {
                    int cb[4];
                    rc->get_nth_child(i)->get_bounds(cb);
                    EXPECT_LE(screen[0], cb[0]);
                    EXPECT_LE(cb[2], screen[2]);
                    EXPECT_LE(screen[1], cb[1]);
                    EXPECT_LE(cb[3], screen[3]);
                }
            }
            // The test calls no finish for these two trees and deletes both itself, in each round.
            delete column;
            delete row;
        }
    }
}

// ---------------------------------------------------------------------------
// detents

TEST_F(WildSizes, ADetentSpacingOfZeroOrNoNumberPassesValuesUnsnapped)
{
    struct row {
        const char* name;
        float spacing;
        float want;   // from 0.3
    };
    const row rows[] = {
        {"no detents", 0, 0.3f},
        {"NaN", k_nan, 0.3f},
        {"infinite", k_inf, 0.3f},
        {"too fine to step", 1e-45f, 0.3f},
        {"half steps snap", 0.5f, 0.5f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        recording_controller c;
        gui_detent_slider_provider_wrapper w(&c, r.spacing, 0.1f);
        w.set_control_value(1, 0.3f);
        // Both directions are checked: the value the wrapper passed on to its controller and the
        // value it reads back.
        EXPECT_EQ(r.want, c.values[1]);
        EXPECT_EQ(r.want, w.get_control_value(1));
    }
}

// With no detent to step to, one press of the right button must still move the value, and keep it
// within the 0 to 10 set as the control's limits.
TEST_F(WildSizes, ADetentSliderWithoutDetentsStepsByAFractionOfItsRange)
{
    for (float spacing : {0.0f, k_nan, k_inf}) {
        SCOPED_TRACE(spacing);
        recording_controller c;
        c.limits[1] = {0.0f, 10.0f};
        gui_builder b(&c, &g_pln_theme, 1);
        b.START_row(gui_row_col::align_fill, gui_row_col::align_top, "r");
        gui_slider* s = b.ADD_detent_slider(1, spacing, "thumb.png", "track.png", "", false, 100);
        ASSERT_NE(nullptr, s);
        EXPECT_TRUE(s->handle_controller_input(cb_right, cb_flag_pressed));
        EXPECT_FALSE(std::isnan(c.values[1]));
        EXPECT_LT(0.0f, c.values[1]);
        EXPECT_GE(10.0f, c.values[1]);
        b.END_row();
        b.finish();
    }
}

} // namespace
