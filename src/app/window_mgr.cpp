/*
 * Creates the program's OpenGL windows, places them on one shared desktop and moves the thread's
 * GL context between them. A window registers itself at the end of its constructor and leaves the
 * list in its destructor, and changes of size, mode or placement lead back to
 * wmgr_recalculate_desktop. Consoles are owned by cons, other windows by g_wmgr.made, while
 * g_wmgr.windows lists both kinds without owning them. ZAZOVO_setres(1) has to run first, since it
 * starts the window layer and installs the callbacks before console 0 is made. Drawing goes
 * between wmgr_window_begin_render and wmgr_window_end_render, which switch the native context and
 * its OGL_context record together.
 */
#include "window_mgr.h"

#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_legacy.h"
#include "OGL_probe_hook.h"
#include "OGL_thread_ctx.h"
#include "OGL_viewport.h"
#include "UTL_analytics.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "UTL_monitor.h"
#include "WIN_app.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_window_settings.h"
#include "OGL_state.h"
#include "mbar.h"
#include "wins.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <vector>

cons_class cons;

namespace {

// The window manager's state; wmgr_reset puts it back.
struct wmgr_state {
    // Plain pointers: the constructor adds them and the destructor removes them, so an entry lives
    // as long as its window. A window whose native creation failed is not entered.
    std::vector<halden_window*> windows;   // creation order; entry 0 is the main window
    halden_window* cur_window = nullptr;   // whose context the window manager made current last
    std::vector<std::unique_ptr<halden_window>> made;   // wmgr_create_new_window's, until destroyed
};
wmgr_state g_wmgr;
std::vector<halden_window*>& s_windows = g_wmgr.windows;

// The comparisons are strict, so rectangles that merely share an edge do not overlap:
// {0,0,1024,768} and {1024,0,2048,768} give false because 1024 > 1024 fails.
bool overlaps(const int* p, const int* r)
{
    return p[2] > r[0] && p[0] < r[2] && r[1] < p[3] && p[1] < r[3];
}

// Turns the monitor's origin and size into left, top, right and bottom edges, the form the window
// bounds use.
void monitor_rect(int monitor, int* out)
{
    int x = 0, y = 0, w = 0, h = 0;
    UTL_get_monitor_res(monitor, &x, &y, &w, &h, nullptr, nullptr);
    out[0] = x;
    out[1] = y;
    out[2] = x + w;
    out[3] = y + h;
}

void whole_window_viewport()
{
    OGL_viewport(2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1);
}

// The part of a windowed window that the monitor it overlaps most shows, in
// pixels from the window's lower-left corner; all zero for the whole window
// (full screen, or a window on no monitor at all).
void note_visible_part(const halden_window* w)
{
    // Cleared before the early returns, so leaving at any of them means "whole window".
    wins.visible_left = wins.visible_bottom = wins.visible_w = wins.visible_h = 0;
    if (w->mode != wmgr_mode_windowed) return;
    const int* b = w->window_bounds;   // screen pixels, y down
    long best = 0;
    int part[4] = {};
    for (int m = 0; m < UTL_count_monitors(); ++m) {
        int r[4];
        monitor_rect(m, r);
        const int cut[4] = {std::max(b[0], r[0]), std::max(b[1], r[1]), std::min(b[2], r[2]), std::min(b[3], r[3])};
        // Disjoint rectangles give a cut with right <= left or bottom <= top, which counts as area
        // 0 rather than a product of negatives.
        const long area = cut[2] > cut[0] && cut[3] > cut[1] ? long(cut[2] - cut[0]) * (cut[3] - cut[1]) : 0;
        // The strict test keeps the lower-numbered monitor when two show equal areas.
        if (area > best) {
            best = area;
            std::copy(cut, cut + 4, part);
        }
    }
    // A window that is wholly visible also keeps the zeros.
    if (!best || (part[0] == b[0] && part[1] == b[1] && part[2] == b[2] && part[3] == b[3])) return;
    wins.visible_left = part[0] - b[0];
    // Screen y runs down but the result counts from the lower edge, hence the subtraction from the
    // window's bottom. Window {100,100,1124,868} on a 1920x800 monitor: the part ends at y 800, so
    // visible_bottom is 868 - 800 = 68 and visible_h is 700.
    wins.visible_bottom = b[3] - part[3];
    wins.visible_w = part[2] - part[0];
    wins.visible_h = part[3] - part[1];
}

// Makes the window and its state record current and the interface fit it.
void make_current(halden_window* w, bool interface_projection)
{
    // Context and record change as a pair before any state call; otherwise the calls below would
    // act on the previous window or update the wrong record.
    WIN_ogl_window_set_current(w->native_window);
    OGL_swap_ctx_for_thread(w->gl_context);
    // These globals describe the window being drawn, so they change at each switch and not just on
    // a resize.
    wins.window_w = w->drawable_width;
    wins.window_h = w->drawable_height;
    note_visible_part(w);
    whole_window_viewport();
    standard_ogl_state();
    if (interface_projection) OGL_pix_specs(0);
    g_wmgr.cur_window = w;
}

// The state every new context starts from.
void set_gl_defaults()
{
    // Rows are tightly packed: a 5 pixel wide RGB image has 15 byte rows, which GL's default
    // alignment of 4 would read as 16.
    glExt.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glExt.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const GLfloat no_ambient[4] = {0, 0, 0, 0};
    // GL starts with a dim grey global ambient light; zero leaves unlit surfaces black unless a
    // light adds to them.
    glExt.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, no_ambient);
    glExt.glAlphaFunc(GL_GREATER, 0);
    glExt.glShadeModel(GL_SMOOTH);
    glExt.glEnable(GL_COLOR_MATERIAL);
    glExt.glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    glExt.glFogi(GL_FOG_MODE, GL_LINEAR);
    glExt.glHint(GL_FOG_HINT, GL_FASTEST);
    glExt.glEnable(GL_DITHER);
    glExt.glDisable(GL_COLOR_LOGIC_OP);
    // Highlights are added after texturing, so a dark texture does not dim them.
    glExt.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glExt.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glExt.glDepthFunc(GL_LEQUAL);
    // The reverse of GL's default: clockwise polygons face front, and with back faces culled
    // below, counter-clockwise ones are not drawn.
    glExt.glFrontFace(GL_CW);
    glExt.glEnable(GL_CULL_FACE);
    glExt.glCullFace(GL_BACK);
    glExt.glDisable(GL_STENCIL_TEST);
    glExt.glDisable(GL_TEXTURE_1D);
    glExt.glDisable(GL_NORMALIZE);
    glExt.glDisable(GL_SCISSOR_TEST);
    if (WIN_ogl_window_get_actual_fsaa()) glExt.glEnable(GL_MULTISAMPLE);
    // Depth writes start off. glClear obeys this mask too, so code that clears or fills the depth
    // buffer has to turn it on first.
    glExt.glDepthMask(GL_FALSE);
    if (glExt.seamless_avail) glExt.glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] windows

