// The texture atlas's shelf layout, aliases and coordinate mapping as plain
// computations, and its layout picture on the recording GL table.
#include "OGL_texture_atlas.h"

#include "gl_recorder.h"

#include "OGL_immediate.h"
#include "OGL_sub_vbo.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <tuple>

using namespace halden_test;

namespace {

// One slot's rectangle and page index as a plain value, so a whole placement can be checked in one
// EXPECT_EQ. The member order matters, since the tests fill it by position.
struct placed {
    int x, y, w, h, page;
    bool operator==(const placed&) const = default;
};

// Reads the five slot getters into one value. An id without a slot gives -1 from each of them, so
// it compares equal to k_none and needs no existence check first.
placed where(const OGL_texture_atlas& a, int id)
{
    return {a.get_nth_slot_x_offset(id), a.get_nth_slot_y_offset(id), a.get_nth_slot_width(id),
            a.get_nth_slot_height(id), a.get_nth_slot_texture(id)};
}

std::pair<int, int> page_size(const OGL_texture_atlas& a, int page)
{
    return {a.get_nth_texture_width(page), a.get_nth_texture_height(page)};
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// placed; otherwise a failed comparison prints raw bytes.
void PrintTo(const placed& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ") " << p.w << " x " << p.h << " page " << p.page;
}

constexpr placed k_none{-1, -1, -1, -1, -1};

TEST(TextureAtlas, SlotsShareAShelfWithAGutterAndPagesArePowersOfTwo)
{
    OGL_texture_atlas a;
    a.reserve_slot(100, 50, 1, 2);
    a.reserve_slot(100, 50, 2, 1);
    a.calculate_locations();
    ASSERT_EQ(1, a.get_texture_count());
    EXPECT_EQ((placed{0, 0, 100, 50, 0}), where(a, 1));
    EXPECT_EQ((placed{101, 0, 100, 50, 0}), where(a, 2));
    // Each slot takes one extra pixel to the right and below: 2 * 101 = 202 wide, 50 + 1 = 51
    // high, and each side then rounds up to a power of two.
    EXPECT_EQ(std::make_pair(256, 64), page_size(a, 0));   // used 202 x 51
    // Slot area without gutters, 2 * 100 * 50 = 10000, over the area of the rounded page.
    EXPECT_FLOAT_EQ(10000.0f / (256 * 64), a.get_packing_efficiency());
    // The trivial figure compares against giving each slot its own power-of-two texture, here 128
    // x 64 apiece.
    EXPECT_FLOAT_EQ(10000.0f / (2 * 128 * 64), a.get_trivial_efficiency());
    EXPECT_TRUE(a.reservations.empty());

    // fully equal reservations land in some order: only the places are fixed
    OGL_texture_atlas b;
    b.reserve_slot(100, 50, 7, 0);
    b.reserve_slot(100, 50, 8, 0);
    b.calculate_locations();
    EXPECT_EQ((std::set<int>{0, 101}), (std::set<int>{b.get_nth_slot_x_offset(7), b.get_nth_slot_x_offset(8)}));
}

TEST(TextureAtlas, TallerWiderThenLargerOrderKeyFirst)
{
    OGL_texture_atlas a;
    // The lower slot is reserved first and the keys are equal, so height alone must bring id 1 to
    // the front.
    a.reserve_slot(64, 32, 2, 0);
    a.reserve_slot(64, 64, 1, 0);
    a.calculate_locations();
    EXPECT_EQ((placed{0, 0, 64, 64, 0}), where(a, 1));
    EXPECT_EQ((placed{65, 0, 64, 32, 0}), where(a, 2));

    OGL_texture_atlas b;
    // All four are equally high. The widest goes first although its key is the lowest, then the
    // keys descend 3, 2, 1, giving x = 0, 21, 32 and 43.
    b.reserve_slot(10, 10, 1, 1);
    b.reserve_slot(10, 10, 3, 3);
    b.reserve_slot(10, 10, 2, 2);
    b.reserve_slot(20, 10, 4, 0);
    b.calculate_locations();
    EXPECT_EQ(0, b.get_nth_slot_x_offset(4));
    EXPECT_EQ(21, b.get_nth_slot_x_offset(3));
    EXPECT_EQ(32, b.get_nth_slot_x_offset(2));
    EXPECT_EQ(43, b.get_nth_slot_x_offset(1));
}

TEST(TextureAtlas, ShelvesThenPagesFillInOrder)
{
    // 200 x 300 with gutters: five to a shelf, three shelves to a page
    OGL_texture_atlas a;
    // The key falls as the id rises, which makes these equal-sized slots land in id order. A sixth
    // on a shelf would end at 1005 + 200 = 1205 and a fourth shelf at 903 + 300 = 1203, both past
    // 1024, so id 15 opens page 1.
    for (int id = 0; id < 16; ++id) a.reserve_slot(200, 300, id, 100 - id);
    a.reserve_slot(300, 120, 97, 0);
    a.reserve_slot(15, 20, 98, 0);
    a.reserve_slot(800, 10, 99, 0);
    a.calculate_locations();
    ASSERT_EQ(2, a.get_texture_count());
    EXPECT_EQ((placed{0, 0, 200, 300, 0}), where(a, 0));
    EXPECT_EQ((placed{804, 0, 200, 300, 0}), where(a, 4));
    EXPECT_EQ((placed{0, 301, 200, 300, 0}), where(a, 5));
    EXPECT_EQ((placed{804, 602, 200, 300, 0}), where(a, 14));
    EXPECT_EQ((placed{0, 0, 200, 300, 1}), where(a, 15));
    // With its gutter the shelf ends at 903 + 120 + 1 = 1024, exactly the page height, so the fit
    // test has to accept equality.
    EXPECT_EQ((placed{0, 903, 300, 120, 0}), where(a, 97)) << "a new shelf that ends on the page's edge";
    EXPECT_EQ((placed{1005, 0, 15, 20, 0}), where(a, 98)) << "the first shelf with room, however tall";
    // On page 0 the last shelf is used up to x = 301, and 301 + 800 is too wide; no height is left
    // for another shelf. On page 1 the slot ends at 201 + 800 = 1001, beside id 15.
    EXPECT_EQ((placed{201, 0, 800, 10, 1}), where(a, 99)) << "page 0 is full";
    EXPECT_EQ(std::make_pair(1024, 1024), page_size(a, 0));
    EXPECT_EQ(std::make_pair(1024, 512), page_size(a, 1));
}

TEST(TextureAtlas, FullPagesAndSlotsLargerThanAPage)
{
    OGL_texture_atlas a;
    // A slot as large as the page has no space for its gutter. It must still fit, and the gutter
    // must not push the page size up to 2048.
    a.reserve_slot(1024, 1024, 1, 1);
    a.reserve_slot(1024, 1024, 2, 0);
    a.calculate_locations();
    ASSERT_EQ(2, a.get_texture_count());
    EXPECT_EQ((placed{0, 0, 1024, 1024, 0}), where(a, 1));
    EXPECT_EQ((placed{0, 0, 1024, 1024, 1}), where(a, 2));
    EXPECT_EQ(std::make_pair(1024, 1024), page_size(a, 0));
    EXPECT_EQ(std::make_pair(1024, 1024), page_size(a, 1));
    EXPECT_FLOAT_EQ(1.0f, a.get_packing_efficiency());

    OGL_texture_atlas big;
    big.reserve_slot(2000, 10, 1, 0);
    big.calculate_locations();
    ASSERT_EQ(1, big.get_texture_count());
    EXPECT_EQ(std::make_pair(2048, 16), page_size(big, 0));

    // a slot larger than a page neither joins a page of smaller slots nor
    // takes any in below it
    OGL_texture_atlas beside;
    beside.reserve_slot(100, 100, 1, 0);
    beside.reserve_slot(2000, 10, 2, 0);
    beside.calculate_locations();
    ASSERT_EQ(2, beside.get_texture_count());
    EXPECT_EQ((placed{0, 0, 2000, 10, 1}), where(beside, 2));
    EXPECT_EQ(std::make_pair(128, 128), page_size(beside, 0));

    OGL_texture_atlas below;
    below.reserve_slot(1024, 1024, 1, 0);
    below.reserve_slot(2000, 10, 2, 0);
    // This slot would fit below the 2000 x 10 one by size, but the oversized page is closed to it
    // and a third page opens.
    below.reserve_slot(50, 5, 3, 0);
    below.calculate_locations();
    ASSERT_EQ(3, below.get_texture_count());
    EXPECT_EQ(1, below.get_nth_slot_texture(2));
    EXPECT_EQ((placed{0, 0, 50, 5, 2}), where(below, 3));
    EXPECT_EQ(std::make_pair(2048, 16), page_size(below, 1));
}

TEST(TextureAtlas, EmptyLayoutHasNoPagesAndEfficienciesOfZero)
{
    OGL_texture_atlas a;
    a.calculate_locations();
    // With no pages there is no area to divide by; both efficiencies must come out as 0 rather
    // than NaN.
    EXPECT_EQ(0, a.get_texture_count());
    EXPECT_EQ(0.0f, a.get_packing_efficiency());
    EXPECT_EQ(0.0f, a.get_trivial_efficiency());
    EXPECT_THROW(a.get_nth_texture_width(0), std::out_of_range);
    EXPECT_THROW(a.set_nth_texture_obj(-1, nullptr), std::out_of_range);
}

TEST(TextureAtlas, AliasesResolveOneLevel)
{
    OGL_texture_atlas a;
    a.reserve_slot(30, 20, 1, 0);
    a.reserve_slot(10, 10, 2, 0);
    a.calculate_locations();
    a.make_alias(5, 1);
    // Looking up 6 yields 5, which is itself an alias and has no slot of its own, so the slot
    // queries on 6 answer as for an unknown id.
    a.make_alias(6, 5);
    EXPECT_EQ(where(a, 1), where(a, 5));
    EXPECT_TRUE(a.get_nth_slot_exists(5));
    EXPECT_EQ(1, a.real_ref(5));
    EXPECT_EQ(5, a.real_ref(6));
    EXPECT_EQ(k_none, where(a, 6)) << "an alias of an alias is not followed";
    EXPECT_FALSE(a.get_nth_slot_exists(6));
    EXPECT_EQ(-1.0f, a.rescale_s(6, 0.5f));
    EXPECT_EQ(7, a.real_ref(7));

    a.make_alias(5, 2);   // replaces
    EXPECT_EQ(where(a, 2), where(a, 5));
}

TEST(TextureAtlas, RescaleMapsIntoTheSlotAndClampsToIt)
{
    OGL_texture_atlas a;
    a.reserve_slot(100, 50, 1, 1);
    a.reserve_slot(100, 50, 2, 0);
    a.calculate_locations();
    // slot 2: x 101 .. 201 of 256, y 0 .. 50 of 64
    EXPECT_FLOAT_EQ(101.0f / 256, a.rescale_s(2, 0));
    EXPECT_FLOAT_EQ(201.0f / 256, a.rescale_s(2, 1));
    // The input is clamped to 0..1 before mapping, so coordinates outside the range stop at the
    // slot's edge and do not sample its neighbour.
    EXPECT_FLOAT_EQ(201.0f / 256, a.rescale_s(2, 1.5f));
    EXPECT_FLOAT_EQ(101.0f / 256, a.rescale_s(2, -0.5f));
    // Halfway across: (101 + 0.5 * 100) / 256.
    EXPECT_FLOAT_EQ(151.0f / 256, a.rescale_s(2, 0.5f));
    EXPECT_FLOAT_EQ(25.0f / 64, a.rescale_t(2, 0.5f));
    EXPECT_FLOAT_EQ(50.0f / 64, a.rescale_t(2, 3.0f));
    EXPECT_EQ(-1.0f, a.rescale_s(3, 0.5f));
    EXPECT_EQ(-1.0f, a.rescale_t(3, 0.5f));
}

TEST(TextureAtlas, ClearForgetsEverythingButTheAttachedTextures)
{
    OGL_texture_atlas a;
    a.reserve_slot(30, 20, 1, 0);
    a.calculate_locations();
    auto* page_tex = reinterpret_cast<TEX_obj*>(0x1000);   // never touched by the atlas
    a.set_nth_texture_obj(0, page_tex);
    EXPECT_EQ(page_tex, a.get_nth_texture_obj(0));
    a.make_alias(5, 1);
    // Reserved but not laid out, so clear() is also checked against a pending reservation, next to
    // a placed slot (1) and an alias (5).
    a.reserve_slot(8, 8, 9, 0);
    a.clear();
    EXPECT_EQ(0, a.get_texture_count());
    EXPECT_TRUE(a.reservations.empty());
    for (int id : {1, 5, 9}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(k_none, where(a, id));
        EXPECT_FALSE(a.get_nth_slot_exists(id));
        EXPECT_EQ(-1.0f, a.rescale_s(id, 0));
    }
    // The alias to 1 is gone, so the id resolves to itself again.
    EXPECT_EQ(5, a.real_ref(5));
}

TEST(TextureAtlas, ALaterLayoutAddsItsPagesAfterTheEarlierOnes)
{
    OGL_texture_atlas a;
    a.reserve_slot(600, 600, 1, 0);
    a.calculate_locations();
    // Page 0 still has room to the right of the 600 x 600 slot, yet a second layout starts on a
    // fresh page and leaves earlier pages as they are.
    a.reserve_slot(100, 100, 2, 0);
    a.reserve_slot(30, 30, 1, 0);   // the later reservation replaces the slot
    a.calculate_locations();
    ASSERT_EQ(2, a.get_texture_count());
    EXPECT_EQ((placed{0, 0, 100, 100, 1}), where(a, 2));
    EXPECT_EQ((placed{101, 0, 30, 30, 1}), where(a, 1));
    EXPECT_EQ(std::make_pair(256, 128), page_size(a, 1));
    EXPECT_FLOAT_EQ(131.0f / 256, a.rescale_s(1, 1));
    // 100 * 100 + 30 * 30 = 10900 over page 1 alone; page 0 does not count.
    EXPECT_FLOAT_EQ(10900.0f / (256 * 128), a.get_packing_efficiency()) << "of the last layout";
}

TEST(TextureAtlas, LayoutPictureIsOneQuadBatch)
{
    gl_recorded_context rc;
    // The batch is drawn through the shared vertex buffer, which is set up once the recorded
    // context exists and killed while that context is still alive.
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    OGL_texture_atlas a;
    a.reserve_slot(100, 50, 1, 1);
    a.reserve_slot(100, 50, 2, 0);
    a.reserve_slot(2000, 10, 3, 0);   // on page 1: not drawn
    a.calculate_locations();
    ASSERT_EQ(2, a.get_texture_count());
    a.debug_draw_tex(0);
    // The index equals the page count, one past the end. The single recorded draw below also shows
    // that the throwing call drew nothing.
    EXPECT_THROW(a.debug_draw_tex(2), std::out_of_range);
    g_vbo.kill();

    ASSERT_EQ(1u, rc.gl.draws().size());
    const gl_draw& d = rc.gl.draws()[0];
    EXPECT_EQ(GLenum(GL_TRIANGLES), d.mode);
    // Four quads of six indices: the full page limit, the page's real size, and the two slots on
    // page 0.
    ASSERT_EQ(4u * 6, d.indices.size());
    // each quad as two triangles (a, b, c) and (a, c, d): its corners are
    // the first three vertices and the last
    using quad = std::tuple<int, int, int, int, std::vector<float>>;   // x1, y1, x2, y2, colour
    std::vector<quad> quads;
    for (size_t q = 0; q < 4; ++q) {
        const gl_vertex* v[4] = {&d.vertices[6 * q], &d.vertices[6 * q + 1], &d.vertices[6 * q + 2],
                                 &d.vertices[6 * q + 5]};
        const int x1 = int(v[0]->position[0]), y1 = int(v[0]->position[1]);
        const int x2 = int(v[2]->position[0]), y2 = int(v[2]->position[1]);
        // (x min, y min), (x min, y max), (x max, y max), (x max, y min)
        EXPECT_EQ(x1, int(v[1]->position[0]));
        EXPECT_EQ(y2, int(v[1]->position[1]));
        EXPECT_EQ(x2, int(v[3]->position[0]));
        EXPECT_EQ(y1, int(v[3]->position[1]));
        for (const gl_vertex* c : v) EXPECT_EQ(v[0]->color, c->color);
        quads.emplace_back(x1, y1, x2, y2, v[0]->color);
    }
    const std::vector<float> black{0, 0, 0, 1}, blue{0, 0, 1, 1};
    // The backgrounds come first and in fixed order, since later quads paint over them: the 1024 x
    // 1024 limit in black, then the used 256 x 64 page in blue. Each slot is then inset by one
    // pixel, so 101 .. 201 becomes 102 .. 200 and a blue border stays visible.
    EXPECT_EQ(quad(0, 0, 1024, 1024, black), quads[0]);
    EXPECT_EQ(quad(0, 0, 256, 64, blue), quads[1]);
    // the slots come in the map's order
    EXPECT_EQ((std::set<quad>{{1, 1, 99, 49, black}, {102, 1, 200, 49, black}}),
              std::set<quad>(quads.begin() + 2, quads.end()));
}

} // namespace
