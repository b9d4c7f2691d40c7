// WIN_ogl_window: the X11/GLX window-system layer under the window manager.
// It owns the display connection and the input method, makes and destroys
// X windows with their GLX contexts (the best multisampled visual the driver
// grants), switches a window between windowed and full-screen style through
// the desktop's _NET_WM_STATE protocol, sets the swap interval, swaps,
// warps the pointer, and gives worker threads contexts of their own that
// share the main window's objects.
// Main thread only, except WIN_ogl_context_attach_to_thread (on the worker).
// [SECTION] display and windows
// [SECTION] cursors
// [SECTION] worker contexts
// [SECTION] the X connection for the event pump
// [SECTION] stand-ins for the GLX calls tests cannot reach on a real driver
#pragma once

#include <map>
#include <set>

#include <GL/glx.h>
#include <X11/Xlib.h>

// ---------------------------------------------------------------------------
// [SECTION] display and windows

// Who receives a window's input; the window manager embeds one in every
// window, the event translation calls it with `user` first.
struct WIN_ogl_window_delegate {
    void* user = nullptr;
    void (*mouse_down)(void* user, int x, int y, int right) = nullptr;
    void (*mouse_up)(void* user, int x, int y, int right) = nullptr;
    void (*mouse_move)(void* user, int x, int y) = nullptr;
    void (*mouse_wheel)(void* user, int x, int y, int axis, int clicks) = nullptr;
    void (*repaint)(void* user) = nullptr;
    void (*reshaped)(void* user, int x, int y, int width, int height) = nullptr;
    void (*key_press_down)(void* user, int character, int virtual_key, int flags) = nullptr;
    void (*key_press_up)(void* user, int character, int virtual_key, int flags) = nullptr;
};

constexpr int WIN_style_windowed = 0;
constexpr int WIN_style_full_screen = 2;

struct WIN_ogl_window {
    Window window = 0;
    GLXContext context = nullptr;
    Cursor null_cursor = 0;
    WIN_ogl_window_delegate* delegate = nullptr;
    int style = WIN_style_windowed;
    int min_width = 0, min_height = 0;
    Colormap colormap = 0;   // made for the visual; freed with the window
};

struct WIN_glx_ops;

// The window layer's state. The display connection and its input method
// stay open for the rest of the run; the rest is what WIN_x11_reset puts
// back.
struct WIN_x11_state {
    Display* dpy = nullptr;   // null until WIN_initialize or the first window
    XIM xim = nullptr;
    XIC xic = nullptr;
    int fsaa_req = 0;   // levels: 0 none, 1 two samples, 2 four, 3 eight, 4 sixteen
    int fsaa_act = 0;
    XVisualInfo* pixel_format = nullptr;   // the last window's visual; null before the first
    std::map<Window, WIN_ogl_window*> window_map;   // routes events
    std::set<WIN_ogl_window*> s_all_windows;
    int s_cursor_hidden_count = 0;   // the pointer is visible while 0
    int worker_contexts = 0;         // made for workers and not yet released
    bool window_lost = false;        // another client destroyed one of the windows; said once
};
extern WIN_x11_state WIN_x11;

// Forgets the windows (their owners destroy them first), the visual, the
// anti-aliasing levels, the hide count and the GLX stand-ins; the connection
// stays. For test fixtures.
void WIN_x11_reset();
// In a forked child: the connection and the windows on record are the
// parent's; forgets them without a word to the server.
void WIN_x11_forget_after_fork();

// Stores the request, opens the display, the input method and context.
// Without an X display: a fatal alert that names DISPLAY.
void WIN_initialize(int fsaa_request);

// A mapped window whose context is current; share_with's context (or none)
// shares its objects. Null (and a message) when the driver gives no context,
// the server refuses the window, or the context will not become current; a
// fatal alert when no visual can be had at all.
WIN_ogl_window* WIN_ogl_window_create(int x, int y, int width, int height, int min_width,
                                      int min_height, int style, WIN_ogl_window* share_with);
void WIN_ogl_window_destroy(WIN_ogl_window* window);

void WIN_ogl_window_set_delegate(WIN_ogl_window* window, WIN_ogl_window_delegate* delegate);
Window WIN_ogl_window_get_native_handle(WIN_ogl_window* window);
int WIN_ogl_window_get_actual_fsaa();
void WIN_ogl_window_set_actual_fsaa(int level);