halden_window::halden_window(int legacy, const int* window_rect, int monitor,
                             const int* arbitrary_rect, wmgr_mode m, halden_window* share_with)
    : interaction_recording_source(window_input_source), legacy_index(legacy),
      full_screen_monitor(monitor), mode(m)
{
    if (legacy_index == 1)
        OGL_setstate_HALDENBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    std::copy(window_rect, window_rect + 4, window_bounds);
    std::copy(arbitrary_rect, arbitrary_rect + 4, arbitrary_bounds);
    // The handlers are static; user brings this window back to them, both for live events and for
    // replayed ones.
    delegate.user = this;
    delegate.mouse_down = &halden_window::mouse_down;
    delegate.mouse_up = &halden_window::mouse_up;
    delegate.mouse_move = &halden_window::mouse_move;
    delegate.mouse_wheel = &halden_window::mouse_wheel;
    delegate.repaint = &halden_window::repaint;
    delegate.reshaped = &halden_window::reshaped;
    delegate.key_press_down = &halden_window::key_press_down;
    delegate.key_press_up = &halden_window::key_press_up;

    // Full screen takes the monitor's rectangle as it is; the other modes store edges, so width
    // and height are differences.
    int native[4];   // x, y, width, height
    if (mode == wmgr_mode_fullscreen) {
        UTL_get_monitor_res(full_screen_monitor, &native[0], &native[1], &native[2], &native[3],
                            nullptr, nullptr);
    } else {
        const int* r = mode == wmgr_mode_arbitrary ? arbitrary_bounds : window_bounds;
        native[0] = r[0];
        native[1] = r[1];
        native[2] = r[2] - r[0];
        native[3] = r[3] - r[1];
    }
    // Holds the requested size until reshaped reports a different one.
    drawable_width = native[2];
    drawable_height = native[3];

    native_window = WIN_ogl_window_create(native[0], native[1], native[2], native[3], native[2],
                                          native[3], WIN_style_windowed,
                                          share_with ? share_with->native_window : nullptr);
    if (native_window) {
        WIN_ogl_window_set_delegate(native_window, &delegate);
        WIN_ogl_window_set_vsync(native_window, 1);
    }
    // Leaves before registration, so the window list and the desktop layout do not see a window
    // without a native handle.
    if (!native_window) {
        ZAZOVO_ALERT("I could not set up the graphics for Halden! I hope your monitor is at "
                     "1024x768 or higher! It must be!",
                     "You do not meet the system requirements or you do not have OpenGL drivers "
                     "or you entered a bad resolution in Halden!",
                     "You need at least 256 meg of RAM, 16 meg of VRAM, and OpenGl drivers for "
                     "your 3-D accelerator card!",
                     "If you reset the resolution, you can try launching Halden again, since I am "
                     "resetting Halden to default resolution now.",
                     ZAZOVO_alert_stop);
        return;   // not reached on the main thread
    }

    if (legacy_index == 0) {
        wins.window_w = drawable_width;
        wins.window_h = drawable_height;
        OGL_run_capability_probe();   // once, as soon as the main window's context exists
    }
    // Raw GL calls, which rely on the new context being current after creation.
    set_gl_defaults();

    if (legacy_index == 0) {
        // The main window uses the global record g_gl; each other window owns a record, freed in
        // its destructor.
        gl_context = OGL_setup_ctx_for_thread(&g_gl);
    } else {
        if (legacy_index == 1) OGL_invalidate_tex_bindings();
        owned_gl_context = std::make_unique<OGL_context>();
        gl_context = owned_gl_context.get();
        OGL_swap_ctx_for_thread(gl_context);
    }
    glExt.glEnableVertexAttribArray(0);
    // Query objects are not shared between contexts, even sharing ones, so each window gets its
    // own 12 names.
    glExt.glGenQueries(12, gl_context->query_names);

    // Registration comes before the layout pass, which fills global_bounds for listed windows and
    // so for this one too.
    s_windows.push_back(this);
    wmgr_recalculate_desktop();
}

