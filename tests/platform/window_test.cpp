// The X11/GLX window layer and the main window on the real display: the
// window's identity for the desktop, its place, the visual ladder, the
// swap-control branches, the exits without a display or a visual, a refusal
// inside the main window's constructor, and a worker's shared context.
#include "display_fixture.h"

#include "OGL_probe_hook.h"
#include "OGL_thread_ctx.h"
#include "THREAD_layer.h"
#include "UTL_analytics.h"
#include "UTL_app_info.h"
#include "WIN_app_hooks.h"
#include "ZAZOVO_alert.h"
#include "test_support.h"

#include <GL/gl.h>

#include <atomic>
#include <cstring>
#include <utility>

using namespace halden_test;

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(X11MainWindow, DesktopSeesItsNameClassSizeHintsAndProtocols)
{
    window_settings_guard guard;
    setenv("DESKTOP_STARTUP_ID", "chk42", 1);
    // The two offsets place the window; xwininfo must find its corner at 200, 50.
    set_cmdline({"--monitor_offset_x=200", "--monitor_offset_y=50"});
    std::string printed;
    {
        // The capture lives in a block of its own, so standard output is back in place before the
        // checks run. The text has to be copied out before the block ends.
        stdout_capture out;
        ZAZOVO_setres(1);
        printed = out.text();
    }
    // Taken away again so that later tests and the programs they start do not inherit it.
    unsetenv("DESKTOP_STARTUP_ID");
    ASSERT_NE(ZAZOVO_get_main_win(), nullptr);
    EXPECT_EQ(1, count_of(printed, "WARNING: could not set vsync - this machine's video drivers do "
                                   "not support the extension glXSwapIntervalSGI.\n"))
        << printed;
    // Counting the bare word as well shows that the vsync warning is the one warning printed.
    EXPECT_EQ(1, count_of(printed, "WARNING:"));

    const std::string id = window_id(ZAZOVO_get_main_win());
    const std::string props = run_command("xprop -id " + id);
    // The lines are looked up one by one, so the order in which xprop prints them does not matter.
    // Equal minimum and maximum sizes mean that the window cannot be resized by the user. The line
    // breaks at the end of the actions and the protocols make sure that nothing follows the last
    // name.
    for (const char* line : {
             "WM_NAME(STRING) = \"Corvane\"",
             "_NET_WM_NAME(UTF8_STRING) = \"Corvane\"",
             "WM_CLASS(STRING) = \"main_window\", \"Halden\"",
             "program specified minimum size: 800 by 600",
             "program specified maximum size: 800 by 600",
             "window gravity: Center",
             "_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL",
             "_NET_WM_ALLOWED_ACTIONS(ATOM) = _NET_WM_ACTION_CLOSE, _NET_WM_ACTION_MOVE, "
             "_NET_WM_ACTION_FULLSCREEN, _NET_WM_ACTION_RESIZE, _NET_WM_ACTION_MAXIMIZE_VERT, "
             "_NET_WM_ACTION_MAXIMIZE_HORZ\n",
             "WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW\n",
             "_NET_STARTUP_ID(UTF8_STRING) = \"chk42\"",
         }) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(contains(props, line)) << props;
    }

    const std::string info = run_command("xwininfo -id " + id);
    EXPECT_TRUE(contains(info, "Absolute upper-left X:  200\n")) << info;
    EXPECT_TRUE(contains(info, "Absolute upper-left Y:  50\n")) << info;
    EXPECT_TRUE(contains(info, "Width: 800\n")) << info;
    EXPECT_TRUE(contains(info, "Height: 600\n")) << info;

    // a current context on the window, with the defaults set
    EXPECT_NE(glXGetCurrentContext(), nullptr);
    // OpenGL starts with depth writes on and culling off, so these two answers can only come from
    // defaults the program has set. The variable begins as GL_TRUE, so a query that writes nothing
    // fails the check as well.
    EXPECT_EQ(GLboolean(GL_FALSE), [] { GLboolean m = GL_TRUE; glGetBooleanv(GL_DEPTH_WRITEMASK, &m); return m; }());
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(800, wins.window_w);
    EXPECT_EQ(600, wins.window_h);
    EXPECT_EQ("1280x1024", google_analytics_desktop::get_monitor_res()) << "analytics reads monitor 0";
}

