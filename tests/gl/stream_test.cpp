// The streaming vertex buffer, the immediate-mode emulation on it and the
// quad stream, on the recording GL table: what each reservation queues and
// what each primitive turns into (indices, vertices, draws merged or not).
#include <gtest/gtest.h>

#include "gl_recorder.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_immediate.h"
#include "OGL_quad_stream.h"
#include "OGL_sub_vbo.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

using namespace halden_test;

namespace {

// g_vbo at its start-up size on the recorder, with the immediate format.
class GlStream : public testing::Test {
protected:
    void SetUp() override
    {
        // The fixture calls init before set_format. The format is 3 + 3 + 4 + 2 = 12 floats, or 48
        // bytes a vertex, and the vertex counts in these tests follow from it.
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        g_vbo.set_format(3, 3, 4, 2, 0);
    }
    // g_vbo is global and its GL buffers belong to this test's recorder. It is shut down here,
    // while rc still exists, because fixture members are destroyed after TearDown.
    void TearDown() override { g_vbo.kill(); }

    gl_recorded_context rc;
};

std::vector<std::string> draw_calls(const gl_recorder& gl)
{
    std::vector<std::string> out;
    // rfind with position 0 is a prefix test, so uploads, binds and attribute calls between the
    // draws do not disturb the comparison.
    for (const std::string& c : gl.calls())
        if (c.rfind("glDraw", 0) == 0) out.push_back(c);
    return out;
}

// Triangles of a draw by the x positions of their corners, with winding.
typedef std::tuple<float, float, float> tri;
std::vector<tri> triangles(const gl_recorder& gl)
{
    std::vector<tri> out;
    // The recorded vertices are already in drawing order, indices applied, so every three in a row
    // are one triangle. This lets chunks with different index bases be compared by position alone.
    for (const gl_draw& d : gl.draws()) {
        EXPECT_EQ(GLenum(GL_TRIANGLES), d.mode);
        // Writing i + 2 < size avoids size - 2, which would wrap round to a huge unsigned number
        // for an empty draw.
        for (size_t i = 0; i + 2 < d.vertices.size(); i += 3)
            out.emplace_back(d.vertices[i].position[0], d.vertices[i + 1].position[0],
                             d.vertices[i + 2].position[0]);
    }
    return out;
}

// The same triangle whichever corner is named first, winding kept.
tri canonical(tri t)
{
    // The corners are rotated until the smallest comes first, never swapped: (5, 0, 4) and (4, 5,
    // 0) both give (0, 4, 5), while the opposite winding (0, 5, 4) stays different.
    auto [a, b, c] = t;
    if (b < a && b < c) return {b, c, a};
    if (c < a && c < b) return {c, a, b};
    return t;
}

} // namespace

// ---------------------------------------------------------------------------
// The streaming buffer

TEST_F(GlStream, StartUpSizeHoldsWholeVerticesOfTwelveFloats)
{
    EXPECT_EQ(2730, g_vbo.max_vertices());
    EXPECT_EQ(8192, g_vbo.max_indices());
    EXPECT_EQ(2730, g_vbo.avail_vertices());
    // 2730 / 4 is 682 whole shapes, with two vertices left over that no quad can use.
    EXPECT_EQ(682, g_vbo.avail_shapes(4));
}

