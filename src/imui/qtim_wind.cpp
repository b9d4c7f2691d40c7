// qtim_wind: the settings window of movie recording (frame rate, width,
// quality, time multiplier, read-back mode), drawn with the button toolkit.
// It lives beside the toolkit so that the image folder needs nothing above it.
// Main thread only, inside the drawing of a frame.
#include "qtim_wind.h"

#include "qtim.h"

#include "BTN_buttons.h"
#include "BTN_fields.h"
#include "BTN_frames.h"
#include "BTN_lists.h"
#include "OGL_extensions.h"
#include "UTL_translate.h"

void qtim_wind(qtim_class& q)
{
    BTN_fillwin(1, 24);
    float wx1 = 0, wy1 = 0;   // the panel's right and top edges; nothing here places by them
    BTN_subwin(0, 16, -1, -1, -1, -1, "", &wx1, &wy1);

    // The writer took its size, rate and quality when it started: the file
    // is finished now, so what is edited below belongs to the next recording.
    q.mov_stop_thread();

    BTN_flt_range(220, 415, &q.frame_rate, 2, 0, 10, 99,
                  UTL_translate_string("frame rate of movie|(frames per second)"));
    BTN_int_range(200, 365, &q.x_res, 4, 32, 1920,
                  UTL_translate_string("x-resolution of movie|(pix) { The y-resolution is auto-set for you to scale "
                                       "perfectly based on the x-resolution you enter here."));
    BTN_textlist(310, 365, &q.quality, UTL_translate_string("low-medium-high"),
                 UTL_translate_string("|quality { This is the quality of the movie. Higher quality will go through "
                                      "lots more disc space, and may even slow Halden down a bit!"),
                 '-');
    BTN_int_range(500, 415, &q.time_multiplier, 2, 1, 99,
                  UTL_translate_string("time multiplier|(for time lapse video)"));
    // without pixel buffers there is no background read-back to offer
    if (glExt.pbo_avail)
        BTN_bool(500, 365, &q.capture_in_background,
                 UTL_translate_string("|capture movie in background { This lets you run at a higher framerate when "
                                      "capturing videos, but results in an upside-down movie on some computers."),
                 0);
}
