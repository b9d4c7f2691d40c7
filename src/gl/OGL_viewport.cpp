/*
 * Places the 1024 by 768 interface in the window, turns view rectangles into a GL viewport plus
 * camera matrices, and ends a frame with a buffer swap. OGL_pix_specs fills the offsets, bounds
 * and scale in wins; OGL_viewport and OGL_screensize read some of them, so it has to run first and
 * again after the window changes size. Both projection paths set up xcam and then hand its
 * matrices to GL through load_camera. OGL_sbuff shares none of this and reaches the window through
 * a registered callback.
 */
#include "OGL_viewport.h"

#include "OGL_camera.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_transform.h"
#include "WIN_ogl_window.h"
#include "colr.h"
#include "prof.h"
#include "wins.h"
#include "xtim.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace {

// The camera's matrices become the thread's; modelview mode is left selected.
void load_camera()
{
    xcam.Identity();
    OGL_MatrixMode(GL_PROJECTION);
    OGL_LoadMatrixf(xcam.projection);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadMatrixf(xcam.modelview);
    xcam.modelview_stale = 0;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] interface placement and projections

void OGL_pix_specs(int)
{
    const int w = wins.window_w, h = wins.window_h;
    wins.scale_2 = 1.0f;
    wins.interface_scale = 1.0f;
    wins.bounds_left = 0.0f;
    wins.bounds_bottom = 0.0f;
    wins.bounds_right = float(w);
    wins.bounds_top = float(h);
    // Centred on the part of the window the screen shows and against its
    // top, within the window; not rounded: an odd excess puts the layout
    // half a pixel in.
    const bool part = wins.visible_w > 0 && wins.visible_h > 0;
    const int left = part ? wins.visible_left : 0, bottom = part ? wins.visible_bottom : 0;
    const int vw = part ? wins.visible_w : w, vh = part ? wins.visible_h : h;
    // A 1280-pixel window shown in full gives (1280 - 1024) * 0.5 = 128, and 1367 gives 171.5. A
    // window narrower than the layout gets 0, not a negative offset.
    wins.offset_x = float(std::clamp(left + std::max((vw - 1024) * 0.5, 0.0), 0.0, std::max(w - 1024, 0) * 1.0));
    wins.offset_y = float(std::clamp(bottom + vh - 768, 0, std::max(h - 768, 0)));
    if (wins.cur_id == -1) wins.offset_x = wins.offset_y = 0.0f;
    wins.half_window_w = float(w * 0.5);
    wins.interface_half_h = 384.0f;
    // Any negative id stops here with the placement done but GL and the camera untouched.
    if (wins.cur_id < 0) return;
    xcam.SetupOrtho(0.0f, float(w), 0.0f, float(h), -1.0f, 1.0f);
    OGL_Viewport(0, 0, w, h);
    load_camera();
}

void OGL_viewport(int type, float left, float px_left, float bottom, float px_bottom, float right,
                  float px_right, float near_d, float top, float px_top, float far_d, float zoom,
                  int keep_aspect, int whole_window)
{
    if (type == 2 && whole_window) {
        left = wins.bounds_left;
        bottom = wins.bounds_bottom;
        right = wins.bounds_right;
        top = wins.bounds_top;
        near_d = -1.0f;
        far_d = 1.0f;
        px_left = px_bottom = 0.0f;
        px_right = float(wins.window_w);
        px_top = float(wins.window_h);
    } else if (type == 3) {
        // side bounds come as slopes
        left *= near_d;
        // A slope of 0.5 with near_d 2 becomes a bound of 1 on the near plane, which is what a
        // frustum takes.
        right *= near_d;
        bottom *= near_d;
        top *= near_d;
        px_left *= wins.interface_scale;
        px_bottom *= wins.interface_scale;
        px_right *= wins.interface_scale;
        px_top *= wins.interface_scale;
    }
    const int x = int(px_left), y = int(px_bottom);
    // The size truncates the difference, not the edges: 10.6 to 20.4 gives x 10 and width 9.
    const int width = int(px_right - px_left), height = int(px_top - px_bottom);
    if (keep_aspect) {
        // In a 1024 by 768 rectangle, bounds of -1 and 1 become -0.75 and 0.75, which matches the
        // rectangle's shape; the width must not be 0.
        const float aspect = float(height) / float(width);
        bottom *= aspect;
        top *= aspect;
    }
    if (type == 2)
        xcam.SetupOrtho(left / zoom, right / zoom, bottom / zoom, top / zoom, near_d, far_d);
    else if (type == 3)
        xcam.SetupFrustum(left / zoom, right / zoom, bottom / zoom, top / zoom, near_d, far_d);
    OGL_Viewport(x, y, width, height);
    load_camera();
}

void OGL_screensize(int type, float x1, float y1, float x2, float y2)
{
    if (type == 2) {
        OGL_Viewport(0, 0, wins.window_w, wins.window_h);
        return;
    }
    if (type == 3) {
        x1 *= wins.interface_scale;
        y1 *= wins.interface_scale;
        x2 *= wins.interface_scale;
        y2 *= wins.interface_scale;
    }
    OGL_Viewport(int(x1), int(y1), int(x2 - x1), int(y2 - y1));
}

// ---------------------------------------------------------------------------
// [SECTION] frame end

namespace {
std::atomic<WIN_ogl_window* (*)()> g_swap_window{nullptr};
} // namespace

void OGL_set_swap_window(WIN_ogl_window* (*current)())
{
    g_swap_window = current;
}

void OGL_sbuff()
{
    const std::uint64_t t0 = xtim_class::monotonic_us();
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (colr.red_mono_blend > 0.0f) {
        // A blend of 0.25 leaves green and blue at 0.5, and from 0.5 up the colour is pure red;
        // red wins over green_mono.
        color[1] = color[2] = std::clamp(1.0f - 2.0f * colr.red_mono_blend, 0.0f, 1.0f);
    } else if (colr.green_mono) {
        color[0] = color[2] = 0.0f;
    }
    OGL_context* gl = OGL_current_ctx();
    // The context record and GL get the same colour, so the cached value stays true.
    std::copy(color, color + 4, gl->cur_color);
    glExt.glVertexAttrib4f(2, color[0], color[1], color[2], color[3]);
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces it.
    auto current = g_swap_window.load();
    if (WIN_ogl_window* w = current ? current() : nullptr) WIN_ogl_window_swap(w);
    const std::uint64_t t1 = xtim_class::monotonic_us();
    xtim.swap_time += float(std::int64_t(t1 - t0)) / 1000000.0f;
    prof.per_event("", 1);
}