TEST_F(GlStream, OnlyContinuingListChunksMerge)
{
    float* v = nullptr;
    unsigned* i = nullptr;
    // The result is the chunk's first vertex in the buffer, so the second request returns 3 and
    // lengthens the first draw to six vertices.
    EXPECT_EQ(0, g_vbo.get_chunk(GL_TRIANGLES, 3, &v));
    EXPECT_EQ(3, g_vbo.get_chunk(GL_TRIANGLES, 3, &v));
    g_vbo.get_chunk(GL_TRIANGLE_FAN, 4, &v);
    // The fan lies between this chunk and the earlier triangles. Merging past it would change the
    // drawing order, so a new call is queued.
    g_vbo.get_chunk(GL_TRIANGLES, 3, &v);
    g_vbo.get_chunk(GL_LINES, 2, &v);
    // The first indexed lines follow unindexed lines of the same mode and must not join them,
    // because one is drawn with glDrawArrays and the other with glDrawElements.
    for (GLenum mode : {GL_LINES, GL_LINES, GL_LINE_STRIP, GL_LINE_STRIP}) {
        const int b = g_vbo.get_chunk_indexed(mode, 2, 2, &v, &i);
        // Indices count from the start of the buffer, not of the chunk, so the base must be added.
        // That is also what lets two indexed chunks share one draw.
        i[0] = unsigned(b);
        i[1] = unsigned(b) + 1;
    }
    const std::vector<draw_call_t>& q = g_vbo.queued();
    ASSERT_EQ(7u, q.size());
    EXPECT_EQ(6, q[0].vert_count);
    EXPECT_EQ(GLenum(GL_TRIANGLE_FAN), q[1].mode);
    EXPECT_EQ(3, q[2].vert_count);
    EXPECT_EQ(0, q[3].index_count);
    EXPECT_EQ(4, q[4].index_count) << "indexed lines merge with indexed lines only";
    EXPECT_EQ(2, q[5].index_count) << "strips never merge";

    rc.gl.clear();
    g_vbo.flush();
    EXPECT_TRUE(g_vbo.queued().empty());
    const void* client = reinterpret_cast<const void*>(0x100000);   // logged as "ptr"
    EXPECT_EQ((std::vector<std::string>{
                  gl_call("glDrawArrays", GL_TRIANGLES, 0, 6), gl_call("glDrawArrays", GL_TRIANGLE_FAN, 6, 4),
                  gl_call("glDrawArrays", GL_TRIANGLES, 10, 3), gl_call("glDrawArrays", GL_LINES, 13, 2),
                  gl_call("glDrawElements", GL_LINES, 4, GL_UNSIGNED_INT, client),
                  gl_call("glDrawElements", GL_LINE_STRIP, 2, GL_UNSIGNED_INT, client),
                  gl_call("glDrawElements", GL_LINE_STRIP, 2, GL_UNSIGNED_INT, client)}),
              draw_calls(rc.gl));
    // The chunks used 6 + 4 + 3 + 2 vertices, and four indexed ones used 2 each, 23 in all. A
    // flush draws but does not rewind.
    EXPECT_EQ(23, 2730 - g_vbo.avail_vertices()) << "drawn chunks stay; later ones append";

    rc.gl.clear();
    g_vbo.flush();
    EXPECT_TRUE(rc.gl.calls().empty()) << "an empty queue makes no GL call";
}

TEST_F(GlStream, FullBufferDrawsTheQueueAndStartsOver)
{
    float* v = nullptr;
    unsigned* i = nullptr;
    // This leaves 30 of the 2730 vertices, too few for the 60 asked for next.
    EXPECT_EQ(0, g_vbo.get_chunk(GL_TRIANGLES, 2700, &v));
    rc.gl.clear();
    EXPECT_EQ(0, g_vbo.get_chunk(GL_TRIANGLES, 60, &v)) << "restarted at vertex 0";
    EXPECT_EQ((std::vector<std::string>{gl_call("glDrawArrays", GL_TRIANGLES, 0, 2700)}), draw_calls(rc.gl));
    ASSERT_EQ(1u, g_vbo.queued().size());
    EXPECT_EQ(60, g_vbo.queued()[0].vert_count);

    // vertices fit, indices do not: the vertices go back before the restart
    g_vbo.flush();
    EXPECT_EQ(60, g_vbo.get_chunk_indexed(GL_TRIANGLES, 3, 8100, &v, &i));
    // The recorder looks up the vertices behind the indices when the chunk is drawn, so each index
    // has to name one that exists. Vertex 60 is the first of this chunk.
    std::fill(i, i + 8100, 60u);
    rc.gl.clear();
    // Only 8192 - 8100 = 92 indices are left for 100. The three vertices would still fit, yet the
    // request must move to the new buffer as a whole, which leaves 2730 - 3 and 8192 - 100 free.
    EXPECT_EQ(0, g_vbo.get_chunk_indexed(GL_TRIANGLES, 3, 100, &v, &i));
    EXPECT_EQ(1, rc.gl.count("glDrawElements"));
    EXPECT_EQ(2727, g_vbo.avail_vertices());
    EXPECT_EQ(8092, g_vbo.avail_indices());
}

