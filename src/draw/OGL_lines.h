// OGL_lines: the anti-aliased line drawer's texture. The drawer samples one
// small alpha texture, "aa-lines" (256 x 128, 9 levels): the left half of
// every level holds a soft round dot, the right half a hard square, both
// computed here and uploaded level by level. The drawer itself is not part
// of this program; its stream traits only name the vertex layout it streams
// (4 vertices a quad; position 2, no normal, colour 4, texture 2, no extra).
#pragma once

template <unsigned Verts, int Pos, int Normal, int Colour, int Tex, int Extra>
struct OGL_stream_traits_sub_vbo {};

template <class Traits>
class OGL_lines {
public:
    // Main thread, GL context current, texture table ready. Builds the
    // texture into manual reference ref, growing the table when needed;
    // again on the same ref, it rebuilds every level into the same texture.
    static void setup_texture(int ref);
};

using OGL_lines_sub_vbo = OGL_lines<OGL_stream_traits_sub_vbo<4u, 2, 0, 4, 2, 0>>;
