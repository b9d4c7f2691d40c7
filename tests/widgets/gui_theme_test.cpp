// Interface pictures on the recording GL table: their names, the cell
// geometry of plotting (placement, caps, aspect, tiles), backgrounds, the
// focus ring, the palette, styled text, the frame-by-frame cache, and the
// fatal missing picture and palette index (in children).
#include "theme_fixture.h"

#include "gui_widget.h"

#include "OGL_font_table.h"
#include "UTL_log.h"
#include "colr.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace halden_test;
using namespace widgets_test;

namespace {

typedef std::array<float, 4> span4;   // left, bottom, right, top

span4 extent(const gl_draw& d)
{
    // An inside-out box, so the first vertex sets all four sides; a draw without vertices would
    // come back like this.
    span4 e{1e9f, 1e9f, -1e9f, -1e9f};
    for (const gl_vertex& v : d.vertices) {
        e[0] = std::min(e[0], v.position[0]);
        e[1] = std::min(e[1], v.position[1]);
        e[2] = std::max(e[2], v.position[0]);
        e[3] = std::max(e[3], v.position[1]);
    }
    return e;
}

// Agrees to take the focus, which the focus ring test needs, and can stand without a parent to
// serve as the root.
class focusable_widget : public gui_widget {
public:
    explicit focusable_widget(gui_widget* parent = nullptr) : gui_widget(parent, 0) {}
    bool can_take_focus() override { return true; }
};

// Adds nothing to the fixture, but gives these tests a suite name of their own.
class Theme : public theme_test {};

} // namespace

TEST(ThemeNames, DoubleDensityNamesOnlyForScaleTwo)
{
    struct row {
        const char* path;
        float scale;
        const char* want;
    };
    // The mark goes in before the extension and only at a scale of exactly 2; 2.5 leaves the name
    // as it is.
    const row rows[] = {
        {"a.png", 2.0f, "a2x.png"},
        {"a.png", 1.0f, "a.png"},
        {"a.png", 2.5f, "a.png"},
        {"", 2.0f, ""},
        {"dir/scrollbar_v.png", 2.0f, "dir/scrollbar_v2x.png"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.path) + " at " + std::to_string(r.scale));
        EXPECT_EQ(r.want, gui_scale_res_path(r.path, r.scale));
    }
    EXPECT_EQ("scrollbar_thumb_h.png", g_pln_theme.get_scrollbar_thumb_h());
    EXPECT_EQ("", g_pln_theme.get_focus_res());
}