TEST_F(GlStream, FormatChangeDrawsAndRestartsButTheSameFormatDoesNothing)
{
    float* v = nullptr;
    g_vbo.get_chunk(GL_LINES, 2, &v);
    g_vbo.set_format(3, 3, 4, 2, 0);
    EXPECT_EQ(1u, g_vbo.queued().size());
    EXPECT_EQ(0, rc.gl.count("glDrawArrays"));
    // The queued lines were written in the old layout, so they have to be drawn before the stride
    // changes.
    g_vbo.set_format(2, 0, 4, 0, 0);
    EXPECT_EQ(1, rc.gl.count("glDrawArrays"));
    EXPECT_EQ(0, g_vbo.get_chunk(GL_LINES, 2, &v));
    // Six floats are 24 bytes, half the earlier vertex. The count is one more than twice 2730
    // because the bytes left over at 48 a vertex hold another small one.
    EXPECT_EQ(5461, g_vbo.max_vertices());
}

TEST_F(GlStream, PutBackOfAWholeChunkRemovesItsCall)
{
    float* v = nullptr;
    unsigned* i = nullptr;
    g_vbo.get_chunk(GL_POINTS, 5, &v);
    // The unused end of the last chunk goes back, so its call shrinks from 5 to 3. Returning those
    // too must remove the call, or an empty draw would stay queued.
    g_vbo.put_back_chunk(2);
    EXPECT_EQ(3, g_vbo.queued().back().vert_count);
    g_vbo.put_back_chunk(3);
    EXPECT_TRUE(g_vbo.queued().empty());
    g_vbo.get_chunk_indexed(GL_TRIANGLES, 4, 6, &v, &i);
    g_vbo.put_back_chunk_indexed(4, 6);
    EXPECT_TRUE(g_vbo.queued().empty());
    EXPECT_EQ(2730, g_vbo.avail_vertices());
    EXPECT_EQ(8192, g_vbo.avail_indices());
}

TEST_F(GlStream, RequestLargerThanTheBufferIsRefusedWithNothingWritten)
{
    // The pointers start as non-null junk, so a null afterwards shows that the refused request
    // cleared them.
    float* v = reinterpret_cast<float*>(1);
    unsigned* i = reinterpret_cast<unsigned*>(1);
    g_vbo.get_chunk(GL_LINES, 2, &v);
    EXPECT_EQ(-1, g_vbo.get_chunk(GL_TRIANGLES, 2731, &v));
    EXPECT_EQ(nullptr, v);
    // The three vertices would fit and only the indices are one too many. None of the vertices may
    // stay reserved, so 2730 - 2 = 2728 remain free.
    EXPECT_EQ(-1, g_vbo.get_chunk_indexed(GL_TRIANGLES, 3, 8193, &v, &i));
    EXPECT_EQ(nullptr, v);
    EXPECT_EQ(nullptr, i);
    EXPECT_EQ(1u, g_vbo.queued().size()) << "the queue is untouched";
    EXPECT_EQ(2728, g_vbo.avail_vertices());
}

// ---------------------------------------------------------------------------
// Immediate mode

