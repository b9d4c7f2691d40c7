// The colour table: the default palette, the resolution of a slot (tint,
// red and green monochrome) and the gamma tables.
#include "draw_fixture.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace halden_test;

namespace {

struct rgb_row {
    int slot;
    float r, g, b;
};

// The palette as listed for the interface, slot by slot; every other slot black.
const rgb_row k_palette[] = {
    {0, 1, 1, 1}, {1, 1, 0.2f, 0.2f}, {2, 1, 1, 0.2f}, {3, 0.7f, 0.7f, 0.7f}, {4, 0.8f, 0, 0}, {5, 1, 1, 0},
    {6, 0.3f, 0.3f, 0.3f}, {7, 0.2f, 0, 0}, {8, 1, 0.8f, 0.2f}, {9, 0.1f, 0.1f, 0.1f}, {10, 0, 0.8f, 0},
    {13, 0, 0.4f, 0}, {15, 0.4f, 0.4f, 1}, {17, 0, 0, 0.6f}, {18, 0.5f, 0.55f, 0.6f}, {19, 0.2f, 0.2f, 0.25f},
    {20, 0.9f, 0.9f, 0.9f}, {21, 0.8f, 0.1f, 0.1f}, {22, 0.88f, 0.88f, 1}, {23, 0.84f, 0.75f, 0.63f},
    {24, 0.9f, 0.9f, 0.9f}, {25, 0.1f, 0.1f, 0.1f}, {27, 0.9f, 0.9f, 0.9f}, {29, 1, 1, 1}, {30, 1, 1, 1},
    {31, 0.9f, 0.9f, 1}, {32, 0.9f, 0.9f, 1}, {33, 0.84f, 0.75f, 0.63f}, {34, 0.84f, 0.75f, 0.63f},
    {36, 1, 1, 1}, {37, 1, 1, 1}, {38, 1, 1, 1}, {39, 1, 1, 1}, {40, 0.84f, 0.75f, 0.63f},
    {41, 0.84f, 0.75f, 0.63f}, {42, 1, 1, 1},
    {58, 204 / 255.0f, 228 / 255.0f, 247 / 255.0f}, {59, 22 / 255.0f, 120 / 255.0f, 181 / 255.0f},
    {60, 113 / 255.0f, 120 / 255.0f, 128 / 255.0f}, {61, 81 / 255.0f, 91 / 255.0f, 102 / 255.0f},
    {62, 26 / 255.0f, 38 / 255.0f, 51 / 255.0f}, {63, 6 / 255.0f, 9 / 255.0f, 13 / 255.0f},
    {64, 38 / 255.0f, 50 / 255.0f, 64 / 255.0f}, {65, 71 / 255.0f, 79 / 255.0f, 89 / 255.0f},
    {69, 1, 1, 1}, {70, 0.4f, 1, 0.4f}, {71, 1, 0.4f, 0.4f}, {72, 1, 1, 0.6f}, {73, 0.7f, 0.7f, 1},
    {74, 1, 0.5f, 0}, {75, 0.8f, 0.8f, 0.8f}, {76, 0, 1, 0}, {77, 1, 0.2f, 0.2f}, {78, 1, 1, 0.2f},
    {79, 0.4f, 0.4f, 1}, {80, 0.5f, 0.3f, 0}, {81, 0.5f, 0.5f, 0.5f}, {82, 0, 0.6f, 0}, {83, 0.6f, 0.2f, 0},
    {84, 1, 1, 0}, {85, 0.2f, 0.2f, 0.8f}, {86, 1, 0.4f, 0}, {87, 0.2f, 0.2f, 0.2f}, {88, 0, 0.2f, 0},
    {89, 1, 0, 0}, {90, 0.6f, 0.6f, 0}, {91, 0.15f, 0.15f, 0.6f}, {92, 1, 0.9f, 0.4f}, {94, 0, 0.1f, 0},
    {95, 1, 0.2f, 1}, {96, 0.5f, 0, 0.5f}, {97, 1, 0, 1}, {98, 0, 1, 1}, {99, 1, 1, 0},
    {114, 0.5f, 0.5f, 0.4f}, {115, 1, 0.3f, 0}, {116, 0.5f, 0.5f, 0.4f}, {117, 0.8f, 0.8f, 0.7f},
    {118, 0, 0.6f, 0.2f}, {119, 1, 1, 0.9f}, {122, 0.2f, 1, 0}, {123, 0.568f, 0.855f, 1},
    {124, 0.839f, 0.929f, 0.992f}, {125, 0.094f, 0.365f, 0.486f}, {126, 0.196f, 0.314f, 0.353f},
    {127, 0.956f, 0.396f, 0.329f}, {128, 0.98f, 0.827f, 0.454f}, {129, 0.882f, 0.635f, 0.02f},
};

// The result starts zeroed, so a call to col_resolve that writes nothing reads as black.
std::array<float, 3> resolved(int slot)
{
    std::array<float, 3> c{};
    col_resolve(slot, c.data());
    return c;
}

// Tests that go through col_resolve use the fixture's colr, since changes to that table are what
// it sees; the ColrTable tests build their own table instead.
class Colr : public DrawTest {};

} // namespace

