// image_standin: the least of the image layer that is called before it is
// built. There are no framebuffers, so the render target type stays 0 (the
// window). The framebuffer module replaces this file.
#pragma once

class OGL_framebuffer {
public:
    // The type of the current render target; 1 for one drawn with gamma in
    // the program (the fixed-function emulation reads it). Drawing thread.
    static int mTypeNow;
};
