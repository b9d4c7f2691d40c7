// Pictures without textures: sizes from the art set the build paints, a
// missing name failing the test by name, and the drawing calls recorded in
// place of drawing.
#include "gui_theme.h"
#include "gui_widget.h"

#include "OGL_draw_context.h"
#include "OGL_font_table.h"

#include "fake_font.h"
#include "widget_art.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using halden_test::art_stand_in;

TEST(ArtStandIn, MeasuresTheArtSetAndTheTestsOwnPictures)
{
    art_stand_in art;
    art.add("bar.png", 90, 60);
    EXPECT_EQ(gui_resource_x("dg_pushbutton.png"), 60);
    EXPECT_EQ(gui_resource_y("dg_pushbutton.png"), 144);
    EXPECT_EQ(gui_resource_x("dg_checkbox2x.png"), 40);   // the double-density name: half a point per pixel
    EXPECT_EQ(gui_resource_y("bar.png"), 60);
    int out[4] = {};
    // The checkbox cell measures 20 by 20 and is centred both ways in 100 by 40. The left edge is
    // (100 - 20) / 2 = 40 and the bottom (40 - 20) / 2 = 10, giving 40, 10, 60, 30.
    gui_calc_textured_bounds("dg_checkbox.png", 0, 0, 100, 40, 0, 2, 1, 6, pos_center, pos_center, false, out);
    EXPECT_EQ((std::vector<int>(out, out + 4)), (std::vector<int>{40, 10, 60, 30}));
    EXPECT_TRUE(art.calls.empty()) << "measuring draws nothing";
}

TEST(ArtStandIn, AMissingNameFailsTheTestByNameWithoutTheAlert)
{
    art_stand_in art;
    EXPECT_FALSE(gui_resource_exists("no_such_art.png"));   // asking is no failure
    // The macro passes only if its statement raises exactly one non-fatal failure containing the
    // given text. The size must therefore come back as 0, or the inner comparison would add a
    // second failure.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(gui_resource_x("no_such_art.png"), 0), "\"no_such_art.png\" is not in the art set");
    // The context is null, so the call must report the missing name without drawing through it.
    // The check after it confirms that nothing was recorded either.
    EXPECT_NONFATAL_FAILURE(gui_plot_resource(nullptr, "no_such_art.png", 0, 0, 1, 1, 0, 0, 1, 1, pos_start,
                                              pos_start, false),
                            "no_such_art.png");
    EXPECT_TRUE(art.calls.empty());
}

TEST(ArtStandIn, RecordsEveryDrawingCallInOrder)
{
    art_stand_in art;
    OGL_draw_context ctx;   // strings only queue: no streams needed
    gui_plot_resource(&ctx, "dg_pushbutton.png", 0, 0, 100, 40, 0, 2, 1, 6, pos_caps, pos_center, true, 120, 0.5f);
    gui_plot_bkgnd(&ctx, "dg_checkbox.png", bkgnd_stretch, 1, 2, 3, 4, 0.75f);
    gui_plot_bkgnd(&ctx, "", bkgnd_stretch, 1, 2, 3, 4, 1.0f);   // no art: nothing
    gui_horizontal_tile(&ctx, "dg_checkbox.png", 0, 0, 200, 20, 0, 1, 1, 6);
    gui_plot_resource_region(&ctx, "dg_checkbox.png", 5, 6, 25, 26, 0, 20, 20, 40);
    gui_set_color(3);
    gui_color_rect(&ctx, 2, 0, 0, 10, 10);
    // The seven calls give six lines because the background with an empty name leaves none. A
    // background in stretch mode is recorded as a plot of the whole picture, cell 0,0 of 1x1.
    EXPECT_EQ(art.take_lines(),
              (std::vector<std::string>{
                  "plot dg_pushbutton.png 0,0,100,40 cell 0,2 of 1x6 place 3,1 keep slot 120 alpha 0.5",
                  "plot dg_checkbox.png 1,2,3,4 cell 0,0 of 1x1 place 4,4 slot 69 alpha 0.75",
                  "h_tile dg_checkbox.png 0,0,200,20 cell 0,1 of 1x6",
                  "region dg_checkbox.png 5,6,25,26 texels 0,20,20,40",
                  "set_color 3",
                  "color_rect 2 0,0,10,10",
              }));

    halden_test::fake_font font;
    gui_font_style_info style(font_std, 120, 121);
    style.main_font = &font;
    const std::string text = "hello";
    // The drawing call takes a half-open range of unsigned bytes, so the end pointer is one past
    // the last letter.
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    gui_draw_styled_text(&ctx, &style, 10, 20, t, t + text.size(), 0, 300, just_center, 0.5f);
    EXPECT_EQ(halden_test::queued_string_lines(ctx),
              (std::vector<std::string>{"1 hello at 10,20 wrap 300 just 1 slot 120/121 alpha 0.5"}));
    // The queued string has been read as text by now, so the layers are emptied instead of being
    // drawn.
    ctx.layers.clear();
}
