#include "image_standin.h"

#include "OGL_viewport.h"

qtim_class qtim;
reno_class reno;
int OGL_framebuffer::mTypeNow = 0;

void qtim_class::mov_per_frame()
{
    OGL_sbuff();
}