TEST_F(GlStream, EachModeBecomesItsIndexList)
{
    struct row {
        GLenum mode;
        int n;
        GLenum drawn;
        std::vector<unsigned> indices;   // empty: nothing drawn
    };
    // Quads are cut along the diagonal from corner 0 to corner 2. Every second strip triangle
    // swaps its first two corners, as in 2, 1, 3, to keep the winding. Seven vertices in
    // GL_TRIANGLES keep their seventh index, since GL ignores an incomplete last triangle. Too few
    // vertices for one shape give no draw.
    const row rows[] = {
        {GL_QUADS, 8, GL_TRIANGLES, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {GL_TRIANGLE_FAN, 5, GL_TRIANGLES, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {GL_POLYGON, 4, GL_TRIANGLES, {0, 1, 2, 0, 2, 3}},
        {GL_LINE_LOOP, 3, GL_LINES, {0, 1, 1, 2, 2, 0}},
        {GL_LINE_LOOP, 1, GL_LINES, {0, 0}},
        {GL_LINE_STRIP, 3, GL_LINES, {0, 1, 1, 2}},
        {GL_TRIANGLE_STRIP, 5, GL_TRIANGLES, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {GL_QUAD_STRIP, 6, GL_TRIANGLES, {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4}},
        {GL_TRIANGLES, 7, GL_TRIANGLES, {0, 1, 2, 3, 4, 5, 6}},
        {GL_LINES, 3, GL_LINES, {0, 1, 2}},
        {GL_LINE_STRIP, 1, 0, {}},
        {GL_QUADS, 3, 0, {}},
        {GL_TRIANGLE_STRIP, 2, 0, {}},
        {GL_QUAD_STRIP, 3, 0, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << " with " << r.n);
        // Setting the buffer up again empties it, so each row's indices start at 0. The vertex
        // format survives this, as the counts below show.
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        rc.gl.clear();
        OGL_glBegin(r.mode);
        for (int k = 0; k < r.n; ++k) OGL_Vertex2f(float(k), 0);
        OGL_glEnd();
        if (r.indices.empty()) {
            EXPECT_TRUE(rc.gl.draws().empty());
            EXPECT_EQ(2730, g_vbo.avail_vertices()) << "the reservation comes back";
            EXPECT_EQ(8192, g_vbo.avail_indices());
            continue;
        }
        // The draw is there without a flush by the test: ending the primitive sends it at once.
        ASSERT_EQ(1u, rc.gl.draws().size());
        EXPECT_EQ(r.drawn, rc.gl.draws()[0].mode);
        EXPECT_EQ(r.indices, rc.gl.draws()[0].indices);
        // Just the vertices given stay in use; the rest of what the primitive had reserved is
        // returned.
        EXPECT_EQ(2730 - r.n, g_vbo.avail_vertices());
    }
}

TEST_F(GlStream, PointsDrawWithoutIndicesAndEachVertexTakesTheCurrentAttributes)
{
    OGL_context& c = rc.ctx.ctx;
    OGL_glBegin(GL_POINTS);
    // The current attributes are written straight into the context, and each vertex call copies
    // them as they are at that moment. The later change to green must leave the first vertex red.
    c.cur_color[0] = 1;
    c.cur_color[3] = 1;
    c.cur_texcoord[0] = 0.5f;
    // The integer form is converted to floats and gets z = 0.
    OGL_Vertex2i(3, 4);
    c.cur_color[0] = 0;
    c.cur_color[1] = 1;
    c.cur_normal[2] = 1;
    const float p[3] = {7, 8, 9};
    OGL_Vertex3fv(p);
    OGL_glEnd();
    EXPECT_EQ((std::vector<std::string>{gl_call("glDrawArrays", GL_POINTS, 0, 2)}), draw_calls(rc.gl));
    const gl_draw& d = rc.gl.draws().at(0);
    EXPECT_EQ((std::vector<float>{3, 4, 0}), d.vertices[0].position);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), d.vertices[0].color);
    EXPECT_EQ((std::vector<float>{0.5f, 0}), d.vertices[0].texcoord0);
    EXPECT_EQ((std::vector<float>{7, 8, 9}), d.vertices[1].position);
    EXPECT_EQ((std::vector<float>{0, 1, 0, 1}), d.vertices[1].color);
    EXPECT_EQ((std::vector<float>{0, 0, 1}), d.vertices[1].normal);
}

TEST_F(GlStream, LongStripIsSplitWithoutChangingItsTriangles)
{
    for (GLenum mode : {GLenum(GL_TRIANGLE_STRIP), GLenum(GL_QUAD_STRIP)}) {
        SCOPED_TRACE(mode);
        g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
        rc.gl.clear();
        // 6000 vertices are more than two full buffers of 2730, which makes three draws.
        const int n = 6000;
        OGL_glBegin(mode);
        for (int k = 0; k < n; ++k) OGL_Vertex2f(float(k), float(k % 2));
        OGL_glEnd();
        ASSERT_EQ(3u, rc.gl.draws().size());
        // A full strip chunk has 2728 triangles, or 8184 indices, and a full quad strip chunk 1364
        // quads, also 8184. Both fit in the 8192 indices, so the vertices set the limit.
        EXPECT_EQ(mode == GL_TRIANGLE_STRIP ? 2730u * 3 - 6 : (2730u / 2 - 1) * 6,
                  rc.gl.draws()[0].indices.size())
            << "the first chunk is full";
        std::vector<tri> want;
        if (mode == GL_TRIANGLE_STRIP) {
            for (int k = 0; k + 2 < n; ++k)
                want.push_back(k % 2 ? tri{float(k + 1), float(k), float(k + 2)}
                                     : tri{float(k), float(k + 1), float(k + 2)});
        } else {
            for (int k = 0; k + 1 < n / 2; ++k) {
                const float v = float(2 * k);
                want.push_back({v, v + 1, v + 3});
                want.push_back({v, v + 3, v + 2});
            }
        }
        std::vector<tri> got = triangles(rc.gl);
        // The order and the first corner are compared too, not just the set of triangles. The last
        // two vertices of a chunk have to be repeated in the next one, or the triangles across the
        // seam would be lost.
        EXPECT_EQ(want, got);
    }
}

TEST_F(GlStream, LongFanKeepsItsCentreInEveryChunk)
{
    const int n = 6000;
    OGL_glBegin(GL_TRIANGLE_FAN);
    for (int k = 0; k < n; ++k) OGL_Vertex2f(float(k), 1);
    OGL_glEnd();
    ASSERT_EQ(3u, rc.gl.draws().size());
    std::set<tri> got;
    for (const tri& t : triangles(rc.gl)) {
        // The centre has x = 0. A later chunk can only have it if it is written again at the
        // start, together with the last outer vertex.
        EXPECT_EQ(0.0f, std::get<0>(t));
        got.insert(canonical(t));
    }
    // The set shows that none of the 5998 triangles is missing, and the plain count below that
    // none is drawn a second time at a seam.
    EXPECT_EQ(size_t(n - 2), got.size());
    EXPECT_EQ(size_t(n - 2), triangles(rc.gl).size()) << "no triangle twice";
    EXPECT_TRUE(got.count({0, float(n - 2), float(n - 1)}));
}

TEST_F(GlStream, LongQuadListIsSplitAtWholeQuads)
{
    OGL_glBegin(GL_QUADS);
    for (int k = 0; k < 3000; ++k) OGL_Vertex2f(float(k), 0);
    OGL_glEnd();
    ASSERT_EQ(2u, rc.gl.draws().size());
    // 2730 is no multiple of 4, so the first draw stops at 2728 vertices, or 682 quads. The other
    // 68 quads go into the second draw, and no quad is torn apart.
    EXPECT_EQ(2728u / 4 * 6, rc.gl.draws()[0].indices.size());
    EXPECT_EQ(size_t(3000 / 4 * 2), triangles(rc.gl).size());
}

TEST_F(GlStream, BeginWhileOpenClosesTheOpenPrimitiveFirst)
{
    OGL_glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; ++k) OGL_Vertex2f(float(k), 0);
    // The open triangles are ended as if by OGL_glEnd and keep vertices 0 to 2, so the lines begin
    // at vertex 3.
    OGL_glBegin(GL_LINES);
    OGL_Vertex2f(5, 0);
    OGL_Vertex2f(6, 0);
    OGL_glEnd();
    ASSERT_EQ(2u, rc.gl.draws().size());
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2}), rc.gl.draws()[0].indices);
    EXPECT_EQ((std::vector<unsigned>{3, 4}), rc.gl.draws()[1].indices);
}

