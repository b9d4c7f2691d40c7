// OGL_blur: a Gaussian-blurred copy of a rectangle of the window (or of a
// framebuffer target) drawn into a rectangle of the current target, all on
// the GPU. The rectangle, grown by a margin, is copied into a first scratch
// target with framebuffer blits and halved as often as needed to keep the
// kernel shorter than the tunable "blur/max_kernel"; a separable two-pass
// filter ("blur.glsl") blurs it horizontally into a second scratch target
// and vertically back; the result without its margin is drawn into the
// destination with an opacity. The caller lends both scratch targets; the
// blur sets their sizes, so their textures are made again only when a size
// changes.
// Main thread only (the GL context's thread).
// [SECTION] the size arithmetic
// [SECTION] the blur
#pragma once

#include "UTL_stat.h"

#include <vector>

class OGL_framebuffer;
class OGL_shader_conditional;

// ---------------------------------------------------------------------------
// [SECTION] the size arithmetic

// One copy in the first scratch target, in its pixels.
struct OGL_blur_level {
    int x, y, w, h;
    bool operator==(const OGL_blur_level&) const = default;
};

struct OGL_blur_plan {
    int factor = 1;      // the downsampling, a power of two
    int half = 0;        // the kernel's half-width in downsampled pixels
    int margin = 0;      // full-size pixels read around the rectangle, a multiple of factor
    float sigma = 0;     // the standard deviation in downsampled pixels
    int box[4] = {};     // left, bottom, right, top: the rectangle and margin, inside the window
    bool resolve = false;   // the first copy is at full size (an anti-aliased window)
    // Side by side from the left at the bottom edge: the copy of the box
    // first, each halving after it; the last is the one that is blurred.
    std::vector<OGL_blur_level> levels;
    int first_w = 0, first_h = 0;     // the scratch targets' sizes
    int second_w = 0, second_h = 0;

    int taps() const { return half + 1; }
    bool empty() const { return levels.empty(); }   // the box has no area: nothing to do
};

// The sizes for a blur of amount (the standard deviation in full-size
// pixels; below 0 counts as 0) of source_rect (left, bottom, right, top) in
// a window_w x window_h window. max_kernel is held between 2 and the
// shader's tap count.
OGL_blur_plan OGL_blur_make_plan(float amount, const int source_rect[4], int window_w, int window_h, bool resolve,
                                 int max_kernel);

// The plan's taps as (weight, offset in texels) pairs: the normalised
// Gaussian of sigma over -half..half with neighbours paired, so a linear
// sample between them reads both. One tap (1, 0) for sigma 0.
std::vector<float> OGL_blur_taps(float sigma, int half);

// The tunable bound the kernel's half-width stays below; 30 at start.
extern UTL_stat blur_max_kernel;

// ---------------------------------------------------------------------------
// [SECTION] the blur

// source: null reads the window. source_rect and dest_rect: left, bottom,
// right, top in pixels (dest_rect in the current target). use_alpha: the
// shader's USE_ALPHA and a premultiplied composite. alpha: the result's
// opacity. Leaves the current target, the viewport, the scissor test and
// the blend function as it found them; blending, the depth test and depth
// writes may be left switched (through the context's caches). Draws nothing
// when the box has no area or the driver has no framebuffer blits.
void OGL_blur_rect(OGL_framebuffer* source, const int source_rect[4], const int dest_rect[4], float amount,
                   OGL_framebuffer* first, OGL_framebuffer* second, int use_alpha, float alpha);

// The programs behind the blur, built empty on first use: "blur.glsl" with
// the flag USE_ALPHA (2 values) and the uniforms u_tex, u_pixel, u_taps,
// u_filter_size.
OGL_shader_conditional& OGL_blur_family();
// Drops the blur's programs so the next blur builds them again: for a
// process that makes a new GL context after the old one died.
void OGL_blur_forget_programs();
