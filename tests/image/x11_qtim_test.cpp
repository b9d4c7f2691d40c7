// Movie capture and screenshots on the real driver (Xvfb with llvmpipe): a
// recording of a moving rectangle read back through the capture texture, its
// AVI checked with the test's reader and its frames with libjpeg and djpeg;
// a screenshot compared with what the X server shows after the swap.
#include "avi_reader.h"
#include "jpeg_check.h"
#include "pixel_window.h"
#include "test_support.h"

#include "THREAD_layer.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "async_avi_writer.h"
#include "qtim.h"
#include "xtim.h"

#include <X11/Xlib.h>
#include <cstdio>
#include <algorithm>
#include <vector>

using namespace halden_test;
using namespace image_test;

namespace {

constexpr unsigned char k_back[3] = {40, 70, 110};
constexpr unsigned char k_rect[3] = {230, 50, 30};

// The main window at 640 x 480 in pixel units, a private installation
// folder, a pool without workers (threaded GL is off).
class X11Movie : public testing::Test {
protected:
    void SetUp() override
    {
        halden_log_start();
        wins_x_res_wind = 640;
        wins_y_res_wind = 480;
        pixel_window_open(w, h);
        if (HasFatalFailure()) return;
        saved_folder = app_info::instance()->app_folder;
        app_info::writable()->app_folder = dir.path();
        saved_pool = std::move(g_threadpool);
        g_threadpool = std::make_unique<UTL_threadpool>(0);
        saved_qtim = qtim;
        saved_dt = xtim.frame_dt;
        saved_step = xtim.step_per_frame;
    }
    void TearDown() override
    {
        qtim_reset_module_state();
        qtim = saved_qtim;
        xtim.frame_dt = saved_dt;
        xtim.step_per_frame = saved_step;
        g_threadpool = std::move(saved_pool);
        app_info::writable()->app_folder = saved_folder;
        pixel_window_close();
    }

    // Background and a rectangle whose left edge is at x; cleared with the
    // scissor so no program or texture state is involved.
    void draw_frame(int x)
    {
        glExt.glClearColor(k_back[0] / 255.0f, k_back[1] / 255.0f, k_back[2] / 255.0f, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        glExt.glEnable(GL_SCISSOR_TEST);
        glExt.glScissor(x, 120, 160, 200);
        glExt.glClearColor(k_rect[0] / 255.0f, k_rect[1] / 255.0f, k_rect[2] / 255.0f, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
        glExt.glDisable(GL_SCISSOR_TEST);
    }

    // GL_BACK as RGB, top row first.
    std::vector<unsigned char> read_back()
    {
        std::vector<unsigned char> px(size_t(w) * h * 3);
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        return flip(px, w, h);
    }

    static std::vector<unsigned char> flip(const std::vector<unsigned char>& px, int pw, int ph)
    {
        std::vector<unsigned char> out(px.size());
        const size_t row = size_t(pw) * 3;
        for (int y = 0; y < ph; ++y) std::copy_n(&px[size_t(ph - 1 - y) * row], row, &out[size_t(y) * row]);
        return out;
    }

    temp_dir dir;
    int w = 0, h = 0;
    std::string saved_folder;
    std::unique_ptr<UTL_threadpool> saved_pool;
    qtim_class saved_qtim;
    float saved_dt = 0, saved_step = 0;
    window_settings_guard settings;
};

// The window halved in both directions by averaging 2 x 2 blocks, which is
// what bilinear filtering at exactly half size samples.
std::vector<unsigned char> halve(const std::vector<unsigned char>& px, int pw, int ph)
{
    const int ow = pw / 2, oh = ph / 2;
    std::vector<unsigned char> out(size_t(ow) * oh * 3);
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) sum += px[(size_t(2 * y + dy) * pw + 2 * x + dx) * 3 + c];
                out[(size_t(y) * ow + x) * 3 + c] = uint8_t((sum + 2) / 4);
            }
    return out;
}

// Mean x of the pixels that are clearly the rectangle's red.
double rect_centre_x(const std::vector<unsigned char>& rgb, int pw)
{
    double sum = 0, n = 0;
    for (size_t i = 0; i < rgb.size() / 3; ++i)
        if (rgb[i * 3] > 180 && rgb[i * 3 + 2] < 80) {
            sum += double(i % size_t(pw));
            ++n;
        }
    return n ? sum / n : -1;
}

} // namespace