// On the calling thread; false (and a message) when GLX refused.
bool WIN_ogl_window_set_current(WIN_ogl_window* window);
void WIN_ogl_window_swap(WIN_ogl_window* window);
void WIN_ogl_window_set_size(WIN_ogl_window* window, int width, int height);
// bounds {left, top, right, bottom} in screen pixels; nothing in full-screen style
void WIN_ogl_window_set_position(WIN_ogl_window* window, const int bounds[4]);
void WIN_ogl_window_set_style(WIN_ogl_window* window, int style);
void WIN_ogl_window_set_vsync(WIN_ogl_window* window, int on);
// y counted from the window's top
void WIN_ogl_window_move_mouse(WIN_ogl_window* window, int x, int y);

// ---------------------------------------------------------------------------
// [SECTION] cursors (WIN_ogl_window_cursor.cpp)
// A cursor handle is an X cursor id; 0 is none. The four operations on every
// window flush the connection once at their end.

// rgba: width x height pixels, bottom row first, each row followed by pad
// bytes; the hot spot in pixels from the top-left corner. An ARGB cursor
// where the server has them, else a two-colour one. 0 when it cannot be
// made (or there is no display).
Cursor WIN_create_custom_cursor(int width, int height, int pad, const unsigned char* rgba, int hot_x,
                                int hot_y);
void WIN_destroy_custom_cursor(Cursor cursor);   // 0 is ignored
void WIN_set_cursor_custom(Cursor cursor);       // every window; 0 gives the default arrow
void WIN_set_cursor_to_arrow();
void WIN_hide_cursor();   // every window shows its invisible cursor; the hide count goes up
void WIN_show_cursor();   // every window shows the default arrow; the hide count goes down
bool WIN_cursor_is_visible();
// A fully transparent cursor for the window.
Cursor LIN_create_null_cursor(Display* display, Window window);

// The two forms of a cursor image, apart from the X calls.
// ARGB, colours premultiplied by alpha, top row first: width x height values.
void WIN_cursor_argb(int width, int height, int pad, const unsigned char* rgba, unsigned* out);
// Two bitmaps of (width + 7) / 8 bytes a row, top row first, least
// significant bit first: the mask holds the pixels whose alpha is above 128,
// the source those of them whose red + green + blue is above 128; the
// colours are the means of each group (16-bit X values, black for none).
struct WIN_cursor_bitmaps {
    int row_bytes = 0;
    unsigned char* source = nullptr;   // malloc'd, the caller frees
    unsigned char* mask = nullptr;     // malloc'd, the caller frees
    unsigned short fore[3] = {}, back[3] = {};
};
// False (nothing allocated) when a buffer cannot be had.
bool WIN_cursor_two_colour(int width, int height, int pad, const unsigned char* rgba, WIN_cursor_bitmaps& out);

// ---------------------------------------------------------------------------
// [SECTION] worker contexts

// Main thread: a context with the last visual, sharing the window's objects;
// null (and a message) when none can be made or no visual was chosen yet.
GLXContext WIN_ogl_context_create_with_window(WIN_ogl_window* window);
// On the worker: makes the context current on a 64 x 64 pixel buffer;
// non-zero on success, 0 (with a message) when the worker must go without GL.
int WIN_ogl_context_attach_to_thread(GLXContext context);
// On the worker, as it ends (attached or not): makes no context current
// there and destroys the context with the pixel buffer attaching made.
void WIN_ogl_context_release_from_thread(GLXContext context);

// ---------------------------------------------------------------------------
// [SECTION] the X connection for the event pump

int WIN_x_connection_fd();        // -1 without a display
void WIN_handle_queued_events();  // every queued event to LIN_handleevt
int WIN_queued_events();          // events already read from the connection, not yet handled
void LIN_handleevt(XEvent* event);

// ---------------------------------------------------------------------------
// [SECTION] stand-ins for the GLX calls tests cannot reach on a real driver
// Null entries use GLX itself.
struct WIN_glx_ops {
    XVisualInfo* (*choose_visual)(Display* display, int screen, int* attributes) = nullptr;
    void* (*get_proc_address)(const char* name) = nullptr;
    const char* (*query_extensions)(Display* display, int screen) = nullptr;
    GLXContext (*create_context)(Display* display, XVisualInfo* visual, GLXContext share,
                                 Bool direct) = nullptr;
    Bool (*make_current)(Display* display, GLXDrawable drawable, GLXContext context) = nullptr;
};
void WIN_set_glx_ops(const WIN_glx_ops& ops);