TEST(ColrTable, NewTableHoldsThePaletteGammaAndNeutralModes)
{
    auto t = std::make_unique<colr_class>();
    // Starts black, so a slot missing from k_palette must be 0, 0, 0 in the new table as well.
    std::array<std::array<float, 3>, colr_class::slot_count> want{};
    for (const rgb_row& r : k_palette) want[size_t(r.slot)] = {r.r, r.g, r.b};
    for (int s = 0; s < colr_class::slot_count; ++s) {
        SCOPED_TRACE(s);
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(want[size_t(s)][size_t(c)], t->rgb[s][c]);
    }
    EXPECT_EQ(2.2f, t->gamma);
    EXPECT_EQ((std::array<float, 3>{1, 1, 1}), (std::array<float, 3>{t->tint[0], t->tint[1], t->tint[2]}));
    EXPECT_EQ(0, t->green_mono);
    EXPECT_EQ(0.0f, t->red_mono_blend);
    EXPECT_EQ(0.0f, t->pulse);
}

TEST(ColrTable, GammaTablesAtDisplayGamma)
{
    auto t = std::make_unique<colr_class>();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(i, t->gam_tab_22[i]) << i;
    const int at[] = {0, 1, 16, 64, 128, 192, 255};
    // These agree with 255 * (i / 255)^(1.8 / 2.2), rounded to the nearest: 128 gives 145.09,
    // hence 145, and 1 gives 2.74, hence 3. Middle values brighten while 0 and 255 stay put.
    const int want[] = {0, 3, 26, 82, 145, 202, 255};
    for (size_t k = 0; k < std::size(at); ++k) EXPECT_EQ(want[k], t->gam_tab_18[at[k]]) << at[k];

    t->gamma = 1.8f;
    // The tables depend on gamma but are refilled by this call, so it has to follow a change to
    // the field.
    t->rebuild_gamma();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(i, t->gam_tab_18[i]) << "1.8 images at a 1.8 display: " << i;
    // The exponent is now 2.2 / 1.8, which takes 128 to about 110.
    EXPECT_LT(t->gam_tab_22[128], 128) << "2.2 images darken";
}

TEST(ColrTable, LitArcMultipliesByTheLightColour)
{
    auto t = std::make_unique<colr_class>();
    t->col_assign(11, 1, 0.5f, 0.25f);
    t->col_assign(14, 0.2f, 0.4f, 0.6f);
    t->col_assign(16, 1, 1, 1);
    t->col_assign(57, 0.5f, 0.5f, 2);
    // Multiplies slots 11, 14 and 16 channel by channel by slot 57 into 66, 67 and 68. For the
    // first: 1 * 0.5 = 0.5, 0.5 * 0.5 = 0.25 and 0.25 * 2 = 0.5.
    t->set_lit_arc();
    EXPECT_EQ((std::array<float, 3>{0.5f, 0.25f, 0.5f}), (std::array<float, 3>{t->rgb[66][0], t->rgb[66][1], t->rgb[66][2]}));
    // 0.6 * 2 = 1.2: the product is not clamped at 1.
    EXPECT_FLOAT_EQ(1.2f, t->rgb[67][2]);
    EXPECT_EQ((std::array<float, 3>{0.5f, 0.5f, 2}), (std::array<float, 3>{t->rgb[68][0], t->rgb[68][1], t->rgb[68][2]}));
}

