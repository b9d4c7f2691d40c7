// The batched draw context on the recording GL table with heap streams (and
// with GL buffer streams where the driver maps buffer ranges): the
// command list its calls build (and the caches that keep it short), what
// playback sends to GL, stream restarts, scissors, layers of queued text,
// refused reservations and a kill without a current GL context.
#include "draw_fixture.h"

#include "OGL_2d.h"
#include "OGL_draw_context.h"
#include "OGL_extensions.h"
#include "OGL_transform.h"
#include "TEX_obj.h"
#include "OGL_font.h"
#include "texture_table_guard.h"
#include "tman.h"

#include <algorithm>
#include <array>
#include <memory>

#include <string>
#include <vector>

using namespace halden_test;

namespace {

// A loaded texture with a GL name of its own, bound without the placeholder.
struct named_tex {
    explicit named_tex(unsigned name) : tex(600, name, "ctx.png", 1, 0x42, 0)
    {
        tex.loaded = 1;
        tex.vram = 16;
    }
    ~named_tex() { tex.loaded = 0; }   // it was never counted as loaded
    TEX_obj tex;
};

class DrawContext : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        saved_map_range_ = glExt.map_range_avail;
        glExt.map_range_avail = 0;   // heap streams unless a test asks for buffers
        OGL_MatrixMode(GL_MODELVIEW);
        OGL_LoadIdentity();
        rc.ctx.ctx.dirty_flags = 0;   // that matrix is the one GL has
        ctx.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
        ctx.start_using_ctx();
        rc.gl.clear();
    }

    std::vector<int> kinds() const
    {
        std::vector<int> k;
        for (const ctx_cmd& c : ctx.cmds) k.push_back(c.kind);
        return k;
    }
    // A quad's two triangles at (x, y), w x h, texture 0..1.
    void rect(float x, float y, float w, float h)
    {
        float* v = nullptr;
        ctx.get_chunk(GL_TRIANGLES, 6, &v);
        ASSERT_NE(nullptr, v);
        const float c[6][4] = {{x, y, 0, 0},         {x, y + h, 0, 1},     {x + w, y + h, 1, 1},
                               {x, y, 0, 0},         {x + w, y + h, 1, 1}, {x + w, y, 1, 0}};
        for (auto& q : c)
            for (float f : q) *v++ = f;
    }
    void text(int layer, const char* s, float x = 0)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(s);
        ctx.draw_string(layer, font_, 52, 53, x, 10, b, nullptr, 0, 9999, just_left, 1);
    }

    void TearDown() override
    {
        ctx.kill();
        glExt.map_range_avail = saved_map_range_;
        DrawTest::TearDown();
    }

    OGL_draw_context ctx;
    OGL_font* font_ = reinterpret_cast<OGL_font*>(0x1000);   // only its address counts until drawn
    int saved_map_range_ = 0;
};

// With a real font for the text that is drawn; it and the font program go
// before the recorder does.
class DrawContextText : public DrawContext {
protected:
    void SetUp() override
    {
        DrawContext::SetUp();
        font_ = real_font_.get();
        real_font_->clear("RESOURCE:DejaVuSans.ttf", 10.5f, 1.0f);
        rc.gl.clear();
    }
    void TearDown() override
    {
        real_font_.reset();
        OGL_font::forget_gl_objects();
        DrawContext::TearDown();
    }

private:
    texture_table_guard table_;
    std::unique_ptr<OGL_font> real_font_ = std::make_unique<OGL_font>(2);
};

// ---------------------------------------------------------------------------
// the command list and its caches

