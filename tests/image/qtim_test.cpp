// Movie capture and screenshots without a display: the colour conversion,
// the writer thread's ordering and error handling, stopping with a pool of
// no workers, the capture timing, the recording geometry, output names and
// the screenshot region, on the recording GL table with real files in a
// private installation folder.
#include "avi_reader.h"
#include "jpeg_check.h"
#include "movie_fixture.h"

#include "THREAD_layer.h"
#include "UTL_log.h"
#include "async_avi_writer.h"
#include "qtim.h"
#include "wins.h"
#include "xtim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace halden_test;
using namespace image_test;

namespace {

// Blue goes into the top byte and alpha into the lowest: bgra_word(20, 235, 60) is 0x3CEB14FF. The
// channel order is the same for the conversion test and for the frames built by hand below.
uint32_t bgra_word(int r, int g, int b, int a = 255)
{
    return uint32_t(b) << 24 | uint32_t(g) << 16 | uint32_t(r) << 8 | uint32_t(a);
}

using Movie = movie_fixture;

} // namespace

// A frame buffer's sizes are worked out in 64 bits: a frame whose words
// pass 2 GiB asks for its true size (and is dropped when it cannot have it),
// never a wrapped one.
TEST(MovieBuffers, SizesOfLargeFramesDoNotWrap)
{
    // Static, because a lambda without captures can become a plain function pointer but can reach
    // no locals. It is cleared so that a repeated run in the same process starts empty.
    static std::vector<unsigned long> asked;
    asked.clear();
    // Records the request and returns null, so the test needs none of the memory it asks about.
    qtim_set_alloc([](unsigned long size) -> void* {
        asked.push_back(size);
        return nullptr;
    });
    // The texel count is 2147488281, already past a signed 32-bit int, and four bytes each make
    // 8589953124. Kept in 32 bits that would wrap to 18532, a small request that would succeed and
    // then be overrun.
    const video_compress_task task(46341, 46341, 50);   // 46341 x 46341 x 4 passes 2^33
    qtim_set_alloc(nullptr);
    const unsigned long texels = 46341ul * 46341ul;
    // Three requests are expected although the first one already failed: the constructor goes on
    // asking after a null. Order and sizes are both compared.
    EXPECT_EQ((std::vector<unsigned long>{texels * 4, texels * 3 + 2, texels * 3}), asked);
    EXPECT_EQ(texels * 4, task.get_input_size());
    EXPECT_EQ(nullptr, task.input_buffer);
}

// Each case converts one texel and compares with values worked out beforehand. Full red shows the
// rounding: 128 + (-43 * 255 >> 8) is 128 - 43, so Cb is 85.
TEST(MovieColour, BgraWordsBecomeYCbCrWithFixedPointWeights)
{
    struct colour_case {
        const char* name;
        int r, g, b, a;
        int y, cb, cr;
    };
    const colour_case cases[] = {
        {"black", 0, 0, 0, 255, 0, 128, 128},
        {"white", 255, 255, 255, 255, 255, 128, 128},
        {"red", 255, 0, 0, 255, 76, 85, 255},
        {"green", 0, 255, 0, 255, 149, 44, 21},
        {"blue", 0, 0, 255, 255, 28, 255, 108},
        {"grey, alpha ignored", 128, 128, 128, 7, 128, 128, 128},
        // -43 >> 8 is -1: a negative sum rounds down, not towards zero
        {"faint red", 1, 0, 0, 0, 0, 127, 128},
    };
    for (const colour_case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t word = bgra_word(c.r, c.g, c.b, c.a);
        // The 0xEE bytes lie behind the three output bytes; ycc[3] must keep its value, which
        // catches a converter that stores four bytes per texel.
        unsigned char ycc[5] = {0, 0, 0, 0xEE, 0xEE};
        video_bgra_words_to_ycc(reinterpret_cast<const unsigned char*>(&word), 1, ycc);
        EXPECT_EQ(c.y, ycc[0]);
        EXPECT_EQ(c.cb, ycc[1]);
        EXPECT_EQ(c.cr, ycc[2]);
        EXPECT_EQ(0xEE, ycc[3]);
    }
}

