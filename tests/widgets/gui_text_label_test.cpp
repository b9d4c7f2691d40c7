// Labels and placards measured and drawn with the made-up font, their art
// measured without textures and their drawing calls recorded.
#include "gui_text_label.h"

#include "gui_row_col.h"
#include "gui_widget_tree.h"

#include "OGL_draw_context.h"

#include "fake_font.h"
#include "recording_controller.h"
#include "widget_art.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

constexpr int k_id = 7;

// Starts from 0, so a widget that leaves the reference alone measures 0.
int min_w(gui_widget& w)
{
    int v = 0;
    w.get_minimum_width(v);
    return v;
}

// The height depends on the width offered, because wrapped text needs more lines in a narrow box.
int min_h(gui_widget& w, int width)
{
    int v = 0;
    w.get_minimum_height(width, v);
    return v;
}

class TextLabel : public testing::Test {
protected:
    // A label in the made-up font, its text from the controller under k_id.
    gui_text& label(const std::string& text, gui_widget* parent = nullptr)
    {
        // All labels of a test share this one id, so a later call also changes the text that
        // earlier labels would fetch.
        rc.texts[k_id] = text;
        // The closing false leaves the controller with the fixture; a label told to own it would
        // delete a member.
        auto* t = new gui_text(k_id, &rc, font_std, 120, parent, false);
        t->style.main_font = &font;
        // A label with a parent is left to that parent, and a null entry takes its place here, so
        // it is not deleted twice.
        owned.emplace_back(parent ? nullptr : t);
        return *t;
    }
    // The same with an underlay offset by (dx, dy).
    void underlay(gui_text& t, float dx, float dy)
    {
        t.style.under_font = &under;
        t.style.under_dx = dx;
        t.style.under_dy = dy;
        t.style.under_alpha = 0.5f;
    }
    // The sum is rounded up once; rounding ascent and descent apart could come out a point higher.
    static int one_line(const OGL_font& f) { return int(std::ceil(f.get_line_ascent() + f.get_line_descent())); }

    fake_font font, under;
    fake_font fine{5};   // five pixels a point: widths in fifths of a point
    recording_controller rc;
    // Last of the members, so the labels go first, while the fonts and the controller they point
    // to still exist.
    std::vector<std::unique_ptr<gui_text>> owned;
};

} // namespace

