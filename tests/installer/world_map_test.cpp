// The scenery world map on the recording GL table: the quads it draws from
// the map image, and the selection that scripted pointer frames (press, held,
// release) make of clicks, drags and the two buttons under the map, with the
// size recomputation each frame asks for.
#include "../imui/imui_fixture.h"

#include "UTIL_world_map.h"
#include "UTL_app_info.h"
#include "ins_choose.h"
#include "ins_engine.h"
#include "ins_frame.h"
#include "ins_globals.h"
#include "tman_refs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

using namespace halden_test;

namespace {

using cell = std::pair<int, int>;

// The centre of cell [i][j], and the point on the line between [i - 1][j] and [i][j].
float cx(int i) { return world_map_left + world_map_cell * float(i) + 7; }
float cy(int j) { return world_map_bottom + world_map_cell * float(j) + 7; }
float line_x(int i) { return world_map_left + world_map_cell * float(i); }

// Offered cells, each with one scenery file of 4 KB to fetch (10 KB installed).
const std::set<cell> k_offered = {{5, 9}, {6, 9}, {7, 9}, {5, 10}, {6, 10}, {0, 0}, {1, 1}};

class WorldMap : public ControlTest {
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        saved_language = system_info->language;
        saved_mnw = mnw;
        system_info_writable.language = 0;
        auto* px = static_cast<unsigned char*>(std::malloc(16));   // the table takes it
        std::memset(px, 255, 16);
        tman.load_texture_mem_idx(tman_ref_world_map, 0x2, px, 2, 2, 1, "world map");
        map_name = unsigned(tman.fetch_ref(tman_ref_world_map)->gl_name);
        world_map_reset();
        sim_info.clear();
        stg = stg_class();
        dest_dir_path = "/inst/";
        set_install_filter(1, 1, 0);
        for (const cell& c : k_offered) {
            file_history_struct h;
            file_version_struct v;
            v.path = "Global Scenery/" + std::to_string(c.first) + "_" + std::to_string(c.second) + ".dsf";
            v.wanted_md5 = "11111111111111111111111111111111";
            v.installed_md5 = "NONE";
            v.scenery = 1;
            v.lon_first = v.lon_last = c.first;
            v.lat_first = v.lat_last = c.second;
            v.compressed_kb = 4;
            v.installed_kb = 10;
            h.versions.push_back(v);
            sim_info.histories.push_back(h);
        }
        init_directory();
        rc.gl.clear();
    }
    void TearDown() override
    {
        world_map_reset();
        sim_info.clear();
        stg = stg_class();
        set_install_filter(1, 1, 0);
        tman.unload_texture(tman_ref_world_map);
        system_info_writable.language = saved_language;
        mnw = saved_mnw;
        ControlTest::TearDown();
    }

    // One frame of the map with this input; true when it recomputed the sizes.
    static bool run(float x, float y, button_state b)
    {
        frame(x, y, b);
        stg.fetch_count = -1;   // a recomputation sets it again
        UTIL_world_map();
        return stg.fetch_count >= 0;
    }

    std::set<cell> wanted() const
    {
        std::set<cell> out;
        for (int i = 0; i < world_map_columns; ++i)
            for (int j = 0; j < world_map_rows; ++j)
                if (stg.wanted_cells[i][j]) out.insert({i, j});
        return out;
    }

    unsigned map_name = 0;
    int saved_language = 0;
    struct mnw saved_mnw;
};

