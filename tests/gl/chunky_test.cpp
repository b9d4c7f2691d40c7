// The chunky buffer, the draw lists and the static and instanced vertex
// buffers: recording in memory storage without GL, and what reaches GL
// through the recording table (uploads, bindings, draws, instancing).
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "gl_recorder.h"
#include "test_support.h"

#include "OGL_chunkybuffer.h"
#include "OGL_compat.h"
#include "OGL_buffer_binding.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_vbo.h"
#include "OGL_xdl.h"
#include "UTL_stat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// How often exactly this call was made.
int calls_of(const gl_recorder& gl, const std::string& call)
{
    // The whole text must match, arguments included; gl.count, by contrast, goes by the function
    // name alone.
    return int(std::count(gl.calls().begin(), gl.calls().end(), call));
}

int chunk_count(const subregion_t* s)
{
    int n = 0;
    // Empty chunks count too, which the reservation test depends on.
    for (const chunk_t* c = s->first_chunk; c; c = c->next) ++n;
    return n;
}

// The 32-bit values recorded so far in a sub-region, across its chunks.
std::vector<uint32_t> words(const subregion_t* s)
{
    // Works on the chunks themselves, so it has to run before the buffer is finalised, when the
    // sub-regions are still there.
    std::vector<uint32_t> out;
    for (chunk_t* c = s->first_chunk; c; c = c->next) {
        // The filled part of a chunk is its capacity less its free bytes. The division drops a
        // tail shorter than one 4-byte word.
        const int used = (c->capacity - c->free_bytes) / 4;
        for (int i = 0; i < used; ++i) {
            uint32_t v;
            // Copying the bytes lets the same helper read floats as raw bits without breaking the
            // aliasing rules; a caller can copy them back into floats.
            std::memcpy(&v, c->data() + 4 * i, 4);
            out.push_back(v);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Chunky buffer

TEST(ChunkyBuffer, AlignedRegionsLandAtTheirOffsetsInMemory)
{
    OGL_chunkybuffer b;
    uint32_t off[3], size[3];
    // The offset and size variables are filled in when the buffer is finalised, not here, so they
    // must outlive that call.
    subregion_t* a = b.new_subregion(&off[0], &size[0], 12);
    subregion_t* c = b.new_subregion(&off[1], &size[1], 32);
    b.new_subregion(&off[2], &size[2], 16);   // nothing written
    // Fifteen words make 60 bytes, deliberately not a multiple of the next region's alignment.
    for (int i = 0; i < 15; ++i) chunky_append(a, uint32_t(100 + i));
    chunky_append(c, 7.5f);
    chunky_append(c, uint32_t(0xabcdef01));
    b.finalize_mem();
    EXPECT_EQ(0u, off[0]);
    EXPECT_EQ(60u, size[0]);
    EXPECT_EQ(64u, off[1]) << "60 rounded up to a multiple of 32";
    EXPECT_EQ(8u, size[1]);
    EXPECT_EQ(80u, off[2]) << "the empty region sits at the rounded running total";
    EXPECT_EQ(0u, size[2]);
    // The second region ends at 64 + 8 = 72, which the third region's alignment of 16 lifts to 80.
    // As that region is empty, the total stays there.
    EXPECT_EQ(80u, b.total_size);
    // Finalising leaves no sub-regions behind, so a and c are not used below this point.
    EXPECT_EQ(nullptr, b.first_subregion);
    const auto* mem = static_cast<const unsigned char*>(b.mem);
    float f;
    uint32_t u;
    std::memcpy(&f, mem + 64, 4);
    std::memcpy(&u, mem + 68, 4);
    EXPECT_EQ(7.5f, f);
    EXPECT_EQ(0xabcdef01u, u);
    // Byte 56 is word 14, the last one of the first region: 100 + 14.
    std::memcpy(&u, mem + 56, 4);
    EXPECT_EQ(114u, u);
}

TEST(ChunkyBuffer, ChunksGrowByBlocksOrByOneLargeReservation)
{
    OGL_chunkybuffer b;
    uint32_t off, size, off2, size2;
    subregion_t* s = b.new_subregion(&off, &size, 0);
    // 256 words of 4 bytes fill a 1024-byte chunk to the last byte. A further chunk is opened by
    // the next append, not by the one that fills the chunk.
    for (int i = 0; i < 256; ++i) chunky_append(s, uint32_t(i));
    EXPECT_EQ(1, chunk_count(s));
    EXPECT_EQ(0, s->last_chunk->free_bytes);
    chunky_append(s, uint32_t(256));
    EXPECT_EQ(2, chunk_count(s));
    EXPECT_EQ(1024, s->last_chunk->capacity);
    EXPECT_EQ(1028u, OGL_chunkybuffer::subregion_size_debug(s));

    subregion_t* r = b.new_subregion(&off2, &size2, 0);
    // A reservation must be contiguous. 2000 bytes do not fit a 1024-byte block, so they get a
    // chunk of exactly that size.
    auto* p = static_cast<unsigned char*>(chunky_reserve(r, 2000));
    std::memset(p, 0x5a, 2000);
    EXPECT_EQ(2, chunk_count(r));
    EXPECT_EQ(2000, r->last_chunk->capacity);
    EXPECT_EQ(1024, r->first_chunk->free_bytes) << "the fresh chunk stays empty";
    EXPECT_EQ(2000u, OGL_chunkybuffer::subregion_size_debug(r));
    b.finalize_mem();
    EXPECT_EQ(2000u, size2);
    // Alignment 0 means no rounding: the second region starts right behind the 257 words of the
    // first.
    EXPECT_EQ(1028u, off2);
    std::vector<uint32_t> got(257);
    std::memcpy(got.data(), b.mem, 257 * 4);
    for (uint32_t i = 0; i < 257; ++i) ASSERT_EQ(i, got[i]);
    // The last reserved byte, to show that the large chunk was copied whole and that the empty
    // chunk before it took no room.
    EXPECT_EQ(0x5a, static_cast<unsigned char*>(b.mem)[1028 + 1999]);
}

TEST(ChunkyBuffer, StatisticFollowsFinalisedBuffers)
{
    gl_recorded_context rc;
    // The statistic is global and may already hold bytes of other buffers, so the checks compare
    // with its value on entry.
    const float before = g_chunky_bytes_stat.value;
    {
        OGL_chunkybuffer m, v;
        uint32_t o, s;
        chunky_append(m.new_subregion(&o, &s, 0), 1.0f);
        chunky_reserve(v.new_subregion(&o, &s, 0), 40);
        m.finalize_mem();
        v.finalize_vbo(1);
        // 4 bytes in memory plus 40 in a GL buffer: both kinds of finalising count.
        EXPECT_EQ(before + 44, g_chunky_bytes_stat.value);
    }
    // Leaving the inner scope destroyed both buffers, which must take back exactly what they
    // added.
    EXPECT_EQ(before, g_chunky_bytes_stat.value);
}

TEST(ChunkyBuffer, VboWithoutDataCreatesNoBufferAndMemoryMapIsANoOp)
{
    gl_recorded_context rc;
    OGL_chunkybuffer empty;
    // The nines show that finalising writes zeros even when there is nothing to place.
    uint32_t o = 9, s = 9;
    empty.new_subregion(&o, &s, 16);
    empty.finalize_vbo(1);
    EXPECT_EQ(0u, empty.vbo);
    EXPECT_EQ(nullptr, empty.mem);
    EXPECT_EQ(0u, empty.total_size);
    EXPECT_EQ(0u, o);
    EXPECT_EQ(0u, s);

    OGL_chunkybuffer mem;
    chunky_append(mem.new_subregion(&o, &s, 0), 3.0f);
    mem.finalize_mem();
    // A memory buffer has nothing to map, so its block must keep its address through map and
    // unmap, and is_mapped stays false.
    void* block = mem.mem;
    mem.map();
    EXPECT_EQ(block, mem.mem);
    EXPECT_FALSE(mem.is_mapped());
    mem.unmap();
    EXPECT_EQ(block, mem.mem);
    EXPECT_EQ(0, rc.gl.count("glGenBuffers"));
    // The message reads front() just when the check fails, and then the list is not empty.
    EXPECT_TRUE(rc.gl.calls().empty()) << rc.gl.calls().front();
}

TEST(ChunkyBuffer, VboUploadsEachChunkAtItsOffsetAndRestoresTheBinding)
{
    gl_recorded_context rc;
    // Some other buffer is bound first, so that the restoring call at the end of the upload can be
    // seen.
    OGL_bind_vbo(77);
    uint32_t o1, s1, o2, s2;
    {
        OGL_chunkybuffer b;
        subregion_t* a = b.new_subregion(&o1, &s1, 0);
        // 1200 bytes fill one chunk of 1024 and put 176 into a second. The next region, aligned to
        // 256, starts at 1280 and adds 4 bytes, hence 1284 in all.
        for (int i = 0; i < 300; ++i) chunky_append(a, uint32_t(i));
        subregion_t* c = b.new_subregion(&o2, &s2, 256);
        chunky_append(c, uint32_t(0xfeed));
        rc.gl.clear();
        b.finalize_vbo(0);
        ASSERT_NE(0u, b.vbo);
        const std::string n = std::to_string(b.vbo);
        // The storage is created at full size without data, then each chunk is copied to its
        // place. 34962 is GL_ARRAY_BUFFER and 35040 is GL_STREAM_DRAW, the usage that argument 0
        // selects.
        EXPECT_EQ((std::vector<std::string>{"glGenBuffers(1, ptr)", "glBindBuffer(34962, " + n + ")",
                                            "glBufferData(34962, 1284, 0, 35040)",
                                            "glBufferSubData(34962, 0, 1024, ptr)",
                                            "glBufferSubData(34962, 1024, 176, ptr)",
                                            "glBufferSubData(34962, 1280, 4, ptr)", "glBindBuffer(34962, 77)"}),
                  rc.gl.calls());
        const auto& bytes = rc.gl.state.buffers[b.vbo];
        uint32_t v;
        std::memcpy(&v, bytes.data() + 1280, 4);
        EXPECT_EQ(0xfeedu, v);
        std::memcpy(&v, bytes.data() + 299 * 4, 4);
        EXPECT_EQ(299u, v);

        b.map();
        EXPECT_TRUE(b.is_mapped());
        b.unmap();
        // Unmapping leaves no array buffer bound; it does not go back to 77 as the upload did.
        EXPECT_EQ(0u, rc.ctx.ctx.bound_array_buffer);
        EXPECT_EQ(nullptr, b.mem);
        // Binding the buffer as index buffer as well gives the destructor a cached binding to
        // drop.
        OGL_bind_vbo_ind(b.vbo);
        rc.gl.clear();
    }
    // The destructor unbinds the name before deleting it, so the context's cache cannot go on
    // naming a dead buffer. 34963 is GL_ELEMENT_ARRAY_BUFFER; the array binding was already 0 and
    // needs no call.
    EXPECT_EQ((std::vector<std::string>{"glBindBuffer(34963, 0)", "glDeleteBuffers(1, ptr)"}), rc.gl.calls());
    EXPECT_EQ(0u, rc.ctx.ctx.bound_element_buffer);
}

// The out-of-video-memory end: the log line, then the mode-3 alert.
TEST(ChunkyBufferFailure, FailedMapLogsTheErrorAndStopsWithStatusOne)
{
    temp_dir dir;
    const std::string log_path = dir / "log.txt";
    // The failure ends the process, so it runs in a child whose status, output and log are
    // examined here.
    const child_result r = run_in_child_with_log(log_path, [] {
        gl_recorded_context rc;
        // With a null mapping and a fixed error code, map() takes its failure path on any machine.
        glExt.glMapBuffer = [](GLenum, GLenum) -> void* { return nullptr; };
        glExt.glGetError = []() -> GLenum { return GL_OUT_OF_MEMORY; };
        OGL_chunkybuffer b;
        uint32_t o, s;
        chunky_append(b.new_subregion(&o, &s, 0), 1.0f);
        b.finalize_vbo(1);
        b.map();
        // Reached just if map() returns; the parent checks that this text is absent.
        std::printf("went on\n");
    });
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("went on"));
    EXPECT_NE(std::string::npos, r.out.find("Halden has run out of video card memory.")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("If that does not help, please report this to Tessaly Research!"));
    const std::string log = read_file(log_path);
    EXPECT_NE(std::string::npos, log.find("Map Buffer failed for VBO 1, error 1285 (GL_OUT_OF_MEMORY)\n")) << log;
    EXPECT_NE(std::string::npos, log.find("(OGL_chunkybuffer.cpp:")) << "this code's file names the place: " << log;
    EXPECT_EQ(std::string::npos, log.find("source_code/")) << log;
}

// ---------------------------------------------------------------------------
// Draw lists

TEST(DrawList, AllocationSetsLayoutAndStatistics)
{
    const float groups = xdl_stat_num_group.value, lists = xdl_stat_num_xdl.value;
    xdl_group* g = xdl_allocate_group(xdl_storage_sys);
    // The four flags after the primitive switch on normals, colours, the first and the second
    // texture pair; the last argument asks for a list without indices.
    xdl* l = xdl_allocate(g, GL_TRIANGLES, 1, 1, 1, 0, 0);
    EXPECT_EQ(7, l->flags & 15);
    // 12 bytes of position, 12 of normal, 16 of colour and 8 of texture make 48. The vertex
    // sub-region is aligned to the same number, so a list begins at a whole vertex of its own
    // size.
    EXPECT_EQ(48, vertex_size_table[l->flags & 15]);
    EXPECT_EQ(GL_TRIANGLES, (l->flags >> 8) & 0xff);
    EXPECT_EQ(0, l->flags & xdl_no_index);
    EXPECT_EQ(48, l->vertex_sub->alignment);
    EXPECT_EQ(groups + 1, xdl_stat_num_group.value);
    EXPECT_EQ(lists + 1, xdl_stat_num_xdl.value);
    // The group is released by this call although it returns null, as the statistic shows, so g
    // must not be used again.
    EXPECT_EQ(nullptr, xdl_finalize_group(g)) << "no list was finished";
    EXPECT_EQ(groups, xdl_stat_num_group.value);
    delete l;   // its group is gone; only the list record is left
}

// One command and its expected result. start is the vertex count the list already has, n the
// vertices the command adds, and count_after the vertex count that should follow.
struct index_case {
    const char* name;
    int mode, start, n, no_index;
    std::vector<uint32_t> indices;
    int count_after;
};

TEST(DrawList, PrimitivesBecomeIndicesThatKeepTheirWinding)
{
    // In a strip the second triangle swaps its last two corners (11, 13, 12) to keep the winding.
    // A quad strip lists each quad around its edge, 0, 1, 3, 2. With five vertices the fifth forms
    // no quad, yet it is counted. In a list without index, points leave the count at 4, while a
    // fan still gets indices and moves it.
    const index_case cases[] = {
        {"strip of 5 at 10", GL_TRIANGLE_STRIP, 10, 5, 0, {10, 11, 12, 11, 13, 12, 12, 13, 14}, 15},
        {"fan of 4", GL_TRIANGLE_FAN, 0, 4, 0, {0, 1, 2, 0, 2, 3}, 4},
        {"quad strip of 6", GL_QUAD_STRIP, 0, 6, 0, {0, 1, 3, 2, 2, 3, 5, 4}, 6},
        {"quad strip of 5", GL_QUAD_STRIP, 0, 5, 0, {0, 1, 3, 2}, 5},
        {"line strip of 3", GL_LINE_STRIP, 0, 3, 0, {0, 1, 1, 2}, 3},
        {"strip of 1", GL_TRIANGLE_STRIP, 0, 1, 0, {}, 1},
        {"triangles at 2", GL_TRIANGLES, 2, 3, 0, {2, 3, 4}, 5},
        {"points without index", GL_POINTS, 4, 2, 1, {}, 4},
        {"fan without index", GL_TRIANGLE_FAN, 0, 3, 1, {0, 1, 2}, 3},
    };
    for (const index_case& c : cases) {
        SCOPED_TRACE(c.name);
        xdl_group* g = xdl_allocate_group(xdl_storage_sys);
        xdl* l = xdl_allocate(g, GL_TRIANGLES, 0, 0, 0, 0, c.no_index);
        // Moves just the counter, as if earlier vertices existed; none are stored. New indices
        // must start from it.
        l->vertex_count = c.start;
        std::vector<float> pos(size_t(c.n) * 3);
        for (size_t i = 0; i < pos.size(); ++i) pos[i] = float(i);
        xdl_add_command(l, c.mode, c.n, pos.data(), nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(c.indices, words(l->index_sub));
        EXPECT_EQ(c.count_after, l->vertex_count);
        // The list holds positions alone, 12 bytes per vertex. The vertices are stored even where
        // the vertex count does not move.
        EXPECT_EQ(uint32_t(c.n) * 12, OGL_chunkybuffer::subregion_size_debug(l->vertex_sub));
        xdl_finish(l, nullptr);
        ASSERT_EQ(g, xdl_finalize_group(g));
        xdl_destroy(l);
    }
}

TEST(DrawList, VerticesInterleaveInLayoutOrder)
{
    xdl_group* g = xdl_allocate_group(xdl_storage_sys);
    xdl* l = xdl_allocate(g, GL_TRIANGLES, 0, 1, 0, 1, 0);   // colour, tex2
    const float pos[] = {1, 2, 3, 4, 5, 6};
    const float col[] = {.1f, .2f, .3f, .4f, .5f, .6f, .7f, .8f};
    const float t2[] = {9, 10, 11, 12};
    const uint32_t idx[] = {1, 0};
    // Indices passed in are relative to the command, so 1 and 0 become 4 and 3.
    l->vertex_count = 3;
    xdl_add_command_indexed(l, GL_LINES, 2, 2, pos, nullptr, col, nullptr, t2, idx, 0);
    EXPECT_EQ((std::vector<uint32_t>{4, 3}), words(l->index_sub));
    std::vector<uint32_t> w = words(l->vertex_sub);
    std::vector<float> f(w.size());
    std::memcpy(f.data(), w.data(), w.size() * 4);
    // Nine floats per vertex: position, colour, second texture pair. Attributes that are off leave
    // no gap.
    EXPECT_EQ((std::vector<float>{1, 2, 3, .1f, .2f, .3f, .4f, 9, 10, 4, 5, 6, .5f, .6f, .7f, .8f, 11, 12}), f);

    float *p = nullptr, *c = nullptr, *u = nullptr;
    uint32_t* ip = nullptr;
    int base = -1, stride = -1;
    // Reserves two vertices and three indices and hands back where to write them. Null is passed
    // for the attributes the list lacks; base is the number of the first new vertex, 3 + 2 = 5.
    xdl_reserve_command(l, 2, 3, &p, nullptr, &c, nullptr, &u, &ip, &base, &stride);
    EXPECT_EQ(5, base);
    EXPECT_EQ(9, stride);
    EXPECT_EQ(c, p + 3);
    EXPECT_EQ(u, p + 7);
    EXPECT_NE(nullptr, ip);
    EXPECT_EQ(7, l->vertex_count);
    xdl_finish(l, nullptr);
    xdl_finalize_group(g);
    EXPECT_EQ(0u, l->vertex_offset);
    // Four vertices of 36 bytes, not seven: the three from the preset count were never stored.
    EXPECT_EQ(4u * 36, l->vertex_bytes);
    EXPECT_EQ(5u * 4, l->index_bytes);
    EXPECT_FALSE(xdl_is_empty(l));
    xdl_destroy(l);
}

TEST(DrawList, BoundingSphereOfTheRecordedPositions)
{
    xdl_group* g = xdl_allocate_group(xdl_storage_sys);
    xdl* two = xdl_allocate(g, GL_POINTS, 1, 0, 0, 0, 1);
    const float pos[] = {0, 0, 0, 2, 0, 0};
    // The nines lie outside the expected sphere, so reading normals as positions would change the
    // result.
    const float nrm[] = {9, 9, 9, 9, 9, 9};
    xdl_add_command(two, GL_LINE_STRIP, 2, pos, nrm, nullptr, nullptr, nullptr);
    float sphere[4] = {};
    xdl_finish(two, sphere);
    // Points at x = 0 and x = 2 give centre 1 and radius 1.
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), std::vector<float>(sphere, sphere + 4));

    // Many vertices that straddle chunks: every one ends inside the sphere.
    xdl* many = xdl_allocate(g, GL_POINTS, 1, 1, 0, 0, 0);
    std::vector<float> p, n(300 * 3, 0.f), c(300 * 4, 1.f);
    for (int i = 0; i < 300; ++i) p.insert(p.end(), {float(i % 17), float(i % 5) * 3, -float(i % 11)});
    xdl_add_command(many, GL_POINTS, 300, p.data(), n.data(), c.data(), nullptr, nullptr);
    xdl_finish(many, sphere);
    for (size_t i = 0; i < p.size(); i += 3) {
        const float dx = p[i] - sphere[0], dy = p[i + 1] - sphere[1], dz = p[i + 2] - sphere[2];
        // The small factor on the squared radius allows for float rounding at the outermost
        // points.
        ASSERT_LE(dx * dx + dy * dy + dz * dz, sphere[3] * sphere[3] * 1.0001f) << i / 3;
    }

    xdl* none = xdl_allocate(g, GL_POINTS, 0, 0, 0, 0, 0);
    // With no vertices the centre is left as it was and the radius becomes -1, so callers can tell
    // an empty list from a single point.
    float kept[4] = {5, 6, 7, 0};
    xdl_finish(none, kept);
    EXPECT_EQ((std::vector<float>{5, 6, 7, -1}), std::vector<float>(kept, kept + 4));
    // The three lists share the group, so they are finished before it is finalised and destroyed
    // one by one afterwards.
    xdl_finalize_group(g);
    EXPECT_TRUE(xdl_is_empty(none));
    xdl_destroy(two);
    xdl_destroy(many);
    xdl_destroy(none);
}

TEST(DrawList, FractionScalesTheDrawButNotTheVertexCount)
{
    gl_recorded_context rc;
    xdl_group* g = xdl_allocate_group(xdl_storage_vram);
    // One vertex and one index in front of the tested list give it offsets other than zero in both
    // buffers.
    xdl* pad = xdl_allocate(g, GL_TRIANGLES, 0, 0, 0, 0, 0);
    xdl* l = xdl_allocate(g, GL_TRIANGLES, 0, 1, 0, 0, 0);
    const float one[3] = {0, 0, 0};
    xdl_add_command(pad, GL_POINTS, 1, one, nullptr, nullptr, nullptr, nullptr);
    std::vector<float> pos(27), col(36, 1.f);
    for (size_t i = 0; i < pos.size(); ++i) pos[i] = float(i + 1);
    xdl_add_command(l, GL_TRIANGLES, 9, pos.data(), nullptr, col.data(), nullptr, nullptr);
    xdl_finish(pad, nullptr);
    xdl_finish(l, nullptr);
    ASSERT_EQ(g, xdl_finalize_group(g));
    EXPECT_TRUE(xdl_group_is_finalized(g));
    EXPECT_EQ(28u, l->vertex_offset) << "aligned to its 28-byte vertex after 12 bytes";
    EXPECT_EQ(4u, l->index_offset);
    const float verts = xdl_stat_num_vert.value, draws = xdl_stat_num_draw.value;
    const float geo = xdl_stat_geo_bytes[xdl_storage_vram].value;
    rc.gl.clear();
    xdl_draw(l, 0.5f);
    // Half of 9 indices is 4.5, cut to 4; the count is not rounded to whole triangles. The last
    // argument is the byte offset behind the single index of pad.
    EXPECT_EQ(gl_call("glDrawElements", GL_TRIANGLES, 4, GL_UNSIGNED_INT, 4), rc.gl.calls().back());
    EXPECT_EQ(verts + 9, xdl_stat_num_vert.value);
    EXPECT_EQ(draws + 1, xdl_stat_num_draw.value);
    // The byte statistic is scaled by the fraction, 9 * 28 * 0.5 = 126, while the vertex statistic
    // above takes the full 9.
    EXPECT_EQ(geo + 9 * 28 * 0.5f, xdl_stat_geo_bytes[xdl_storage_vram].value);
    ASSERT_EQ(1u, rc.gl.draws().size());
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 3}), rc.gl.draws()[0].indices) << "relative to the list";
    EXPECT_EQ((std::vector<float>{4, 5, 6}), rc.gl.draws()[0].vertices[1].position);
    EXPECT_EQ((std::vector<float>{1, 1, 1, 1}), rc.gl.draws()[0].vertices[1].color);
    // The context remembers which list the attribute pointers belong to; the next draw relies on
    // it.
    EXPECT_EQ(l, rc.ctx.ctx.attrib_owner);
    rc.gl.clear();
    // A fraction of 0 draws the whole list, not nothing.
    xdl_draw(l, 0);
    EXPECT_EQ(0, rc.gl.count("glVertexAttribPointer")) << "the pointers still describe this list";
    EXPECT_EQ(gl_call("glDrawElements", GL_TRIANGLES, 9, GL_UNSIGNED_INT, 4), rc.gl.calls().back());
    xdl_destroy(pad);
    xdl_destroy(l);
}

