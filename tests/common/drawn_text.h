// drawn_text: what the fonts drew on the recording GL table, read back as
// text. Each glyph quad's texture corner is looked up in the font's cache,
// its pen found from the glyph's offsets; glyphs on one baseline that
// follow each other left to right make one line. Draws by other programs
// are passed over. Read it before the atlas
// grows again (texture coordinates depend on its height then).
#pragma once

#include "gl_recorder.h"

#include <ostream>
#include <string>
#include <vector>

class OGL_font;

namespace halden_test {

struct drawn_line {
    std::string text;   // UTF-8
    float x = 0, y = 0;   // pen of the first glyph, from the panel origin given
    std::vector<float> pens;   // x of every glyph's pen; not compared
    bool operator==(const drawn_line& o) const { return text == o.text && x == o.x && y == o.y; }
};
std::ostream& operator<<(std::ostream& out, const drawn_line& l);

// Code points no glyph of the font was found for are written as U+FFFD.
std::vector<drawn_line> drawn_text(const gl_recorder& gl, const OGL_font& font, float origin_x, float origin_y);

} // namespace halden_test
