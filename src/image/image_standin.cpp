#include "image_standin.h"

int OGL_framebuffer::mTypeNow = 0;