TEST_F(WorldMap, ScriptedPointerFramesChangeTheSelection)
{
    using B = ControlTest::button_state;
    // One scripted frame and what must hold after it.
    struct step {
        float x, y;
        ControlTest::button_state button;
        std::set<cell> wanted;   // every selected cell, offered or not
        bool recalc;             // the sizes were recomputed in this frame
        int o_use;               // the paint value afterwards
    };

    struct script {
        const char* name;
        std::set<cell> preset;   // selected before the first frame
        int o_use;               // the paint value before the first frame
        std::vector<step> frames;
        int fetch_count;         // files to fetch after the last frame
    };

    const B P = B::press, H = B::hold, R = B::release, U = B::up, T = B::tap;
    const float off_x = 100, off_y = 100;   // left of and below the map
    const float none_x = 700, all_x = 560, buttons_y = 133;
    const std::set<cell> none;
    const std::set<cell> drag_block = {{5, 9}, {6, 9}, {7, 9}, {5, 10}, {6, 10}, {7, 10}};
    const std::vector<script> scripts = {
        {"a click strictly inside a cell flips it, a second click flips it back",
         none, 0,
         {{cx(5), cy(9), P, {{5, 9}}, true, 1},
          {cx(5), cy(9), R, {{5, 9}}, false, 1},
          {cx(5), cy(9), P, none, true, 0},
          {cx(5), cy(9), R, none, false, 0}},
         0},
        {"a click pressed and released within one frame flips its cell too",
         {{6, 9}}, 0,
         {{cx(5), cy(9), T, {{5, 9}, {6, 9}}, true, 1},
          {cx(6), cy(9), T, {{5, 9}}, true, 0},
          {cx(6), cy(9), U, {{5, 9}}, false, 0}},
         1},
        {"a press on a shared edge takes the paint value from the larger index and paints nothing",
         {{6, 9}}, 1,
         {{line_x(6), cy(9), P, {{6, 9}}, false, 0},
          // moving off the line into the larger cell paints it with that value
          {cx(6), cy(9), H, none, true, 0},
          {cx(6), cy(9), R, none, false, 0}},
         0},
        {"a drag from a selected cell deselects every cell it touches",
         {{5, 9}, {7, 10}, {6, 9}, {3, 3}}, 0,
         {{cx(5), cy(9), P, {{7, 10}, {6, 9}, {3, 3}}, true, 0},
          {cx(7), cy(10), H, {{3, 3}}, true, 0},
          {cx(7), cy(10), R, {{3, 3}}, false, 0}},
         0},
        {"a drag from an unselected cell selects every cell it touches, offered or not",
         none, 0,
         {{cx(5), cy(9), P, {{5, 9}}, true, 1},
          {cx(6), cy(9), H, {{5, 9}, {6, 9}}, true, 1},
          {cx(7), cy(10), H, drag_block, true, 1},
          // the rectangle follows the pointer back, but painted cells stay
          {cx(5), cy(9), H, drag_block, true, 1},
          {cx(5), cy(9), R, drag_block, false, 1}},
         5},
        {"a drag started outside the map keeps the paint value it had",
         {{0, 0}}, 1,
         {{off_x, off_y, P, {{0, 0}}, false, 1},
          {off_x, off_y, H, {{0, 0}}, false, 1},
          {cx(1), cy(1), H, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, true, 1},
          {cx(1), cy(1), R, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, false, 1}},
         2},
        {"cells not offered are painted without changing the sizes",
         none, 0,
         {{cx(20), cy(5), P, {{20, 5}}, true, 1},
          {cx(20), cy(5), R, {{20, 5}}, false, 1}},
         0},
        {"the sizes are recomputed on every held frame over a cell, even without a change",
         none, 0,
         {{cx(5), cy(9), P, {{5, 9}}, true, 1},
          {cx(5), cy(9), H, {{5, 9}}, true, 1},
          {cx(5), cy(9), H, {{5, 9}}, true, 1},
          {cx(5), cy(9), R, {{5, 9}}, false, 1},
          {cx(5), cy(9), U, {{5, 9}}, false, 1}},
         1},
        {"SELECT ALL takes exactly the offered cells",
         {{20, 5}, {5, 9}}, 0,
         {{all_x, buttons_y, P, k_offered, true, 0}, {all_x, buttons_y, R, k_offered, false, 0}},
         int(k_offered.size())},
        {"SELECT NONE clears every cell, offered or not",
         {{20, 5}, {5, 9}, {0, 0}}, 1,
         {{none_x, buttons_y, P, none, true, 1},
          // its press starts a drag below the map that paints with the old value
          {cx(32), cy(0), H, {{32, 0}}, true, 1},
          {cx(32), cy(0), R, {{32, 0}}, false, 1}},
         0},
    };
    for (const script& s : scripts) {
        SCOPED_TRACE(s.name);
        stg = stg_class();
        init_directory();
        for (const cell& c : s.preset) stg.wanted_cells[c.first][c.second] = 1;
        world_map.o_use = s.o_use;
        for (size_t f = 0; f < s.frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            const step& st = s.frames[f];
            EXPECT_EQ(st.recalc, run(st.x, st.y, st.button));
            EXPECT_EQ(st.wanted, wanted());
            EXPECT_EQ(st.o_use, world_map.o_use);
        }
        recalc_disk_sizes();
        EXPECT_EQ(s.fetch_count, stg.fetch_count);
        EXPECT_FLOAT_EQ(4.0f * float(s.fetch_count), stg.download_kb);
        run(0, 0, B::up);   // the pointer at rest between scripts
    }
}

TEST_F(WorldMap, PaintValueStartsAtZero)
{
    world_map.o_use = 1;
    world_map_reset();
    EXPECT_EQ(0, world_map.o_use);
    stg.wanted_cells[0][0] = 1;
    run(100, 100, press);   // outside the map
    run(cx(0), cy(0), hold);
    EXPECT_EQ(0, stg.wanted_cells[0][0]);
}

