#include "WIN_ogl_window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

Display* dpy = nullptr;
XIM xim = nullptr;
XIC xic = nullptr;
int fsaa_req = 0;
int fsaa_act = 0;
XVisualInfo* pixel_format = nullptr;
std::map<Window, WIN_ogl_window*> window_map;
std::set<WIN_ogl_window*> s_all_windows;
int s_cursor_hidden_count = 0;

namespace {

WIN_glx_ops g_glx{};

XVisualInfo* choose_visual(Display* display, int screen, int* attributes)
{
    return g_glx.choose_visual ? g_glx.choose_visual(display, screen, attributes)
                               : glXChooseVisual(display, screen, attributes);
}

void* get_proc(const char* name)
{
    if (g_glx.get_proc_address) return g_glx.get_proc_address(name);
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

const char* query_extensions(Display* display, int screen)
{
    return g_glx.query_extensions ? g_glx.query_extensions(display, screen)
                                  : glXQueryExtensionsString(display, screen);
}

GLXContext create_context(Display* display, XVisualInfo* visual, GLXContext share)
{
    return g_glx.create_context ? g_glx.create_context(display, visual, share, True)
                                : glXCreateContext(display, visual, share, True);
}

// Whole names only: "GLX_EXT_swap_control" must not match "..._control_tear".
bool names_extension(const char* list, std::string_view name)
{
    if (!list) return false;
    std::string_view all(list);
    for (size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
        bool starts = at == 0 || all[at - 1] == ' ';
        size_t end = at + name.size();
        bool ends = end == all.size() || all[end] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

void open_display()
{
    if (dpy) return;
    XInitThreads();   // a worker attaches its context through this connection
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        const char* name = std::getenv("DISPLAY");
        if (name && *name)
            std::printf("I could not open the X display \"%s\" named by DISPLAY. Is the X server "
                        "running, and may this user reach it?\n",
                        name);
        else
            std::printf("I could not open an X display: DISPLAY is not set. Run me inside an X "
                        "session, or set DISPLAY to a running X server.\n");
        std::fflush(stdout);
        std::exit(1);
    }
}

Atom atom(const char* name)
{
    return XInternAtom(dpy, name, False);
}

void set_utf8_property(Window w, const char* property, const char* text)
{
    XChangeProperty(dpy, w, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
}

void send_full_screen_request(WIN_ogl_window* window, int style)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window->window;
    ev.xclient.message_type = atom("_NET_WM_STATE");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = style == WIN_style_full_screen ? 1 : 0;   // add : remove
    ev.xclient.data.l[1] = long(atom("_NET_WM_STATE_FULLSCREEN"));
    XSendEvent(dpy, RootWindow(dpy, DefaultScreen(dpy)), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    window->style = style;
}

// Each try overwrites the two sample values of this template.
XVisualInfo* choose_best_visual()
{
    static const int k_samples[5][2] = {{0, 0}, {1, 2}, {1, 4}, {1, 8}, {1, 16}};
    for (int level = fsaa_req; level >= 0; --level) {
        int attributes[] = {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, 0, GLX_RGBA, GLX_DOUBLEBUFFER,
                            GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1,
                            GLX_DEPTH_SIZE, 2, None};
        if (level <= 4) {
            attributes[1] = k_samples[level][0];
            attributes[3] = k_samples[level][1];
        }
        fsaa_act = level;
        if (XVisualInfo* v = choose_visual(dpy, DefaultScreen(dpy), attributes)) return v;
    }
    return nullptr;
}

constexpr long k_event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | ButtonMotionMask | VisibilityChangeMask |
                              StructureNotifyMask | SubstructureNotifyMask;
static_assert(k_event_mask == 0xb204f);

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] display and windows

void WIN_initialize(int fsaa_request)
{
    fsaa_req = fsaa_request;
    open_display();
    if (!xim) xim = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!xim) {
        std::printf("Could not open IM.\n");
        return;
    }
    if (!xic)
        xic = XCreateIC(xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, nullptr);
    if (!xic) std::printf("Could not open IC.\n");
}

WIN_ogl_window* WIN_ogl_window_create(int x, int y, int width, int height, int min_width,
                                      int min_height, int style, WIN_ogl_window* share_with)
{
    auto* w = new WIN_ogl_window;   // the window layer's handle: WIN_ogl_window_destroy frees it
    w->style = style;
    w->min_width = min_width;
    w->min_height = min_height;
    open_display();

    if (pixel_format) XFree(pixel_format);
    pixel_format = choose_best_visual();
    if (!pixel_format) {
        std::printf("Whoah -- no matter how hard I tried, I failed to get a GLX visual. "
                    "Something's seriously wonky on your machine.\n");
        std::fflush(stdout);
        std::exit(1);
    }

    w->context = create_context(dpy, pixel_format, share_with ? share_with->context : nullptr);
    if (!w->context) {   // a window nobody can draw into is no window
        std::printf("glXCreateContext failed.\n");
        delete w;
        return nullptr;
    }

    XSetWindowAttributes attributes{};
    attributes.border_pixel = 0;
    w->colormap = XCreateColormap(dpy, RootWindow(dpy, pixel_format->screen),
                                  pixel_format->visual, AllocNone);
    attributes.colormap = w->colormap;
    attributes.event_mask = k_event_mask;
    w->window = XCreateWindow(dpy, RootWindow(dpy, pixel_format->screen), x, y,
                              unsigned(width), unsigned(height), 0, pixel_format->depth,
                              InputOutput, pixel_format->visual,
                              CWBorderPixel | CWColormap | CWEventMask, &attributes);

    char name[] = "Corvane";
    char* names[] = {name};
    XTextProperty text{};
    if (XStringListToTextProperty(names, 1, &text)) {
        XSetWMName(dpy, w->window, &text);
        XFree(text.value);
    }
    char instance[] = "main_window";
    char klass[] = "Halden";
    XClassHint class_hint{instance, klass};
    XSetClassHint(dpy, w->window, &class_hint);
    set_utf8_property(w->window, "_NET_WM_NAME", name);

    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints(dpy, w->window, &hints, &supplied);
    hints.flags = PMinSize | PWinGravity;
    hints.win_gravity = CenterGravity;
    hints.min_width = min_width;
    hints.min_height = min_height;
    if (style == WIN_style_windowed) {   // the user cannot resize a windowed window
        hints.flags |= PMaxSize;
        hints.max_width = min_width;
        hints.max_height = min_height;
    }
    XSetWMNormalHints(dpy, w->window, &hints);

    if (const char* startup = std::getenv("DESKTOP_STARTUP_ID"))
        set_utf8_property(w->window, "_NET_STARTUP_ID", startup);

    Atom type = atom("_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(dpy, w->window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    Atom actions[] = {atom("_NET_WM_ACTION_CLOSE"), atom("_NET_WM_ACTION_MOVE"),
                      atom("_NET_WM_ACTION_FULLSCREEN"), atom("_NET_WM_ACTION_RESIZE"),
                      atom("_NET_WM_ACTION_MAXIMIZE_VERT"), atom("_NET_WM_ACTION_MAXIMIZE_HORZ")};
    XChangeProperty(dpy, w->window, atom("_NET_WM_ALLOWED_ACTIONS"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(actions), 6);
    Atom protocols[] = {atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(dpy, w->window, protocols, 1);

    XMapWindow(dpy, w->window);
    send_full_screen_request(w, style);

    XEvent first;   // the map's own report; nothing else waits for it
    XMaskEvent(dpy, ~0L, &first);

    glXMakeCurrent(dpy, w->window, w->context);
    w->null_cursor = LIN_create_null_cursor(dpy, w->window);
    s_all_windows.insert(w);
    window_map[w->window] = w;
    return w;
}

void WIN_ogl_window_destroy(WIN_ogl_window* window)
{
    if (!window) return;
    s_all_windows.erase(window);
    window_map.erase(window->window);
    if (window->null_cursor) XFreeCursor(dpy, window->null_cursor);
    if (glXGetCurrentContext() == window->context) glXMakeCurrent(dpy, None, nullptr);
    if (window->context) glXDestroyContext(dpy, window->context);
    XDestroyWindow(dpy, window->window);
    if (window->colormap) XFreeColormap(dpy, window->colormap);
    XFlush(dpy);
    delete window;
}

void WIN_ogl_window_set_delegate(WIN_ogl_window* window, WIN_ogl_window_delegate* delegate)
{
    window->delegate = delegate;
}

Window WIN_ogl_window_get_native_handle(WIN_ogl_window* window)
{
    return window->window;
}

int WIN_ogl_window_get_actual_fsaa()
{
    return fsaa_act;
}

void WIN_ogl_window_set_actual_fsaa(int level)
{
    fsaa_act = level;
}

void WIN_ogl_window_set_current(WIN_ogl_window* window)
{
    glXMakeCurrent(dpy, window->window, window->context);
}

void WIN_ogl_window_swap(WIN_ogl_window* window)
{
    glXSwapBuffers(dpy, window->window);
}

void WIN_ogl_window_set_size(WIN_ogl_window* window, int width, int height)
{
    XResizeWindow(dpy, window->window, unsigned(width), unsigned(height));
}

void WIN_ogl_window_set_position(WIN_ogl_window* window, const int bounds[4])
{
    if (window->style == WIN_style_full_screen) return;
    XMoveResizeWindow(dpy, window->window, bounds[0], bounds[1], unsigned(bounds[2] - bounds[0]),
                      unsigned(bounds[3] - bounds[1]));
}

void WIN_ogl_window_set_style(WIN_ogl_window* window, int style)
{
    send_full_screen_request(window, style);
}

void WIN_ogl_window_set_vsync(WIN_ogl_window* window, int on)
{
    auto swap_ext = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(get_proc("glXSwapIntervalEXT"));
    auto swap_sgi = reinterpret_cast<PFNGLXSWAPINTERVALSGIPROC>(get_proc("glXSwapIntervalSGI"));
    const char* extensions = query_extensions(dpy, DefaultScreen(dpy));
    if (names_extension(extensions, "GLX_EXT_swap_control") && swap_ext) {
        swap_ext(dpy, window->window, on ? 1 : 0);
        return;
    }
    if (names_extension(extensions, "GLX_SGI_swap_control") && swap_sgi) {
        int result = swap_sgi(on ? 1 : 0);
        if (result)
            std::printf("WARNING: unable to set v-sync; glXSwapIntervalSGI returned the error %d.\n", result);
        else
            std::printf("WARNING: had to use SGI vsync function.\n");
        return;
    }
    std::printf("WARNING: could not set vsync - this machine's video drivers do not support the "
                "extension glXSwapIntervalSGI.\n");
}

void WIN_ogl_window_move_mouse(WIN_ogl_window* window, int x, int y)
{
    if (!window) return;
    XWarpPointer(dpy, None, window->window, 0, 0, 0, 0, x, y);
    XFlush(dpy);
}

// ---------------------------------------------------------------------------
// [SECTION] worker contexts

GLXContext WIN_ogl_context_create_with_window(WIN_ogl_window* window)
{
    if (!pixel_format || !window) return nullptr;
    GLXContext context = create_context(dpy, pixel_format, window->context);
    if (!context) std::printf("glXCreateContext failed.\n");
    return context;
}

int WIN_ogl_context_attach_to_thread(GLXContext context)
{
    auto config_from_visual = reinterpret_cast<PFNGLXGETFBCONFIGFROMVISUALSGIXPROC>(
        get_proc("glXGetFBConfigFromVisualSGIX"));
    auto create_pbuffer =
        reinterpret_cast<PFNGLXCREATEGLXPBUFFERSGIXPROC>(get_proc("glXCreateGLXPbufferSGIX"));
    if (!config_from_visual || !create_pbuffer) {
        std::printf("No pbuffer extension found - using main window.\n");
        return 0;
    }
    GLXFBConfigSGIX config = config_from_visual(dpy, pixel_format);
    if (!config) {
        std::printf("Unable to get config from visual.  Using main window.\n");
        return 0;
    }
    int no_attributes[] = {None};
    GLXPbufferSGIX pbuffer = create_pbuffer(dpy, config, 64, 64, no_attributes);
    if (!pbuffer) {
        std::printf("Unable to build pbuffer.\n");
        return 0;
    }
    return glXMakeCurrent(dpy, pbuffer, context) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// [SECTION] the X connection for the event pump

int WIN_x_connection_fd()
{
    return dpy ? ConnectionNumber(dpy) : -1;
}

void WIN_handle_queued_events()
{
    if (!dpy) return;
    while (XPending(dpy)) {
        XEvent event;
        XNextEvent(dpy, &event);
        LIN_handleevt(&event);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] stand-ins for the GLX calls tests cannot reach on a real driver

void WIN_set_glx_ops(const WIN_glx_ops& ops)
{
    g_glx = ops;
}
