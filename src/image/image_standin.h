// image_standin: the least of the image and movie layer, and of the
// rendering options, that is called before those are built. The movie step
// only ends the frame (OGL_sbuff: there is no capture yet); the rendering
// options hold only the texture resolution; there are no framebuffers, so
// the render target type stays 0 (the window). The movie and framebuffer
// modules and the rendering options replace this file.
#pragma once

class qtim_class {
public:
    void mov_per_frame();   // main thread, once a frame
};
extern qtim_class qtim;

// The rendering options' texture resolution (0..4: 1/32..1/2 of full size,
// 5: full), which start-up sets to 5.
struct reno_class {
    int tex_res = 5;
};
extern reno_class reno;

class OGL_framebuffer {
public:
    // The type of the current render target; 1 for one drawn with gamma in
    // the program (the fixed-function emulation reads it). Drawing thread.
    static int mTypeNow;
};
