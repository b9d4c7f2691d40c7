// widget_host: runs a given widget controller in the "Corvane" window on the
// X display (Xvfb under make test) for tests that drive widgets with real
// input. Each frame brings in the window's queued events (the platform hands
// pointer events to the toolkit's dispatcher), repacks the top controller's
// tree to the screen bounds, draws it on black and swaps. The art set the
// build paints ("Resources/bitmaps/interface/" of the build tree) is the
// window's art; the interface scale is 1, so one point is one pixel.
// Pointer actions run xdotool against the window, toolkit points converted
// to window pixels (y flipped), and are followed by one frame that has their
// events. One host at a time; make it on the main thread and let it die
// before the test ends.
// Tests that press and look run the host through widget_host_run, on an X
// server of their own in a child process: other tests' windows on a shared
// display would take the pointer and cover the screenshots.
//
//   halden_test::widget_host_run([&](halden_test::widget_host& host) {
//       host.run(&controller);
//       host.click(150, 120);
//       EXPECT_EQ(host.screenshot().at_point(150, 120), (halden_test::rgb{255, 0, 0}));
//   });
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class gui_widget_controller;

namespace halden_test {

using rgb = std::array<int, 3>;

// The window's pixels, rows from the top.
struct host_image {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;   // RGB
    rgb at(int px, int py) const;        // window pixel, y down; {-1, -1, -1} outside
    rgb at_point(float x, float y) const;   // toolkit point, y up
    // How many pixels of the rectangle {l, b, r, t} in points (r and t
    // excluded) differ from colour.
    int count_not(const std::array<int, 4>& box, rgb colour) const;
};

class widget_host {
public:
    widget_host();
    ~widget_host();
    widget_host(const widget_host&) = delete;
    widget_host& operator=(const widget_host&) = delete;

    // c goes on top of the controller stack until the host dies; not owned.
    void run(gui_widget_controller* c);
    void frame(int count = 1);

    // Window pixel (y down) of a toolkit point (y up).
    std::array<int, 2> pixel(float x, float y) const;
    int width() const;    // the window's size in pixels
    int height() const;
    std::string window_id() const;   // as xdotool takes it

    // Runs "xdotool <args>", then one frame with whatever it caused.
    void xdotool(const std::string& args);
    void move(float x, float y);
    void press(int button = 1);
    void release(int button = 1);
    void click(float x, float y, int button = 1);

    host_image screenshot() const;   // as the last frame showed it
    // Writes a PNG of the window (for looking at it by hand).
    void save_png(const std::string& path) const;

private:
    struct state;
    std::unique_ptr<state> s_;
};

// Runs body with a host in a forked child connected to a private X server;
// the child's failures fail the calling test, with its output.
void widget_host_run(const std::function<void(widget_host&)>& body);

} // namespace halden_test
