/*
 * Passes the per-frame movie step straight on to OGL_sbuff.
 */
#include "image_standin.h"

#include "OGL_viewport.h"

qtim_class qtim;

void qtim_class::mov_per_frame()
{
    OGL_sbuff();
}
