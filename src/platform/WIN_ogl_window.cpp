/*
 * Talks to Xlib and GLX for the program: one shared display connection is opened on first need,
 * and windows, their contexts and the workers' contexts are made through it. Creating a window
 * picks a visual and keeps it in the shared state, and worker contexts are later built from that
 * same visual, so a window has to exist first. Protocol errors arrive in a handler that only notes
 * the window concerned; the event pump later compares that note with the table of open windows and
 * reports a lost one. Worker pixel buffers sit in a table behind a lock, because attaching and
 * releasing run on other threads.
 */
#include "WIN_ogl_window.h"

#include "WIN_app_hooks.h"
#include "WIN_say.h"
#include "WIN_services.h"
#include "ZAZOVO_alert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

WIN_x11_state WIN_x11;

namespace {

// Read without a lock, also by workers through get_proc and make_current, so it must not be
// replaced while a worker attaches or releases.
WIN_glx_ops g_glx{};

// What attaching made for each worker context; workers attach and release
// on their own threads.
std::mutex g_pbuffers_lock;
// An entry exists from a successful pixel buffer creation until the context's release. The same
// lock guards WIN_x11.worker_contexts.
std::map<GLXContext, GLXPbufferSGIX> g_pbuffers;

// A reference, not a copy: when WIN_x11_forget_after_fork clears the pointer, the functions here
// see null too, and open_display connects afresh.
Display*& dpy = WIN_x11.dpy;

XVisualInfo* choose_visual(Display* display, int screen, int* attributes)
{
    return g_glx.choose_visual ? g_glx.choose_visual(display, screen, attributes)
                               : glXChooseVisual(display, screen, attributes);
}

// A non-null result does not prove that the driver supports the function: GLX may hand out an
// address for a name it cannot serve. Callers that need certainty also look at the extension
// string.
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

bool make_current(GLXDrawable drawable, GLXContext context)
{
    return (g_glx.make_current ? g_glx.make_current(dpy, drawable, context)
                               : glXMakeCurrent(dpy, drawable, context)) != False;
}

// X reports a refused request later, through the error handler, whose
// default ends the process: the trap catches what one request provokes.
int g_trapped_error = 0;

// Xlib ignores the return value. Only the latest code is kept, which is enough to tell failure
// from success, since X error codes start at 1.
int trap_error(Display*, XErrorEvent* event)
{
    g_trapped_error = event->error_code;
    return 0;
}

// Install it, send the request, then call error() before the scope ends; a reply that comes after
// the destructor goes to the previous handler instead. The handler belongs to the whole process,
// so an error provoked by another thread meanwhile is caught here as well.
class x_error_trap {
public:
    x_error_trap() : previous_(XSetErrorHandler(&trap_error)) { g_trapped_error = 0; }
    ~x_error_trap() { XSetErrorHandler(previous_); }
    x_error_trap(const x_error_trap&) = delete;
    x_error_trap& operator=(const x_error_trap&) = delete;
    // Waits until the server has answered everything sent so far.
    int error()
    {
        // False keeps the events that arrive during the wait in the queue.
        XSync(dpy, False);
        return g_trapped_error;
    }

private:
    int (*previous_)(Display*, XErrorEvent*);
};

// The MapNotify of this one window; every other event stays queued.
Bool is_map_of(Display*, XEvent* event, XPointer window)
{
    // XIfEvent runs this while it holds the display, so it may only compare fields and must not
    // call Xlib.
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

// Whole names only: "GLX_EXT_swap_control" must not match "..._control_tear".
bool names_extension(const char* list, std::string_view name)
{
    if (!list) return false;
    std::string_view all(list);
    // Searching "GLX_EXT_swap_control_tear GLX_EXT_swap_control" for the shorter name first hits
    // at 0, where character 20 is '_' and the match is refused. The search resumes at 1 and hits
    // at 26, which follows a space and ends with the list, so it counts.
    for (size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
        bool starts = at == 0 || all[at - 1] == ' ';
        size_t end = at + name.size();
        bool ends = end == all.size() || all[end] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// Xlib's own handler ends the program with exit(), whose static destructors
// then free windows after the records they are listed in; and a running
// install would leave its part files.
int on_display_lost(Display*)
{
    WIN_say("The connection to the X display was lost.\n");
    if (void (*stop)() = WIN_get_app_hooks().display_lost) stop();
    // quick_exit runs no static destructors, but it does not flush the stdio buffers either, so
    // without this line the last messages could be lost. The handler must not return, because Xlib
    // would then end the program itself.
    std::fflush(nullptr);
    std::quick_exit(1);
}

// A request on a window another client destroyed (xdotool windowclose, a
// dying window manager) fails with one of these; Mesa's buffer swap asks the
// window's geometry first.
int g_glx_error_base = -1;
constexpr int k_glx_bad_drawable = 2, k_glx_bad_window = 12;   // GLX's own error numbers

bool names_a_gone_window(const XErrorEvent& event)
{
    if (event.error_code == BadWindow || event.error_code == BadDrawable) return true;
    // With a base of 158, for example, the codes 160 and 170 count as a gone window.
    return g_glx_error_base >= 0 && (event.error_code == g_glx_error_base + k_glx_bad_drawable ||
                                     event.error_code == g_glx_error_base + k_glx_bad_window);
}

// The window the last such error named; the event pump on the main thread
// decides whether it was one of ours. Any thread may make a failing request.
std::atomic<unsigned long> g_failed_window{0};
std::atomic<int> g_errors_said{0};

// Xlib's own handler ends the program with exit() on any protocol error,
// while the pipeline threads run. Errors are reported and otherwise left to
// the caller: an optional extension that refuses a request is no reason to
// stop. The handler makes no request of its own.
int on_x_error(Display* display, XErrorEvent* event)
{
    // fetch_add gives the count before the addition, so the values 0 to 19 print and the 21st
    // error is silent. The window is still recorded below, whatever the count.
    if (g_errors_said.fetch_add(1) < 20) {   // a gone window fails every frame until the stop
        char text[128] = "";
        XGetErrorText(display, event->error_code, text, sizeof text);
        WIN_say("X error: %s (request %d.%d, resource 0x%lx)\n", text, int(event->request_code),
                int(event->minor_code), event->resourceid);
    }
    if (names_a_gone_window(*event)) g_failed_window.store(event->resourceid);
    return 0;
}

void open_display()
{
    // Both WIN_initialize and window creation come through here; whichever is first does the work.
    if (dpy) return;
    // Has to precede the other Xlib calls of the process, or the connection is opened without its
    // locks.
    XInitThreads();   // a worker attaches its context through this connection
    dpy = XOpenDisplay(nullptr);
    if (dpy) {
        XSetIOErrorHandler(&on_display_lost);
        XSetErrorHandler(&on_x_error);
        int event_base = 0;
        // On failure the base is put back to -1, so that names_a_gone_window does not compare
        // against a meaningless number.
        if (!glXQueryExtension(dpy, &g_glx_error_base, &event_base)) g_glx_error_base = -1;
        return;
    }
    // An empty DISPLAY is reported like a missing one; only a non-empty name is quoted in the
    // alert.
    const char* name = std::getenv("DISPLAY");
    if (name && *name)
        ZAZOVO_ALERT("I could not open the X display \"" + std::string(name) + "\" named by DISPLAY.",
                     "Is the X server running, and may this user reach it?", "", "", ZAZOVO_alert_stop);
    else
        ZAZOVO_ALERT("I could not open an X display: DISPLAY is not set.",
                     "Run me inside an X session, or set DISPLAY to a running X server.", "", "",
                     ZAZOVO_alert_stop);
}

Atom atom(const char* name)
{
    // False makes the server create an unknown atom, so a name no other client has used yet still
    // gets one.
    return XInternAtom(dpy, name, False);
}

void set_utf8_property(Window w, const char* property, const char* text)
{
    // Format 8 counts in bytes, and the terminating zero is not sent.
    XChangeProperty(dpy, w, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
}

// Asks the window manager instead of changing the window: the message goes to the root window with
// the two substructure masks, as the desktop protocol wants it. The style is recorded at once,
// without waiting to see whether the request is honoured.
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
    // Goes down from the requested level until the driver agrees: a request of 3 tries 8 samples,
    // then 4, then 2, then none. A negative request tries nothing and gives null.
    for (int level = WIN_x11.fsaa_req; level >= 0; --level) {
        // GLX_RGBA and GLX_DOUBLEBUFFER stand alone, while the other names are followed by a
        // value. The sample pairs must stay in front, because the code below writes to positions 1
        // and 3.
        int attributes[] = {GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, 0, GLX_RGBA, GLX_DOUBLEBUFFER,
                            GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1,
                            GLX_DEPTH_SIZE, 2, None};
        // Levels above 4 have no row in the table and keep the template's values, a sample buffer
        // with no minimum count.
        if (level <= 4) {
            attributes[1] = k_samples[level][0];
            attributes[3] = k_samples[level][1];
        }
        // Set before the attempt, so on success it already holds the level that was granted.
        WIN_x11.fsaa_act = level;
        if (XVisualInfo* v = choose_visual(dpy, DefaultScreen(dpy), attributes)) return v;
    }
    return nullptr;
}

// StructureNotifyMask is what delivers the MapNotify that window creation waits for; without it
// that wait would not end. It also brings the DestroyNotify the event pump looks at.
constexpr long k_event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                              PointerMotionMask | ButtonMotionMask | VisibilityChangeMask |
                              StructureNotifyMask | SubstructureNotifyMask;
static_assert(k_event_mask == 0xb204f);

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] display and windows

void WIN_initialize(int fsaa_request)
{
    WIN_x11_state& x = WIN_x11;
    // Safe to repeat in effect: the request is replaced, while the display, input method and
    // context are made only where they are still missing. Failing to get the last two is reported
    // and the program goes on without them.
    x.fsaa_req = fsaa_request;
    open_display();
    if (!x.xim) x.xim = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!x.xim) {
        WIN_say("Could not open IM.\n");
        return;
    }
    if (!x.xic)
        x.xic = XCreateIC(x.xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, nullptr);
    if (!x.xic) WIN_say("Could not open IC.\n");
}

// Only pointers and records are dropped. Closing anything through Xlib would write to the socket
// the child shares with its parent and disturb the parent's session. The next window or
// WIN_initialize opens a connection of the child's own.
void WIN_x11_forget_after_fork()
{
    WIN_x11_state& x = WIN_x11;
    x.dpy = nullptr;
    x.xim = nullptr;
    x.xic = nullptr;
    x.pixel_format = nullptr;   // the parent's to free
    x.window_map.clear();
    x.s_all_windows.clear();
    x.worker_contexts = 0;
    x.window_lost = false;
}

void WIN_x11_reset()
{
    WIN_x11_state& x = WIN_x11;
    if (x.pixel_format) XFree(x.pixel_format);
    x.pixel_format = nullptr;
    x.fsaa_req = x.fsaa_act = 0;
    x.window_map.clear();
    x.s_all_windows.clear();
    x.s_cursor_hidden_count = 0;
    x.window_lost = false;
    g_failed_window.store(0);
    g_errors_said.store(0);
    g_glx = WIN_glx_ops{};
}

WIN_ogl_window* WIN_ogl_window_create(int x, int y, int width, int height, int min_width,
                                      int min_height, int style, WIN_ogl_window* share_with)
{
    // the window layer's handle: WIN_ogl_window_destroy frees it
    auto w = std::make_unique<WIN_ogl_window>();
    w->style = style;
    w->min_width = min_width;
    w->min_height = min_height;
    open_display();

    XVisualInfo*& pixel_format = WIN_x11.pixel_format;
    // The visual outlives this function because worker contexts are made from it later, so it is
    // replaced here instead of being freed at the end.
    if (pixel_format) XFree(pixel_format);
    pixel_format = choose_best_visual();
    if (!pixel_format) {
        ZAZOVO_ALERT("Whoah -- no matter how hard I tried, I failed to get a GLX visual. "
                     "Something's seriously wonky on your machine.",
                     "", "", "", ZAZOVO_alert_stop);
        return nullptr;   // not reached on the main thread
    }

    // Made before the window, so a refusal leaves nothing on the server to undo.
    w->context = create_context(dpy, pixel_format, share_with ? share_with->context : nullptr);
    if (!w->context) {   // a window nobody can draw into is no window
        WIN_say("glXCreateContext failed.\n");
        return nullptr;
    }

    XSetWindowAttributes attributes{};
    // Border pixel and colormap have to be given: if the visual differs from the root's, the
    // inherited defaults make the server refuse the window with BadMatch.
    attributes.border_pixel = 0;
    w->colormap = XCreateColormap(dpy, RootWindow(dpy, pixel_format->screen),
                                  pixel_format->visual, AllocNone);
    attributes.colormap = w->colormap;
    attributes.event_mask = k_event_mask;
    int refused = 0;
    {
        // XCreateWindow returns an id chosen on the client's side even when the server refuses it,
        // so only the round trip in error() shows whether the window exists.
        x_error_trap trap;
        w->window = XCreateWindow(dpy, RootWindow(dpy, pixel_format->screen), x, y,
                                  unsigned(width), unsigned(height), 0, pixel_format->depth,
                                  InputOutput, pixel_format->visual,
                                  CWBorderPixel | CWColormap | CWEventMask, &attributes);
        refused = trap.error();
    }
    if (refused) {
        WIN_say("XCreateWindow failed with the X error %d.\n", refused);
        if (w->window) {
            x_error_trap trap;   // the id may name nothing
            XDestroyWindow(dpy, w->window);
            (void)trap.error();
        }
        XFreeColormap(dpy, w->colormap);
        glXDestroyContext(dpy, w->context);
        return nullptr;
    }

    char name[] = "Corvane";
    char* names[] = {name};
    XTextProperty text{};
    // A non-zero status means success, and text.value is then ours to free. This sets the older
    // name property; _NET_WM_NAME below carries the UTF-8 one.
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
    // Equal minimum and maximum pin the size: with a minimum of 800 x 600 the window manager is
    // told to allow nothing else.
    if (style == WIN_style_windowed) {   // the user cannot resize a windowed window
        hints.flags |= PMaxSize;
        hints.max_width = min_width;
        hints.max_height = min_height;
    }
    XSetWMNormalHints(dpy, w->window, &hints);

    // Lets the desktop match this window with the launch that started the program.
    if (const char* startup = std::getenv("DESKTOP_STARTUP_ID"))
        set_utf8_property(w->window, "_NET_STARTUP_ID", startup);

    // Set before the window is mapped, since the window manager reads such properties when it
    // takes the window over. Format 32 data is passed as C longs, which is the size of an Atom, so
    // the arrays go in unconverted.
    Atom type = atom("_NET_WM_WINDOW_TYPE_NORMAL");
    XChangeProperty(dpy, w->window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    Atom actions[] = {atom("_NET_WM_ACTION_CLOSE"), atom("_NET_WM_ACTION_MOVE"),
                      atom("_NET_WM_ACTION_FULLSCREEN"), atom("_NET_WM_ACTION_RESIZE"),
                      atom("_NET_WM_ACTION_MAXIMIZE_VERT"), atom("_NET_WM_ACTION_MAXIMIZE_HORZ")};
    XChangeProperty(dpy, w->window, atom("_NET_WM_ALLOWED_ACTIONS"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(actions), 6);
    // With this protocol announced, closing the window arrives as a client message; otherwise the
    // window manager may simply cut the connection.
    Atom protocols[] = {atom("WM_DELETE_WINDOW")};
    XSetWMProtocols(dpy, w->window, protocols, 1);

    XMapWindow(dpy, w->window);
    // Comes after the map request, because the state message is meant for windows the manager
    // already handles.
    send_full_screen_request(w.get(), style);

    // the map's own report; events of other windows stay for the event pump
    XEvent mapped;
    // Blocks until the window is mapped, after sending what is still buffered.
    XIfEvent(dpy, &mapped, &is_map_of, reinterpret_cast<XPointer>(&w->window));

    // The window is not in the tables yet and has no cursor, so undoing means just the context,
    // the window and the colormap; w frees the record.
    if (!make_current(w->window, w->context)) {
        WIN_say("glXMakeCurrent failed.\n");
        glXDestroyContext(dpy, w->context);
        XDestroyWindow(dpy, w->window);
        XFreeColormap(dpy, w->colormap);
        XFlush(dpy);
        return nullptr;
    }
    w->null_cursor = LIN_create_null_cursor(dpy, w->window);
    // Ownership passes to the caller here, and only a finished window enters the two tables.
    WIN_ogl_window* made = w.release();
    WIN_x11.s_all_windows.insert(made);
    WIN_x11.window_map[made->window] = made;
    return made;
}

void WIN_ogl_window_destroy(WIN_ogl_window* window)
{
    if (!window) return;
    std::unique_ptr<WIN_ogl_window> owned(window);
    // Leaves the tables before the server hears of the destruction. The DestroyNotify that follows
    // then finds no entry in window_map, and the pump does not take our own closing for a lost
    // window.
    WIN_x11.s_all_windows.erase(window);
    WIN_x11.window_map.erase(window->window);
    if (window->null_cursor) XFreeCursor(dpy, window->null_cursor);
    // GLX puts off destroying a context that is still current, so it is unbound from this thread
    // first.
    if (glXGetCurrentContext() == window->context) glXMakeCurrent(dpy, None, nullptr);
    if (window->context) glXDestroyContext(dpy, window->context);
    XDestroyWindow(dpy, window->window);
    if (window->colormap) XFreeColormap(dpy, window->colormap);
    // Sends the requests now; otherwise the window could stay on screen until some later call
    // empties the buffer.
    XFlush(dpy);
}

void WIN_ogl_window_set_delegate(WIN_ogl_window* window, WIN_ogl_window_delegate* delegate)
{
    // Only the pointer is stored, so the delegate must stay alive as long as the window can
    // receive events.
    window->delegate = delegate;
}

Window WIN_ogl_window_get_native_handle(WIN_ogl_window* window)
{
    return window->window;
}

int WIN_ogl_window_get_actual_fsaa()
{
    return WIN_x11.fsaa_act;
}

void WIN_ogl_window_set_actual_fsaa(int level)
{
    WIN_x11.fsaa_act = level;
}

bool WIN_ogl_window_set_current(WIN_ogl_window* window)
{
    if (make_current(window->window, window->context)) return true;
    WIN_say("glXMakeCurrent failed.\n");
    return false;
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
    // Compares the style last requested, which may run ahead of what the window manager has done.
    if (window->style == WIN_style_full_screen) return;
    // The edges become a corner and a size: {100, 50, 900, 650} puts an 800 x 600 window at 100,
    // 50.
    XMoveResizeWindow(dpy, window->window, bounds[0], bounds[1], unsigned(bounds[2] - bounds[0]),
                      unsigned(bounds[3] - bounds[1]));
}

void WIN_ogl_window_set_style(WIN_ogl_window* window, int style)
{
    send_full_screen_request(window, style);
}

// Prefers the EXT call, which names its window; the SGI call acts on the context current in the
// calling thread. Each needs both its name in the extension string and a function pointer, since
// the pointer alone proves nothing.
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
            WIN_say("WARNING: unable to set v-sync; glXSwapIntervalSGI returned the error %d.\n", result);
        else
            WIN_say("WARNING: had to use SGI vsync function.\n");
        return;
    }
    WIN_say("WARNING: could not set vsync - this machine's video drivers do not support the "
                "extension glXSwapIntervalSGI.\n");
}

void WIN_ogl_window_move_mouse(WIN_ogl_window* window, int x, int y)
{
    if (!window) return;
    // With None as the source the pointer moves wherever it is now; x and y count from the target
    // window's corner.
    XWarpPointer(dpy, None, window->window, 0, 0, 0, 0, x, y);
    XFlush(dpy);
}

// ---------------------------------------------------------------------------
// [SECTION] worker contexts

GLXContext WIN_ogl_context_create_with_window(WIN_ogl_window* window)
{
    XVisualInfo* pixel_format = WIN_x11.pixel_format;
    if (!pixel_format || !window) return nullptr;
    GLXContext context = create_context(dpy, pixel_format, window->context);
    if (!context) {
        WIN_say("glXCreateContext failed.\n");
        return nullptr;
    }
    // The count is lowered by workers on their own threads, so it is raised under the same lock,
    // and only for a context that release will later be given.
    std::lock_guard<std::mutex> hold(g_pbuffers_lock);
    ++WIN_x11.worker_contexts;
    return context;
}

int WIN_ogl_context_attach_to_thread(GLXContext context)
{
    auto config_from_visual = reinterpret_cast<PFNGLXGETFBCONFIGFROMVISUALSGIXPROC>(
        get_proc("glXGetFBConfigFromVisualSGIX"));
    auto create_pbuffer =
        reinterpret_cast<PFNGLXCREATEGLXPBUFFERSGIXPROC>(get_proc("glXCreateGLXPbufferSGIX"));
    // Leaving early records no pixel buffer; the context still has to go through release, which
    // copes with a missing entry.
    if (!config_from_visual || !create_pbuffer) {
        WIN_say("No pbuffer extension found - using main window.\n");
        return 0;
    }
    // Derived from the visual the context was made with, because GLX only binds a context to a
    // drawable that is compatible with it.
    GLXFBConfigSGIX config = config_from_visual(dpy, WIN_x11.pixel_format);
    if (!config) {
        WIN_say("Unable to get config from visual.  Using main window.\n");
        return 0;
    }
    int no_attributes[] = {None};
    GLXPbufferSGIX pbuffer = create_pbuffer(dpy, config, 64, 64, no_attributes);
    if (!pbuffer) {
        WIN_say("Unable to build pbuffer.\n");
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(g_pbuffers_lock);
        // Recorded before the context is made current, so that release destroys the buffer even if
        // that last step fails.
        g_pbuffers[context] = pbuffer;
    }
    return make_current(pbuffer, context) ? 1 : 0;
}

void WIN_ogl_context_release_from_thread(GLXContext context)
{
    if (!context) return;
    // Unbound first, so that the buffer and the context below are no longer in use on this thread
    // when they are destroyed.
    if (glXGetCurrentContext() == context) glXMakeCurrent(dpy, None, nullptr);
    GLXPbufferSGIX pbuffer = 0;
    {
        std::lock_guard<std::mutex> hold(g_pbuffers_lock);
        // Uses find because a context whose attaching failed early has no entry; pbuffer then
        // stays 0 and only the context is destroyed. The lock covers the table and the count, not
        // the GLX calls.
        auto found = g_pbuffers.find(context);
        if (found != g_pbuffers.end()) {
            pbuffer = found->second;
            g_pbuffers.erase(found);
        }
        --WIN_x11.worker_contexts;
    }
    if (pbuffer) {
        auto destroy_pbuffer = reinterpret_cast<PFNGLXDESTROYGLXPBUFFERSGIXPROC>(
            get_proc("glXDestroyGLXPbufferSGIX"));
        if (destroy_pbuffer) destroy_pbuffer(dpy, pbuffer);
    }
    glXDestroyContext(dpy, context);
    XFlush(dpy);
}

// ---------------------------------------------------------------------------
// [SECTION] the X connection for the event pump

int WIN_x_connection_fd()
{
    return dpy ? ConnectionNumber(dpy) : -1;
}

int WIN_queued_events()
{
    // QueuedAlready neither reads nor flushes the connection. A caller that sleeps on the
    // descriptor needs this number too, as events Xlib has already read no longer make the
    // descriptor readable.
    return dpy ? XEventsQueued(dpy, QueuedAlready) : 0;
}

void WIN_handle_queued_events()
{
    if (!dpy) return;
    // XPending also flushes our requests and reads what has arrived, so events that come in during
    // the handling are taken in the same call.
    while (XPending(dpy)) {
        XEvent event;
        XNextEvent(dpy, &event);
        // The two ids agree when a window reports its own end; they differ when a parent reports
        // the end of a child.
        if (event.type == DestroyNotify && event.xdestroywindow.event == event.xdestroywindow.window)
            g_failed_window.store(event.xdestroywindow.window);
        LIN_handleevt(&event);
    }
    // a window of ours that the server no longer knows: destroyed by another client
    const Window failed = g_failed_window.exchange(0);
    // The exchange takes the id, so each recorded failure is judged once. Ids missing from
    // window_map, such as a pixel buffer or a window we closed ourselves, are dropped, and
    // window_lost keeps a second report from following the first.
    if (failed == 0 || !WIN_x11.window_map.count(failed) || WIN_x11.window_lost) return;
    WIN_x11.window_lost = true;
    WIN_say("The program's window was destroyed.\n");
    // A registered hook takes the place of quitting; it is not called in addition to it.
    if (void (*lost)() = WIN_get_app_hooks().window_lost)
        lost();
    else
        WIN_quit_app();
}

// ---------------------------------------------------------------------------
// [SECTION] stand-ins for the GLX calls tests cannot reach on a real driver

void WIN_set_glx_ops(const WIN_glx_ops& ops)
{
    // Replaces the whole table, so an entry left null goes back to GLX even if an earlier call had
    // set it.
    g_glx = ops;
}