// The order matters: queries go while their context still exists, then the native window, then the
// record. The window leaves the list before the desktop is recalculated, or the layout would visit
// a window that is being destroyed.
halden_window::~halden_window()
{
    if (native_window && gl_context) delete_queries();
    WIN_ogl_window_destroy(native_window);
    if (legacy_index != 0) {
        // Detaches the record from the thread before it is freed, so that no dangling current
        // record remains. The main window skips this because g_gl outlives it.
        if (OGL_current_ctx() == gl_context) OGL_swap_ctx_for_thread(nullptr);
        owned_gl_context.reset();
    }
    auto found = std::find(s_windows.begin(), s_windows.end(), this);
    if (found != s_windows.end()) s_windows.erase(found);
    if (g_wmgr.cur_window == this) g_wmgr.cur_window = nullptr;
    wmgr_recalculate_desktop();
    pending_interactions.clear();
}

// Query names live in the context that made them: make it current for the
// deletion, then give the thread back the context it had.
void halden_window::delete_queries()
{
    GLXContext previous = glXGetCurrentContext();
    GLXDrawable previous_drawable = glXGetCurrentDrawable();
    OGL_context* previous_record = OGL_current_ctx();
    const bool ours = previous == native_window->context;
    // If the context cannot be made current the names are left alone; deleting them under another
    // context could remove that context's queries.
    if (!ours && !WIN_ogl_window_set_current(native_window)) return;
    if (!ours) OGL_swap_ctx_for_thread(gl_context);
    glExt.glDeleteQueries(12, gl_context->query_names);
    std::fill(std::begin(gl_context->query_names), std::end(gl_context->query_names), 0u);
    if (ours) return;
    // With no earlier context this passes None and null, which GLX takes as a request to release
    // the current one.
    glXMakeCurrent(WIN_x11.dpy, previous ? previous_drawable : None, previous);
    OGL_swap_ctx_for_thread(previous_record);
}

void halden_window::move_native(const int* os_bounds)
{
    WIN_ogl_window_set_position(native_window, os_bounds);
}

// The bounds are stored in each mode but applied in windowed mode alone. A position set during
// full screen therefore takes effect when set_fullscreen_mode returns to windowed.
void halden_window::set_window_position(const int* b)
{
    if (std::equal(b, b + 4, window_bounds)) return;
    std::copy(b, b + 4, window_bounds);
    if (mode != wmgr_mode_windowed) return;
    move_native(window_bounds);
    wmgr_recalculate_desktop();
}

// The same rule as set_window_position, for the arbitrary mode.
void halden_window::set_arbitrary_bounds(const int* b)
{
    if (std::equal(b, b + 4, arbitrary_bounds)) return;
    std::copy(b, b + 4, arbitrary_bounds);
    if (mode != wmgr_mode_arbitrary) return;
    move_native(arbitrary_bounds);
    wmgr_recalculate_desktop();
}

// A value of -1 keeps the monitor but fits the window to it again, for use after its resolution
// changed. Passing the present monitor's number returns at once without fitting.
void halden_window::set_monitor_for_fullscreen(int m)
{
    if (m == full_screen_monitor) return;
    if (m != -1) full_screen_monitor = m;
    if (mode != wmgr_mode_fullscreen) return;
    int r[4];
    monitor_rect(full_screen_monitor, r);
    move_native(r);
    wmgr_recalculate_desktop();
}

