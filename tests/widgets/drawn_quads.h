// What a widget drew on the recording GL table, in drawing order: each run
// of touching quads with one texture and alpha (one plotted picture, its
// nine slices or its tiles) as its extent (left, bottom, right, top).
#pragma once

#include "gl_recorder.h"

#include <algorithm>
#include <array>
#include <vector>

namespace widgets_test {

using span4 = std::array<float, 4>;

struct drawn_run {
    span4 at;
    float alpha;
    unsigned texture;
    std::array<float, 2> uv;   // the least texture coordinates: which cell
};

inline std::vector<drawn_run> drawn_runs(const std::vector<halden_test::gl_draw>& draws)
{
    std::vector<drawn_run> out;
    for (const halden_test::gl_draw& d : draws) {
        // indexed quads read six vertices each (two triangles), others four
        const size_t per = d.mode == GL_TRIANGLES ? 6 : 4;
        for (size_t q = 0; q + per <= d.vertices.size(); q += per) {
            span4 e{1e9f, 1e9f, -1e9f, -1e9f};
            std::array<float, 2> uv{1e9f, 1e9f};
            for (size_t k = q; k < q + per; ++k) {
                const std::vector<float>& t = d.vertices[k].texcoord0;
                if (t.size() >= 2) uv = {std::min(uv[0], t[0]), std::min(uv[1], t[1])};
                e[0] = std::min(e[0], d.vertices[k].position[0]);
                e[1] = std::min(e[1], d.vertices[k].position[1]);
                e[2] = std::max(e[2], d.vertices[k].position[0]);
                e[3] = std::max(e[3], d.vertices[k].position[1]);
            }
            const float alpha = d.vertices[q].color.empty() ? 1.0f : d.vertices[q].color[3];
            const auto touches = [&e](const span4& a) {
                return e[0] <= a[2] && e[2] >= a[0] && e[1] <= a[3] && e[3] >= a[1];
            };
            if (!out.empty() && out.back().texture == d.textures_2d[0] && out.back().alpha == alpha &&
                touches(out.back().at)) {
                span4& a = out.back().at;
                a = {std::min(a[0], e[0]), std::min(a[1], e[1]), std::max(a[2], e[2]), std::max(a[3], e[3])};
                std::array<float, 2>& c = out.back().uv;
                c = {std::min(c[0], uv[0]), std::min(c[1], uv[1])};
            } else {
                out.push_back({e, alpha, d.textures_2d[0], uv});
            }
        }
    }
    return out;
}

} // namespace widgets_test