TEST(DrawList, IndexBuffersStayInMemoryWithoutVideoMemoryIndices)
{
    gl_recorded_context rc;
    const int saved = glExt.idx_in_vram;
    // Index storage is chosen by this setting, so it stays 0 until the group has been finalised
    // and is then put back for the tests that follow.
    glExt.idx_in_vram = 0;
    xdl_group* g = xdl_allocate_group(xdl_storage_agp);
    xdl* l = xdl_allocate(g, GL_TRIANGLES, 0, 0, 0, 0, 0);
    const float pos[9] = {};
    xdl_add_command(l, GL_TRIANGLES, 3, pos, nullptr, nullptr, nullptr, nullptr);
    xdl_finish(l, nullptr);
    xdl_finalize_group(g);
    glExt.idx_in_vram = saved;
    EXPECT_NE(0u, g->vertex_buffer.vbo);
    EXPECT_EQ(0u, g->index_buffer.vbo);
    EXPECT_NE(nullptr, g->index_buffer.mem);
    // Three position-only vertices take 36 bytes.
    EXPECT_EQ(1, calls_of(rc.gl, "glBufferData(34962, 36, 0, 35040)")) << "streaming buffer for agp";
    xdl_destroy(l);
}

TEST(DrawList, InstancedFallbackDrawsPerRecordAndRestoresTheRows)
{
    gl_recorded_context rc;
    const int saved = glExt.instance_avail;
    glExt.instance_avail = 0;
    xdl_group* g = xdl_allocate_group(xdl_storage_vram);
    // Normal, colour and texture pair make 12 floats per vertex, which are read here as one
    // instance record of three rows with four floats each.
    xdl* l = xdl_allocate(g, GL_POINTS, 1, 1, 1, 0, 1);
    float* p = nullptr;
    xdl_reserve_command(l, 3, 0, &p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 36; ++i) p[i] = float(i);
    xdl_finish(l, nullptr);
    xdl_finalize_group(g);
    // Sets what is drawn per record: triangles, six vertices. The list's own GL_POINTS is not used
    // for the instanced draw.
    xdl_set_instance(GL_TRIANGLES, 6);
    const float inst = xdl_stat_num_inst.value;
    rc.gl.clear();
    // Without instancing the buffer is mapped once, each record's rows are loaded as constant
    // attributes 3 to 5, and one plain draw is issued per record.
    xdl_draw_instanced(l, 0);
    glExt.instance_avail = saved;
    EXPECT_EQ(3, rc.gl.count("glDrawArrays"));
    EXPECT_EQ(1, rc.gl.count("glMapBuffer"));
    EXPECT_EQ(1, rc.gl.count("glUnmapBuffer"));
    // Three rows per record make call 6 the first row of record 2, floats 24 to 27.
    EXPECT_EQ(gl_call("glVertexAttrib4fv", 3, 24.f, 25.f, 26.f, 27.f), rc.gl.calls_to("glVertexAttrib4fv")[6]);
    EXPECT_EQ(inst + 3, xdl_stat_num_inst.value);
    // The constant rows must return to the identity matrix, or later drawing that does not set
    // them would keep the last record's values.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(k == r ? 1.f : 0.f, rc.gl.state.attribs[3 + r].constant[k]);

    glExt.instance_avail = 1;
    rc.gl.clear();
    xdl_draw_instanced(l, 0.7f);
    glExt.instance_avail = saved;
    // 0.7 of 3 records is 2.1, cut to 2 instances.
    EXPECT_EQ(gl_call("glDrawArraysInstancedARB", GL_TRIANGLES, 0, 6, 2), rc.gl.calls_to("glDrawArraysInstancedARB")[0]);
    // Two calls for each of the three row attributes, which must not stay enabled as arrays after
    // the draw.
    EXPECT_EQ(6, rc.gl.count("glVertexAttribDivisorARB"));
    EXPECT_FALSE(rc.gl.state.attribs[3].enabled);
    xdl_destroy(l);
}