void halden_window::set_fullscreen_mode(wmgr_mode m)
{
    if (m == mode) return;
    glExt.glFlush();
    if (m == wmgr_mode_windowed) {
        WIN_ogl_window_set_style(native_window, WIN_style_windowed);
        mode = m;
        move_native(window_bounds);
    } else {
        WIN_ogl_window_set_style(native_window, WIN_style_full_screen);
        // Set before get_os_bounds, which picks the rectangle by mode. It also stops reshaped from
        // storing the full-screen size in window_bounds, which must survive for the way back.
        mode = m;
        int r[4];
        get_os_bounds(r);
        move_native(r);
    }
    wmgr_recalculate_desktop();
}

// Gives the window's rectangle in screen pixels as edges, whatever the mode;
// wmgr_recalculate_desktop and the global-to-screen mapping build on it.
void halden_window::get_os_bounds(int* out) const
{
    if (mode == wmgr_mode_fullscreen)
        monitor_rect(full_screen_monitor, out);
    else
        std::copy_n(mode == wmgr_mode_arbitrary ? arbitrary_bounds : window_bounds, 4, out);
}

// The hint is stored and handed back without being looked into. The floating flag has an effect:
// wmgr_window_begin_render leaves out the interface projection for such a window.
void halden_window::set_hint_and_floating(void* hint, int floating_window)
{
    owner_hint = hint;
    floating = floating_window;
}

void halden_window::get_hint_and_floating(void** hint, int* floating_window) const
{
    if (hint) *hint = owner_hint;
    if (floating_window) *floating_window = floating;
}

void halden_window::repaint(void*)
{
    wins.start_win(wins.cur_id);
}

void halden_window::reshaped(void* user, int x, int y, int width, int height)
{
    auto* w = static_cast<halden_window*>(user);
    // In the other modes the reported rectangle belongs to the screen, and storing it would lose
    // the windowed position.
    if (w->mode == wmgr_mode_windowed) {
        w->window_bounds[0] = x;
        w->window_bounds[1] = y;
        w->window_bounds[2] = x + width;
        w->window_bounds[3] = y + height;
    }
    // A pure move ends here. The layout of a windowed window depends on its size and not its
    // position, so nothing needs recalculating.
    if (width == w->drawable_width && height == w->drawable_height) return;
    w->drawable_width = width;
    w->drawable_height = height;
    if (w->legacy_index == 0 && width && height) {
        // Has to come before window_h is overwritten, as the shift is the difference: growing from
        // 768 to 900 passes 132.
        mbar.mbar_shift_menu_bar(float(height - wins.window_h));
        wins.window_w = width;
        wins.window_h = height;
        note_visible_part(w);
        if (!wins_is_full_screen) {   // a window the user resized keeps its size
            wins_x_res_wind = width;
            wins_y_res_wind = height;
        }
        OGL_pix_specs(0);
        wins.start_win(wins.cur_id);
    }
    wmgr_recalculate_desktop();
}

// ---------------------------------------------------------------------------
// [SECTION] the wmgr_ interface

int wmgr_count_windows()
{
    return int(s_windows.size());
}

// Out-of-range numbers, negative ones included, give null; so does asking for the main window
// before one exists.
halden_window* wmgr_get_nth_window(int n)
{
    return n >= 0 && n < int(s_windows.size()) ? s_windows[size_t(n)] : nullptr;
}

halden_window* wmgr_get_main_window()
{
    return wmgr_get_nth_window(0);
}

// Lays windows out in creation order without overlap. Windowed ones start at the origin, the
// others at their screen position, and one that overlaps an earlier window moves right of
// everything placed. Two 1024x768 windows become {0,0,1024,768} and {1024,0,2048,768}; with
// desktop_scale 2 the second ends as {512,0,1024,384}.
void wmgr_recalculate_desktop()
{
    std::vector<const int*> placed;
    int right_edge = 0;
    for (halden_window* w : s_windows) {
        int r[4];
        if (w->mode == wmgr_mode_windowed) {
            r[0] = 0;
            r[1] = 0;
            r[2] = w->window_bounds[2] - w->window_bounds[0];
            r[3] = w->window_bounds[3] - w->window_bounds[1];
        } else {
            w->get_os_bounds(r);
        }
        for (const int* p : placed) {
            if (!overlaps(p, r)) continue;
            int width = r[2] - r[0], height = r[3] - r[1];
            // One overlap is enough to decide: right_edge is at or beyond the right side of each
            // placed window, so the new place is free of them all.
            r[0] = right_edge;
            r[1] = 0;
            r[2] = right_edge + width;
            r[3] = height;
            break;
        }
        right_edge = std::max(right_edge, r[2]);
        std::copy(r, r + 4, w->global_bounds);
        // Points into the window's own array, which stays put while this vector grows.
        placed.push_back(w->global_bounds);
    }
    // Scaling waits for a second pass because the overlap tests read global_bounds through placed
    // and need unscaled values.
    for (halden_window* w : s_windows)
        for (int& v : w->global_bounds) v = int(float(v) / wins.desktop_scale);
}

