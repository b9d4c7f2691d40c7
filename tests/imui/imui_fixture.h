// The controls' common ground: the drawing fixture with a 2 x 2 sheet in
// slot 451, the frame and text calls noted (standin_calls), and a scripted
// mouse: each frame() call sets this frame's pointer and button 0 as the
// platform would before the controls are drawn. The button toolkit's
// records, the tip, the menu index and the tick go back to rest after each
// test.
#pragma once

#include "../draw/draw_fixture.h"

#include "texture_table_guard.h"

#include "BTN_buttons.h"
#include "BTN_scroll.h"
#include "help.h"
#include "imui_standin.h"
#include "mnw.h"
#include "standin_calls.h"
#include "tman.h"
#include "xtim.h"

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
        table = std::make_unique<texture_table_guard>();
        auto* px = static_cast<unsigned char*>(std::malloc(16));
        std::fill(px, px + 16, 255);
        ASSERT_EQ(451, tman.load_texture_mem_idx(451, 0x2, px, 2, 2, 1, "sheet"));
        rest();
        // the normal and the lit look told apart by their red
        colr.rgb[69][0] = colr.rgb[69][1] = colr.rgb[69][2] = 1;
        colr.rgb[56][0] = colr.rgb[56][1] = colr.rgb[56][2] = 0.5f;
        wins.panel_w = 1024;
        wins.panel_h = 768;
        standin_calls_record(&calls);
        rc.gl.clear();
    }
    void TearDown() override
    {
        standin_calls_record(nullptr);
        rest();
        table.reset();
        DrawTest::TearDown();
    }
    static void rest()
    {
        btn_x_center = btn_y_center = -1;
        btn_being_clicked = 0;
        btn_horz_bar = btn_vert_bar = BTN_bar_record{};
        for (int& g : slider_grabbed) g = 0;
        help.pending_tip.clear();
        mbar.open_menu = -1;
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
    }
    // The calls noted since the last look, which they empty.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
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

    std::unique_ptr<texture_table_guard> table;
    std::vector<std::string> calls;
};

} // namespace halden_test