TEST_F(DrawContext, EqualColoursQueueOnceUntilTheBatchEnds)
{
    ctx.set_color(0.25f, 0.5f, 0.75f, 1);
    const float same[4] = {0.25f, 0.5f, 0.75f, 1};
    ctx.set_color(same);
    EXPECT_EQ(std::vector<int>{cmd_color}, kinds());

    ctx.set_color(0.25f, 0.5f, 0.75f, 0.5f);   // one channel differs
    EXPECT_EQ((std::vector<int>{cmd_color, cmd_color}), kinds());

    ctx.stop_using_ctx();
    EXPECT_TRUE(ctx.cmds.empty());
    ctx.set_color(0.25f, 0.5f, 0.75f, 0.5f);   // caches forgotten: sent again
    EXPECT_EQ(std::vector<int>{cmd_color}, kinds());
}

TEST_F(DrawContext, SlotColoursKeepTheirAlpha)
{
    ctx.set_color(74, 0.995f);   // the immediate primitives would draw it opaque
    ASSERT_EQ(std::vector<int>{cmd_color}, kinds());
    float rgb[3];
    col_resolve(74, rgb);
    EXPECT_EQ((std::vector<float>{rgb[0], rgb[1], rgb[2], 0.995f}),
              std::vector<float>(ctx.cmds[0].f, ctx.cmds[0].f + 4));
    rect(0, 0, 4, 4);
    ctx.stop_using_ctx();
    ASSERT_EQ(1u, rc.gl.draws().size());
    EXPECT_EQ(0.995f, rc.gl.draws()[0].vertices[0].color[3]);
}

TEST_F(DrawContext, SameTextureQueuesOnceAndTheBatchEndForgetsIt)
{
    named_tex a(41), b(42);
    ctx.set_texture(&a.tex);
    ctx.set_texture(&a.tex);
    ctx.set_texture(&b.tex);
    EXPECT_EQ((std::vector<int>{cmd_texture, cmd_texture}), kinds());
    ctx.stop_using_ctx();
    EXPECT_EQ(nullptr, ctx.last_tex);
    ctx.set_texture(&b.tex);
    EXPECT_EQ(std::vector<int>{cmd_texture}, kinds());
}

TEST_F(DrawContext, OneMatrixCommandPerMatrixChange)
{
    OGL_Translatef(5, 0, 0);
    rect(0, 0, 1, 1);
    rect(0, 0, 1, 1);   // no change: no command
    OGL_Translatef(0, 7, 0);
    rect(0, 0, 1, 1);
    ASSERT_EQ((std::vector<int>{cmd_matrix, cmd_draw_arrays, cmd_draw_arrays, cmd_matrix, cmd_draw_arrays}),
              kinds());
    EXPECT_EQ(5.0f, ctx.cmds[0].f[12]);
    EXPECT_EQ(7.0f, ctx.cmds[3].f[13]);
}

// ---------------------------------------------------------------------------
// playback

TEST_F(DrawContext, PlaybackDrawsEachChunkWithItsTextureColourAndMatrix)
{
    named_tex a(41), b(42);
    ctx.set_texture(&a.tex);
    ctx.set_color(1, 0, 0, 1);
    rect(10, 20, 30, 40);
    OGL_Translatef(100, 0, 0);
    ctx.set_texture(&b.tex);
    ctx.set_color(0, 1, 0, 0.5f);
    rect(0, 0, 2, 2);
    EXPECT_TRUE(rc.gl.draws().empty());   // nothing until the batch ends

    ctx.stop_using_ctx();
    const auto& d = rc.gl.draws();
    ASSERT_EQ(2u, d.size());
    EXPECT_EQ(GLenum(GL_TRIANGLES), d[0].mode);
    EXPECT_EQ(41u, d[0].textures_2d[0]);
    EXPECT_EQ((std::vector<float>{1, 0, 0, 1}), d[0].vertices[0].color);
    EXPECT_EQ((std::vector<float>{10, 20}), std::vector<float>(d[0].vertices[0].position.begin(),
                                                               d[0].vertices[0].position.begin() + 2));
    EXPECT_EQ((std::vector<float>{1, 1}), d[0].vertices[2].texcoord0);
    EXPECT_EQ(42u, d[1].textures_2d[0]);
    EXPECT_EQ((std::vector<float>{0, 1, 0, 0.5f}), d[1].vertices[0].color);
    EXPECT_EQ(100.0f, rc.ctx.ctx.mv_matrix[12]);   // the second draw's matrix stands
    EXPECT_TRUE(d[1].blend);
    EXPECT_FALSE(d[1].depth_test);
}

