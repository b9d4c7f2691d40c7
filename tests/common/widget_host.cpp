/*
 * Sets up the window, textures and toolkit for one widget tree, pumps frames through it and reads
 * the result back as pixels. Input goes out through xdotool and returns as X events, which the
 * next frame dispatches before it lays out and draws. The constructor's steps are undone by the
 * destructor, with GL objects released while the window is still open. For isolation the whole
 * host can run in a forked child, whose exit status carries the verdict.
 */
#include "widget_host.h"

#include "pixel_window.h"
#include "private_xvfb.h"
#include "test_support.h"
#include "texture_table_guard.h"

#include "OGL_draw_context.h"
#include "OGL_framebuffer.h"
#include "UTL_app_info.h"
#include "WIN_app.h"
#include "WIN_ogl_window.h"
#include "gui_event_dispatcher.h"
#include "gui_fbo_cache.h"
#include "gui_popup.h"
#include "gui_theme.h"
#include "gui_widget_controller.h"
#include "gui_widget_tree.h"
#include "tman.h"
#include "window_mgr.h"
#include "wins.h"
#include "xtim.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace halden_test {

rgb host_image::at(int px, int py) const
{
    if (px < 0 || py < 0 || px >= width || py >= height) return {-1, -1, -1};
    const unsigned char* p = pixels.data() + (std::size_t(py) * std::size_t(width) + std::size_t(px)) * 3;
    // Rows are packed with three bytes a pixel: in an image 100 wide, pixel (2, 1) starts at byte
    // (100 + 2) * 3 = 306.
    return {p[0], p[1], p[2]};
}

rgb host_image::at_point(float x, float y) const
{
    // Point row 0 is the bottom one: with a height of 100, y = 0 reads row 99 and y = 99 reads row
    // 0.
    return at(int(x), height - 1 - int(y));
}

// Pixels of the box that fall outside the image read as {-1, -1, -1}, so they count as different
// from any real colour.
int host_image::count_not(const std::array<int, 4>& box, rgb colour) const
{
    int n = 0;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
            if (at_point(float(x), float(y)) != colour) ++n;
    return n;
}

// The table guard is optional because it can be made only once the window's GL context exists, and
// must go before the window closes. A null window marks a host whose window did not open.
struct widget_host::state {
    std::string saved_folder;
    wins_class saved_wins;
    std::optional<texture_table_guard> table;
    std::vector<gui_widget_controller*> pushed;
    WIN_ogl_window* window = nullptr;
    temp_dir shots;
};

widget_host::widget_host() : s_(std::make_unique<state>())
{
    s_->saved_wins = wins;
    int w = 0, h = 0;
    pixel_window_open(w, h);
    if (testing::Test::HasFatalFailure()) return;
    s_->window = wmgr_get_main_window()->native_window;
    s_->saved_folder = app_info::instance()->app_folder;
    app_info::writable()->app_folder = HALDEN_BINARY_DIR "/";   // the art set's home
    wins.interface_scale = 1;
    s_->table.emplace();
    // the white texture that flat fills draw with
    auto* px = static_cast<unsigned char*>(std::malloc(16));
    // Two by two texels at four bytes each make the 16 bytes, all 255 for opaque white.
    std::fill(px, px + 16, 255);
    tman.load_texture_mem_idx(tman_ref_white, 0x2, px, 2, 2, 1, "white");
    g_draw_context.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
    gui_toolkit_init();
    gui_event_dispatcher::reset();
    gui_popup_focus_reset();
}

widget_host::~widget_host()
{
    auto& stack = gui_widget_controller::controller_stack;
    // Takes out just the controllers given to run, wherever they now stand in the stack; one that
    // has already left it does no harm.
    for (gui_widget_controller* c : s_->pushed) stack.erase(std::remove(stack.begin(), stack.end(), c), stack.end());
    gui_event_dispatcher::reset();
    gui_popup_focus_reset();
    // Without a window the constructor stopped early, so there is no toolkit or texture state to
    // release.
    if (!s_->window) return;
    // The draw context, theme, framebuffer cache and textures go before pixel_window_close, while
    // their GL context still exists.
    g_draw_context.layers.clear();
    g_draw_context.kill();
    gui_theme_reset();
    gui_fbo_cache_reset();
    s_->table.reset();
    OGL_framebuffer::mObjNow = nullptr;
    OGL_framebuffer::mTypeNow = fbo_type_plain;
    app_info::writable()->app_folder = s_->saved_folder;
    pixel_window_close();
    wins = s_->saved_wins;
}