TEST(DrawListFailure, PolygonEndsTheProcess)
{
    temp_dir dir;
    const std::string log_path = dir / "log.txt";
    const child_result r = run_in_child_with_log(log_path, [] {
        xdl_group* g = xdl_allocate_group(xdl_storage_sys);
        xdl* l = xdl_allocate(g, GL_TRIANGLES, 0, 0, 0, 0, 0);
        const float pos[12] = {};
        // The command stops the process instead of recording anything, so the line after it must
        // not print.
        xdl_add_command(l, GL_POLYGON, 4, pos, nullptr, nullptr, nullptr, nullptr);
        std::printf("went on\n");
    });
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("went on"));
    EXPECT_NE(std::string::npos, r.out.find("Polygon or unknown command in XDL.")) << r.out;
    const std::string log = read_file(log_path);
    EXPECT_NE(std::string::npos, log.find("(OGL_xdl.cpp:")) << "this code's file names the place: " << log;
    EXPECT_EQ(std::string::npos, log.find("source_code/")) << log;
}

// ---------------------------------------------------------------------------
// Static and instanced vertex buffers

TEST(StaticVbo, PointersFollowTheLayout)
{
    gl_recorded_context rc;
    // The numbers are floats per vertex for position, normal, colour and the two texture sets; 0
    // means absent.
    OGL_vbo v(ogl_vbo_static, 3, 3, 4, 2, 0);
    EXPECT_EQ(12, v.floats_per_vertex);
    // u starts as a non-null address, so the null it gets for the absent set is visibly written.
    float *p, *n, *c, *t, *u = reinterpret_cast<float*>(&v);
    v.begin_specify_verts(5, &p, &n, &c, &t, &u);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(p + 3, n);
    EXPECT_EQ(p + 6, c);
    EXPECT_EQ(p + 10, t);
    EXPECT_EQ(nullptr, u);
    // Five vertices of 48 bytes; 35044 is GL_STATIC_DRAW.
    EXPECT_EQ(1, calls_of(rc.gl, "glBufferData(34962, 240, 0, 35044)"));
    v.end_specify_verts();
    v.setup_for_draw();
    v.draw(GL_TRIANGLES, 1, 3);
    EXPECT_EQ(gl_call("glDrawArrays", GL_TRIANGLES, 1, 3), rc.gl.calls().back());
    EXPECT_EQ(&v, rc.ctx.ctx.attrib_owner);
}

