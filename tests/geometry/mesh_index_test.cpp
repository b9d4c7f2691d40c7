/*
 * Runs tables of small cases against three mesh helpers: a weld that turns flat vertices into
 * distinct ones plus indices, a compaction that drops and renumbers vertices by first use, and a
 * search for the component of largest magnitude. The first two hand back pointers into the
 * caller's floats, so the tests recover vertex numbers by pointer subtraction. That needs backing
 * storage that is filled before pointers are taken and not resized afterwards.
 */
#include "mesh_index.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct weld_case {
    const char* name;
    std::vector<float> verts;
    int count;
    int stride;
    // Only these leading floats decide equality: with a key of 2, (1, 2, 9) and (1, 2, 8) weld.
    int key_floats;
    std::vector<int> firsts; // which input vertex each welded vertex points at
    std::vector<int> indices;
};

TEST(MeshIndex, WeldsEqualKeysIntoTheirFirstVertex)
{
    const weld_case cases[] = {
        {"no vertices", {1, 2, 3}, 0, 3, 3, {}, {}},
        {"all distinct", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 3, 3, 3, {0, 1, 2}, {0, 1, 2}},
        {"repeats keep first appearance order", {5, 5, 1, 1, 5, 5, 2, 2, 1, 1}, 5, 2, 2, {0, 1, 3}, {0, 1, 0, 2, 1}},
        {"no key floats: one vertex", {1, 2, 3, 4, 5, 6}, 3, 2, 0, {0}, {0, 0, 0}},
        {"later floats differ: first wins", {1, 2, 9, 1, 2, 8, 1, 3, 9}, 3, 3, 2, {0, 2}, {0, 0, 1}},
        {"negative zero equals zero", {0.0f, -0.0f, 1, -0.0f, 0.0f, 1}, 2, 3, 3, {0}, {0, 0}},
        {"no tolerance", {1, 1, 1, 1.0000001f, 1, 1}, 2, 3, 3, {0, 1}, {0, 1}},
        {"key shorter than the stride", {1, 7, 7, 7, 2, 7, 7, 7, 1, 0, 0, 0}, 3, 4, 1, {0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // outputs start full: the weld empties them first
        std::vector<const float*> out_verts(4, nullptr);
        std::vector<int> out_indices(4, -1);
        OGL_index(c.verts.data(), c.count, c.stride, c.key_floats, out_verts, out_indices);
        std::vector<int> firsts;
        // The pointer distance counts floats, hence the division by the stride: in the repeats
        // case the third welded vertex lies 6 floats in, and 6 / 2 names input vertex 3.
        for (const float* p : out_verts) firsts.push_back(int(p - c.verts.data()) / c.stride);
        EXPECT_EQ(c.firsts, firsts);
        EXPECT_EQ(c.indices, out_indices);

        std::vector<float> writable = c.verts;
        std::vector<float*> out_writable(2, nullptr);
        // out_indices still holds the first call's result, so this call with mutable pointers must
        // replace it, not append to it.
        OGL_index(writable.data(), c.count, c.stride, c.key_floats, out_writable, out_indices);
        EXPECT_EQ(c.indices, out_indices);
        EXPECT_EQ(firsts.size(), out_writable.size());
    }
}

TEST(MeshIndex, CompactKeepsUsedVerticesInOrderOfFirstUse)
{
    struct compact_case {
        const char* name;
        int vert_count;
        std::vector<int> indices;
        std::vector<int> kept; // old vertex numbers, in their new order
        std::vector<int> renumbered;
    };
    const compact_case cases[] = {
        {"no indices empties the vertices", 3, {}, {}, {}},
        {"unused and reordered", 4, {2, 0, 2}, {2, 0}, {0, 1, 0}},
        {"all used in order", 3, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},
        {"two triangles keep their corners", 5, {4, 1, 3, 3, 1, 0}, {4, 1, 3, 0}, {0, 1, 2, 2, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> store(c.vert_count);
        std::vector<float*> verts;
        for (float& f : store) verts.push_back(&f);
        std::vector<int> indices = c.indices;
        mesh_compact(verts, indices);
        std::vector<int> kept;
        // mesh_compact takes no stride, so a single float can stand for a whole vertex.
        for (float* p : verts) kept.push_back(int(p - store.data()));
        EXPECT_EQ(c.kept, kept);
        EXPECT_EQ(c.renumbered, indices);
    }
}

TEST(MeshIndex, LongestCoordKeepsTheEarlierOfEqualComponents)
{
    struct longest_case {
        const char* name;
        std::vector<float> v;
        int longest;
    };
    const longest_case cases[] = {
        {"tie of magnitudes", {1, -3, 3}, 1},
        {"one component", {-8}, 0},
        {"no component", {}, 0},
        {"first is longest", {-5, 2, 4}, 0},
        {"last is longest", {0, 0, -0.1f}, 2},
        {"all zero", {0, -0.0f, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Magnitudes decide, and a later one must be strictly greater to win. With a count of 0
        // the result is still 0, which then indexes nothing.
        EXPECT_EQ(c.longest, longest_coord(c.v.data(), int(c.v.size())));
    }
}

} // namespace
