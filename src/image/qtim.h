// qtim: the end of every frame. mov_per_frame takes a requested screenshot
// (the finished back buffer as an RGB PNG under the next free number in
// "Corvane/Output/"), captures a movie frame when one is due while a movie is
// recorded (copied into the capture texture, scaled on the GPU to the
// movie's size, read back and handed to the background writer), and always
// swaps the buffers exactly once. Nothing in the installer asks for either
// job, so normally it only counts frame time and swaps. Its settings window,
// qtim_wind, is defined beside the button toolkit it draws with (src/imui).
// Main thread only: the GL calls and all of this module's state.
// [SECTION] the record
// [SECTION] screenshot geometry
#pragma once
#include "tman_refs.h"

#include <cstddef>

class async_avi_writer;

// The texture reference the captured frame is copied into.
constexpr int qtim_capture_tex_ref = tman_ref_movie_frame;

// ---------------------------------------------------------------------------
// [SECTION] the record
class qtim_class {
public:
    void mov_per_frame();   // once a frame, after everything is drawn
    void take_screenshot();
    void mov_startrecord();
    void mov_stoprecord();
    // Stops a recording and waits until its file is finished.
    void mov_stop_thread();
    void try_start_record_movie()
    {
        if (record_state == 0) mov_startrecord();
    }
    void try_stop_record_movie()
    {
        if (record_state == 1) mov_stoprecord();
    }
    bool is_recording_movie() const { return record_state == 1; }
    void mov_memorize_screen();
    void mov_compress_screen();
    void draw_stuff_after_qt_capture_and_sbuff();

    float frame_rate = 20.0f;         // movie frames per second
    int x_res = 320;                  // movie width; made even when a recording starts
    int y_res = 0;                    // movie height, from the window's shape at the start
    int quality = 0;                  // 0 low, 1 medium, 2 high
    int time_multiplier = 1;          // a frame every time_multiplier / frame_rate seconds
    int capture_in_background = 0;    // read back through a pixel pack buffer (needs pbo_avail)
    int record_state = 0;             // 0 idle, 1 recording, 2 stopping
    int screenshot_requested = 0;     // set to ask; cleared when taken
};

extern qtim_class qtim;

// The writer of the current recording; null when idle.
async_avi_writer* qtim_avi_writer();
// Main thread: stops a recording and clears what the recorder keeps beside
// qtim (frame time, the first-capture mark, the pack buffer's name).
void qtim_reset_module_state();

// The JPEG quality of a quality setting: 10, 55, 100 for 0, 1, 2, clamped.
int qtim_jpeg_quality(int quality);

// ---------------------------------------------------------------------------
// [SECTION] screenshot geometry
// The region of a window of W x H pixels that a screenshot reads: each side
// clamped to 0..bound, centred.
struct qtim_shot_region {
    int x, y, w, h;
    size_t bytes() const { return size_t(w) * size_t(h) * 3; }
};
qtim_shot_region qtim_screenshot_region(int window_w, int window_h, int bound);