TEST(ThemeCells, PlacementCapsAndAspect)
{
    struct row {
        const char* name;
        int image_w, image_h, stored_w, stored_h;
        float scale;
        std::array<int, 4> box;
        int col, row, cols, rows;
        pos_t h, v;
        bool keep;
        span4 x, y;
    };
    const row rows[] = {
        {"caps keep 10-point corners", 30, 30, 32, 32, 1, {0, 0, 100, 40}, 0, 0, 1, 1, pos_caps, pos_caps, false,
         {0, 10, 90, 100}, {0, 10, 30, 40}},
        {"natural size centred", 30, 30, 32, 32, 1, {0, 0, 100, 40}, 0, 0, 1, 1, pos_center, pos_center, false,
         {35, 45, 55, 65}, {5, 15, 25, 35}},
        {"start and end", 30, 30, 32, 32, 1, {10, 20, 110, 60}, 0, 0, 1, 1, pos_start, pos_end, false,
         {10, 20, 30, 40}, {30, 40, 50, 60}},
        {"keep aspect of a wide picture", 40, 20, 64, 32, 1, {0, 0, 100, 100}, 0, 0, 1, 1, pos_stretch, pos_stretch,
         true, {0, 33, 67, 100}, {25, 42, 58, 75}},
        {"keep aspect of a tall picture", 20, 40, 32, 64, 1, {0, 0, 100, 100}, 0, 0, 1, 1, pos_caps, pos_caps, true,
         {25, 32, 68, 75}, {0, 13, 87, 100}},
        {"aspect ignored unless both stretch", 40, 20, 64, 32, 1, {0, 0, 100, 100}, 0, 0, 1, 1, pos_caps, pos_start,
         true, {0, 13, 87, 100}, {0, 7, 13, 20}},
        {"double density counts twice", 30, 30, 32, 32, 0.5f, {0, 0, 100, 100}, 0, 0, 1, 1, pos_start, pos_start,
         false, {0, 20, 40, 60}, {0, 20, 40, 60}},
        {"one cell of a strip", 90, 30, 128, 32, 1, {0, 0, 100, 40}, 2, 0, 3, 1, pos_start, pos_caps, false,
         {0, 10, 20, 30}, {0, 10, 30, 40}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The image size is the visible picture, the stored size the texture that holds it.
        const gui_cell_geometry g = gui_cell_prep(r.image_w, r.image_h, r.stored_w, r.stored_h, r.scale, r.box.data(),
                                                  r.col, r.row, r.cols, r.rows, r.h, r.v, r.keep);
        EXPECT_EQ(r.x, (span4{g.x[0], g.x[1], g.x[2], g.x[3]}));
        EXPECT_EQ(r.y, (span4{g.y[0], g.y[1], g.y[2], g.y[3]}));
    }

    // texture lines: a 30-pixel picture in a 32-texel texture, caps a third
    // of the picture; the third cell of a strip starts two thirds in
    gui_cell_geometry g = gui_cell_prep(30, 30, 32, 32, 1, rows[0].box.data(), 0, 0, 1, 1, pos_caps, pos_caps, false);
    // The last line stops at 30 / 32, short of 1, because the last two texels are not part of the
    // picture.
    EXPECT_EQ((span4{0, 10 / 32.f, 20 / 32.f, 30 / 32.f}), (span4{g.u[0], g.u[1], g.u[2], g.u[3]}));
    g = gui_cell_prep(90, 30, 128, 32, 1, rows[0].box.data(), 2, 0, 3, 1, pos_start, pos_start, false);
    // Column 2 of three 30-pixel cells: it starts at 2 * 30 = 60 and ends at 90, both over the
    // stored width of 128.
    EXPECT_FLOAT_EQ(60 / 128.f, g.u[0]);
    EXPECT_FLOAT_EQ(90 / 128.f, g.u[3]);
}

TEST_F(Theme, NamesFindTheirFiles)
{
    // The fixture's knob is 30 pixels square, the size that the numbers in the tests below build
    // on.
    EXPECT_EQ(30, gui_resource_x("knob.png"));
    EXPECT_EQ(60, gui_resource_x("knob2x.png")) << "knob.png counted at half its pixels per point";
    EXPECT_EQ(60, gui_resource_y("knob2x.png"));
    // The two names differ only in how many points a pixel counts for; a second texture would hold
    // the same picture twice.
    EXPECT_EQ(gui_get_resource_tex_obj("knob.png"), gui_get_resource_tex_obj("knob2x.png")) << "one texture";

    // Made by hand because the file has to be a DDS; asking for it under a .pvr name shows that
    // the extension is swapped when the file is looked up.
    run_command("convert -size 8x8 xc:red -define dds:compression=none '" + interface_dir() + "pic.dds'");
    ASSERT_TRUE(gui_resource_exists("pic.pvr"));
    EXPECT_TRUE(tman.get_path(gui_get_resource_tex_obj("pic.pvr")->ref).ends_with("interface/pic.dds"));

    picture("../elsewhere.png", 12, 6, "#00ff00");   // a path of its own, outside the interface folder
    EXPECT_EQ(12, gui_resource_x(dir / "Resources/bitmaps/elsewhere.png"));

    int box[4] = {};
    gui_calc_textured_bounds("knob.png", 0, 0, 100, 40, 0, 0, 1, 1, pos_center, pos_center, false, box);
    // The 30-point picture centred in 100 by 40: 35 to 65 across and 5 to 35 up.
    EXPECT_EQ((std::array<int, 4>{35, 5, 65, 35}), (std::array<int, 4>{box[0], box[1], box[2], box[3]}));

    // Counted before the call and compared after it, so lines logged earlier don't matter.
    const int logged = log_lines_with("Missing resource");
    EXPECT_FALSE(gui_resource_exists("nothere.png"));
    EXPECT_EQ(logged, log_lines_with("Missing resource")) << "the test is silent";
}

TEST(ThemeDeathTest, AMissingPictureStopsTheProgram)
{
    // In the fast style the child is forked at the statement and goes straight into the block,
    // without running the test again from its start.
    GTEST_FLAG_SET(death_test_style, "fast");
    log_file log;
    // The missing picture must end the child with code 1. Should the call return, the 42 makes the
    // test fail. The empty pattern accepts whatever the child prints, since the messages are
    // looked for in the log file instead.
    EXPECT_EXIT(
        {
            halden_log_start();
            gui_resource_x("nothere.png");
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "");
    // The last piece stops after the colon, so the test holds when the asserting line moves within
    // its source.
    for (const std::string& line :
         {std::string("E/GUI: Missing resource: nothere.png\n"),
          std::string("| rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!\n"),
          std::string("| !\"We are missing a resource.\"\n"), std::string("| fetch_resource\n"),
          std::string("| Please report this to Tessaly Research.\n"), std::string("| (gui_theme.cpp:")}) {
        SCOPED_TRACE(line);
        EXPECT_NE(std::string::npos, log.text().find(line)) << log.text();
    }
}

TEST_F(Theme, PlottedCellsTilesAndRegions)
{
    gui_plot_resource(&ctx, "knob.png", 0, 0, 100, 40, 0, 0, 1, 1, pos_caps, pos_caps, false, 52, 0.5f);
    {
        const gl_draw& d = drawn().back();
        EXPECT_EQ(54u, d.indices.size()) << "nine cells, two triangles each";
        // Vertices repeat the grid's lines many times over; sorting and dropping repeats leaves
        // the four distinct lines each way, which are those gui_cell_prep gives for caps in this
        // box.
        std::vector<float> xs, ys;
        for (const gl_vertex& v : d.vertices) {
            xs.push_back(v.position[0]);
            ys.push_back(v.position[1]);
        }
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        EXPECT_EQ((std::vector<float>{0, 10, 90, 100}), xs);
        EXPECT_EQ((std::vector<float>{0, 10, 30, 40}), ys);
        // The plot's closing 0.5 arrives as the alpha of the vertex colour.
        EXPECT_FLOAT_EQ(0.5f, d.vertices[0].color[3]);
    }

    // a 30-point picture over 95 points: caps of 10, seven middles of 10, 5 points short
    rc.gl.clear();
    gui_horizontal_tile(&ctx, "knob.png", 0, 0, 95, 20, 0, 0, 1, 1);
    std::vector<span4> quads;
    for (const gl_draw& d : drawn()) quads.push_back(extent(d));
    std::vector<span4> want;
    // Only whole middles are laid: 95 less two caps of 10 leaves 75, room for seven. The far cap
    // follows the last middle directly, at 80 to 90, so it does not reach the end of the box at
    // 95.
    for (int x : {0, 10, 20, 30, 40, 50, 60, 70, 80}) want.push_back({float(x), 0, float(x + 10), 20});
    EXPECT_EQ(want, quads);
    EXPECT_FLOAT_EQ(10 / 32.f, rc.gl.draws()[1].vertices[0].texcoord0[0]) << "middles start a cap in";

    rc.gl.clear();
    // The same rule upwards: 45 less two caps leaves 25, so two middles fit and the top cap ends
    // at 40.
    gui_vertical_tile(&ctx, "knob.png", 5, 0, 15, 45, 0, 0, 1, 1);
    quads.clear();
    for (const gl_draw& d : drawn()) quads.push_back(extent(d));
    EXPECT_EQ((std::vector<span4>{{5, 0, 15, 10}, {5, 10, 15, 20}, {5, 20, 15, 30}, {5, 30, 15, 40}}), quads);

    // a pixel rectangle of a double-density picture: texels at half a point each
    rc.gl.clear();
    gui_plot_resource_region(&ctx, "knob2x.png", 0, 0, 40, 40, 0, 0, 30, 60);
    const gl_draw& d = drawn().back();
    EXPECT_EQ((span4{0, 0, 40, 40}), extent(d));
    // Pixel 30 of the doubled picture is texel 15 and pixel 60 is texel 30, over a texture of 32.
    // Vertex 2 is the corner where both are largest.
    EXPECT_FLOAT_EQ(15 / 32.f, d.vertices[2].texcoord0[0]);
    EXPECT_FLOAT_EQ(30 / 32.f, d.vertices[2].texcoord0[1]);
}

TEST_F(Theme, BackgroundModes)
{
    struct row {
        const char* name;
        int mode;
        span4 want;
    };
    // The picture is 30 points square, so the direction a mode doesn't stretch keeps 30 and is
    // centred: (100 - 30) / 2 = 35. Mode 7 lies outside the named modes and shows that unknown
    // values end up as mode 0.
    const row rows[] = {
        {"across with caps", 0, {0, 35, 100, 65}},
        {"down with caps", 1, {35, 0, 65, 100}},
        {"both with caps", 2, {0, 0, 100, 100}},
        {"both uniformly", 3, {0, 0, 100, 100}},
        {"anything else as across", 7, {0, 35, 100, 65}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rc.gl.clear();
        gui_plot_bkgnd(&ctx, "knob.png", bkgnd_mode_t(r.mode), 0, 0, 100, 100, 1);
        // The outline alone can't tell mode 2 from mode 3, as both fill the box.
        EXPECT_EQ(r.want, extent(drawn().back()));
    }
    rc.gl.clear();
    gui_plot_bkgnd(&ctx, "", bkgnd_h_caps, 0, 0, 100, 100, 1);
    EXPECT_TRUE(drawn().empty()) << "an empty name draws nothing";
}

TEST_F(Theme, TheFocusRingStaysOnTheScreen)
{
    picture("ring.png", 9, 9, "#ffffff");
    focusable_widget root;
    // The root has to be in place before the widget below can be given the focus.
    gui_commander::set_root(&root);
    auto& w = *new focusable_widget(&root);
    w.set_bounds(0, 10, 50, 40);
    gui_draw_focus_if_necessary(&ctx, &w, "ring.png");
    EXPECT_TRUE(drawn().empty()) << "no focus, no ring";

    ASSERT_TRUE(w.try_take_focus());
    gui_draw_focus_if_necessary(&ctx, &w, "");
    EXPECT_TRUE(drawn().empty()) << "no picture, no ring";
    gui_draw_focus_if_necessary(&ctx, &w, "ring.png");
    // The ring reaches 2 points beyond the widget on each side: 10 to 40 becomes 8 to 42. On the
    // left, 0 - 2 would leave the screen, so it stays at 0.
    EXPECT_EQ((span4{0, 8, 52, 42}), extent(drawn().back()));

    rc.gl.clear();
    w.set_bounds(600, 450, 640, 480);
    gui_draw_focus_if_necessary(&ctx, &w, "ring.png");
    // The same at the far corner: 642 and 482 are held to the screen's 640 by 480.
    EXPECT_EQ((span4{598, 448, 640, 480}), extent(drawn().back()));
    // The root lives on this test's stack, so the global pointer to it must be cleared before it
    // goes.
    gui_commander::set_root(nullptr);
}

// Walks all eight entries through the one shared slot: each call overwrites what the one before
// left there, turning bytes into shares of 255.
TEST_F(Theme, PaletteEntriesBecomeSlot120)
{
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        gui_set_color(k);
        EXPECT_EQ((std::array<float, 3>{k_palette[k][0] / 255.f, k_palette[k][1] / 255.f, k_palette[k][2] / 255.f}),
                  (std::array<float, 3>{colr.rgb[120][0], colr.rgb[120][1], colr.rgb[120][2]}));
    }
}

TEST_F(Theme, PaletteIndexOutsideTheTableStopsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    log_file log;
    EXPECT_EXIT(
        {
            halden_log_start();
            gui_set_color(8);
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "");
    // The log quotes the condition that failed, which names the permitted range, and then the
    // function it stands in.
    EXPECT_NE(std::string::npos, log.text().find("| n >= 0 && n <= 7\n")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("| gui_set_color\n")) << log.text();
}

TEST_F(Theme, StyledTextQueuesTheUnderlayFirstWithItsOwnAlpha)
{
    // only the fonts' addresses count until the text is drawn
    auto* main_font = reinterpret_cast<OGL_font*>(0x1000);
    // Two made-up addresses that differ, so the keys can tell the fonts apart; neither may be
    // followed, so the queued text must not be drawn.
    auto* under_font = reinterpret_cast<OGL_font*>(0x2000);
    // The main text has slots 52 and 53 and alpha 0.8, the underlay 54 and 55 and 0.5, shifted by
    // (2, -3).
    gui_font_style_info style(0, 52, 53, 0.8f, 1, 54, 55, 0.5f, 2, -3);
    style.main_font = main_font;
    style.under_font = under_font;
    const auto* text = reinterpret_cast<const unsigned char*>("Hi");
    gui_draw_styled_text(&ctx, &style, 10, 20, text, nullptr, 0, 9999, just_center, 0.5f);
    ASSERT_EQ(2u, ctx.layers.size());
    ASSERT_EQ(1u, ctx.layers[0].size());
    ASSERT_EQ(1u, ctx.layers[1].size());
    const auto& [under_key, under_calls] = *ctx.layers[0].begin();
    const auto& [main_key, main_calls] = *ctx.layers[1].begin();
    EXPECT_EQ(under_font, under_key.font);
    EXPECT_EQ(54, under_key.slot);
    // The style's own alpha times the call's: 0.5 * 0.5 here, and 0.8 * 0.5 = 0.4 for the main
    // text.
    EXPECT_FLOAT_EQ(0.25f, under_key.alpha);
    // The text's place (10, 20) moved by the underlay's offset gives (12, 17).
    EXPECT_EQ(12, under_calls[0].x);
    EXPECT_EQ(17, under_calls[0].y);
    EXPECT_EQ(main_font, main_key.font);
    EXPECT_EQ(53, main_key.second_slot);
    EXPECT_FLOAT_EQ(0.4f, main_key.alpha);
    EXPECT_EQ(just_center, main_calls[0].just);
}

TEST_F(Theme, APictureLeftOutOfAFrameGoesAtItsEnd)
{
    // the only dynamic texture of the table
    auto loaded = [] { return tman.path_refs.size(); };
    gui_mark_frame();
    gui_plot_resource(&ctx, "knob.png", 0, 0, 30, 30, 0, 0, 1, 1, pos_start, pos_start, false);
    ctx.stop_using_ctx();
    gui_purge_unused();
    EXPECT_EQ(1u, loaded()) << "drawn in this frame";

    // A new frame in which the picture is not used. Starting it drops nothing yet; only the purge
    // at its end compares what was used.
    gui_mark_frame();
    EXPECT_EQ(1u, loaded()) << "kept until the frame ends";
    gui_purge_unused();
    EXPECT_EQ(0u, loaded()) << "dropped, and the texture released";

    // 256 frames later the stamp comes round again: still only used ones stay
    for (int i = 0; i < 256; ++i) {
        gui_mark_frame();
        // Asking whether it exists counts as use: it loads the picture dropped above and marks it
        // for this frame, so the purge on the next line lets it stay.
        gui_resource_exists("knob.png");
        gui_purge_unused();
    }
    EXPECT_EQ(1u, loaded());
}

TEST_F(Theme, APictureLoadedMidBatchLeavesTheBatchItsTexture)
{
    gui_plot_resource(&ctx, "knob.png", 0, 0, 30, 30, 0, 0, 1, 1, pos_start, pos_start, false);
    // Sends the first quad off alone, so the next plot finds its texture already bound and the
    // order of binding and loading can be tested.
    ctx.flush_internal(false, false);   // the knob is bound and the context remembers it
    gui_plot_resource(&ctx, "knob.png", 40, 0, 70, 30, 0, 0, 1, 1, pos_start, pos_start, false);   // binds nothing new
    // The load falls while the second knob quad is still waiting. Were the palette left bound
    // behind the context's back, that waiting quad would be drawn with it.
    gui_color_rect(&ctx, 0, 80, 0, 90, 10);   // the palette's first use loads it
    const std::vector<gl_draw>& d = drawn();
    ASSERT_EQ(3u, d.size());
    // Draw 1 is the quad that was waiting during the load; draw 2 is the coloured rectangle, which
    // rightly reads the palette.
    EXPECT_EQ(gui_get_resource_tex_obj("knob.png")->gl_name, d[1].textures_2d[0]);
    EXPECT_EQ(gui_get_resource_tex_obj("palette.png")->gl_name, d[2].textures_2d[0]);
}