TEST(X11MainWindow, FullScreenStyleHintsOnlyTheMinimumSize)
{
    window_settings_guard guard;
    WIN_initialize(0);
    WIN_ogl_window* w = WIN_ogl_window_create(0, 0, 320, 200, 320, 200, WIN_style_full_screen, nullptr);
    const std::string props = run_command("xprop -id " + window_id(w));
    EXPECT_TRUE(contains(props, "program specified minimum size: 320 by 200")) << props;
    EXPECT_FALSE(contains(props, "maximum size")) << props;
    // a full-screen window is the desktop's to place
    const int bounds[4] = {10, 10, 100, 100};
    WIN_ogl_window_set_position(w, bounds);
    // xwininfo is another client of the server. Without this round trip it could ask before the
    // server had handled a move that was still buffered here, and the check would pass too early.
    XSync(WIN_x11.dpy, False);
    // The width is still 320 and not the 100 of the bounds, so the call left the window alone.
    EXPECT_TRUE(contains(run_command("xwininfo -id " + window_id(w)), "Width: 320\n"));
    WIN_ogl_window_destroy(w);
}

TEST(X11MainWindow, NoDisplayNamesDisplayAndExitsWithOne)
{
    // Covers a variable that is not set and one that names a server nobody runs. The change to the
    // environment and the exit both happen in the child, so the test process keeps its display.
    for (const char* display : {static_cast<const char*>(nullptr), ":4242"}) {
        SCOPED_TRACE(display ? display : "unset");
        child_result r = run_in_child([display] {
            if (display)
                setenv("DISPLAY", display, 1);
            else
                unsetenv("DISPLAY");
            WIN_initialize(0);
        });
        EXPECT_EQ(1, r.status) << r.out;
        EXPECT_TRUE(contains(r.out, "DISPLAY")) << r.out;
    }
}

