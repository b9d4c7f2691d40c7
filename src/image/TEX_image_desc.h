// TEX_image_desc: the descriptor of every decoded image. The bytes travel
// beside it, never owned by it: rows bottom row first (as OpenGL takes
// texture rows), each row width texels followed by pad bytes; with has_mips
// the whole chain of levels down to 1 x 1 follows level 0.
#pragma once
#include <GL/gl.h>
#include <cstddef>

struct TEX_image_desc {
    unsigned format;   // a GL pixel format enum (GL_RGBA, the S3TC formats ...)
    int width;         // texels a row
    int height;        // rows
    int pad;           // bytes after every row's texels; 0 for compressed formats
    int has_mips;      // non-zero: the mipmap chain follows level 0
};
static_assert(sizeof(TEX_image_desc) == 20);

// The largest side any reader accepts: larger pictures are refused before
// anything is allocated for them.
constexpr int TEX_max_side = 4096;

// The S3TC block formats: DXT1 with and without alpha, DXT3, DXT5
// (0x83F0 to 0x83F3).
constexpr bool TEX_is_s3tc(unsigned format)
{
    return format >= 0x83F0 && format <= 0x83F3;
}

// The smallest power of two that is >= n (n >= 1).
inline int TEX_next_pow2(int n)
{
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}