TEST_F(DrawContext, IndexedChunksDrawTheirIndicesFromTheFirstVertex)
{
    rect(0, 0, 1, 1);   // six vertices ahead
    float* v = nullptr;
    unsigned* idx = nullptr;
    const unsigned first = ctx.get_chunk_indexed(GL_TRIANGLES, 4, 6, &v, &idx);
    EXPECT_EQ(6u, first);
    const float corners[4][4] = {{0, 0, 0, 0}, {0, 9, 0, 1}, {9, 9, 1, 1}, {9, 0, 1, 0}};
    for (auto& c : corners)
        for (float f : c) *v++ = f;
    const unsigned order[6] = {0, 1, 2, 0, 2, 3};
    for (unsigned i : order) *idx++ = first + i;
    ctx.stop_using_ctx();
    ASSERT_EQ(2u, rc.gl.draws().size());
    const gl_draw& d = rc.gl.draws()[1];
    EXPECT_EQ("glDrawElements", d.call);
    EXPECT_EQ((std::vector<unsigned>{6, 7, 8, 6, 8, 9}), d.indices);
    EXPECT_EQ(9.0f, d.vertices[2].position[0]);
}

TEST_F(DrawContext, AFullStreamDrawsTheGeometryAtOnceKeepsTheTextAndRestarts)
{
    ctx.init(4 * 4 * 10, 4 * 8);   // ten vertices, eight indices
    rect(0, 0, 1, 1);
    text(0, "kept");
    float* v = nullptr;
    ctx.get_chunk(GL_TRIANGLES, 6, &v);   // does not fit the four left
    EXPECT_EQ(1u, rc.gl.draws().size());   // the first rectangle, at once
    EXPECT_EQ(1u, ctx.layers.size());      // the text still queued
    ASSERT_EQ(ctx.vbo_range->storage, v);
    std::fill(v, v + 24, 0.0f);
    ASSERT_EQ(std::vector<int>{cmd_draw_arrays}, kinds());
    EXPECT_EQ(0, ctx.cmds[0].i[2]);

    unsigned* idx = nullptr;
    EXPECT_EQ(6u, ctx.get_chunk_indexed(GL_TRIANGLES, 3, 3, &v, &idx));
    std::fill(v, v + 12, 0.0f);
    for (unsigned i = 0; i < 3; ++i) idx[i] = 6 + i;
    EXPECT_EQ(0u, ctx.get_chunk_indexed(GL_TRIANGLES, 3, 6, &v, &idx));   // indices full: restarted
    EXPECT_EQ(ctx.idx_range->storage, idx);
    EXPECT_EQ(3u, rc.gl.draws().size());
}