TEST_F(X11Movie, FortyFramesOfAMovingRectangleMakeAWellFormedMjpegMovie)
{
    ASSERT_EQ(640, w);
    ASSERT_EQ(480, h);
    qtim.frame_rate = 20;
    qtim.time_multiplier = 1;
    qtim.x_res = 320;
    qtim.quality = 1;
    qtim.mov_startrecord();
    ASSERT_EQ(240, qtim.y_res);
    xtim.frame_dt = 0.05f;
    // a fixed step waits for a free buffer: a busy machine drops no frame
    xtim.step_per_frame = 0.05f;

    // which picture each movie frame should hold, by frame number
    std::vector<std::vector<unsigned char>> sources;
    for (int f = 0; f < 100 && qtim_avi_writer()->next_frame < 40; ++f) {
        draw_frame(40 + 8 * f);
        std::vector<unsigned char> shown = read_back();
        const int before = qtim_avi_writer()->next_frame;
        qtim.mov_per_frame();
        if (qtim_avi_writer()->next_frame > before) sources.push_back(halve(shown, w, h));
    }
    ASSERT_EQ(40u, sources.size());
    EXPECT_EQ(0, qtim_avi_writer()->dropped_frames);
    qtim.mov_stop_thread();
    EXPECT_EQ(0, qtim.record_state);

    const std::string bytes = read_file(dir / "Corvane/Output/_1.avi");
    const avi_info avi = read_avi(bytes);
    ASSERT_EQ("", avi.problem);
    EXPECT_EQ("vids", avi.stream_type);
    EXPECT_EQ("mjpg", avi.handler);
    EXPECT_EQ("MJPG", avi.compression);
    EXPECT_EQ(320u, avi.width);
    EXPECT_EQ(240u, avi.height);
    EXPECT_EQ(1000000u, avi.rate);   // 20/1 frames a second
    EXPECT_EQ(50000u, avi.scale);
    EXPECT_EQ(40u, avi.total_frames);
    EXPECT_EQ(40u, avi.length);
    ASSERT_EQ(40u, avi.frames.size());

    for (size_t i = 0; i < avi.frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ("00dc", avi.frames[i].code);
        const decoded_jpeg frame = decode_jpeg(avi.frames[i].data.data(), avi.frames[i].data.size());
        ASSERT_TRUE(frame.ok);
        EXPECT_EQ(0, frame.warnings);
        EXPECT_TRUE(frame.baseline);
        ASSERT_EQ(320, frame.width);
        ASSERT_EQ(240, frame.height);
        EXPECT_GT(psnr(sources[i], frame.rgb), 30.0);
        // the rectangle is where it was drawn in that frame, so none was repeated or swapped
        EXPECT_NEAR(rect_centre_x(sources[i], 320), rect_centre_x(frame.rgb, 320), 1.0);
    }

    // the first frame as a file of its own: djpeg reads a baseline frame
    const std::string jpg = dir / "first.jpg";
    write_file(jpg, avi.frames[0].data);
    const std::string said = run_command("djpeg -verbose -outfile /dev/null " + jpg + " 2>&1");
    EXPECT_NE(std::string::npos, said.find("Start Of Frame 0xc0")) << said;
}

TEST_F(X11Movie, ScreenshotIsTheFrameTheServerShowsWithDisplayGamma)
{
    // The display is shared with other tests' windows, which may cover ours
    // for a moment: the window is raised first, and a comparison spoilt by a
    // passing window is made again with the next screenshot.
    WIN_ogl_window* win = ZAZOVO_get_main_win();
    bool same = false;
    for (int attempt = 1; attempt <= 3 && !same; ++attempt) {
        XRaiseWindow(WIN_x11.dpy, win->window);
        XSync(WIN_x11.dpy, False);
        draw_frame(200);
        qtim.screenshot_requested = 1;
        qtim.mov_per_frame();   // written, then swapped onto the screen
        glExt.glFinish();
        XSync(WIN_x11.dpy, False);

        const std::string shot = dir / ("Corvane/Output/_" + std::to_string(attempt) + ".png");
        const std::string png = read_file(shot);
        // gAMA holds 100000 / 2.2
        const size_t gama = png.find("gAMA");
        ASSERT_NE(std::string::npos, gama);
        const uint32_t g = uint32_t(uint8_t(png[gama + 4])) << 24 | uint32_t(uint8_t(png[gama + 5])) << 16 |
                           uint32_t(uint8_t(png[gama + 6])) << 8 | uint32_t(uint8_t(png[gama + 7]));
        EXPECT_EQ(45455u, g);

        int x = 0, y = 0;
        Window child = 0;
        ASSERT_TRUE(XTranslateCoordinates(WIN_x11.dpy, win->window, DefaultRootWindow(WIN_x11.dpy), 0, 0, &x, &y, &child));
        const std::string root = dir / "root.rgb";
        run_command("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                    std::to_string(x) + "+" + std::to_string(y) + " -depth 8 rgb:" + root);
        const std::string mine = dir / "mine.rgb";
        run_command("convert " + shot + " -depth 8 rgb:" + mine);
        const std::string a = read_file(root), b = read_file(mine);
        ASSERT_EQ(size_t(w) * h * 3, a.size());
        same = a == b;
    }
    EXPECT_TRUE(same) << "the screenshot differs from the screen";
}