TEST(X11MainWindow, ARefusedWindowLeavesNothingBehindAndSaysWhy)
{
    window_settings_guard guard;
    WIN_initialize(0);
    struct row {
        const char* name;
        WIN_glx_ops ops;
        int width;
        const char* said;
    };
    const row rows[] = {
        {"no context", {nullptr, nullptr, nullptr, [](Display*, XVisualInfo*, GLXContext, Bool) -> GLXContext {
                            return nullptr;
                        }},
         64, "glXCreateContext failed.\n"},
        {"the server refuses the size", {}, 0, "XCreateWindow failed with the X error 2.\n"},
        {"the context will not become current",
         {nullptr, nullptr, nullptr, nullptr, [](Display*, GLXDrawable, GLXContext) -> Bool { return False; }},
         64, "glXMakeCurrent failed.\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        WIN_set_glx_ops(r.ops);
        std::string printed;
        WIN_ogl_window* w = nullptr;
        {
            stdout_capture out;
            w = WIN_ogl_window_create(0, 0, r.width, 64, 64, 64, WIN_style_windowed, nullptr);
            printed = out.text();
        }
        EXPECT_EQ(nullptr, w);
        EXPECT_EQ(r.said, printed);
        // A window is entered in these two tables, and an entry left after a failure would point
        // at a window that does not exist.
        EXPECT_TRUE(WIN_x11.window_map.empty());
        EXPECT_TRUE(WIN_x11.s_all_windows.empty());
    }
}

TEST(X11MainWindow, MakingAWindowLeavesOtherWindowsEventsQueued)
{
    window_settings_guard guard;
    WIN_initialize(0);
    Display* dpy = WIN_x11.dpy;
    WIN_ogl_window* first = WIN_ogl_window_create(0, 0, 64, 64, 64, 64, WIN_style_windowed, nullptr);
    ASSERT_NE(first, nullptr);
    // The first window mapped again: its own map report, of the kind the
    // second window waits for, stands first in the queue when that one is made.
    XUnmapWindow(dpy, first->window);
    XSync(dpy, False);
    XEvent got{};
    // Empties the queue: the predicate accepts whatever it is shown, and XCheckIfEvent returns at
    // once when nothing is left. What is queued afterwards comes from the new mapping.
    while (XCheckIfEvent(dpy, &got, [](Display*, XEvent*, XPointer) -> Bool { return True; }, nullptr)) {}
    XMapWindow(dpy, first->window);
    // Waits until the server has answered, so the first window's report is in the queue before the
    // second window is made.
    XSync(dpy, False);

    WIN_ogl_window* second = WIN_ogl_window_create(80, 0, 64, 64, 64, 64, WIN_style_windowed, nullptr);
    ASSERT_NE(second, nullptr);
    // The check takes the event out of the queue when it finds one. Making the second window must
    // wait for that window's own report; waiting for the next MapNotify of whatever window would
    // swallow this one.
    EXPECT_TRUE(XCheckTypedWindowEvent(dpy, first->window, MapNotify, &got))
        << "the first window's map report is still there for the event pump";
    EXPECT_FALSE(XCheckTypedWindowEvent(dpy, second->window, MapNotify, &got)) << "the second's was taken";
    EXPECT_EQ(glXGetCurrentContext(), second->context);
    WIN_ogl_window_destroy(second);
    WIN_ogl_window_destroy(first);
}

// A refused request is reported and lived through (an optional extension's
// may be refused); a window that another client destroyed is named once,
// through the hook, and only for a window of this program.
TEST(X11MainWindow, AWindowDestroyedByAnotherClientIsReportedOnceThroughTheHook)
{
    window_settings_guard guard;
    WIN_initialize(0);
    Display* dpy = WIN_x11.dpy;
    WIN_ogl_window* w = WIN_ogl_window_create(0, 0, 64, 64, 64, 64, WIN_style_windowed, nullptr);
    ASSERT_NE(w, nullptr);
    // The hook below captures nothing and can reach the counter only because it is static. A
    // static keeps its value between runs of the test, so it is set to 0 separately.
    static int lost;
    lost = 0;
    const WIN_app_hooks saved = WIN_get_app_hooks();
    WIN_app_hooks hooks = saved;
    hooks.window_lost = [] { ++lost; };
    WIN_set_app_hooks(hooks);
    // XGetGeometry waits for the server's reply, so a refusal for a missing drawable reaches the
    // error handler during the call. The values it fills in are not used.
    auto ask_geometry = [dpy](Drawable d) {
        Window root;
        int x, y;
        unsigned width, height, border, depth;
        XGetGeometry(dpy, d, &root, &x, &y, &width, &height, &border, &depth);
        XSync(dpy, False);
    };

    ask_geometry(0x1fffff0);   // no such drawable, and none of ours
    WIN_handle_queued_events();
    EXPECT_EQ(0, lost);

    // A second connection counts as another client, so the first one learns of the loss from the
    // server and not from its own call.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, w->window);
    // Makes sure the window is gone before the connection closes and before the first connection
    // asks about it.
    XSync(other, False);
    XCloseDisplay(other);
    ask_geometry(w->window);   // what a buffer swap asks first
    EXPECT_TRUE(eventually([] {
        WIN_handle_queued_events();
        return lost > 0;
    }));
    // The same refusal a second time must not be reported again, so the count stays at 1.
    ask_geometry(w->window);
    WIN_handle_queued_events();
    EXPECT_EQ(1, lost);

    // The saved hooks return before the window object is destroyed, so nothing that happens there
    // reaches the counter.
    WIN_set_app_hooks(saved);
    WIN_ogl_window_destroy(w);
}

// ---------------------------------------------------------------------------
// The visual chooser: which (sample buffers, samples) pairs are tried.

namespace {

std::vector<std::pair<int, int>> g_tries;
bool g_grant_only_plain = true;   // answer only the try without multisampling

// Stands in for glXChooseVisual and notes the multisample pair of each try. GLX_RGBA and
// GLX_DOUBLEBUFFER are flags without a value, so the walk steps over one entry for them and over
// two for the rest; another flag in the list would need the same treatment, or values would be
// read as names. A pair of -1 means that the list did not mention the attribute.
XVisualInfo* recording_chooser(Display* d, int screen, int* attributes)
{
    int buffers = -1, samples = -1;
    for (int* a = attributes; *a != None;) {
        if (*a == GLX_SAMPLE_BUFFERS) buffers = a[1];
        if (*a == GLX_SAMPLES) samples = a[1];
        a += (*a == GLX_RGBA || *a == GLX_DOUBLEBUFFER) ? 1 : 2;
    }
    g_tries.emplace_back(buffers, samples);
    // Refusing every pair but 0, 0 forces the caller down the whole ladder, and the real visual at
    // its end still lets a window be made.
    if (g_grant_only_plain && buffers == 0 && samples == 0) return glXChooseVisual(d, screen, attributes);
    return nullptr;
}

} // namespace

TEST(X11VisualChooser, TriesTheSampleLadderDownToNone)
{
    window_settings_guard guard;
    struct ladder_case {
        int request;
        std::vector<std::pair<int, int>> tries;
    };
    // Request 3 begins at 8 samples and halves down to 2 before it gives up multisampling. Request
    // 6 makes two tries with a sample count of 0 first and then comes down from 16.
    const ladder_case cases[] = {
        {3, {{1, 8}, {1, 4}, {1, 2}, {0, 0}}},
        {6, {{1, 0}, {1, 0}, {1, 16}, {1, 8}, {1, 4}, {1, 2}, {0, 0}}},
    };
    WIN_set_glx_ops({&recording_chooser, nullptr, nullptr});
    g_grant_only_plain = true;
    for (const ladder_case& c : cases) {
        SCOPED_TRACE(c.request);
        // Cleared before WIN_initialize, so tries made there or while the window is created all
        // end up in the same list.
        g_tries.clear();
        WIN_initialize(c.request);
        WIN_ogl_window* w = WIN_ogl_window_create(0, 0, 64, 64, 64, 64, 0, nullptr);
        EXPECT_EQ(c.tries, g_tries);
        EXPECT_EQ(0, WIN_ogl_window_get_actual_fsaa());
        WIN_ogl_window_destroy(w);
    }
}

TEST(X11VisualChooser, XvfbGrantsFourSamplesForARequestOfEight)
{
    window_settings_guard guard;
    WIN_initialize(3);
    WIN_ogl_window* w = WIN_ogl_window_create(0, 0, 64, 64, 64, 64, 0, nullptr);
    // The setting counts steps and not samples: 3 asked for 8, and the 2 reported here is the step
    // for 4 samples. The visual itself is asked below to confirm the number.
    EXPECT_EQ(2, WIN_ogl_window_get_actual_fsaa());
    int samples = 0;
    glXGetConfig(WIN_x11.dpy, WIN_x11.pixel_format, GLX_SAMPLES, &samples);
    EXPECT_EQ(4, samples);
    WIN_ogl_window_destroy(w);
}

TEST(X11VisualChooser, NoVisualAtAllExitsWithOne)
{
    child_result r = run_in_child([] {
        // Now the plain pair is refused too, so no try is left. The flag is changed in the child
        // and keeps its value in the test process.
        g_grant_only_plain = false;
        WIN_set_glx_ops({&recording_chooser, nullptr, nullptr});
        WIN_initialize(2);
        WIN_ogl_window_create(0, 0, 64, 64, 64, 64, 0, nullptr);
    });
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(contains(r.out, "Whoah -- no matter how hard I tried, I failed to get a GLX visual. "
                                "Something's seriously wonky on your machine.\n"))
        << r.out;
}

// ---------------------------------------------------------------------------
// Swap control: which extension is used, and what is said.

namespace {

const char* g_extensions = "";
std::vector<std::string> g_swap_calls;
// What the SGI function returns; 0 is success and another value is the error that the warning
// quotes. The EXT function returns nothing, so it has no such setting.
int g_sgi_result = 0;

void fake_swap_ext(Display*, GLXDrawable, int interval)
{
    g_swap_calls.push_back("EXT " + std::to_string(interval));
}

int fake_swap_sgi(int interval)
{
    g_swap_calls.push_back("SGI " + std::to_string(interval));
    return g_sgi_result;
}

// Hands out the two recording functions and passes other names on to the real lookup, so the rest
// of the layer goes on working with the driver.
void* fake_proc(const char* name)
{
    if (!std::strcmp(name, "glXSwapIntervalEXT")) return reinterpret_cast<void*>(&fake_swap_ext);
    if (!std::strcmp(name, "glXSwapIntervalSGI")) return reinterpret_cast<void*>(&fake_swap_sgi);
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

const char* fake_extensions(Display*, int)
{
    return g_extensions;
}

} // namespace

TEST(X11SwapControl, UsesExtThenSgiAndSaysWhatHappened)
{
    window_settings_guard guard;
    struct vsync_case {
        const char* name;
        const char* extensions;
        int sgi_result;
        std::vector<std::string> calls;
        const char* printed;
    };
    // The first row names SGI before EXT, which shows that the order in the string does not
    // decide. GLX_EXT_swap_control_tear begins with the name of the wanted extension, so a plain
    // search for a substring would take it for a match; the names must be compared whole.
    const vsync_case cases[] = {
        {"both: EXT, silently", "GLX_SGI_swap_control GLX_EXT_swap_control", 0, {"EXT 1"}, ""},
        {"EXT only", "GLX_EXT_swap_control", 0, {"EXT 1"}, ""},
        {"SGI", "GLX_ARB_multisample GLX_SGI_swap_control", 0, {"SGI 1"},
         "WARNING: had to use SGI vsync function.\n"},
        {"SGI refuses", "GLX_SGI_swap_control", 5, {"SGI 1"},
         "WARNING: unable to set v-sync; glXSwapIntervalSGI returned the error 5.\n"},
        {"a longer name is not the extension", "GLX_EXT_swap_control_tear", 0, {},
         "WARNING: could not set vsync - this machine's video drivers do not support the "
         "extension glXSwapIntervalSGI.\n"},
        {"neither", "", 0, {},
         "WARNING: could not set vsync - this machine's video drivers do not support the "
         "extension glXSwapIntervalSGI.\n"},
    };
    WIN_initialize(0);
    WIN_ogl_window* w = WIN_ogl_window_create(0, 0, 64, 64, 64, 64, 0, nullptr);
    // Installed after the window is made, so the real driver serves its creation and the recorded
    // calls come from set_vsync alone.
    WIN_set_glx_ops({nullptr, &fake_proc, &fake_extensions});
    for (const vsync_case& c : cases) {
        SCOPED_TRACE(c.name);
        g_extensions = c.extensions;
        g_sgi_result = c.sgi_result;
        g_swap_calls.clear();
        stdout_capture out;
        WIN_ogl_window_set_vsync(w, 1);
        EXPECT_EQ(c.printed, out.text());
        EXPECT_EQ(c.calls, g_swap_calls);
    }
    WIN_set_glx_ops({});
    WIN_ogl_window_destroy(w);
}

// ---------------------------------------------------------------------------
// A refusal inside the main window's constructor ends in the orderly stop.

TEST(X11MainWindow, RefusalWhileTheMainWindowIsMadeStopsInOrder)
{
    child_result r = run_in_child([] {
        // The probe runs while the main window is being constructed, so its alert asks for a stop
        // at a moment when the window is only half made.
        OGL_set_capability_probe([] {
            ZAZOVO_ALERT("Your driver is too old.", "", "", "", ZAZOVO_alert_stop);
        });
        // Runs before the process ends with status 1. Closing the windows from here must cope with
        // a constructor that has not finished; the printed count of 0 and the null main window
        // show that it did.
        ZAZOVO_set_alert_stop([] {
            ZAZOVO_setres(0);   // console 0's slot is still empty here
            std::printf("stopped with %d windows, main window %s\n", wmgr_count_windows(),
                        ZAZOVO_get_main_win() ? "set" : "null");
            std::fflush(stdout);
        });
        ZAZOVO_setres(1);
        // Reached only if setres came back, which the check for this text rules out.
        std::printf("went on\n");
    });
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_TRUE(contains(r.out, "Your driver is too old.")) << r.out;
    EXPECT_TRUE(contains(r.out, "stopped with 0 windows, main window null\n")) << r.out;
    EXPECT_FALSE(contains(r.out, "went on")) << r.out;
}

TEST(X11MainWindow, NoGLContextStopsInOrderWithStatusOne)
{
    child_result r = run_in_child([] {
        // The main window fails for want of a context. Unlike a refused window further up, which
        // just returns null, this ends the program after the alert's text and the stop hook.
        WIN_set_glx_ops({nullptr, nullptr, nullptr,
                         [](Display*, XVisualInfo*, GLXContext, Bool) -> GLXContext { return nullptr; }});
        ZAZOVO_set_alert_stop([] {
            ZAZOVO_setres(0);
            std::printf("stopped with %d windows\n", wmgr_count_windows());
            std::fflush(stdout);
        });
        ZAZOVO_setres(1);
        std::printf("went on\n");
    });
    EXPECT_EQ(1, r.status) << r.out;
    for (const char* line :
         {"I could not set up the graphics for Halden! I hope your monitor is at 1024x768 or higher! It must be!",
          "You do not meet the system requirements or you do not have OpenGL drivers or you entered a bad "
          "resolution in Halden!",
          "You need at least 256 meg of RAM, 16 meg of VRAM, and OpenGl drivers for your 3-D accelerator card!",
          "If you reset the resolution, you can try launching Halden again, since I am resetting Halden to "
          "default resolution now.",
          "stopped with 0 windows\n"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(contains(r.out, line)) << r.out;
    }
    EXPECT_FALSE(contains(r.out, "went on")) << r.out;
}

// ---------------------------------------------------------------------------
// Worker contexts: a worker attaches a shared context through a pixel buffer.

namespace {

// Written by the worker and read by the test's own thread, hence atomic.
std::atomic<unsigned> g_worker_texture{0};
std::atomic<int> g_worker_had_context{0};

void* make_texture(void*)
{
    g_worker_had_context = glXGetCurrentContext() != nullptr;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const unsigned char pixels[4 * 4 * 4] = {};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // The texture must be complete before its name is handed over, because commands still waiting
    // in this context would not be ordered against those of the main one.
    glFinish();
    g_worker_texture = name;
    return nullptr;
}

} // namespace

TEST(X11WorkerContext, AWorkersTextureIsSeenByTheMainContext)
{
    window_settings_guard guard;
    ZAZOVO_setres(1);
    OGL_thread_ctx_ops saved = OGL_get_thread_ctx_ops();
    ASSERT_NE(saved.make_loader, nullptr) << "the window layer installs its worker contexts";
    OGL_thread_ctx_ops ops = saved;
    // The other operations stay the real ones, so the worker gets its context from the window
    // layer.
    ops.threaded_avail = [] { return 1; };   // the probe keeps this off in the program
    OGL_set_thread_ctx_ops(ops);

    unsigned long thread = 0, id_a = 0, id_b = 0;
    std::string printed;
    {
        stdout_capture out;
        THREAD_create(&make_texture, nullptr, &thread, &id_a, &id_b, 1);
        // The join comes before the checks: the worker has stored its results by then, and its
        // context must have been released.
        UTL_thread_join(&thread, &id_a);
        printed = out.text();
    }
    // Put back at once, because a failing ASSERT below would leave the test before a later line
    // could do it.
    OGL_set_thread_ctx_ops(saved);

    EXPECT_EQ("", printed);
    EXPECT_EQ(1, g_worker_had_context.load());
    EXPECT_EQ(0, WIN_x11.worker_contexts) << "the worker's context went with the worker";
    GLuint name = g_worker_texture;
    ASSERT_NE(0u, name);
    // glIsTexture is true for a name once it has been bound, and the binding took place in the
    // worker's context. A yes from the main context therefore means that the two share their
    // objects.
    EXPECT_TRUE(glIsTexture(name));
    glDeleteTextures(1, &name);
}

TEST(X11WorkerContext, AWorkerThatCouldNotAttachStillReleasesItsContext)
{
    window_settings_guard guard;
    ZAZOVO_setres(1);
    OGL_thread_ctx_ops saved = OGL_get_thread_ctx_ops();
    OGL_thread_ctx_ops ops = saved;
    ops.threaded_avail = [] { return 1; };
    // Making the loader is left real and just the attaching fails, so a context exists that the
    // worker did not take over. The count of 0 after the join shows that it is released on this
    // path as well.
    ops.attach_loader = [](void*) { return 0; };
    ops.threaded_ogl_failed = [] {};
    OGL_set_thread_ctx_ops(ops);
    unsigned long thread = 0, id_a = 0, id_b = 0;
    THREAD_create([](void*) -> void* { return nullptr; }, nullptr, &thread, &id_a, &id_b, 1);
    UTL_thread_join(&thread, &id_a);
    OGL_set_thread_ctx_ops(saved);
    EXPECT_EQ(0, WIN_x11.worker_contexts);
}

TEST(X11WorkerContext, NoLoaderWhenTheDriverGivesNoContext)
{
    window_settings_guard guard;
    EXPECT_EQ(nullptr, ZAZOVO_cons_make_loader()) << "no console yet";
    ZAZOVO_setres(1);
    // Swapped in after the main window has its own context, so the refusal hits the loader alone.
    // The result must be null, with the reason printed once.
    WIN_set_glx_ops({nullptr, nullptr, nullptr,
                     [](Display*, XVisualInfo*, GLXContext, Bool) -> GLXContext { return nullptr; }});
    stdout_capture out;
    EXPECT_EQ(nullptr, ZAZOVO_cons_make_loader());
    EXPECT_EQ("glXCreateContext failed.\n", out.text());
}
