#include "image_standin.h"

#include "prof.h"

qtim_class qtim;

void qtim_class::mov_per_frame()
{
    prof.per_event("", 1);
}

void TEX_obj::delete_some_texes()
{
}