TEST_F(DrawContext, AReservationLargerThanAStreamIsRefused)
{
    ctx.init(4 * 4 * 10, 4 * 8);
    rect(0, 0, 1, 1);
    struct row {
        const char* name;
        int vertices, indices;   // indices -1: a non-indexed chunk
    };
    const row rows[] = {
        {"vertices", 11, -1}, {"indexed vertices", 11, 3}, {"indices", 3, 9}, {"none", 0, -1}, {"negative", -1, -1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        float* v = reinterpret_cast<float*>(1);
        unsigned* idx = reinterpret_cast<unsigned*>(1);
        if (r.indices < 0) {
            ctx.get_chunk(GL_TRIANGLES, r.vertices, &v);
        } else {
            EXPECT_EQ(0u, ctx.get_chunk_indexed(GL_TRIANGLES, r.vertices, r.indices, &v, &idx));
            EXPECT_EQ(nullptr, idx);
        }
        EXPECT_EQ(nullptr, v);
        EXPECT_EQ(std::vector<int>{cmd_draw_arrays}, kinds());   // the rectangle alone, not flushed
        EXPECT_EQ(24, ctx.vbo_range->used);
    }
    EXPECT_TRUE(rc.gl.draws().empty());
}

// ---------------------------------------------------------------------------
// scissors and depth

TEST_F(DrawContext, ScissorChangesFlushOnlyWhenTheyChangeSomething)
{
    rect(0, 0, 1, 1);
    ctx.set_scissors_none();   // unknown state: flushes
    EXPECT_EQ(1u, rc.gl.draws().size());
    rect(0, 0, 1, 1);
    ctx.set_scissors_none();
    EXPECT_EQ(1u, rc.gl.draws().size());
    EXPECT_EQ(1u, ctx.cmds.size());

    ctx.set_scissors_mv(0, 0, 50, 60);
    EXPECT_EQ(2u, rc.gl.draws().size());
    EXPECT_TRUE(rc.ctx.ctx.scissor_enabled);
    rect(0, 0, 1, 1);
    ctx.set_scissors_mv(0, 0, 50, 60);
    EXPECT_EQ(2u, rc.gl.draws().size());
    ctx.set_scissors_mv(0, 0, 50, 61);
    EXPECT_EQ(3u, rc.gl.draws().size());
    EXPECT_FALSE(rc.gl.draws()[1].scissor);
    EXPECT_TRUE(rc.gl.draws()[2].scissor);
    ctx.set_scissors_none();
    EXPECT_FALSE(rc.ctx.ctx.scissor_enabled);
}

TEST_F(DrawContext, AFlushKeepsTheCallersLatestMatrix)
{
    OGL_Translatef(5, 0, 0);
    rect(0, 0, 1, 1);
    OGL_Translatef(0, 7, 0);   // no chunk yet under this one
    ctx.set_scissors_none();   // plays the first matrix back
    EXPECT_EQ(5.0f, rc.ctx.ctx.mv_matrix[12]);
    EXPECT_EQ(7.0f, rc.ctx.ctx.mv_matrix[13]);
    rect(0, 0, 1, 1);
    ASSERT_EQ((std::vector<int>{cmd_matrix, cmd_draw_arrays}), kinds());
    EXPECT_EQ(7.0f, ctx.cmds[0].f[13]);
}

TEST_F(DrawContext, DepthTestingFlushesAndSwitchesTheState)
{
    rect(0, 0, 1, 1);
    ctx.set_depth_testing(0);   // unchanged
    EXPECT_TRUE(rc.gl.draws().empty());
    ctx.set_depth_testing(1);
    EXPECT_EQ(1u, rc.gl.draws().size());
    EXPECT_FALSE(rc.gl.draws()[0].depth_test);
    rect(0, 0, 1, 1);
    ctx.stop_using_ctx();
    ASSERT_EQ(2u, rc.gl.draws().size());
    EXPECT_TRUE(rc.gl.draws()[1].depth_test);
}

// ---------------------------------------------------------------------------
// queued text

TEST_F(DrawContext, EmptyTextQueuesNothing)
{
    const unsigned char s[] = "abc";
    ctx.draw_string(2, font_, 52, 52, 0, 0, s, s, 0, 9999, just_left, 1);
    const unsigned char nul[] = {0, 'x'};
    ctx.draw_string(2, font_, 52, 52, 0, 0, nul, nul + 2, 0, 9999, just_left, 1);
    ctx.draw_string(2, font_, 52, 52, 0, 0, nul, nullptr, 0, 9999, just_left, 1);
    EXPECT_TRUE(ctx.layers.empty());
}

TEST_F(DrawContext, TextIsCopiedAndGroupedByFontColoursAndAlpha)
{
    char s[] = "Install\0tail";
    text(1, s);   // up to the NUL
    const auto* b = reinterpret_cast<const unsigned char*>("Update now");
    ctx.draw_string(1, font_, 52, 53, 4, 5, b, b + 6, 2, 300, just_center, 1);
    ctx.draw_string(1, font_, 52, 53, 0, 0, b, b + 3, 0, 9999, just_left, 0.5f);
    s[0] = 'X';
    ASSERT_EQ(2u, ctx.layers.size());
    EXPECT_TRUE(ctx.layers[0].empty());
    const auto& keys = ctx.layers[1];
    ASSERT_EQ(2u, keys.size());
    const auto& first = keys.begin();   // alpha 0.5 orders first
    EXPECT_EQ(0.5f, first->first.alpha);
    const std::vector<font_call_t>& calls = std::next(keys.begin())->second;
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("Install", calls[0].text);
    EXPECT_EQ("Update", calls[1].text);
    EXPECT_EQ(just_center, calls[1].just);
    EXPECT_EQ(300.0f, calls[1].wrap);
    EXPECT_EQ(2.0f, calls[1].advance);
}

TEST_F(DrawContextText, ATextLayerBringsTheLowerOnesAndTheLowestDrawsFirst)
{
    text(3, "top", 300);
    text(0, "bottom", 0);
    EXPECT_EQ(4u, ctx.layers.size());
    rect(0, 0, 1, 1);
    ctx.stop_using_ctx();
    EXPECT_TRUE(ctx.layers.empty());
    // the geometry, then one bracket per layer's key, layer 0 first
    const auto& d = rc.gl.draws();
    ASSERT_EQ(3u, d.size());
    EXPECT_EQ(0.0f, d[0].vertices[0].position[0]);
    auto left_of = [](const gl_draw& g) {
        float x = 1e9f;
        for (const gl_vertex& v : g.vertices) x = std::min(x, v.position[0]);
        return x;
    };
    EXPECT_LT(left_of(d[1]), 100.0f);
    EXPECT_GE(left_of(d[2]), 300.0f);
    EXPECT_EQ(d[1].program, d[2].program);
    EXPECT_NE(d[0].program, d[1].program);   // the font program, then the batch's state again
}

TEST_F(DrawContextText, FlushLayersOnlyWhenTextIsQueuedAndPutsTheBatchStateBack)
{
    named_tex a(41);
    ctx.set_texture(&a.tex);
    ctx.set_color(0.25f, 0.5f, 0.75f, 1);
    rect(0, 0, 1, 1);
    ctx.flush_layers_if_needed();
    EXPECT_TRUE(rc.gl.draws().empty());
    ctx.flush_internal(false, false);
    EXPECT_EQ(1u, rc.gl.draws().size());
    text(0, "x");
    ctx.flush_layers_if_needed();   // binds the font's atlas on unit 0
    EXPECT_EQ(2u, rc.gl.draws().size());
    EXPECT_TRUE(ctx.layers.empty());
    // the font set its own colour and program; the batch's are back
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1}),
              std::vector<float>(rc.ctx.ctx.cur_color, rc.ctx.ctx.cur_color + 4));
    EXPECT_EQ(41u, rc.ctx.ctx.tex_bindings[0][0]);
    rect(0, 0, 1, 1);   // caches kept: no new texture or colour command
    EXPECT_EQ(std::vector<int>{cmd_draw_arrays}, kinds());
    ctx.stop_using_ctx();
    EXPECT_TRUE(rc.gl.draws().back().blend);
    EXPECT_NE(0u, rc.gl.draws().back().program);
}