void wmgr_window_get_global_bounds(halden_window* w, int* out)
{
    std::copy(w->global_bounds, w->global_bounds + 4, out);
}

void wmgr_get_global_desktop(int* out)
{
    std::fill(out, out + 4, 0);
    for (size_t i = 0; i < s_windows.size(); ++i) {
        const int* g = s_windows[i]->global_bounds;
        // The first window is copied, not merged, since merging with the zeros would stretch the
        // desktop to include the origin. With no windows the result stays all zero.
        if (i == 0) {
            std::copy(g, g + 4, out);
            continue;
        }
        out[0] = std::min(out[0], g[0]);
        out[1] = std::min(out[1], g[1]);
        out[2] = std::max(out[2], g[2]);
        out[3] = std::max(out[3], g[3]);
    }
}

// Picks the window that covers most of the rectangle and scales each edge from its global bounds
// to its screen bounds. With global x 0..512 and screen x 100..1124, 256 becomes 1024 / 512 * 256
// + 100 = 612.
void wmgr_map_global_to_os_bounds(const int* in, int* out)
{
    halden_window* best = nullptr;
    long best_area = 0;
    for (halden_window* w : s_windows) {
        const int* g = w->global_bounds;
        long ow = long(std::min(g[2], in[2])) - std::max(g[0], in[0]);
        long oh = long(std::min(g[3], in[3])) - std::max(g[1], in[1]);
        // Tested before multiplying, because two negative extents would give a positive area.
        if (ow <= 0 || oh <= 0) continue;
        if (ow * oh > best_area) {
            best_area = ow * oh;
            best = w;
        }
    }
    if (!best) best = wmgr_get_main_window();   // off the desktop: the main window's frame
    if (!best) {
        // Without any window there is no frame to map through, so the rectangle passes unchanged.
        std::copy(in, in + 4, out);
        return;
    }
    int o[4];
    best->get_os_bounds(o);
    const int* g = best->global_bounds;
    auto map = [](int v, int g_lo, int g_hi, int o_lo, int o_hi) {
        float r;
        // A window of no extent would divide by zero; its midpoint is used instead.
        if (g_hi == g_lo)
            r = float(o_lo + o_hi) * 0.5f;
        else
            r = float(o_hi - o_lo) / float(g_hi - g_lo) * float(v - g_lo) + float(o_lo);
        // Edges outside the chosen window stop at its border, so a rectangle hanging over the side
        // is cut, not moved.
        r = std::clamp(r, float(std::min(o_lo, o_hi)), float(std::max(o_lo, o_hi)));
        return int(r);
    };
    out[0] = map(in[0], g[0], g[2], o[0], o[2]);
    out[2] = map(in[2], g[0], g[2], o[0], o[2]);
    out[1] = map(in[1], g[1], g[3], o[1], o[3]);
    out[3] = map(in[3], g[1], g[3], o[1], o[3]);
}

// The window shares GL objects with the main window and uses bounds for both windowed and
// arbitrary mode. The caller gets a borrowed pointer: g_wmgr.made owns the window until
// wmgr_window_destroy or wmgr_reset.
halden_window* wmgr_create_new_window(wmgr_mode mode, const int* bounds, int monitor, void* hint,
                                      int floating)
{
    // Remembered first, because the constructor switches the context and record to the new window.
    // They are switched back below, so a caller in the middle of drawing can carry on.
    halden_window* previous = g_wmgr.cur_window;
    if (previous) standard_ogl_state();
    g_wmgr.made.push_back(std::make_unique<halden_window>(-1, bounds, monitor, bounds, mode,
                                                          wmgr_get_main_window()));
    halden_window* w = g_wmgr.made.back().get();
    w->set_hint_and_floating(hint, floating);
    if (previous) {
        standard_ogl_state();
        WIN_ogl_window_set_current(previous->native_window);
        OGL_swap_ctx_for_thread(previous->gl_context);
        g_wmgr.cur_window = previous;
    } else {
        g_wmgr.cur_window = w;
    }
    return w;
}

// Looks among the windows from wmgr_create_new_window; a console, null or an already destroyed
// window is not found and nothing happens.
void wmgr_window_destroy(halden_window* w)
{
    auto found = std::find_if(g_wmgr.made.begin(), g_wmgr.made.end(),
                              [w](const std::unique_ptr<halden_window>& m) { return m.get() == w; });
    if (found != g_wmgr.made.end()) g_wmgr.made.erase(found);
}