TEST_F(GlStream, VertexOutsideAPrimitiveWritesNothing)
{
    // With no primitive open there is no reserved memory to write to, so the vertex is dropped and
    // the end that follows has nothing to draw.
    OGL_Vertex2f(1, 2);
    OGL_glEnd();
    EXPECT_TRUE(rc.gl.calls().empty());
    EXPECT_EQ(2730, g_vbo.avail_vertices());
}

// ---------------------------------------------------------------------------
// Ranges in GL buffers

// Freeing a range in a GL buffer gives the binding back and deletes the
// buffer; on a thread with no GL record (the process's end) it calls no GL
// and does not fall over.
TEST(GlBufferRange, FreeReleasesTheBufferAndWithoutARecordTouchesNoGl)
{
    gl_recorded_context rc;
    auto r = OGL_make_vertex_range(64, ogl_range_gl_buffer);
    const unsigned name = r->buffer_name;
    ASSERT_NE(0u, name);
    float* v = nullptr;
    // Just the part taken is flushed on release: 8 floats of 4 bytes are the 32 bytes expected
    // below, not the size of the whole range.
    ASSERT_EQ(0, r->get_memory(8, &v));
    rc.gl.clear();
    OGL_free_range(r);
    EXPECT_EQ(nullptr, r);
    // The order matters: written bytes are flushed while the buffer is still mapped, and it is
    // unmapped and unbound before its name is deleted.
    EXPECT_EQ((std::vector<std::string>{gl_call("glFlushMappedBufferRange", GL_ARRAY_BUFFER, 0, 32),
                                        gl_call("glUnmapBuffer", GL_ARRAY_BUFFER),
                                        gl_call("glBindBuffer", GL_ARRAY_BUFFER, 0),
                                        std::string("glDeleteBuffers(1, ptr)")}),
              rc.gl.calls());
    EXPECT_EQ(0u, rc.ctx.ctx.bound_array_buffer);

    auto orphan = OGL_make_index_range(16, ogl_range_gl_buffer);
    rc.gl.clear();
    // The swap returns the former record, which must be put back before the checks and before rc
    // is destroyed, since both belong to this thread's context.
    OGL_context* mine = OGL_swap_ctx_for_thread(nullptr);
    OGL_free_range(orphan);
    OGL_swap_ctx_for_thread(mine);
    EXPECT_EQ(nullptr, orphan);
    EXPECT_TRUE(rc.gl.calls().empty());
}