namespace {

// Mean red, green and blue of a JPEG frame.
std::array<double, 3> mean_colour(const std::string& jpeg)
{
    const decoded_jpeg d = decode_jpeg(jpeg.data(), jpeg.size());
    std::array<double, 3> sum{};
    // The decoded bytes are interleaved red, green, blue, so the index modulo 3 picks the channel.
    for (size_t i = 0; i < d.rgb.size(); ++i) sum[i % 3] += d.rgb[i];
    // An empty decode divides by 1 instead of 0 and gives a mean of 0, which fails the comparison
    // plainly instead of producing NaN.
    const double n = std::max(1.0, double(d.rgb.size() / 3));
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

} // namespace

// The test plays both the capture and the pool: it fills four tasks by hand and calls do_it in an
// order of its own. Frame 2 is done first and has to wait for 0 and 1; the file must still hold 0,
// 1, 2, 3.
TEST_F(Movie, FramesFinishedOutOfOrderAreWrittenInFrameOrder)
{
    // The shades lie 70 apart and are compared within 4, so two swapped frames cannot pass for
    // each other.
    const int shades[4] = {20, 90, 160, 230};
    {
        async_avi_writer w("movie", 64, 48, 20.0, 55, 4);
        std::vector<video_compress_task*> taken;
        // All four tasks are taken before one is finished, so the finishing order is free to
        // differ from the order of taking.
        for (int i = 0; i < 4; ++i) {
            video_compress_task* t = w.get_next_empty_buffer(1000);
            ASSERT_NE(nullptr, t);
            const uint32_t word = bgra_word(shades[i], 255 - shades[i], 60);
            for (int p = 0; p < 64 * 48; ++p) std::memcpy(t->get_input_memory() + p * 4, &word, 4);
            // The index carries the frame's place in the movie; the finishing order below
            // deliberately disagrees with it.
            t->frame_index = i;
            t->done_queue = &w.done_queue;
            t->state = 1;
            taken.push_back(t);
        }
        // Stands for the count of frames handed over, which a real capture advances itself. It is
        // set before the shutdown begins, so that the writer is not stopped with a count of 0.
        w.next_frame = 4;
        // the pool finishes them as 2, 0, 3, 1
        for (const int i : {2, 0, 3, 1}) taken[i]->do_it(1);
        // Shutdown is first requested and then waited for; the error is read after the wait, so
        // one raised while the last frames are written is seen too.
        w.async_start_shutdown();
        w.block_for_shutdown();
        EXPECT_EQ(0u, w.first_error.load());
    }
    // Read after the block above has destroyed the writer, so the file is complete by now.
    const avi_info avi = read_avi(read_file(output("_1.avi")));
    ASSERT_EQ("", avi.problem);
    ASSERT_EQ(4u, avi.frames.size());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::array<double, 3> c = mean_colour(avi.frames[i].data);
        // JPEG is lossy, hence the tolerance. Blue is 60 in all four frames and could not tell
        // them apart, so red and green are compared.
        EXPECT_NEAR(shades[i], c[0], 4.0);
        EXPECT_NEAR(255 - shades[i], c[1], 4.0);
    }
}

