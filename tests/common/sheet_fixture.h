// The two interface sheets for drawing tests on the recording GL table:
// small blank textures under the sheets' references (451 the interface
// sheet, 452 the elements sheet), so that frames, close boxes and menus
// bind something real, and the quads a draw emitted read back in the
// sheet's own texels. Make it while the recording table is current and let
// it die first; it unloads the two references and leaves every other
// texture (the fonts' atlases among them) alone.
#pragma once

#include "gl_recorder.h"

#include <vector>

namespace halden_test {

class sheets_guard {
public:
    sheets_guard();
    ~sheets_guard();
    sheets_guard(const sheets_guard&) = delete;
    sheets_guard& operator=(const sheets_guard&) = delete;
    unsigned interface_name = 0, elements_name = 0;   // their GL names
};

// One emitted quad: its corners' rectangle (lower left, then upper right,
// panel origin included) and texture rectangle in texels of the sheet.
struct sheet_quad {
    float left, bottom, right, top;
    float s1, t1, s2, t2;
};

// The quads of every draw made with gl_name on unit 0, one list per draw,
// texels over a width x height sheet. Draws whose texture coordinate never
// changes are untextured shapes drawn while the sheet stayed bound: left
// out. A long batch may reach the driver as several draws.
std::vector<std::vector<sheet_quad>> sheet_draws(const gl_recorder& gl, unsigned gl_name, float width,
                                                 float height);
// The same, all draws in one list.
std::vector<sheet_quad> sheet_quads(const gl_recorder& gl, unsigned gl_name, float width, float height);

} // namespace halden_test