// ---------------------------------------------------------------------------
// The quad stream

namespace {

void write_quad(OGL_quad_stream& qs, float x)
{
    // Each corner is x, y and then its texture coordinates, going round the square from the lower
    // left. The index pattern 0, 1, 2, 0, 2, 3 relies on this order.
    const float v[16] = {x, 0, 0, 0, x + 1, 0, 1, 0, x + 1, 1, 1, 1, x, 1, 0, 1};
    std::memcpy(qs.cur, v, sizeof v);
    qs.cur += 16;
    // The writer has to flush as soon as the count reaches the limit, because cur then stands at
    // the end of the buffer. The flush sets both cur and the count for the next quad.
    if (++qs.quad_count == OGL_quad_stream::k_max_quads) qs.flush();
}

} // namespace

TEST(GlQuadStream, IndexBufferTurnsEachQuadIntoTwoTriangles)
{
    gl_recorded_context rc;
    OGL_quad_stream qs;
    // The constructor has filled the index buffer already, before any begin. The comparison covers
    // the 6144 sixteen-bit indices that 1024 quads need.
    const std::vector<unsigned char>& bytes = rc.gl.state.buffers[qs.ibo];
    ASSERT_EQ(size_t(49152), bytes.size());
    std::vector<uint16_t> idx(6144);
    std::memcpy(idx.data(), bytes.data(), 6144 * 2);
    for (int q = 0; q < 1024; ++q) {
        // The highest index is 4 * 1023 + 3 = 4095, well within 16 bits. Quad 1, for example, must
        // be 4, 5, 6, 4, 6, 7.
        const auto v = uint16_t(4 * q);
        const std::vector<uint16_t> want = {v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2),
                                            uint16_t(v + 3)};
        ASSERT_EQ(want, std::vector<uint16_t>(idx.begin() + 6 * q, idx.begin() + 6 * q + 6)) << q;
    }
    EXPECT_EQ(0u, rc.ctx.ctx.bound_element_buffer);
    EXPECT_EQ(nullptr, qs.cur);
}