TEST_F(Movie, WriterErrorShowsOneAlertAndStopsOnceEveryBufferAndTheMarkerAreBack)
{
    // A plain file named like the folder makes any path below it fail with ENOTDIR. The recording
    // still starts, with state 1, because the error comes later from the writer's side.
    write_file(dir / "Corvane", "a file where the folder should be");
    qtim.mov_startrecord();
    ASSERT_EQ(1, qtim.record_state);
    async_avi_writer* w = qtim_avi_writer();
    // The error is set by another thread, so the test polls for it instead of reading it once.
    ASSERT_TRUE(eventually([&] { return w->first_error.load() != 0; }));
    EXPECT_EQ(uint32_t(make_err(err_domain_errno, ENOTDIR)), w->first_error.load());

    // The log may hold such lines already, so the test compares the increase and not the total.
    const int logged = log_lines_with("Recording halted due to error: ");
    // No frame time passes, so no capture falls due while stopping and no buffer is taken out
    // again.
    xtim.frame_dt = 0;
    testing::internal::CaptureStdout();
    // This frame notices the error and moves the state from 1 to 2; the recording is not over
    // until the buffers are back.
    qtim.mov_per_frame();
    EXPECT_EQ(2, qtim.record_state);
    // N buffers and the marker come back one a frame: at least N + 1 frames
    int frames = 0;
    ASSERT_TRUE(eventually([&] {
        qtim.mov_per_frame();
        ++frames;
        return qtim.record_state == 0;
    }));
    const std::string said = testing::internal::GetCapturedStdout();
    // Four buffers and one marker make five frames, counted from after the frame that noticed the
    // error. Fewer would mean the stop did not wait for them all.
    EXPECT_GE(frames, 4 + 1);
    // The writer is gone once the state is 0, so w must not be used from here on.
    EXPECT_EQ(nullptr, qtim_avi_writer());
    // Many frames ran while the error was set, yet the alert and the log line must appear once
    // each.
    EXPECT_EQ(1, count_of(said, "Video recording has been halted")) << said;
    EXPECT_EQ(logged + 1, log_lines_with("Recording halted due to error: "));
}

TEST_F(Movie, RecordingWithAPoolOfNoWorkersStopsWithinTwoSeconds)
{
    qtim.quality = 0;
    qtim.mov_startrecord();
    capture_frames(6);
    qtim.mov_stoprecord();
    // Stopping advances inside mov_per_frame, so the loop keeps calling it as a running program
    // would; mov_stoprecord by itself does not finish the job.
    EXPECT_TRUE(eventually(
        [&] {
            qtim.mov_per_frame();
            return qtim.record_state == 0;
        },
        std::chrono::seconds(2)));
    const avi_info avi = read_avi(read_file(output("_1.avi")));
    EXPECT_EQ("", avi.problem);
    // All six captured frames must be in the file: stopping may not throw away those still waiting
    // to be compressed.
    EXPECT_EQ(6u, avi.frames.size());
    EXPECT_EQ(320u, avi.width);
    EXPECT_EQ(240u, avi.height);
}

TEST_F(Movie, PoolWorkersCompressWhileAFixedStepWaitsForFreeBuffers)
{
    // Replaces the pool with one of three workers, so compression runs beside the capture.
    g_threadpool = std::make_unique<UTL_threadpool>(3);
    xtim.step_per_frame = 0.05f;   // every frame is due, and a capture waits up to 200 ms for a buffer
    qtim.mov_startrecord();
    for (int i = 0; i < 30; ++i) qtim.mov_per_frame();
    // Read before the stop, since the writer does not outlive the recording.
    const int handed = qtim_avi_writer()->next_frame;
    // The first due capture is skipped, so 30 frames hand over at most 29. The limit of 20 leaves
    // room for captures that got no buffer in time on a slow machine.
    EXPECT_GE(handed, 20);
    // Unlike mov_stoprecord this ends the recording within the call: the state is 0 right after
    // it, with no further frames.
    qtim.mov_stop_thread();
    EXPECT_EQ(0, qtim.record_state);
    const avi_info avi = read_avi(read_file(output("_1.avi")));
    EXPECT_EQ("", avi.problem);
    EXPECT_EQ(size_t(handed), avi.frames.size());
}

