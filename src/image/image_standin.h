// image_standin: the least of the image and movie layer that is called
// before it is built. The movie step only ends the frame (OGL_sbuff: there
// is no capture yet); there are no framebuffers, so the render target type
// stays 0 (the window). The movie and framebuffer modules replace this file.
#pragma once

class qtim_class {
public:
    void mov_per_frame();   // main thread, once a frame
};
extern qtim_class qtim;

class OGL_framebuffer {
public:
    // The type of the current render target; 1 for one drawn with gamma in
    // the program (the fixed-function emulation reads it). Drawing thread.
    static int mTypeNow;
};
