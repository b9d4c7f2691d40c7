#include "draw_standin.h"

colr_class colr;

void colr_class::col_assign(int slot, float r, float g, float b)
{
    if (slot < 0 || slot >= slot_count) return;
    rgb[slot][0] = r;
    rgb[slot][1] = g;
    rgb[slot][2] = b;
}