TEST_F(Movie, BufferThatCouldNotBeAllocatedIsDroppedAndStoppingStillEnds)
{
    // the second task's input buffer fails; every other allocation works
    static int calls;
    calls = 0;
    // A task makes three requests, its input buffer first, so request 4 is the input of the second
    // task.
    qtim_set_alloc([](unsigned long size) { return ++calls == 4 ? nullptr : std::malloc(size); });
    qtim.mov_startrecord();
    // The failing allocator covers just the start of the recording, where the tasks are built.
    qtim_set_alloc(nullptr);
    capture_frames(5);
    // The task without a buffer costs at least one frame. This is checked before the stop, while
    // the writer still exists.
    EXPECT_GE(qtim_avi_writer()->dropped_frames, 1);
    qtim.mov_stoprecord();
    ASSERT_TRUE(eventually([&] {
        qtim.mov_per_frame();
        return qtim.record_state == 0;
    }));
    EXPECT_EQ(5u, read_avi(read_file(output("_1.avi"))).frames.size());
}

TEST_F(Movie, CaptureFallsDueOncePerPeriodOfFrameTime)
{
    qtim.mov_startrecord();
    capture_frames(1);   // from here a period starts at 0
    struct timing_case {
        int multiplier, frames_per_capture;
    };
    // 1/64 s frames: 0.05 s is passed on the 4th, 0.5 s reached on the 32nd
    for (const timing_case c : {timing_case{1, 4}, {10, 32}}) {
        SCOPED_TRACE(c.multiplier);
        qtim.time_multiplier = c.multiplier;
        // 1/64 is exact in binary, so the sum reaches 0.5 without rounding and the 32nd frame is
        // certain.
        xtim.frame_dt = 1.0f / 64.0f;
        // The second round shows that the surplus is dropped. If 0.0125 s were carried over, three
        // more frames would reach 0.059 s and the capture would come one frame early.
        for (int round = 0; round < 2; ++round) {
            rec.gl.clear();
            for (int f = 1; f <= c.frames_per_capture; ++f) {
                qtim.mov_per_frame();
                EXPECT_EQ(f == c.frames_per_capture ? 1 : 0, rec.gl.count("glCopyTexSubImage2D")) << f;
            }
        }
    }
}

// Every recording skips its own first due capture, not only the first
// recording of the process.
TEST_F(Movie, EachRecordingSkipsItsFirstDueCapture)
{
    xtim.frame_dt = 1.0f / qtim.frame_rate;   // every frame is a whole period
    for (int recording = 0; recording < 2; ++recording) {
        SCOPED_TRACE(recording);
        qtim.mov_startrecord();
        // Cleared after the start, so GL calls made while setting up the recording are not counted
        // as captures.
        rec.gl.clear();
        qtim.mov_per_frame();
        EXPECT_EQ(0, rec.gl.count("glCopyTexSubImage2D")) << "the first due frame";
        qtim.mov_per_frame();
        EXPECT_EQ(1, rec.gl.count("glCopyTexSubImage2D")) << "the next one";
        qtim.mov_stop_thread();
    }
}

TEST_F(Movie, FrameWithNothingToDoOnlySwaps)
{
    xtim.frame_dt = 1.0f;   // due, but nothing is being recorded
    rec.gl.clear();
    qtim.mov_per_frame();
    // The screenshot tests read back with glReadPixels and captures copy with glCopyTexSubImage2D,
    // so neither kind of work may show here.
    EXPECT_EQ(0, rec.gl.count("glReadPixels"));
    EXPECT_EQ(0, rec.gl.count("glCopyTexSubImage2D"));
    EXPECT_EQ(0, rec.gl.count("glDrawElements"));
}