// ---------------------------------------------------------------------------
// shapes and the end

TEST_F(DrawContext, RoundedShapesWriteTheImmediateOutlineInTheWhiteTexture)
{
    named_tex white(77);
    {
        StLocker lock(tman.mutex);
        if (tman.texes.size() < 3) tman.texes.resize(3);
        tman.texes[2] = &white.tex;
    }
    const int r[4] = {10, 20, 110, 70};
    for (bool border : {false, true}) {
        SCOPED_TRACE(border ? "border" : "box");
        rc.gl.clear();
        if (border) {
            OGL_draw_rounded_border(&ctx, r, 8, 74, 0.995f);
            ctx.stop_using_ctx();
            OGL_draw_rounded_border(r, 8, 74, 0.5f);
        } else {
            OGL_draw_rounded_box(&ctx, r, 8, 74, 0.995f);
            ctx.stop_using_ctx();
            OGL_draw_rounded_box(r, 8, 74, 0.5f);
        }
        const auto& d = rc.gl.draws();
        ASSERT_EQ(2u, d.size());
        EXPECT_EQ(77u, d[0].textures_2d[0]);
        EXPECT_EQ(0.995f, d[0].vertices[0].color[3]);
        EXPECT_EQ(xy(d[1]), xy(d[0]));
        EXPECT_EQ((std::vector<float>{0, 0}), emitted(d[0])[5].texcoord0);
    }
    StLocker lock(tman.mutex);
    tman.texes[2] = nullptr;
}

