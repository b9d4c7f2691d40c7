#include "image_standin.h"

#include "OGL_viewport.h"

qtim_class qtim;
int OGL_framebuffer::mTypeNow = 0;

void qtim_class::mov_per_frame()
{
    OGL_sbuff();
}