void wmgr_forget_after_fork()
{
    // the parent's windows and contexts: released on purpose, never destroyed here
    for (std::unique_ptr<halden_window>& w : cons.window) (void)w.release();
    // After release() the owners are empty, so the clear() below runs no destructor and sends
    // nothing over the parent's display connection.
    for (std::unique_ptr<halden_window>& w : g_wmgr.made) (void)w.release();
    g_wmgr.made.clear();
    g_wmgr.windows.clear();
    g_wmgr.cur_window = nullptr;
    cons.cur = 0;
    WIN_x11_forget_after_fork();
}

// Created windows go first, newest to oldest, while the main window they share with still exists;
// ZAZOVO_setres(0) then removes the consoles.
void wmgr_reset()
{
    while (!g_wmgr.made.empty()) g_wmgr.made.pop_back();
    ZAZOVO_setres(0);
    g_wmgr.windows.clear();
    g_wmgr.cur_window = nullptr;
}

void wmgr_window_begin_render(halden_window* w, int reset_state)
{
    // Settles the state of the outgoing context, since make_current is about to leave it.
    if (reset_state) standard_ogl_state();
    make_current(w, !w->floating);
}

void wmgr_window_end_render(halden_window* w, int return_to_main)
{
    standard_ogl_state();
    WIN_ogl_window_swap(w->native_window);
    if (return_to_main && !s_windows.empty())
        make_current(s_windows.front(), true);
    else
        g_wmgr.cur_window = nullptr;
}

void wmgr_window_set_window_position(halden_window* w, const int* b)
{
    w->set_window_position(b);
}

void wmgr_window_set_arbitrary_bounds(halden_window* w, const int* b)
{
    w->set_arbitrary_bounds(b);
}

void wmgr_window_set_monitor_for_fullscreen(halden_window* w, int monitor)
{
    w->set_monitor_for_fullscreen(monitor);
}

void wmgr_window_set_fullscreen_mode(halden_window* w, wmgr_mode m)
{
    w->set_fullscreen_mode(m);
}

void wmgr_window_set_hint_and_floating(halden_window* w, void* hint, int floating)
{
    w->set_hint_and_floating(hint, floating);
}

void wmgr_window_get_hint_and_floating(halden_window* w, void** hint, int* floating)
{
    w->get_hint_and_floating(hint, floating);
}

// 0 is the main console, 1 the second console and -1 a window from wmgr_create_new_window.
int wmgr_window_get_legacy_index(halden_window* w)
{
    return w->legacy_index;
}

// ---------------------------------------------------------------------------
// [SECTION] consoles

void cons_class::cons_make(int n)
{
    int monitor_w = 0, monitor_h = 0;
    UTL_get_monitor_res(0, nullptr, nullptr, &monitor_w, &monitor_h, nullptr, nullptr);
    // One dimension too large resets both, so a saved 2560x700 on a 1920x1080 monitor becomes
    // 1024x768.
    if (wins_x_res_wind > monitor_w || wins_y_res_wind > monitor_h) {
        halden_log_line() << "The window was last: " << wins_x_res_wind << "," << wins_y_res_wind
                          << " and my monitor is " << monitor_w << "," << monitor_h
                          << ".  Setting window to 1024x768 it fits on screen.\n";
        wins_x_res_wind = 1024;
        wins_y_res_wind = 768;
    }
    int rect[4] = {0, 0, wins_x_res_wind, wins_y_res_wind};
    if (cmdline.has_option("--monitor_offset_x")) {
        // The offset moves the window and keeps its size: 200 with a width of 1024 gives
        // 200..1224. Text that is no number counts as 0.
        rect[0] = std::atoi(cmdline.get_option("--monitor_offset_x").c_str());
        rect[2] = rect[0] + wins_x_res_wind;
    }
    if (cmdline.has_option("--monitor_offset_y")) {
        rect[1] = std::atoi(cmdline.get_option("--monitor_offset_y").c_str());
        rect[3] = rect[1] + wins_y_res_wind;
    }
    // The second console starts where the first ends: {0,0,1024,768} becomes {1024,0,2048,768}.
    if (n == 1) {
        int width = rect[2] - rect[0];
        rect[0] = rect[2];
        rect[2] += width;
    }
    wmgr_mode mode = wmgr_mode_windowed;
    int arbitrary[4] = {rect[0], rect[1], rect[2], rect[3]};
    if (wins_is_full_screen && wins_hz_full == wins_hz_custom) {
        mode = wmgr_mode_arbitrary;
        // Each console takes one full-screen width side by side: at 1920x1080 console 1 gets
        // {1920,0,3840,1080}.
        arbitrary[0] = n * wins_x_res_full;
        arbitrary[1] = 0;
        arbitrary[2] = (n + 1) * wins_x_res_full;
        arbitrary[3] = wins_y_res_full;
    } else if (wins_is_full_screen) {
        mode = wmgr_mode_fullscreen;
    }
    // With fewer monitors than consoles the last monitor serves again, so on one monitor console 1
    // uses monitor 0.
    int monitor = std::min(n, UTL_count_monitors() - 1);
    window[n] = std::make_unique<halden_window>(n, rect, monitor, arbitrary, mode,
                                                n != 0 ? window[0].get() : nullptr);
    // The constructor left console n's context current, and cur has to say so: the switch_to(0)
    // that follows making console 1 would otherwise return at once.
    cur = n;
}