TEST(StaticVbo, IndexedDrawUsesTheByteOffsetOfTheFirstIndex)
{
    gl_recorded_context rc;
    {
        // Vertices and indices have separate usages; the stream usage shows up as 35040 in the
        // index upload.
        OGL_indexed_vbo v(ogl_vbo_static, ogl_vbo_stream, 2, 0, 0, 0, 0);
        float* p;
        v.begin_specify_verts(10, &p, nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 20; ++i) p[i] = float(i);
        v.end_specify_verts();
        uint32_t* idx;
        v.begin_specify_indices(9, &idx);
        // The values fall from 9 to 1, so the three from position 6 on are 3, 2, 1 and a draw from
        // a wrong offset would show.
        for (uint32_t i = 0; i < 9; ++i) idx[i] = 9 - i;
        v.end_specify_indices();
        EXPECT_EQ(1, calls_of(rc.gl, "glBufferData(34963, 36, 0, 35040)"));
        v.setup_for_draw();
        v.draw(GL_TRIANGLES, 6, 3);
        // The first index is given as a byte offset, 6 * 4 = 24.
        EXPECT_EQ(gl_call("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_INT, 24), rc.gl.calls().back());
        ASSERT_EQ(1u, rc.gl.draws().size());
        EXPECT_EQ((std::vector<unsigned>{3, 2, 1}), rc.gl.draws()[0].indices);
        // Leaves just the destructor's calls to count: one deletion for the vertices and one for
        // the indices.
        rc.gl.clear();
    }
    EXPECT_EQ(2, rc.gl.count("glDeleteBuffers"));
    EXPECT_EQ(0u, rc.ctx.ctx.bound_array_buffer);
    EXPECT_EQ(0u, rc.ctx.ctx.bound_element_buffer);
}

TEST(StaticVbo, FailedMappingGivesNullPointers)
{
    gl_recorded_context rc;
    glExt.glMapBuffer = [](GLenum, GLenum) -> void* { return nullptr; };
    OGL_indexed_vbo v(ogl_vbo_static, ogl_vbo_static, 3, 3, 0, 0, 0);
    // Both pointers start non-null, so the test sees that a failed mapping overwrites them.
    float* p = reinterpret_cast<float*>(&v);
    float* n = p;
    v.begin_specify_verts(4, &p, &n, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(nullptr, n);
    v.end_specify_verts();
    uint32_t* idx = reinterpret_cast<uint32_t*>(&v);
    v.begin_specify_indices(6, &idx);
    EXPECT_EQ(nullptr, idx);
    v.end_specify_indices();
    // The end calls are made even though mapping failed, and each of the two unmaps its buffer.
    EXPECT_EQ(2, rc.gl.count("glUnmapBuffer"));
}

TEST(VertexStream, BatchesDrawNewestFirst)
{
    for (stream_storage_option s : {stream_storage_mem, stream_storage_dynamic}) {
        SCOPED_TRACE(int(s));
        gl_recorded_context rc;
        // Three floats per record and two records per batch, so records 0 and 1 share the first
        // batch and record 2 opens a second.
        OGL_vertex_stream st(3, 2, s);
        for (int i = 0; i < 3; ++i) {
            float* r = st.fill();
            r[0] = float(i);
            r[1] = r[2] = 0;
        }
        EXPECT_EQ(3, st.count());
        st.plot_all(GL_POINTS);
        const auto draws = rc.gl.calls_to("glDrawArrays");
        // The newer batch, with one record, is drawn before the full one. Inside a batch the
        // records keep the order in which they were filled.
        EXPECT_EQ((std::vector<std::string>{gl_call("glDrawArrays", GL_POINTS, 0, 1),
                                            gl_call("glDrawArrays", GL_POINTS, 0, 2)}),
                  draws);
        ASSERT_EQ(2u, rc.gl.draws().size());
        EXPECT_EQ(2.f, rc.gl.draws()[0].vertices[0].position[0]);
        EXPECT_EQ(1.f, rc.gl.draws()[1].vertices[1].position[0]);
    }
}

TEST(VertexStream, ResetReusesBatchesWithoutNewBuffers)
{
    gl_recorded_context rc;
    {
        OGL_vertex_stream st(12, 2, stream_storage_static);
        for (int i = 0; i < 5; ++i) st.fill();   // three batches
        // Resetting moves the batches to the free list with their buffers, so a stream refilled on
        // each pass needs no new ones.
        st.reset();
        EXPECT_EQ(0, st.count());
        EXPECT_EQ(nullptr, st.full_batches);
        EXPECT_EQ(3, rc.gl.count("glGenBuffers"));
        // Six records fill the three reused batches exactly. The fourth buffer is created by the
        // seventh record, not ahead of need.
        for (int i = 0; i < 6; ++i) st.fill();
        EXPECT_EQ(3, rc.gl.count("glGenBuffers")) << "no new names while free batches remain";
        EXPECT_EQ(nullptr, st.free_batches);
        st.fill();
        EXPECT_EQ(4, rc.gl.count("glGenBuffers"));
        rc.gl.clear();
        // Leaves one of the stream's buffers bound, so the destructor has a binding to clear from
        // the cache.
        OGL_bind_vbo(st.full_batches->vbo);
    }
    EXPECT_EQ(0u, rc.ctx.ctx.bound_array_buffer) << "the cache forgets the deleted names";
    EXPECT_EQ(4, rc.gl.count("glDeleteBuffers"));
}

TEST(VertexStream, ResetPutsFreeBatchesFirstThenTheFormerFullOnes)
{
    OGL_vertex_stream st(1, 1, stream_storage_mem);
    // One record per batch, so each fill changes batch and the order of the free list can be
    // followed through current_batch.
    for (int i = 0; i < 3; ++i) *st.fill() = float(i);   // batches A B C, full list C B A
    stream_batch_t* c = st.current_batch;
    // The free list becomes C, B, A, so b below is the second batch. The next fill takes C from
    // the front.
    st.reset();
    stream_batch_t* b = st.free_batches->next;
    st.fill();
    EXPECT_EQ(c, st.current_batch);
    st.reset();   // free: B A, then C
    st.fill();
    EXPECT_EQ(b, st.current_batch);
}

TEST(VertexStream, InstancesOnGlBuffersAndInMemory)
{
    gl_recorded_context rc;
    {
        OGL_vertex_stream empty(12, 4, stream_storage_mem);
        // A stream without records must leave GL alone, even the restoring of the rows; the sevens
        // would otherwise be overwritten by identity values.
        rc.gl.state.attribs[3].constant = {7, 7, 7, 7};
        empty.plot_instances(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        EXPECT_TRUE(rc.gl.calls().empty());
        EXPECT_EQ(7.f, rc.gl.state.attribs[3].constant[0]);
    }
    {
        OGL_vertex_stream st(12, 2, stream_storage_dynamic);
        for (int i = 0; i < 3; ++i) st.fill();
        rc.gl.clear();
        st.plot_instances(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        // One instanced call per batch, newest first: record 2 alone, then records 0 and 1.
        EXPECT_EQ((std::vector<std::string>{gl_call("glDrawElementsInstancedARB", GL_TRIANGLES, 6, GL_UNSIGNED_INT, 0, 1),
                                            gl_call("glDrawElementsInstancedARB", GL_TRIANGLES, 6, GL_UNSIGNED_INT, 0, 2)}),
                  rc.gl.calls_to("glDrawElementsInstancedARB"));
        // Attribute 5 is the third row: 8 floats into the record, 32 bytes, with a stride of 12
        // floats, 48 bytes. It is set again for each batch since each has its own buffer.
        EXPECT_EQ(2, calls_of(rc.gl, gl_call("glVertexAttribPointer", 5, 4, GL_FLOAT, 0, 48, 32)));
        for (int a = 3; a <= 5; ++a) EXPECT_FALSE(rc.gl.state.attribs[a].enabled);
    }
    {
        // Records in memory have no buffer to take instance attributes from, so they are drawn one
        // at a time with constant rows.
        OGL_vertex_stream st(12, 2, stream_storage_mem);
        for (int i = 0; i < 3; ++i) {
            float* r = st.fill();
            for (int k = 0; k < 12; ++k) r[k] = float(i * 100 + k);
        }
        rc.gl.clear();
        st.plot_instances(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        EXPECT_EQ(3, rc.gl.count("glDrawElements"));
        const auto rows = rc.gl.calls_to("glVertexAttrib4fv");
        // Nine calls for the rows of three records and three more that restore the identity.
        ASSERT_EQ(12u, rows.size());
        EXPECT_EQ(gl_call("glVertexAttrib4fv", 3, 200.f, 201.f, 202.f, 203.f), rows[0]) << "newest batch first";
        // The draw order is record 2, then 0, then 1, so the ninth call is the last row of record
        // 1.
        EXPECT_EQ(gl_call("glVertexAttrib4fv", 5, 108.f, 109.f, 110.f, 111.f), rows[8]);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_EQ(k == r ? 1.f : 0.f, rc.gl.state.attribs[3 + r].constant[k]);
    }
}

// A batch the driver would not map takes no record: fill says so instead of
// handing out a null pointer (and counting it), and asks again next time.
TEST(VertexStream, FailedMapGivesNoRecordAndTheNextFillTriesAgain)
{
    gl_recorded_context rc;
    {
        OGL_vertex_stream st(3, 2, stream_storage_dynamic);
        // The working function is kept so that mapping can succeed again later in the test.
        auto map = glExt.glMapBuffer;
        glExt.glMapBuffer = [](GLenum, GLenum) -> void* { return nullptr; };
        EXPECT_EQ(nullptr, st.fill());
        EXPECT_EQ(nullptr, st.fill());
        // A refused record must not be counted, or a later draw would take in data that was never
        // written.
        EXPECT_EQ(0, st.count());
        EXPECT_EQ(nullptr, st.full_batches) << "an unmapped batch is never drawn";
        EXPECT_EQ(1, rc.gl.count("glGenBuffers")) << "the refused batch is reused";
        glExt.glMapBuffer = map;
        float* r = st.fill();
        ASSERT_NE(nullptr, r);
        r[0] = 7;
        r[1] = r[2] = 0;
        EXPECT_EQ(1, st.count());
        rc.gl.clear();
        st.plot_all(GL_POINTS);
        ASSERT_EQ(1u, rc.gl.draws().size());
        EXPECT_EQ(7.f, rc.gl.draws()[0].vertices[0].position[0]);
        // Drawing unmaps the batch that was mapped for filling, once.
        EXPECT_EQ(1, rc.gl.count("glUnmapBuffer"));
    }
}

} // namespace
