// tman_refs: the texture manager's manual references that the system's own
// code shares, named once; no code types their numbers.
#pragma once

// The manual references the system's own code shares: whoever loads or
// binds one of these textures names it here.
enum tman_ref : int {
    tman_ref_none = 0,              // load_texture with it loads a dynamic texture
    tman_ref_black = 1,             // "black.png" of the bitmaps folder
    tman_ref_white = 2,             // "white.png"
    tman_ref_blank_gray = 3,        // the grey placeholder
    tman_ref_sh_basis = 4,          // the spherical-harmonics basis image
    tman_ref_aa_lines = 5,          // the anti-aliased line texture
    tman_ref_silent = 426,          // loaded without the loading screen
    tman_ref_interface = 451,       // the interface sheet
    tman_ref_elements = 452,        // the language's interface elements sheet
    tman_ref_silent_first = 454,    // 454 to 469: loaded without the loading screen
    tman_ref_silent_last = 469,
    tman_ref_world_map = 470,
    tman_ref_background = 471,
    tman_ref_movie_frame = 489,     // the movie-capture frame
    tman_ref_widget_fbo_first = 506,   // 506 to 513: the widget toolkit's framebuffer library
    tman_ref_widget_fbo_last = 513,
};
