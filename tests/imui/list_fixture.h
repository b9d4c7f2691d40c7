// What the toolkit's tests share: a 1024 x 768 window on screen 0 without a
// display (the recording GL table), a clock that moves only when told, the
// two interface sheets as tiny textures in their manual slots (451, 452),
// and the texts drawn.
#pragma once

#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "OGL_font_table.h"
#include "OGL_viewport.h"
#include "WIN_app.h"
#include "colr.h"
#include "clock_fixture.h"
#include "drawn_text.h"
#include "gl_recorder.h"
#include "mnw.h"
#include "sheet_fixture.h"
#include "toolkit_state.h"
#include "tman.h"
#include "wins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace halden_test {

// A text as drawn: its pen (x, baseline y) in panel units.
struct text_at {
    std::string text;
    float x = 0, y = 0;
    bool operator==(const text_at& o) const { return text == o.text && x == o.x && y == o.y; }
};
inline std::ostream& operator<<(std::ostream& out, const text_at& t)
{
    return out << '"' << t.text << "\" at " << t.x << ", " << t.y;
}

class imui_test : public testing::Test {
protected:

    void SetUp() override
    {
        wins.window_w = 1024;
        wins.window_h = 768;
        OGL_pix_specs(0);
        lookup_fill();
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        // the sheets alone: the fonts keep their atlases from test to test
        sheets = std::make_unique<sheets_guard>();
        for (int id : {994, 999, 1000, 0}) {   // where each screen's panel lies
            wins.start_win(id);
            origins[id] = {wins.panel_x, wins.panel_y};
        }
        clear_input();
        reset_toolkit();
        // the clock starts afresh: no earlier test's press may make a double click
        mnw.mouse_down_time[0] = mnw.mouse_down_time[1] = -1000;
        gl.gl.clear();
    }
    void TearDown() override
    {
        reset_toolkit();
        WIN_reset_quit();
        sheets.reset();
        g_vbo.kill();
        OGL_legacy_forget_programs();
        OGL_shader::unbind_shaders();
    }
    // No press, release, wheel or key flag left from an earlier test.
    static void clear_input()
    {
        for (int b = 0; b < 2; ++b)
            mnw.mouse_down_now[b] = mnw.mouse_up_now[b] = mnw.mouse_double_click[b] = mnw.mouse_held[b] = 0;
        mnw.wheel_clicks = 0;
        mnw.return_pressed = mnw.escape_pressed = mnw.delete_pressed = 0;
    }
    // The texts drawn so far on screen id (0, or a pseudo-window), read back
    // from the recording, in order.
    std::vector<text_at> texts(int id = -2) const
    {
        if (id == -2) id = text_screen;
        const auto& origin = origins.at(id);
        std::vector<text_at> out;
        for (const drawn_line& l : drawn_text(gl.gl, *font_from_enum(font_std), origin[0], origin[1]))
            out.push_back({l.text, l.x, l.y});
        return out;
    }
    // Forgets what was drawn so far.
    void forget_drawn()
    {
        gl.gl.clear();
    }
    bool drew_text(const std::string& text) const
    {
        for (const text_at& t : texts())
            if (t.text == text) return true;
        return false;
    }

    fake_clocks clock;
    gl_recorded_context gl;
    // The box around the interface sheet's vertices drawn with x in [x_lo,
    // x_hi] and y in [y_lo, y_hi] (panel units): left, bottom, right, top.
    std::vector<float> sheet_box(float x_lo, float x_hi, float y_lo = -1e9f, float y_hi = 1e9f) const
    {
        const unsigned sheet = tman.fetch_ref(451)->gl_name;
        float lo_x = 1e9f, lo_y = 1e9f, hi_x = -1e9f, hi_y = -1e9f;
        for (const gl_draw& d : gl.gl.draws()) {
            if (d.textures_2d[0] != sheet) continue;
            for (const gl_vertex& v : d.vertices) {
                const float x = v.position[0] - wins.panel_x, y = v.position[1] - wins.panel_y;
                if (x < x_lo || x > x_hi || y < y_lo || y > y_hi) continue;
                lo_x = std::min(lo_x, x);
                hi_x = std::max(hi_x, x);
                lo_y = std::min(lo_y, y);
                hi_y = std::max(hi_y, y);
            }
        }
        return {lo_x, lo_y, hi_x, hi_y};
    }
    std::unique_ptr<sheets_guard> sheets;
    std::map<int, std::array<float, 2>> origins;
    int text_screen = 0;   // the screen texts() reads by default
};

} // namespace halden_test