TEST_F(TextLabel, MeasuresItsTextAndPadding)
{
    struct row {
        const char* name;
        const char* text;
        bool wrapping;
        just_t just;
        float under_dx, under_dy;
        int width;   // asked for the height
        int w, h;    // -1: one line high
        // Widths round up to whole points, and centred text goes on to the next even number: 41.0
        // stays 41 on the left but becomes 42 centred. An underlay offset is rounded up by its
        // size and added on both sides, so -2.5 pads 3 left and right, and 41 becomes 47. Three
        // wrapped lines are rounded up together, not line by line.
        bool fine = false;
    } rows[] = {
        {"wrapping: 10 whatever the text", "mhqq mhqq mhqq", true, just_left, 0, 0, 999, 10, -1},
        {"41.2 centred rounds up to even", "HWWh", false, just_center, 0, 0, 999, 42, -1, true},
        {"41.2 left", "HWWh", false, just_left, 0, 0, 999, 42, -1, true},
        {"41.0 centred", "HmmA B", false, just_center, 0, 0, 999, 42, -1, true},
        {"41.0 left", "HmmA B", false, just_left, 0, 0, 999, 41, -1, true},
        {"three wrapped lines", "AA AA AA", true, just_left, 0, 0, 22, 10, int(std::ceil(3 * fake_font_line))},
        {"empty: the padding only", "", true, just_left, 2.5f, -1.5f, 999, 10 + 2 * 3, -1},
        {"underlay offsets pad", "AAAi", false, just_left, -2.5f, 1.2f, 999, 41 + 2 * 3, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        gui_text& t = label(r.text);
        if (r.fine) t.style.main_font = &fine;
        t.wrapping = r.wrapping;
        t.just = r.just;
        if (r.under_dx != 0 || r.under_dy != 0) underlay(t, r.under_dx, r.under_dy);
        // The sign of the offset doesn't matter: -1.5 and 1.2 both give 2 above and 2 below.
        const int vpad = int(std::ceil(std::fabs(r.under_dy)));
        EXPECT_EQ(min_w(t), r.w);
        EXPECT_EQ(min_h(t, r.width), (r.h < 0 ? one_line(*t.style.main_font) : r.h) + 2 * vpad);
    }
}

TEST_F(TextLabel, DrawsAtItsOpacityOnTheMainAndUnderlayLayers)
{
    struct row {
        just_t just;
        float x;
    } rows[] = {{just_left, 13}, {just_center, 60}, {just_right, 108}};
    // The underlay's offset of 3 pads both sides, so in the box from 10 to 111 left text starts at
    // 13 and right text ends at 108. The centre, 60.5, comes out as the whole number 60.
    for (const row& r : rows) {
        SCOPED_TRACE(r.just);
        gui_widget parent(nullptr, 0);
        // Set on the parent only, so the label's alpha of 0.5 shows that opacity is inherited.
        parent.set_opacity(0.5f);
        gui_text& t = label("AB", &parent);
        t.just = r.just;
        underlay(t, 3, -2);
        OGL_draw_context ctx;
        const int b[4] = {10, 20, 111, 60};
        t.draw(&ctx, b, b);
        // Down from the box's top at 60 by the padding of 2, from the offset -2, and the ascent,
        // rounded up together.
        const float y = 60 - std::ceil(font.get_line_ascent() + 2);
        const std::vector<queued_string> s = queued_strings(ctx);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].layer, 0);
        EXPECT_EQ(s[0].font, &under);
        // The underlay is shifted by its offset, and its alpha multiplies the inherited one: 0.5 *
        // 0.5 = 0.25.
        EXPECT_EQ((std::vector<float>{s[0].x, s[0].y, s[0].alpha}), (std::vector<float>{r.x + 3, y - 2, 0.25f}));
        EXPECT_EQ(s[1].layer, 1);
        EXPECT_EQ(s[1].font, &font);
        // The wrap width is the full box, 111 - 10 = 101, without the padding taken off.
        EXPECT_EQ((std::vector<float>{s[1].x, s[1].y, s[1].wrap, s[1].alpha}), (std::vector<float>{r.x, y, 101, 0.5f}));
        EXPECT_EQ(s[1].just, r.just);
        EXPECT_EQ(s[1].slot, 120);
        ctx.layers.clear();
    }

    gui_text& empty = label("");
    OGL_draw_context ctx;
    const int b[4] = {0, 0, 50, 20};
    empty.draw(&ctx, b, b);
    EXPECT_TRUE(queued_strings(ctx).empty());
}

TEST_F(TextLabel, ANoticeRemeasuresItAndItsParentRepacksAtTheNextPlacement)
{
    gui_row_col row(nullptr, gui_horizontal, gui_row_col::fill_natural, gui_row_col::align_left,
                    gui_row_col::align_top, "r");
    gui_text& t = label("AB", &row);
    // A wrapping label asks for a width of 10 whatever its text, so the change of text would not
    // show in its width.
    t.wrapping = false;
    const int b[4] = {0, 0, 300, 40};
    gui_repack_recursive(&row, b);
    int placed[4];
    t.get_bounds(placed);
    // The row fills naturally, so the label gets just the 20 points that "AB" measures.
    EXPECT_EQ(placed[2] - placed[0], 20);
    EXPECT_EQ(rc.log.front(), "text_subscribe 7");

    rc.texts[k_id] = "ABAB";
    rc.announce(k_id);
    // Both bits, 4 and 8, have to be set, hence the comparison with 12 and not with 0.
    EXPECT_EQ(t.get_repack_bits() & 12u, 12u);
    EXPECT_NE(row.get_repack_bits() & gui_repack_self, 0u);
    // The notice only leaves marks; this pass acts on them, and the label grows from 20 to 40.
    gui_repack_recursive(&row, b);
    t.get_bounds(placed);
    EXPECT_EQ(placed[2] - placed[0], 40);
    EXPECT_EQ(t.debug_name(), "ABAB");
}

