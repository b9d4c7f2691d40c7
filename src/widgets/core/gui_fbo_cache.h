// gui_fbo_cache: the toolkit's library of eight off-screen framebuffers.
// Compositing a child and blurring a backdrop need a framebuffer for a moment
// within one frame; making GL framebuffers per frame is dear, so the library
// lends the free one that fits a size and purpose best, takes it back at
// once, and frees the texture memory of those nobody borrowed for five
// seconds. At most eight are out at once: nested compositing and blurs
// together must stay within that.
// Main thread only, with the GL context current.
#pragma once

#include "tman_refs.h"

class OGL_framebuffer;

// What a borrow is for; a framebuffer that served the same purpose keeps its
// attachments at that purpose's sizes.
using gui_fbo_purpose = int;
constexpr gui_fbo_purpose gui_fbo_blur_first = 1;
constexpr gui_fbo_purpose gui_fbo_blur_second = 2;
constexpr gui_fbo_purpose gui_fbo_composite = 3;

constexpr int gui_fbo_library_size = tman_ref_widget_fbo_last - tman_ref_widget_fbo_first + 1;
constexpr float gui_fbo_idle_seconds = 5.0f;

struct fbo_info {
    OGL_framebuffer* framebuffer = nullptr;   // owned by the library for the run
    gui_fbo_purpose purpose = 0;              // of the last borrow; 0 when new or cleaned
    float returned_at = -1.0f;                // frame time of the last return; -1: none since made or cleaned
    int in_use = 0;
};

// The best free framebuffer, marked in use and tagged; null when all eight
// are out. The caller sets the render size and returns it within the frame.
OGL_framebuffer* gui_borrow_fbo(int w, int h, gui_fbo_purpose purpose);
// Marks it free at the frame's time; one not in the library is ignored.
void gui_return_fbo(OGL_framebuffer* fbo);
// Once a frame, at the end of the widget frame: frees the texture memory of
// framebuffers returned more than five seconds ago, and their size goes to 0.
void gui_clean_fbo_cache_per_frame();
// Whether candidate a serves a w x h request of purpose better than b: the
// same purpose first, then one that fits, the smaller the better.
bool is_better_fbo_for_use(const fbo_info& a, const fbo_info& b, int w, int h, gui_fbo_purpose purpose);

// The library as it stands (empty before the first borrow).
const fbo_info* gui_fbo_library(int& count);
// Tests: deletes the framebuffers (GL current) and forgets the library.
void gui_fbo_cache_reset();