TEST_F(Colr, TintReachesSlotsUpTo42Only)
{
    colr.tint[0] = 0.5f;
    colr.tint[1] = 0.25f;
    colr.tint[2] = 2;
    // Slot 42 is white in the palette, but 43 is black there, where a tint could not show; making
    // it white exposes the boundary between them.
    colr.col_assign(43, 1, 1, 1);
    EXPECT_EQ((std::array<float, 3>{0.5f, 0.25f, 2}), resolved(42));
    EXPECT_EQ((std::array<float, 3>{1, 1, 1}), resolved(43));
    EXPECT_EQ((std::array<float, 3>{0, 0, 0}), resolved(57)) << "never assigned: black";
}

TEST_F(Colr, MonochromeModes)
{
    colr.col_assign(100, 0, 0, 0);
    struct row {
        const char* name;
        float red;
        int green;
        int slot;
        std::array<float, 3> want;
    };
    // The red blend is twice red_mono_blend, capped at 1: 0.25 takes white halfway to {1, 0, 0}.
    // Green is the sum of the channels held between 0.01 and 1, so slot 9 gives 3 * 0.1 = 0.3 and
    // white's 3 becomes 1. With red above 0, green_mono has no effect.
    const row rows[] = {
        {"red 0.25 halfway to red", 0.25f, 0, 0, {1, 0.5f, 0.5f}},
        {"red 0.5 all the way", 0.5f, 0, 0, {1, 0, 0}},
        {"red beyond 0.5 stops at red", 3.0f, 0, 0, {1, 0, 0}},
        {"red of black keeps a glimmer", 1.0f, 0, 100, {0.01f, 0, 0}},
        {"green of black", 0, 1, 100, {0, 0.01f, 0}},
        {"green of white", 0, 1, 0, {0, 1, 0}},
        {"green of a dim grey sums the channels", 0, 1, 9, {0, 0.3f, 0}},
        {"red wins over green", 0.5f, 1, 0, {1, 0, 0}},
        {"red at 0 is off", 0, 0, 74, {1, 0.5f, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Both modes stay in the table between rows, so both are set again, even to 0.
        colr.red_mono_blend = r.red;
        colr.green_mono = r.green;
        const auto got = resolved(r.slot);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(r.want[size_t(c)], got[size_t(c)], 1e-6f) << c;
    }
}

TEST(ColrLookup, SineTablesOfWholeDegrees)
{
    // Must run before the tables are read. They are indexed by whole degrees, and 360 has its own
    // entry.
    lookup_fill();
    EXPECT_EQ(0.0f, lookup_sin[0]);
    EXPECT_EQ(1.0f, lookup_cos[0]);
    // Radians are rounded as floats, so sines and cosines away from 0 degrees are compared with a
    // tolerance.
    EXPECT_NEAR(1.0f, lookup_sin[90], 1e-6f);
    EXPECT_NEAR(0.0f, lookup_cos[90], 1e-6f);
    EXPECT_NEAR(-1.0f, lookup_cos[180], 1e-6f);
    EXPECT_NEAR(0.0f, lookup_sin[360], 1e-6f);
    EXPECT_NEAR(std::sin(37 * 0.017453294f), lookup_sin[37], 1e-7f);
}

TEST_F(Colr, SlotsOutsideTheTableAreNeitherWrittenNorRead)
{
    // A copy of the whole table, so that a stray write into some other slot shows up too.
    float before[colr_class::slot_count][3];
    std::memcpy(before, colr.rgb, sizeof before);
    // The first two are the nearest indexes outside the table; the others lie 2^20 slots away,
    // about 12 MB at three floats a slot.
    for (int slot : {-1, colr_class::slot_count, 1 << 20, -(1 << 20)}) {
        SCOPED_TRACE(slot);
        colr.col_assign(slot, 1, 1, 1);
        EXPECT_EQ((std::array<float, 3>{0, 0, 0}), resolved(slot));
    }
    EXPECT_EQ(0, std::memcmp(before, colr.rgb, sizeof before));
}
