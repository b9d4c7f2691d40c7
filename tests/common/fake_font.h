// A font for text tests: a real face for the metrics, its glyph cache
// replaced by made-up glyphs of fixed advances, each a 1 x 1 cell whose left
// edge is its code point, so a drawn quad tells which glyph it is and where
// its pen stood. Line height fake_font_line; 'x', 0 and 10 are missing.
#pragma once

#include "OGL_font.h"

#include <map>

namespace halden_test {

inline const char* const fake_font_face = "RESOURCE:DejaVuSans.ttf";

// Advances in pixels of the made-up glyphs; everything else is missing.
inline const std::map<unsigned, float> fake_font_advances = {
    {' ', 5},  {'W', 40}, {'A', 10}, {'B', 10}, {'i', 11}, {'m', 30}, {'H', 120}, {'q', 2.6f}, {'\r', 3},
    {'h', 6},  {'e', 6},  {'l', 6},  {'o', 6},  {'w', 6},  {'r', 6},  {'d', 6},   {0xE9, 7},  {0xFFFD, 9},
};
inline constexpr float fake_font_line = 12;   // line height, pixels

class fake_font : public OGL_font {
public:
    explicit fake_font(float scale_ = 1) : OGL_font(3)
    {
        clear(fake_font_face, 10.5f, scale_);
        faces.front()->line_height = fake_font_line * scale_;
        chars.clear();
        tex_width = 0x10000;
        tex_height = 4;
        for (auto [code, advance] : fake_font_advances) {
            OGL_char_info& c = chars[code];
            c.tex_l = int(code);
            c.tex_r = int(code) + 1;
            c.tex_b = 1;
            c.tex_t = 2;
            c.advance = advance;
        }
        for (unsigned code : {unsigned('x'), 0u, 10u}) chars[code].error = 17;   // missing
        tex_dirty = 0;
    }
};

} // namespace halden_test
