/*
 * Answers questions about screen layout and modes from one of two places: a list of synthetic
 * rectangles when one is set, otherwise a query object that by default talks to Xlib, Xinerama and
 * XRandR. The public functions test for the synthetic list first, so no X call happens while it is
 * filled. Without it, the default queries need WIN_x11.dpy to be an open connection. A mode change
 * looks up the wanted size and rate in the XRandR list and, on the first attempt, saves the
 * current mode in the original_ globals, which the restore function feeds back through the same
 * path.
 */
#include "UTL_monitor.h"

#include "WIN_ogl_window.h"
#include "WIN_say.h"

#include <cstdio>

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

int original_width = 0, original_height = 0, original_hz = 0, original_bpp = 0;

namespace {


class x_queries final : public UTL_monitor_queries {
public:
    bool first_screen(int rect[4]) override
    {
        int event_base = 0, error_base = 0, count = 0;
        if (!XineramaQueryExtension(WIN_x11.dpy, &event_base, &error_base)) return false;
        XineramaScreenInfo* screens = XineramaQueryScreens(WIN_x11.dpy, &count);
        if (!screens) return false;
        bool any = count > 0;
        if (any) {
            rect[0] = screens[0].x_org;
            rect[1] = screens[0].y_org;
            rect[2] = screens[0].width;
            rect[3] = screens[0].height;
        }
        // The array belongs to the caller of XineramaQueryScreens; the values needed were copied
        // out above.
        XFree(screens);
        return any;
    }

    void display_size(int* width, int* height, int* depth) override
    {
        int screen = DefaultScreen(WIN_x11.dpy);
        *width = DisplayWidth(WIN_x11.dpy, screen);
        *height = DisplayHeight(WIN_x11.dpy, screen);
        *depth = DefaultDepth(WIN_x11.dpy, screen);
    }

    bool randr_present() override
    {
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        return XRRQueryExtension(WIN_x11.dpy, &event_base, &error_base) &&
               XRRQueryVersion(WIN_x11.dpy, &major, &minor);
    }

    void randr_sizes(std::vector<UTL_randr_size>& sizes, int* current_rate) override
    {
        sizes.clear();
        *current_rate = 0;
        XRRScreenConfiguration* config = XRRGetScreenInfo(WIN_x11.dpy, RootWindow(WIN_x11.dpy, DefaultScreen(WIN_x11.dpy)));
        if (!config) return;
        int count = 0;
        XRRScreenSize* list = XRRConfigSizes(config, &count);
        for (int i = 0; i < count; ++i) {
            UTL_randr_size size;
            size.width = list[i].width;
            size.height = list[i].height;
            int rate_count = 0;
            // The rates array, like the size list, is memory of config, so the values are copied
            // before config is freed below.
            short* rates = XRRConfigRates(config, i, &rate_count);
            for (int r = 0; r < rate_count; ++r) size.rates.push_back(rates[r]);
            sizes.push_back(std::move(size));
        }
        *current_rate = XRRConfigCurrentRate(config);
        XRRFreeScreenConfigInfo(config);
    }

    // The index is a position in the list that randr_sizes fills, which keeps the server's order
    // with no entry left out.
    bool randr_set(int index, int rate) override
    {
        Window root = RootWindow(WIN_x11.dpy, DefaultScreen(WIN_x11.dpy));
        XRRScreenConfiguration* config = XRRGetScreenInfo(WIN_x11.dpy, root);
        if (!config) return false;
        Time config_time = 0;
        // XRandR refuses a change stamped earlier than the last one it made, so the stamp comes
        // from the configuration fetched just above.
        Time stamp = XRRConfigTimes(config, &config_time);
        Status status = XRRSetScreenConfigAndRate(WIN_x11.dpy, config, root, index, RR_Rotate_0,
                                                  short(rate), stamp);
        XRRFreeScreenConfigInfo(config);
        return status == RRSetConfigSuccess;
    }
};

x_queries s_x_queries;

// The monitor module's stand-ins; UTL_monitor_reset puts them back.
struct monitor_state {
    std::vector<int> synthetic_monitors;   // four ints a monitor; empty: the real display
    UTL_monitor_queries* queries = &s_x_queries;
};
monitor_state g_monitor;

bool synthetic()
{
    return !g_monitor.synthetic_monitors.empty();
}

void put(int* out, int value)
{
    if (out) *out = value;
}

} // namespace