TEST_F(Movie, RecordingSizeIsEvenAndFollowsTheWindowShape)
{
    struct size_case {
        int window_w, window_h, x_res, want_x, want_y;
    };
    // An odd width of 321 goes up to 322, and the height follows the adjusted width: 322 * 768 /
    // 1024 is 241.5 and comes out as 242. A width that is already even stays as it is.
    for (const size_case c : {size_case{1024, 768, 321, 322, 242}, {1024, 768, 320, 320, 240}, {1000, 750, 322, 322, 242}}) {
        SCOPED_TRACE(c.x_res);
        wins.window_w = c.window_w;
        wins.window_h = c.window_h;
        qtim.x_res = c.x_res;
        qtim.mov_startrecord();
        // The start writes the adjusted size back into the settings, which is why each case sets
        // x_res afresh. The writer must use the same numbers.
        EXPECT_EQ(c.want_x, qtim.x_res);
        EXPECT_EQ(c.want_y, qtim.y_res);
        EXPECT_EQ(c.want_x, qtim_avi_writer()->width);
        EXPECT_EQ(c.want_y, qtim_avi_writer()->height);
        qtim.mov_stop_thread();
        EXPECT_EQ(0, qtim.record_state);
    }
}

TEST_F(Movie, QualitySettingsGiveJpegQualities)
{
    // Settings outside 0 to 2 take the nearest end: 7 counts as 2 and -1 as 0.
    for (const auto& [setting, jpeg] : {std::pair{0, 10}, {1, 55}, {2, 100}, {7, 100}, {-1, 10}}) {
        SCOPED_TRACE(setting);
        EXPECT_EQ(jpeg, qtim_jpeg_quality(setting));
    }
    qtim.quality = 1;
    qtim.mov_startrecord();
    EXPECT_EQ(55, qtim_avi_writer()->tasks[0]->compressor->quality);
}

TEST_F(Movie, OutputNamesTakeTheFirstFreeNumberPerExtension)
{
    std::string path;
    // The folder does not exist yet; a name is worked out all the same, and nothing needs to be
    // created first.
    gimme_png_mov_paths(".png", path);
    EXPECT_EQ("Corvane/Output/_1.png", path);
    ASSERT_EQ(err_ok, qtim_make_output_folder());
    // The gap at 3 tells the first free number from one past the highest, which would be 5.
    for (const char* name : {"_1.png", "_2.png", "_4.png"}) write_file(output(name), "x");
    gimme_png_mov_paths(".png", path);
    EXPECT_EQ("Corvane/Output/_3.png", path);
    gimme_png_mov_paths(".avi", path);
    EXPECT_EQ("Corvane/Output/_1.avi", path);
}

// ---------------------------------------------------------------------------
// screenshots

