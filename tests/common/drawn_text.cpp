/*
 * Turns recorded draws back into lines of text. drawn_text maps the texture corner of each usable
 * glyph in the font's cache to its code point, keeps the draws made with either program of the
 * font shader, and decodes their vertices four at a time into a character and a pen position.
 * Without a font shader the result is empty.
 */
#include "drawn_text.h"

#include "OGL_font.h"
#include "OGL_shader_conditional.h"
#include "UTL_utf.h"

#include <cmath>
#include <map>
#include <utility>

namespace halden_test {

std::ostream& operator<<(std::ostream& out, const drawn_line& l)
{
    return out << '"' << l.text << "\" at " << l.x << "," << l.y;
}

std::vector<drawn_line> drawn_text(const gl_recorder& gl, const OGL_font& font, float origin_x, float origin_y)
{
    std::map<std::pair<int, int>, unsigned> by_corner;
    for (const auto& [code, c] : font.chars)
        if (!c.error) by_corner[{c.tex_l, c.tex_b}] = code;
    const float W = float(font.tex_width), H = float(font.tex_height);
    std::vector<drawn_line> out;
    float last_x = 0;
    const OGL_shader_conditional* program = OGL_font::font_shader();
    if (!program) return out;   // no text was ever set up
    for (const gl_draw& d : gl.draws()) {
        if (d.program != program->get_gl_id(0) && d.program != program->get_gl_id(1)) continue;
        // Triangles that share corners repeat their indices; keying by index keeps each vertex
        // once and in order, so 0, 1, 2, 0, 2, 3 leaves four vertices, one quad.
        std::map<unsigned, const gl_vertex*> by_index;
        for (size_t i = 0; i < d.indices.size(); ++i) by_index.emplace(d.indices[i], &d.vertices[i]);
        std::vector<const gl_vertex*> v;
        for (auto& [index, vertex] : by_index) v.push_back(vertex);
        bool fresh = true;   // each draw starts a line
        for (size_t q = 0; q + 3 < v.size(); q += 4) {
            if (v[q]->texcoord0.size() < 2 || v[q]->position.size() < 2) continue;
            const int l = int(std::lround(v[q]->texcoord0[0] * W)), b = int(std::lround(v[q]->texcoord0[1] * H));
            const auto it = by_corner.find({l, b});
            const unsigned code = it == by_corner.end() ? 0xFFFD : it->second;
            float x = v[q]->position[0] - origin_x, y = v[q]->position[1] - origin_y;
            if (it != by_corner.end()) {
                const OGL_char_info& c = font.chars.at(code);
                // Taking off the scaled offset turns the corner into the pen: corner 11, off_x 2
                // and scale 2 give 10. An unknown glyph keeps its corner.
                x -= c.off_x / font.scale;
                y -= c.off_y / font.scale;
            }
            // fresh is tested first, because out.back() must not be reached while out is empty.
            if (fresh || out.back().y != y || x < last_x) out.push_back({"", x, y, {}});
            out.back().pens.push_back(x);
            fresh = false;
            last_x = x;
            std::string utf8;
            string_utf_32_to_8(std::basic_string<unsigned int>(1, code), utf8);
            out.back().text += utf8;
        }
    }
    return out;
}

} // namespace halden_test