void widget_host::run(gui_widget_controller* c)
{
    gui_widget_controller::controller_stack.push_back(c);
    s_->pushed.push_back(c);
}

// Events come before layout and drawing, so a picture shows the effect of input that reached the
// server before the frame began. Layout is skipped when no controller is on the stack, but the
// screen is still cleared and swapped.
void widget_host::frame(int count)
{
    for (int i = 0; i < count; ++i) {
        xtim.xtim_update();
        // a round trip: every event the server made before it is in the queue
        XSync(WIN_x11.dpy, False);
        WIN_event_loop(0);
        // the window's events place the installer's panel; the tree is drawn in window points
        glExt.glViewport(0, 0, width(), height());
        OGL_Viewport(0, 0, width(), height());
        glProjOrthof(0, float(width()), 0, float(height()), -1, 1);
        OGL_MatrixMode(GL_MODELVIEW);
        OGL_LoadIdentity();
        int screen[4];
        gui_get_screen_bounds(screen);
        gui_widget* root = gui_widget_controller::get_top_widget();
        if (root) gui_repack_recursive(root, screen);
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gui_event_dispatcher::draw_loop(root, screen, screen, true);
        glExt.glFinish();
        WIN_ogl_window_swap(s_->window);
        XSync(WIN_x11.dpy, False);   // the picture is on the server before a screenshot asks for it
    }
}

// With scale 1 and a height of 600, point (150, 120) becomes pixel (150, 480). Fractions are cut
// off.
std::array<int, 2> widget_host::pixel(float x, float y) const
{
    const float scale = wins.interface_scale;
    return {int(x * scale), height() - int(y * scale)};
}

int widget_host::width() const
{
    return wins.window_w;
}

int widget_host::height() const
{
    return wins.window_h;
}

std::string widget_host::window_id() const
{
    char id[32];
    std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(s_->window->window));
    return id;
}

void widget_host::xdotool(const std::string& args)
{
    run_command("xdotool " + args);
    frame();
}

void widget_host::move(float x, float y)
{
    const auto p = pixel(x, y);
    xdotool("mousemove --sync --window " + window_id() + " " + std::to_string(p[0]) + " " + std::to_string(p[1]));
}

void widget_host::press(int button)
{
    xdotool("mousedown " + std::to_string(button));
}

void widget_host::release(int button)
{
    xdotool("mouseup " + std::to_string(button));
}

// Each step draws its own frame, so the toolkit handles the move before the press and the press
// before the release.
void widget_host::click(float x, float y, int button)
{
    move(x, y);
    press(button);
    release(button);
}

host_image widget_host::screenshot() const
{
    const std::string raw = s_->shots / "shot.rgb";
    run_command("import -window " + window_id() + " -depth 8 rgb:'" + raw + "'");
    host_image img;
    img.width = width();
    img.height = height();
    const std::string bytes = read_file(raw);
    img.pixels.assign(bytes.begin(), bytes.end());
    EXPECT_EQ(img.pixels.size(), std::size_t(img.width) * std::size_t(img.height) * 3) << "the window's screenshot";
    // A short or failed capture has already been reported above; padding it to full size keeps
    // at() within the buffer.
    img.pixels.resize(std::size_t(img.width) * std::size_t(img.height) * 3);
    return img;
}

// The server is made in the parent and outlives the child, while DISPLAY changes in the child
// alone.
void widget_host_run(const std::function<void(widget_host&)>& body)
{
    private_xvfb server;
    ASSERT_FALSE(server.name().empty()) << "no X server of the test's own";
    const child_result r = run_in_child([&] {
        setenv("DISPLAY", server.name().c_str(), 1);
        {
            // The inner scope destroys the host before the exit below, since _exit runs no
            // destructors.
            widget_host host;
            if (!testing::Test::HasFatalFailure()) body(host);
        }
        // Failures recorded in the child stay in its own memory, so a nonzero status reports them.
        // The flush is needed because _exit drops buffered output.
        if (testing::Test::HasFailure()) {
            std::fflush(stdout);
            _exit(1);
        }
    });
    EXPECT_EQ(r.status, 0) << r.out;
}

void widget_host::save_png(const std::string& path) const
{
    run_command("import -window " + window_id() + " '" + path + "'");
}

} // namespace halden_test
