// The drawing tests' common ground: the recording GL table with a fresh
// context record, g_vbo at its start-up size, the sine tables filled, and
// the colour table's modes and the panel placement put back after each test.
#pragma once

#include <gtest/gtest.h>

#include "gl_recorder.h"

#include "OGL_legacy.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "colr.h"
#include "wins.h"

#include <array>
#include <map>
#include <vector>

namespace halden_test {

class DrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        lookup_fill();
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        saved_wins_ = {wins.panel_x, wins.panel_y, float(wins.window_w), float(wins.window_h)};
        std::copy(colr.tint, colr.tint + 3, saved_tint_.begin());
        std::copy(&colr.rgb[0][0], &colr.rgb[0][0] + 3 * colr_class::slot_count, saved_rgb_.begin());
        wins.panel_x = wins.panel_y = 0;
    }
    void TearDown() override
    {
        g_vbo.kill();
        OGL_legacy_forget_programs();
        OGL_shader::unbind_shaders();
        wins.panel_x = saved_wins_[0];
        wins.panel_y = saved_wins_[1];
        wins.window_w = int(saved_wins_[2]);
        wins.window_h = int(saved_wins_[3]);
        std::copy(saved_tint_.begin(), saved_tint_.end(), colr.tint);
        std::copy(saved_rgb_.begin(), saved_rgb_.end(), &colr.rgb[0][0]);
        colr.red_mono_blend = 0;
        colr.green_mono = 0;
    }

    gl_recorded_context rc;

private:
    std::array<float, 4> saved_wins_{};
    std::array<float, 3> saved_tint_{};
    std::array<float, 3 * colr_class::slot_count> saved_rgb_{};
};

// The vertices a draw wrote, in the order they were emitted (ascending
// vertex number, each once), whatever index list the primitive became.
inline std::vector<gl_vertex> emitted(const gl_draw& d)
{
    std::map<unsigned, gl_vertex> by_index;
    for (size_t i = 0; i < d.indices.size(); ++i) by_index.emplace(d.indices[i], d.vertices[i]);
    std::vector<gl_vertex> out;
    for (auto& [index, v] : by_index) out.push_back(v);
    return out;
}

// x and y of each emitted vertex.
inline std::vector<std::array<float, 2>> xy(const gl_draw& d)
{
    std::vector<std::array<float, 2>> out;
    for (const gl_vertex& v : emitted(d)) out.push_back({v.position[0], v.position[1]});
    return out;
}

} // namespace halden_test
