/*
 * Defines the global colour table, whose constructor builds both gamma tables from the default
 * gamma.
 */
#include "draw_standin.h"

#include <cmath>

colr_class colr;

colr_class::colr_class()
{
    rebuild_gamma();
}

void colr_class::col_assign(int slot, float r, float g, float b)
{
    if (slot < 0 || slot >= slot_count) return;
    rgb[slot][0] = r;
    rgb[slot][1] = g;
    rgb[slot][2] = b;
}

void colr_class::rebuild_gamma()
{
    for (int i = 0; i < 256; ++i) {
        const float x = float(double(i) / 255.0);
        // At gamma 2.2 the exponent is about 0.818, so 128 becomes 145, while the 2.2 table maps
        // each value to itself.
        const float y18 = float(std::pow(double(x), 1.8 / double(gamma)));
        const float y22 = float(std::pow(double(x), 2.2 / double(gamma)));
        gam_tab_18[i] = (unsigned char)int(y18 * 255.0f + 0.5f);
        gam_tab_22[i] = (unsigned char)int(y22 * 255.0f + 0.5f);
    }
}