TEST(ScreenshotRegion, IsClampedAndCentred)
{
    struct region_case {
        int w, h, bound;
        qtim_shot_region want;
    };
    // Each side is limited to the bound and the rest is split evenly: (5000 - 4096) / 2 is 452,
    // while 3000 fits and starts at 0. With a bound of 2048 the offsets are 1476 and 476. An empty
    // window gives an empty region.
    for (const region_case c : {region_case{5000, 3000, 4096, {452, 0, 4096, 3000}},
                                {5000, 3000, 2048, {1476, 476, 2048, 2048}},
                                {2560, 1600, 4096, {0, 0, 2560, 1600}},
                                {0, 0, 4096, {0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.w);
        const qtim_shot_region r = qtim_screenshot_region(c.w, c.h, c.bound);
        EXPECT_EQ(c.want.x, r.x);
        EXPECT_EQ(c.want.y, r.y);
        EXPECT_EQ(c.want.w, r.w);
        EXPECT_EQ(c.want.h, r.h);
    }
}

namespace {

// PNG width and height from the IHDR chunk.
std::pair<uint32_t, uint32_t> png_size(const std::string& png)
{
    // PNG stores numbers with the highest byte first. The cast to uint8_t comes before the
    // widening, because a signed char of 0x80 or more would otherwise fill the upper bits with
    // ones.
    auto be32 = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    // Signature, chunk length and chunk type take 16 bytes, width and height 8 more. The check
    // comes before any indexing, and a short or unread file gives 0 x 0.
    if (png.size() < 24) return {0, 0};
    return {be32(16), be32(20)};
}

int s_allocs = 0;

} // namespace

TEST_F(Movie, LargeScreenshotFallsBackToTheCentreWhenItsBufferCannotBeAllocated)
{
    struct shot_case {
        const char* name;
        int w, h;
        qtim_alloc_t alloc;
        int allocs;
        qtim_shot_region read;
    };
    const qtim_alloc_t zeroed = [](unsigned long n) { return ++s_allocs, std::calloc(n, 1); };
    const qtim_alloc_t failing = [](unsigned long) -> void* { return ++s_allocs, nullptr; };
    // The first two cases differ just in the allocator: without memory the shot shrinks to the
    // middle 2048 x 2048. A window of 2560 x 1600 has 4096000 texels, fewer than the 4194304 of
    // that square, and must not ask for memory at all.
    const shot_case cases[] = {
        {"large", 5000, 3000, zeroed, 1, {452, 0, 4096, 3000}},
        {"no memory", 5000, 3000, failing, 1, {1476, 476, 2048, 2048}},
        {"fits the scratch", 2560, 1600, failing, 0, {0, 0, 2560, 1600}},
    };
    static int any;
    int n = 0;
    for (const shot_case& c : cases) {
        SCOPED_TRACE(c.name);
        wins.window_w = c.w;
        wins.window_h = c.h;
        qtim_set_alloc(c.alloc);
        s_allocs = 0;
        rec.gl.clear();
        qtim.screenshot_requested = 1;
        qtim.mov_per_frame();
        // The request is cleared even when the allocation failed, so the shot is not tried again
        // on the next frame.
        EXPECT_EQ(0, qtim.screenshot_requested);
        EXPECT_EQ(c.allocs, s_allocs);
        // The real buffer address cannot be known here, so the address of a static fills the
        // pointer argument of the expected call.
        EXPECT_EQ(std::vector<std::string>{gl_call("glReadPixels", c.read.x, c.read.y, c.read.w, c.read.h, GL_RGB,
                                                   GL_UNSIGNED_BYTE, static_cast<const void*>(&any))},
                  rec.gl.calls_to("glReadPixels"));
        // The earlier shots stay in the folder, so the number rises by one with each case.
        const std::string png = read_file(output("_" + std::to_string(++n) + ".png"));
        EXPECT_EQ(std::make_pair(uint32_t(c.read.w), uint32_t(c.read.h)), png_size(png));
    }
}

TEST_F(Movie, ScreenshotNameTakenMeanwhileMovesToTheNextNumber)
{
    // a dangling link is no file to the name test, but the name is taken
    ASSERT_EQ(err_ok, qtim_make_output_folder());
    ASSERT_EQ(0, symlink((dir / "nowhere").c_str(), output("_1.png").c_str()));
    wins.window_w = 8;
    wins.window_h = 4;
    qtim.screenshot_requested = 1;
    qtim.mov_per_frame();
    // The shot must land under _2.png after the attempt at _1.png is refused.
    EXPECT_EQ(std::make_pair(8u, 4u), png_size(read_file(output("_2.png"))));
    struct stat st {};
    EXPECT_NE(0, stat((dir / "nowhere").c_str(), &st));   // nothing written through the link
}

TEST_F(Movie, ScreenshotThatCannotBeWrittenLogsAndLeavesNoFile)
{
    write_file(dir / "Corvane", "not a folder");
    const int before = log_lines_with("Screenshot not written");
    wins.window_w = 8;
    wins.window_h = 4;
    qtim.screenshot_requested = 1;
    qtim.mov_per_frame();
    EXPECT_EQ(before + 1, log_lines_with("Screenshot not written"));
    // The file that blocks the folder must keep its contents; a failed shot may not replace it.
    EXPECT_EQ("not a folder", read_file(dir / "Corvane"));
}