void cons_class::cons_nuke(int n)
{
    window[n].reset();
    // Destroying the second console may leave no context current, so the main one is bound
    // directly. switch_to would first issue state calls for the console that is gone.
    if (n != 0 && window[0]) {
        WIN_ogl_window_set_current(window[0]->native_window);
        OGL_swap_ctx_for_thread(window[0]->gl_context);
        if (cur == n) cur = 0;
    }
}

// Asking for the current console, one out of range or one not made does nothing.
void cons_class::switch_to(int n)
{
    if (n == cur || n < 0 || n > 1 || !window[n]) return;
    standard_ogl_state();
    cur = n;
    make_current(window[n].get(), true);
}

// Repeating a count is harmless, and values other than 1 and 2 are ignored.
void cons_class::set_num_cons(int n)
{
    if (n == 2 && !window[1]) {
        cons_make(1);
        switch_to(0);
    } else if (n == 1 && window[1]) {
        cons_nuke(1);
    }
}

int cons_class::get_num_cons() const
{
    return (window[0] ? 1 : 0) + (window[1] ? 1 : 0);
}

void cons_class::set_vsync_all(int on)
{
    for (const auto& w : window)
        if (w && w->native_window) WIN_ogl_window_set_vsync(w->native_window, on);
}

GLXContext cons_class::cons_make_loader()
{
    // Null until console 0 exists; attach_loader then reports failure to the worker by returning
    // 0.
    return window[0] ? WIN_ogl_context_create_with_window(window[0]->native_window) : nullptr;
}

namespace {

void* make_loader()
{
    return ZAZOVO_cons_make_loader();
}

// On the new thread: the loader on a pixel buffer, and the state workers draw with.
int attach_loader(void* loader)
{
    if (!loader || !WIN_ogl_context_attach_to_thread(static_cast<GLXContext>(loader))) return 0;
    // GL state belongs to a context, so what set_gl_defaults gave the windows has to be set again
    // for the worker's own.
    glExt.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glExt.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glExt.glDepthMask(GL_FALSE);
    glExt.glFrontFace(GL_CW);
    glExt.glEnable(GL_CULL_FACE);
    glExt.glCullFace(GL_BACK);
    return 1;
}

void release_loader(void* loader)
{
    WIN_ogl_context_release_from_thread(static_cast<GLXContext>(loader));
}

void monitor_0_size(int* width, int* height)
{
    UTL_get_monitor_res(0, nullptr, nullptr, width, height, nullptr, nullptr);
}

void install_worker_context_ops()
{
    // Starts from the operations in force and replaces three, so the others keep their values.
    OGL_thread_ctx_ops ops = OGL_get_thread_ctx_ops();
    ops.make_loader = &make_loader;
    ops.attach_loader = &attach_loader;
    ops.release_loader = &release_loader;
    OGL_set_thread_ctx_ops(ops);
}

} // namespace

void ZAZOVO_setres(int start)
{
    if (start) {
        // A software GL driver takes its scene memory from the heap and frees
        // it every frame; with the allocator's sliding limits that grew and
        // trimmed the heap each frame, page faults included (half of a 2,000
        // quad frame's time). Fixed limits keep that memory between frames:
        // the highest the sliding ones reach, so a decoded 1024 x 1024 image
        // (4 MB) is not mapped and faulted in afresh each time either.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        WIN_initialize(reno_alias_req);
        // The event pump, delegate and context callbacks go in before the first window, whose
        // creation can already need them.
        WIN_set_x_pump({&WIN_x_connection_fd, &WIN_handle_queued_events, &WIN_queued_events});
        WIN_set_app_deleate(WIN_make_app_delegate());
        install_worker_context_ops();
        OGL_set_swap_window(ZAZOVO_get_cur_win);
        UTL_analytics_set_display({&ZAZOVO_get_window_size, &monitor_0_size});
        // The flag is already 1 here, so passing 1 would return at once; 2 gets past that test and
        // sets the monitor mode before the console is sized.
        if (wins_is_full_screen) ZAZOVO_go_full_screen(2);   // no console yet: the monitor mode only
        cons.cons_make(0);
        // The constructor does not set cur_window, so the new main window is noted here.
        g_wmgr.cur_window = wmgr_get_main_window();
        if (cons_int_for_prefs_only == 1 && !cons.window[1]) {
            cons.cons_make(1);
            cons.switch_to(0);
        } else if (cons_int_for_prefs_only == 0 && cons.window[1]) {
            cons.cons_nuke(1);
        }
        return;
    }
    // The second console shares the first one's GL objects and goes before it.
    if (cons.window[0] && cons.window[1]) cons.cons_nuke(1);
    cons.window[0].reset();   // may never have been made: a refusal inside its constructor
    cons.cur = 0;
    // No console is left to change, so this clears the flag and gives the monitor its own mode
    // back where it was changed.
    ZAZOVO_go_full_screen(0);
}