TEST_F(TextLabel, OnlyALabelThatOwnsItsProviderDeletesIt)
{
    // Counts its own destruction in an integer outside itself, which can still be read once the
    // provider is gone.
    struct counted : gui_simple_text_provider {
        explicit counted(int* deaths) : deaths(deaths) {}
        ~counted() override { ++*deaths; }
        int* deaths;
    };
    // Declared before the provider on the stack, whose destructor adds to it when the test ends.
    int deaths = 0;
    counted kept(&deaths);
    { gui_text t(1, new counted(&deaths), font_std, 120, nullptr, true); }
    EXPECT_EQ(deaths, 1);
    { gui_text t(1, &kept, font_std, 120, nullptr, false); }
    { gui_placard p(1, &kept, "", bkgnd_h_caps, nullptr, &font); }
    // Still 1: neither the label told not to own its provider nor the placard has touched the one
    // on the stack, where a delete would be an error in itself.
    EXPECT_EQ(deaths, 1);
}

TEST_F(TextLabel, PlacardMeasuresArtAndTextByItsMode)
{
    art_stand_in art;
    art.add("plate.png", 64, 32);
    const int text_w = 20 + 3;   // "AB" and the placard's margin
    struct row {
        const char* name;
        const char* art;
        bkgnd_mode_t mode;
        const char* text;
        bool provider;
        // With caps across, each side is the larger of art and text: "AB" needs 23 by 17, so the
        // 64 by 32 plate decides, while the long text needs 85 and widens the placard but leaves
        // its height at 32. With caps down the width is the plate's 64 even where the text needs
        // 85.
        int w, h;
    } rows[] = {
        {"art wider than the text", "plate.png", bkgnd_h_caps, "AB", true, 64, 32},
        {"text wider than the art", "plate.png", bkgnd_h_caps, "mhqqmhqq", true, 85, 32},
        {"no art", "", bkgnd_h_caps, "AB", true, text_w, 17},
        {"mode 3 ignores the art", "plate.png", bkgnd_stretch, "AB", true, text_w, 17},
        {"mode 1 ignores the text in its width", "plate.png", bkgnd_v_caps, "mhqqmhqq", true, 64, 32},
        {"no provider: the art only", "plate.png", bkgnd_h_caps, "AB", false, 64, 32},
        {"nothing", "", bkgnd_h_caps, "", true, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc.texts[3] = r.text;
        gui_placard p(3, r.provider ? &rc : nullptr, r.art, r.mode, nullptr, &font);
        EXPECT_EQ(min_w(p), r.w);
        // The height is asked for at the width just expected, as a layout would do.
        EXPECT_EQ(min_h(p, r.w), r.h);
    }
}

TEST_F(TextLabel, PlacardDrawsItsArtOpaqueAndItsTextInThePalettesThirdColour)
{
    art_stand_in art;
    art.add("plate.png", 64, 32);
    rc.texts[3] = "AB";
    gui_widget parent(nullptr, 0);
    parent.set_opacity(0.5f);   // the placard draws opaque all the same
    gui_placard& p = *new gui_placard(3, &rc, "plate.png", bkgnd_h_caps, &parent, &font);
    OGL_draw_context ctx;
    const int b[4] = {10, 20, 111, 52};
    p.draw(&ctx, b, b);
    // The order counts: the art is plotted first, then the palette entry is chosen for the text.
    EXPECT_EQ(art.lines(),
              (std::vector<std::string>{"plot plate.png 10,20,111,52 cell 0,0 of 1x1 place 3,1 slot 69 alpha 1",
                                        "set_color 3"}));
    std::ostringstream want;
    // The text is centred in the box at (10 + 111) / 2 = 60.5, not rounded as a label's is, and
    // wraps at 101 less the margin of 3. Both colour slots are 120, the one gui_set_color fills.
    want << "1 AB at 60.5," << font.aligned_y_for_box(20, 52) << " wrap 98 just 1 slot 120/120 alpha 1";
    EXPECT_EQ(queued_string_lines(ctx), (std::vector<std::string>{want.str()}));
    ctx.layers.clear();
}
