// The controls' common ground: the drawing fixture with the sheets' stand-ins in
// slot 451 and a scripted
// mouse: each frame() call sets this frame's pointer and button 0 as the
// platform would before the controls are drawn. The button toolkit's
// records, the tip, the menu index and the tick go back to rest after each
// test.
#pragma once

#include "../draw/draw_fixture.h"

#include "drawn_text.h"
#include "sheet_fixture.h"
#include "toolkit_state.h"

#include "OGL_font_table.h"
#include "OGL_text.h"

#include "BTN_buttons.h"
#include "BTN_scroll.h"
#include "help.h"
#include "mbar.h"
#include "mnw.h"
#include "OGL_2d.h"
#include "tman.h"
#include "xtim.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace halden_test {

class ControlTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // the sheets alone: the fonts keep their atlases from test to test
        sheets = std::make_unique<sheets_guard>();
        sheet = sheets->interface_name;
        // the program the sheet's quads draw with, to tell them from text
        OGL_2dquad(451, 69, 1, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, ogl_al_blend);
        quad_program = rc.gl.draws().back().program;
        rest();
        // the normal and the lit look told apart by their red
        colr.rgb[69][0] = colr.rgb[69][1] = colr.rgb[69][2] = 1;
        colr.rgb[56][0] = colr.rgb[56][1] = colr.rgb[56][2] = 0.5f;
        wins.panel_w = 1024;
        wins.panel_h = 768;
        rc.gl.clear();
    }
    void TearDown() override
    {
        rest();
        wins.panel_w = saved_panel_[0];
        wins.panel_h = saved_panel_[1];
        sheets.reset();
        DrawTest::TearDown();
    }
    static void rest()
    {
        reset_toolkit();
        help.pending_tip.clear();
        xtim.real_tick_200ms = 0;
        frame(0, 0);
    }
    enum button_state { up = 0, press = 1, hold = 2, release = 3, tap = 4 };
    // This frame's input: press (went down, held), hold, release (went up)
    // or tap (down and up in one frame).
    static void frame(float x, float y, button_state b = up, bool tick = false, bool quarter = false)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.mouse_down_now[0] = b == press || b == tap;
        mnw.mouse_held[0] = b == press || b == hold;
        mnw.mouse_up_now[0] = b == release || b == tap;
        mnw.mouse_held_quarter[0] = quarter;
        xtim.real_tick_200ms = tick;
        ++xtim.frame_count;
    }
    // The textured quads drawn since the last look: corners and texels (in
    // sheet units times the scale given) of each, and its colour's red.
    struct quad {
        std::vector<std::array<float, 2>> xy, st;
        float red = 0, green = 0;
    };
    std::vector<quad> quads(float texel_scale)
    {
        std::vector<quad> out;
        for (const gl_draw& d : rc.gl.draws()) {
            // text, and the frames' batches of several quads
            if (d.program != quad_program || d.textures_2d[0] != sheet || emitted(d).size() != 4) continue;
            quad q;
            q.xy = xy(d);
            for (const gl_vertex& v : emitted(d)) q.st.push_back({v.texcoord0[0] * texel_scale, v.texcoord0[1] * texel_scale});
            q.red = d.vertices.at(0).color.at(0);
            q.green = d.vertices.at(0).color.at(1);
            out.push_back(q);
        }
        rc.gl.clear();
        return out;
    }

    // The frames drawn since the last look at quads: each batch of several
    // sheet quads as its left, right, bottom and top.
    std::vector<std::array<float, 4>> bars() const
    {
        std::vector<std::array<float, 4>> out;
        for (const gl_draw& d : rc.gl.draws()) {
            if (d.program != quad_program || d.textures_2d[0] != sheet || emitted(d).size() <= 4) continue;
            std::array<float, 4> b{1e9f, -1e9f, 1e9f, -1e9f};
            for (const auto& p : xy(d)) {
                b[0] = std::min(b[0], p[0]);
                b[1] = std::max(b[1], p[0]);
                b[2] = std::min(b[2], p[1]);
                b[3] = std::max(b[3], p[1]);
            }
            out.push_back(b);
        }
        return out;
    }
    // The box round all of them.
    std::array<float, 4> bars_box() const
    {
        std::array<float, 4> b{1e9f, -1e9f, 1e9f, -1e9f};
        for (const auto& r : bars()) b = {std::min(b[0], r[0]), std::max(b[1], r[1]), std::min(b[2], r[2]), std::max(b[3], r[3])};
        return b;
    }

    // One line of text as drawn: its text and its pen's start, the x of a
    // right-justified or centred line from the measure of its text.
    struct line {
        std::string text;
        float x, y;
    };
    static line right(const std::string& t, float x, float y) { return {t, x - OGL_measure_string(t), y}; }
    static line centre(const std::string& t, float x, float y) { return {t, x - OGL_measure_string(t) / 2, y}; }
    static line left(const std::string& t, float x, float y) { return {t, x, y}; }
    // The text drawn in font 0 since the last look (which forgets the draws).
    void expect_text(const std::vector<line>& want)
    {
        const std::vector<drawn_line> got = drawn_text(rc.gl, *font_from_enum(font_std), 0, 0);
        rc.gl.clear();
        ASSERT_EQ(want.size(), got.size()) << testing::PrintToString(got);
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(want[i].text, got[i].text);
            EXPECT_NEAR(want[i].x, got[i].x, 1.0f) << want[i].text;   // pens snap to pixels
            EXPECT_EQ(want[i].y, got[i].y) << want[i].text;
        }
    }

    std::unique_ptr<sheets_guard> sheets;
    unsigned sheet = 0, quad_program = 0;

private:
    std::array<float, 2> saved_panel_{};
};

} // namespace halden_test
