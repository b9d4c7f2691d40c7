// image_standin: the least of the movie layer that is called before it is
// built. The movie step only ends the frame (OGL_sbuff: there is no capture
// yet). The movie module replaces this file.
#pragma once

class qtim_class {
public:
    void mov_per_frame();   // main thread, once a frame
};
extern qtim_class qtim;
