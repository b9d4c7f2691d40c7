/*
 * Builds the palette, the gamma tables and the degree tables that drawing code reads. The
 * constructor of the global clears the object, copies the default slots in through col_assign,
 * then sets gamma before rebuild_gamma, which divides by it. Nothing here follows later changes:
 * after a new gamma or new source colours for slots 66 to 68, the caller must run rebuild_gamma or
 * set_lit_arc again. The degree tables hold zeros until lookup_fill has run.
 */
#include "colr.h"

#include <cmath>
#include <cstring>

colr_class colr;

float lookup_sin[361];
float lookup_cos[361];

namespace {

struct slot_rgb {
    int slot;
    float r, g, b;
};

constexpr float c8(int v) { return float(v) / 255.0f; }

// Must stay constant-initialised, which is why c8 is constexpr: colr is defined above and its
// constructor reads this table. Slots missing here, such as 11, 14, 16 and 57, stay black until
// assigned.
const slot_rgb k_default_slots[] = {
    {0, 1, 1, 1}, {1, 1, 0.2f, 0.2f}, {2, 1, 1, 0.2f}, {3, 0.7f, 0.7f, 0.7f}, {4, 0.8f, 0, 0},
    {5, 1, 1, 0}, {6, 0.3f, 0.3f, 0.3f}, {7, 0.2f, 0, 0}, {8, 1, 0.8f, 0.2f}, {9, 0.1f, 0.1f, 0.1f},
    {10, 0, 0.8f, 0}, {12, 0, 0, 0}, {13, 0, 0.4f, 0}, {15, 0.4f, 0.4f, 1}, {17, 0, 0, 0.6f},
    {18, 0.5f, 0.55f, 0.6f}, {19, 0.2f, 0.2f, 0.25f},
    {20, 0.9f, 0.9f, 0.9f}, {21, 0.8f, 0.1f, 0.1f}, {22, 0.88f, 0.88f, 1}, {23, 0.84f, 0.75f, 0.63f},
    {24, 0.9f, 0.9f, 0.9f}, {25, 0.1f, 0.1f, 0.1f}, {26, 0, 0, 0}, {27, 0.9f, 0.9f, 0.9f}, {28, 0, 0, 0},
    {29, 1, 1, 1}, {30, 1, 1, 1}, {31, 0.9f, 0.9f, 1}, {32, 0.9f, 0.9f, 1},
    {33, 0.84f, 0.75f, 0.63f}, {34, 0.84f, 0.75f, 0.63f}, {35, 0, 0, 0},
    {36, 1, 1, 1}, {37, 1, 1, 1}, {38, 1, 1, 1}, {39, 1, 1, 1},
    {40, 0.84f, 0.75f, 0.63f}, {41, 0.84f, 0.75f, 0.63f}, {42, 1, 1, 1},
    {58, c8(204), c8(228), c8(247)}, {59, c8(22), c8(120), c8(181)}, {60, c8(113), c8(120), c8(128)},
    {61, c8(81), c8(91), c8(102)}, {62, c8(26), c8(38), c8(51)}, {63, c8(6), c8(9), c8(13)},
    {64, c8(38), c8(50), c8(64)}, {65, c8(71), c8(79), c8(89)},
    {69, 1, 1, 1}, {70, 0.4f, 1, 0.4f}, {71, 1, 0.4f, 0.4f}, {72, 1, 1, 0.6f}, {73, 0.7f, 0.7f, 1},
    {74, 1, 0.5f, 0}, {75, 0.8f, 0.8f, 0.8f}, {76, 0, 1, 0}, {77, 1, 0.2f, 0.2f}, {78, 1, 1, 0.2f},
    {79, 0.4f, 0.4f, 1},
    {80, 0.5f, 0.3f, 0}, {81, 0.5f, 0.5f, 0.5f}, {82, 0, 0.6f, 0}, {83, 0.6f, 0.2f, 0}, {84, 1, 1, 0},
    {85, 0.2f, 0.2f, 0.8f}, {86, 1, 0.4f, 0}, {87, 0.2f, 0.2f, 0.2f}, {88, 0, 0.2f, 0}, {89, 1, 0, 0},
    {90, 0.6f, 0.6f, 0}, {91, 0.15f, 0.15f, 0.6f}, {92, 1, 0.9f, 0.4f}, {93, 0, 0, 0}, {94, 0, 0.1f, 0},
    {95, 1, 0.2f, 1}, {96, 0.5f, 0, 0.5f}, {97, 1, 0, 1}, {98, 0, 1, 1}, {99, 1, 1, 0},
    {114, 0.5f, 0.5f, 0.4f}, {115, 1, 0.3f, 0}, {116, 0.5f, 0.5f, 0.4f}, {117, 0.8f, 0.8f, 0.7f},
    {118, 0, 0.6f, 0.2f}, {119, 1, 1, 0.9f}, {122, 0.2f, 1, 0}, {123, 0.568f, 0.855f, 1},
    {124, 0.839f, 0.929f, 0.992f}, {125, 0.094f, 0.365f, 0.486f}, {126, 0.196f, 0.314f, 0.353f},
    {127, 0.956f, 0.396f, 0.329f}, {128, 0.98f, 0.827f, 0.454f}, {129, 0.882f, 0.635f, 0.02f},
};

} // namespace

colr_class::colr_class()
{
    // Works only while every member is a plain number or array; a member with its own constructor,
    // or a virtual function, would be wiped.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    tint[0] = tint[1] = tint[2] = 1.0f;
    for (const slot_rgb& s : k_default_slots) col_assign(s.slot, s.r, s.g, s.b);
    gamma = 2.2f;
    rebuild_gamma();
}

void colr_class::col_assign(int slot, float r, float g, float b)
{
    if (!valid_slot(slot)) return;
    rgb[slot][0] = r;
    rgb[slot][1] = g;
    rgb[slot][2] = b;
}

void colr_class::rebuild_gamma()
{
    for (int i = 0; i < 256; ++i) {
        const float x = float(double(i) / 255.0);
        // Gamma must be above 0. At 2.2 the second table is the identity, while the first lifts
        // midtones: 128 becomes 145.
        const float y18 = float(std::pow(double(x), 1.8 / double(gamma)));
        const float y22 = float(std::pow(double(x), 2.2 / double(gamma)));
        gam_tab_18[i] = (unsigned char)int(y18 * 255.0f + 0.5f);
        gam_tab_22[i] = (unsigned char)int(y22 * 255.0f + 0.5f);
    }
}

void colr_class::set_lit_arc()
{
    for (int c = 0; c < 3; ++c) {
        rgb[66][c] = rgb[11][c] * rgb[57][c];
        rgb[67][c] = rgb[14][c] * rgb[57][c];
        rgb[68][c] = rgb[16][c] * rgb[57][c];
    }
}

void lookup_fill()
{
    // Entry 360 has its own place, so a circle can close without wrapping the index.
    for (int d = 0; d <= 360; ++d) sincosf(float(d) * 0.017453294f, &lookup_sin[d], &lookup_cos[d]);
}