// The map's quads read back in pixels of the 512 x 1024 texture.
TEST_F(WorldMap, DrawsTheBackgroundAndEachOfferedCellFromItsBand)
{
    stg.wanted_cells[6][9] = 1;
    stg.wanted_cells[20][5] = 1;   // selected but not offered: not drawn
    colr.rgb[69][0] = 0.25f;
    colr.rgb[69][1] = 0.5f;
    colr.rgb[69][2] = 0.75f;
    run(0, 0, up);
    const std::vector<sheet_quad> q = sheet_quads(rc.gl, map_name, 512, 1024);
    ASSERT_EQ(1 + k_offered.size(), q.size());
    const sheet_quad back = q[0];
    EXPECT_EQ(248, back.left);
    EXPECT_EQ(150, back.bottom);
    EXPECT_EQ(752, back.right);
    EXPECT_EQ(402, back.top);
    EXPECT_FLOAT_EQ(0, back.s1);
    EXPECT_FLOAT_EQ(0, back.t1);
    EXPECT_FLOAT_EQ(504, back.s2);
    EXPECT_FLOAT_EQ(252, back.t2);

    // in the order i then j
    std::vector<cell> order(k_offered.begin(), k_offered.end());
    for (size_t k = 0; k < order.size(); ++k) {
        const auto [i, j] = order[k];
        SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
        const sheet_quad& c = q[1 + k];
        EXPECT_EQ(248 + 14 * i, c.left);
        EXPECT_EQ(150 + 14 * j, c.bottom);
        EXPECT_EQ(248 + 14 * i + 14, c.right);
        EXPECT_EQ(150 + 14 * j + 14, c.top);
        EXPECT_FLOAT_EQ(14 * i, c.s1);
        EXPECT_FLOAT_EQ(14 * i + 14, c.s2);
        const float band = stg.wanted_cells[i][j] ? 504 : 252;
        EXPECT_FLOAT_EQ(band + 14 * j, c.t1);
        EXPECT_FLOAT_EQ(band + 14 * j + 14, c.t2);
    }

    // corners in the order lower left, upper left, upper right, lower right;
    // white for the background, slot 69 for the cells
    const gl_draw* batch = nullptr;
    for (const gl_draw& d : rc.gl.draws())
        if (!batch && d.textures_2d[0] == map_name) batch = &d;
    ASSERT_NE(nullptr, batch);
    const std::vector<gl_vertex> v = emitted(*batch);
    ASSERT_GE(v.size(), 8u);
    EXPECT_EQ(v[0].position[0], v[1].position[0]);
    EXPECT_LT(v[0].position[1], v[1].position[1]);
    EXPECT_LT(v[1].position[0], v[2].position[0]);
    EXPECT_GT(v[2].position[1], v[3].position[1]);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), v[0].color);
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1}), v[4].color);
}

// The two buttons: SELECT NONE's right edge at 770, SELECT ALL's 5 left of
// the width SELECT NONE reports, both with their bottom at 122.
TEST_F(WorldMap, ButtonsSitUnderTheMapAtTheRight)
{
    run(0, 0, up);
    // the words, not the frames drawn round them from the same sheet
    std::vector<sheet_quad> labels;
    for (const sheet_quad& q : sheet_quads(rc.gl, sheets->elements_name, 1024, 128))
        if (q.top - q.bottom == 22) labels.push_back(q);
    ASSERT_EQ(2u, labels.size());
    int none_width = 0;
    EXPECT_EQ(0, interface_rect(770, 122, ir_select_none, -1, &none_width, 1, ic_normal));
    EXPECT_EQ(770, labels[0].right);
    EXPECT_EQ(122, labels[0].bottom);
    EXPECT_EQ(765 - none_width, labels[1].right);
    EXPECT_EQ(122, labels[1].bottom);
    EXPECT_FLOAT_EQ(btn_cuts[ir_select_none][0], labels[0].s1);
    EXPECT_FLOAT_EQ(btn_cuts[ir_select_all][0], labels[1].s1);
}

// With an interface origin the map is drawn shifted by it, and the pointer,
// which the input record already gives without it, still finds its cell.
TEST_F(WorldMap, InterfaceOriginShiftsTheDrawingButNotThePointerTest)
{
    wins.panel_x = 100;
    wins.panel_y = 40;
    EXPECT_TRUE(run(cx(5), cy(9), press));
    EXPECT_EQ((std::set<cell>{{5, 9}}), wanted());
    const std::vector<sheet_quad> q = sheet_quads(rc.gl, map_name, 512, 1024);
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(348, q[0].left);
    EXPECT_EQ(190, q[0].bottom);
    bool cell_drawn = false;
    for (const sheet_quad& c : q) cell_drawn |= c.left == 348 + 70 && c.bottom == 190 + 126 && c.t1 == 504 + 126;
    EXPECT_TRUE(cell_drawn);

    // the drag outline runs from the press to the pointer, shifted alike
    run(cx(6), cy(10), hold);
    bool outlined = false;
    for (const gl_draw& d : rc.gl.draws()) {
        if (d.mode != GL_LINE_LOOP && d.mode != GL_LINES) continue;
        const std::vector<std::array<float, 2>> p = xy(d);
        outlined |= p.size() == 4 && p[0] == std::array<float, 2>{cx(6) + 100, cy(10) + 40} &&
                   p[2] == std::array<float, 2>{cx(5) + 100, cy(9) + 40};
    }
    EXPECT_TRUE(outlined);
    EXPECT_EQ((std::set<cell>{{5, 9}, {6, 9}, {5, 10}, {6, 10}}), wanted());
}

} // namespace
