// ins_frame: the installer's frame, run once per frame by the platform's
// post-event step while no pseudo-window is up. It paces the frame rate,
// draws the background, the two panels and the step list, lets the current
// step fill a fresh page and draws it, draws the bottom bar cut from the
// language's elements sheet, performs the step transition, and follows a
// change of the interface language.
// Layout pixels from the lower left corner; the layout does not scale.
// Main thread only.
// [SECTION] the interface sheet
// [SECTION] the bottom-bar buttons
// [SECTION] the frame
#pragma once

#include "FILE_errors.h"

#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] the interface sheet

// The language's elements sheet; English for languages without one.
std::string ins_interface_sheet(int language);
// Loads it into the texture manager's elements reference at once: at
// start-up, and by the frame when the interface language changes.
void ins_load_interface_sheet(int language);

// ---------------------------------------------------------------------------
// [SECTION] the bottom-bar buttons

// A sheet button's kind, which is also the row of btn_cuts where its label begins.
enum interface_rect_t : int {
    ir_quit = 0,
    ir_go_back = 1,
    ir_continue = 2,
    ir_select_all = 3,
    ir_select_none = 4,
    ir_options = 6,
};

// A sheet button's look: 0 and 1 normal, 2 greyed.
enum interface_col_t : int {
    ic_normal = 0,
    ic_normal_too = 1,
    ic_greyed = 2,
};

// Left pixel column on the elements sheet of each label kind (rows) per
// language (columns: English, French, German, Russian, Italian, Spanish);
// the label of kind k spans from row k to row k + 1.
extern const float btn_cuts[8][6];

// Draws one sheet button with its bottom at y: align 1 puts its left edge
// at x, -1 its right edge, 0 centres it. width (may be null) receives the
// label's width plus 20. enabled only chooses the look. 1 when this frame's
// click lies on the label, enabled or not: callers check their own condition.
int interface_rect(float x, float y, interface_rect_t kind, int align, int* width, int enabled,
                   interface_col_t look);

// The lowest point (the last line's descent) of a page text as the frame
// draws it, for a page that draws its own things below the text.
float ins_frame_text_bottom(const std::string& text);

// ---------------------------------------------------------------------------
// [SECTION] the frame

// What the frame keeps between frames.
struct ins_frame_state {
    int last_lang = 8;                  // the language the sheet was loaded for; 8, no language: load it
    void (*sleep_ms)(int) = nullptr;    // the pacing's sleep; null: UTL_sleep
    void (*wait_ms)(int) = nullptr;     // the quiet frames' wait; null: WIN_wait_for_events
    std::size_t last_look = 0;          // what the last page showed, hashed
    // The frame's own pauses (seconds), smoothed as the clock smooths the
    // frame time, and the clock's frame count when it was last brought up to date.
    float paused = 0;
    std::uint64_t paused_at_frame = 0;
    bool desktop_close = false;         // the desktop's close box was pressed; the next frame asks the step
};
extern ins_frame_state ins_frame;
void ins_frame_reset();   // as at start-up

// One frame of the installer. A page with a progress bar, or one that
// differs from the last frame's, notes activity: the frame slows down only
// once its picture stands still.
void ins_app_update();
// The platform's update: a stop signal that arrived stops the program in
// order (ins_stop_if_signalled), else one frame.
void ins_app_update_or_stop();

// Routes the desktop's close box through the current step as QUIT: the step
// may ask its question (a running install asks whether to stop) and closes
// before the program ends. A question or panel that is up is closed first,
// as its own close box would. Main thread, at start-up.
void ins_route_desktop_close();

// Milliseconds the frame sleeps for a smoothed frame time in seconds: below
// 0.03 s up to about 33 ms a frame, else none (a NaN included). The frame
// passes the clock's smoothed frame time less its own smoothed pauses, so
// that a frame's work and its pause add up to about 33 ms.
int ins_frame_pause_ms(float smoothed_dt);

// Whether the simulator at path can be started: a regular file that may be
// executed; the error says why not.
err_code_t ins_launch_check(const std::string& path);