void UTL_set_monitor_queries(UTL_monitor_queries* queries)
{
    g_monitor.queries = queries ? queries : &s_x_queries;
}

void UTL_set_synthetic_monitor_environment(int count, const int* rects)
{
    // The rectangles are copied, so the caller's array may go away. A zero or negative count gives
    // an empty range, which turns synthetic mode off.
    g_monitor.synthetic_monitors.assign(rects, rects + (count > 0 ? 4 * count : 0));
}

int UTL_count_monitors()
{
    return synthetic() ? int(g_monitor.synthetic_monitors.size() / 4) : 1;
}

void UTL_get_monitor_res(int monitor, int* x, int* y, int* width, int* height, int* bpp, int* hz)
{
    if (synthetic()) {
        // Negative indexes fall back to monitor 0 too, which keeps the lookup below inside the
        // list: monitor 1 of 2 starts at element 4 of 8.
        if (monitor < 0 || monitor >= UTL_count_monitors()) monitor = 0;
        const int* r = &g_monitor.synthetic_monitors[size_t(monitor) * 4];
        put(x, r[0]);
        put(y, r[1]);
        put(width, r[2]);
        put(height, r[3]);
        put(bpp, 32);
        put(hz, 60);
        return;
    }
    int display_w = 0, display_h = 0, depth = 0;
    g_monitor.queries->display_size(&display_w, &display_h, &depth);
    // Starts as the whole display, so first_screen must leave rect alone when it returns false.
    int rect[4] = {0, 0, display_w, display_h};
    (void)g_monitor.queries->first_screen(rect);   // no Xinerama: the whole display is monitor 0
    put(x, rect[0]);
    put(y, rect[1]);
    put(width, rect[2]);
    put(height, rect[3]);
    put(bpp, depth);
    // The real display's refresh rate is not looked up here; 0 stands in for it.
    put(hz, 0);
}

int UTL_set_monitor_res(int, int width, int height, int, int hz)
{
    if (synthetic()) return 0;
    if (!g_monitor.queries->randr_present()) {
        WIN_say("Cannot set monitor res because xrandr is not available on the X server.\n");
        return 0;
    }
    std::vector<UTL_randr_size> sizes;
    int current_rate = 0;
    g_monitor.queries->randr_sizes(sizes, &current_rate);
    // Taken only while both sizes are 0, so later changes, and the restore itself, do not
    // overwrite the saved mode. It happens before the search, so a request that matches no mode
    // also fills it.
    if (original_width == 0 && original_height == 0) {
        int depth = 0;
        original_hz = current_rate;
        g_monitor.queries->display_size(&original_width, &original_height, &depth);
        original_bpp = depth;
    }
    // Size and rate must both match exactly; i doubles as the XRandR size index, so the list must
    // not be sorted or filtered.
    for (size_t i = 0; i < sizes.size(); ++i) {
        const UTL_randr_size& s = sizes[i];
        if (s.width != width || s.height != height) continue;
        for (int rate : s.rates)
            if (rate == hz) return g_monitor.queries->randr_set(int(i), hz) ? 1 : 0;
    }
    return 0;
}

void UTL_restore_monitor_res(int)
{
    if (synthetic() || original_width == 0 || original_height == 0) return;
    (void)UTL_set_monitor_res(0, original_width, original_height, original_bpp, original_hz);
}

void UTL_get_all_monitor_modes(int monitor, UTL_monitor_mode_cb callback, void* context)
{
    if (synthetic()) {
        int width = 0, height = 0;
        UTL_get_monitor_res(monitor, nullptr, nullptr, &width, &height, nullptr, nullptr);
        callback(width, height, 32, 60, context);
        return;
    }
    if (!g_monitor.queries->randr_present()) return;
    std::vector<UTL_randr_size> sizes;
    int current_rate = 0;
    g_monitor.queries->randr_sizes(sizes, &current_rate);
    // One call for each pair of size and rate: a size with rates 60 and 75 is reported twice, one
    // without rates not at all.
    for (const UTL_randr_size& s : sizes)
        for (int rate : s.rates) callback(s.width, s.height, 32, rate, context);
}

void UTL_monitor_reset()
{
    // Only the bookkeeping is cleared; a changed screen mode stays, and can no longer be restored
    // from here.
    g_monitor = monitor_state{};
    original_width = original_height = original_hz = original_bpp = 0;
}