TEST_F(DrawContext, KillWithoutACurrentContextCallsNoGL)
{
    // The recorder stands in for GL here, with no driver context current:
    // as at the process's end.
    rect(0, 0, 1, 1);
    text(0, "pending");
    ctx.kill();
    EXPECT_TRUE(rc.gl.calls().empty());
    EXPECT_EQ(nullptr, ctx.vbo_range);
    EXPECT_EQ(nullptr, ctx.idx_range);
    EXPECT_TRUE(ctx.cmds.empty());
    EXPECT_TRUE(ctx.layers.empty());
    float* v = reinterpret_cast<float*>(1);
    ctx.get_chunk(GL_TRIANGLES, 3, &v);   // no streams: refused
    EXPECT_EQ(nullptr, v);
    ctx.stop_using_ctx();
    EXPECT_TRUE(rc.gl.draws().empty());
}

} // namespace

// ---------------------------------------------------------------------------
// streams in GL buffers

// Where the driver maps buffer ranges the streams are GL buffers: chunks are
// written into the mapped range, the first one of a stream orphans the old
// storage, later ones append without waiting for the GPU, and playback
// hands GL the written bytes before it draws from the buffers.
TEST_F(DrawContext, WithMappedRangesTheStreamsAreGlBuffers)
{
    glExt.map_range_avail = 1;
    rc.gl.clear();
    ctx.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
    ASSERT_NE(nullptr, ctx.vbo_range);
    const unsigned vbo = ctx.vbo_range->buffer_name, ibo = ctx.idx_range->buffer_name;
    EXPECT_NE(0u, vbo);
    EXPECT_NE(0u, ibo);
    EXPECT_EQ(nullptr, ctx.vbo_range->storage);
    EXPECT_EQ((std::vector<std::string>{"glGenBuffers(1, ptr)", gl_call("glBindBuffer", GL_ARRAY_BUFFER, vbo),
                                        gl_call("glBufferData", GL_ARRAY_BUFFER, 1048576, 0, GL_STREAM_DRAW),
                                        "glGenBuffers(1, ptr)", gl_call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, ibo),
                                        gl_call("glBufferData", GL_ELEMENT_ARRAY_BUFFER, 16384, 0, GL_STREAM_DRAW)}),
              std::vector<std::string>(rc.gl.calls().end() - 6, rc.gl.calls().end()));

    const GLbitfield orphan = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
    const GLbitfield append = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    ctx.start_using_ctx();
    rc.gl.clear();
    rect(0, 0, 2, 3);
    float* v = nullptr;
    unsigned* idx = nullptr;
    EXPECT_EQ(6u, ctx.get_chunk_indexed(GL_TRIANGLES, 3, 3, &v, &idx));
    const float tri[12] = {5, 5, 0, 0, 6, 5, 0, 0, 5, 6, 0, 0};
    std::copy(tri, tri + 12, v);
    for (unsigned i = 0; i < 3; ++i) idx[i] = 6 + i;
    EXPECT_EQ((std::vector<std::string>{gl_call("glMapBufferRange", GL_ARRAY_BUFFER, 0, 1048576, orphan),
                                        gl_call("glMapBufferRange", GL_ELEMENT_ARRAY_BUFFER, 0, 16384, orphan)}),
              rc.gl.calls_to("glMapBufferRange"));
    ctx.stop_using_ctx();
    EXPECT_EQ((std::vector<std::string>{gl_call("glFlushMappedBufferRange", GL_ARRAY_BUFFER, 0, 144),
                                        gl_call("glFlushMappedBufferRange", GL_ELEMENT_ARRAY_BUFFER, 0, 12)}),
              rc.gl.calls_to("glFlushMappedBufferRange"));
    EXPECT_EQ(2, rc.gl.count("glUnmapBuffer"));
    ASSERT_EQ(2u, rc.gl.draws().size());
    EXPECT_EQ((std::vector<std::array<float, 2>>{{0, 0}, {0, 3}, {2, 3}, {0, 0}, {2, 3}, {2, 0}}),
              xy(rc.gl.draws()[0]));
    EXPECT_EQ((std::vector<unsigned>{6, 7, 8}), rc.gl.draws()[1].indices);
    EXPECT_EQ((std::vector<std::array<float, 2>>{{5, 5}, {6, 5}, {5, 6}}), xy(rc.gl.draws()[1]));
    EXPECT_EQ(gl_call("glDrawElements", GL_TRIANGLES, 3, GL_UNSIGNED_INT, 0), rc.gl.calls_to("glDrawElements").back())
        << "an offset into the bound index buffer";

    // the next batch goes on after what was drawn, without waiting for it
    rc.gl.clear();
    rect(1, 1, 1, 1);
    EXPECT_EQ((std::vector<std::string>{gl_call("glMapBufferRange", GL_ARRAY_BUFFER, 144, 1048576 - 144, append)}),
              rc.gl.calls_to("glMapBufferRange"));
    ctx.stop_using_ctx();
    ASSERT_EQ(1u, rc.gl.draws().size());
    EXPECT_EQ(gl_call("glDrawArrays", GL_TRIANGLES, 9, 6), rc.gl.calls_to("glDrawArrays").back());
    EXPECT_EQ((std::array<float, 2>{2, 2}), xy(rc.gl.draws()[0])[2]);
}

// A driver that will not map the stream gets no chunk: null, nothing queued,
// and the next reservation asks it again.
TEST_F(DrawContext, AStreamTheDriverWillNotMapRefusesTheChunk)
{
    glExt.map_range_avail = 1;
    ctx.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
    auto map = glExt.glMapBufferRange;
    glExt.glMapBufferRange = [](GLenum, GLintptr, GLsizeiptr, GLbitfield) -> void* { return nullptr; };
    float* v = reinterpret_cast<float*>(1);
    ctx.get_chunk(GL_TRIANGLES, 6, &v);
    EXPECT_EQ(nullptr, v);
    unsigned* idx = reinterpret_cast<unsigned*>(1);
    EXPECT_EQ(0u, ctx.get_chunk_indexed(GL_TRIANGLES, 3, 3, &v, &idx));
    EXPECT_EQ(nullptr, idx);
    EXPECT_TRUE(ctx.cmds.empty());
    EXPECT_EQ(0, ctx.vbo_range->used);
    glExt.glMapBufferRange = map;
    rect(0, 0, 1, 1);
    ctx.stop_using_ctx();
    EXPECT_EQ(1u, rc.gl.draws().size());
}