TEST(GlQuadStream, ThousandTwentyFourthQuadFlushesAndWritingGoesOnInAnOrphanedBuffer)
{
    gl_recorded_context rc;
    OGL_quad_stream qs;
    rc.gl.clear();
    qs.begin();
    // 1024 quads of 4 corners with 4 floats of 4 bytes are 65536 bytes. The null data pointer
    // gives the buffer fresh storage, so mapping need not wait for draws that still read the old
    // one.
    EXPECT_EQ((std::vector<std::string>{gl_call("glBindBuffer", GL_ARRAY_BUFFER, qs.vbo),
                                        gl_call("glBufferData", GL_ARRAY_BUFFER, 65536, 0, GL_STREAM_DRAW),
                                        gl_call("glMapBuffer", GL_ARRAY_BUFFER, GL_WRITE_ONLY)}),
              rc.gl.calls());
    for (int q = 0; q < 1024; ++q) write_quad(qs, float(q));
    EXPECT_EQ((std::vector<std::string>{gl_call("glDrawElements", GL_TRIANGLES, 6144, GL_UNSIGNED_SHORT, 0)}),
              draw_calls(rc.gl));
    const gl_draw& d = rc.gl.draws().at(0);
    // The last quad starts at 6 * 1023 = 6138. Its fifth index names its third corner, which is
    // the upper right one at (1024, 1).
    EXPECT_EQ((std::vector<float>{1023, 0}), d.vertices[6138].position);
    EXPECT_EQ((std::vector<float>{1024, 1}), d.vertices[6142].position);
    EXPECT_EQ((std::vector<float>{1, 1}), d.vertices[6142].texcoord0);
    EXPECT_EQ(0, qs.quad_count);
    EXPECT_EQ(2, rc.gl.count("glBufferData")) << "orphaned before the next map";
    EXPECT_EQ(2, rc.gl.count("glMapBuffer"));
    ASSERT_NE(nullptr, qs.cur);

    // The position 5000 occurs nowhere in the first batch, so the check on it shows that the new
    // storage is drawn, with indices counted from 0 again.
    write_quad(qs, 5000);
    qs.end();
    EXPECT_EQ(nullptr, qs.cur);
    ASSERT_EQ(2u, rc.gl.draws().size());
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 0, 2, 3}), rc.gl.draws()[1].indices);
    EXPECT_EQ((std::vector<float>{5000, 0}), rc.gl.draws()[1].vertices[0].position);
}

TEST(GlQuadStream, EndWithNoQuadUnmapsAndDrawsNothing)
{
    gl_recorded_context rc;
    OGL_quad_stream qs;
    qs.begin();
    // Cleared after begin, so the single unmap counted below is the one made by end.
    rc.gl.clear();
    qs.end();
    EXPECT_EQ(1, rc.gl.count("glUnmapBuffer"));
    EXPECT_TRUE(rc.gl.draws().empty());
}

TEST(GlQuadStream, FailedMapWritesIntoScratchAndDrawsNothing)
{
    gl_recorded_context rc;
    // The replacement must come before the stream is made, because the constructor maps the index
    // buffer as well.
    glExt.glMapBuffer = [](GLenum, GLenum) -> void* { return nullptr; };
    OGL_quad_stream qs;
    EXPECT_EQ(0, rc.gl.count("glUnmapBuffer")) << "no index fill through a null mapping";
    // Even with a failed map the caller gets memory to write to, so a writer such as write_quad
    // needs no check of its own.
    ASSERT_NE(nullptr, qs.begin());
    // 1500 quads pass the limit of 1024 once, so the flush in mid-stream runs without a mapping
    // too. The remaining 476 are still pending when end is called, and they are dropped as well.
    for (int q = 0; q < 1500; ++q) write_quad(qs, float(q));
    qs.end();
    EXPECT_TRUE(rc.gl.draws().empty());
    EXPECT_EQ(0, rc.gl.count("glUnmapBuffer")) << "nothing was mapped";
    EXPECT_EQ(nullptr, qs.cur);
}