void ZAZOVO_switch_to(int n)
{
    cons.switch_to(n);
}

int ZAZOVO_get_ios_sec_mon()
{
    return cons.window[0] && cons.window[1] ? 1 : 0;
}

void ZAZOVO_set_ios_sec_mon(int on)
{
    if (on == 1 && !cons.window[1]) {
        cons.cons_make(1);
        cons.switch_to(0);
    } else if (on == 0 && cons.window[1]) {
        cons.cons_nuke(1);
    }
}

void ZAZOVO_set_vsync_all(int on)
{
    reno_use_vsync = on;
    cons.set_vsync_all(on);
}

namespace {

void each_console(void (*apply)(halden_window* w))
{
    for (const auto& w : cons.window)
        if (w && w->native_window) apply(w.get());
}

} // namespace

// 0 is windowed, 1 full screen, and 2 full screen with a fresh fit. The flag is stored as 0 or 1,
// so a call with 2 while already full screen runs again and picks up a changed resolution.
void ZAZOVO_go_full_screen(int mode)
{
    if (mode == wins_is_full_screen) return;
    if (mode == 0) {
        wins_is_full_screen = 0;
        // Restores the monitor under the same condition that made the branch below change it: a
        // size was chosen and the rate is not the custom one.
        if ((wins_x_res_full || wins_y_res_full) && wins_hz_full != wins_hz_custom)
            UTL_restore_monitor_res(0);
        each_console([](halden_window* w) { w->set_fullscreen_mode(wmgr_mode_windowed); });
        return;
    }
    wins_is_full_screen = 1;
    if ((wins_x_res_full == 0 && wins_y_res_full == 0) || wins_hz_full == wins_hz_custom)
        UTL_restore_monitor_res(0);   // the desktop's own mode
    else
        (void)UTL_set_monitor_res(0, wins_x_res_full, wins_y_res_full, 32, wins_hz_full);
    // Read after the mode change, so the size is the one now in effect.
    int monitor_w = 0, monitor_h = 0;
    UTL_get_monitor_res(0, nullptr, nullptr, &monitor_w, &monitor_h, nullptr, nullptr);

    if (wins_hz_full == wins_hz_custom) {
        // A zero width or height falls back to the monitor's. At 1920x1080 the consoles get
        // {0,0,1920,1080} and {1920,0,3840,1080}.
        int w = wins_x_res_full ? wins_x_res_full : monitor_w;
        int h = wins_y_res_full ? wins_y_res_full : monitor_h;
        for (int n = 0; n < 2; ++n) {
            halden_window* c = cons.window[n].get();
            if (!c || !c->native_window) continue;
            const int bounds[4] = {n * w, 0, (n + 1) * w, h};
            // Bounds before mode: a window not yet in arbitrary mode just stores them and moves
            // once with the mode change, while one already there moves here and the next call
            // returns at once.
            c->set_arbitrary_bounds(bounds);
            c->set_fullscreen_mode(wmgr_mode_arbitrary);
        }
        return;
    }
    if (mode == 2)
        each_console([](halden_window* w) {
            w->set_fullscreen_mode(wmgr_mode_fullscreen);
            // A window already in full screen ignores the call above, so this is what fits it to
            // the new monitor size.
            w->set_monitor_for_fullscreen(-1);   // re-fit after the mode change
        });
    else
        each_console([](halden_window* w) { w->set_fullscreen_mode(wmgr_mode_fullscreen); });
}

GLXContext ZAZOVO_cons_make_loader()
{
    return cons.cons_make_loader();
}

// Null when the current console has not been made or is already gone.
WIN_ogl_window* ZAZOVO_get_cur_win()
{
    const halden_window* w = cons.window[cons.cur].get();
    return w ? w->native_window : nullptr;
}

WIN_ogl_window* ZAZOVO_get_main_win()
{
    return cons.window[0] ? cons.window[0]->native_window : nullptr;
}

void ZAZOVO_get_window_size(int* w, int* h)
{
    *w = wins_x_res_wind;
    *h = wins_y_res_wind;
}
