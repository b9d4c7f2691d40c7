// Per-thread context records, the buffer-binding caches, the attribute
// layouts, the shader-sync callback and the draw wrappers, on the recording
// GL table.
#include <gtest/gtest.h>

#include "gl_recorder.h"

#include "OGL_compat.h"
#include "OGL_buffer_binding.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_immediate.h"
#include "OGL_layer_reset.h"
#include "OGL_legacy.h"
#include "OGL_pixel_counter.h"
#include "OGL_shader.h"
#include "OGL_sub_vbo.h"
#include "OGL_transform.h"
#include "OGL_ubo.h"
#include "OGL_xdl.h"

#include <cstring>
#include <thread>

using namespace halden_test;

namespace {

// One case of the interleaved-layout test. The five counts go to OGL_set_pointers_uncached in this
// order; the rest is what must come out: the pointer calls, the switch calls and the mask.
struct layout_row {
    const char* name;
    int p, n, c, t, u;
    std::vector<std::string> pointer_calls;
    std::vector<std::string> switch_calls;   // enables and disables, in order
    // Bit mask with one bit per switched attribute: bit 0 stands for attribute 1, bit 1 for 2, bit
    // 2 for 8 and bit 3 for 9. Attributes 1, 2 and 9 on give 0xB.
    int enabled_after;
};

} // namespace

// ---------------------------------------------------------------------------
// Records and their threads

TEST(GlContext, FreshRecordStartsDirtyWithAnEmptyScissor)
{
    // A record on its own, not installed for the thread: these checks need neither GL nor a
    // current context.
    OGL_context c;
    EXPECT_EQ(1, c.dirty_flags);
    EXPECT_EQ((std::vector<int>{0, 0, -1, -1}), std::vector<int>(c.scissor_rect, c.scissor_rect + 4));
    // The current-matrix pointers must aim into this same record, at the modelview set, so that
    // matrix work has a target before a mode is chosen.
    EXPECT_EQ(c.mv_matrix, c.cur_matrix);
    EXPECT_EQ(&c.mv_stack[0][0], c.cur_stack);
    EXPECT_EQ(&c.mv_stack_top, c.cur_stack_top);
    EXPECT_EQ(40, c.cur_stack_limit);
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, the indices divisible by 5, so
    // both matrices must be the identity.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, c.mv_matrix[i]);
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, c.proj_matrix[i]);
    }
    // GL counts uniform locations from 0, so 0 could be a real one; -1 is the value that means
    // none.
    EXPECT_EQ(-1, c.mvp_loc);
    EXPECT_EQ(-1, c.mv_inv_loc);
    EXPECT_EQ(0, c.owned);
}

// Records belong to threads, so this runs on a new thread, which starts without one and leaves the
// main thread's record alone.
TEST(GlContext, WorkerOwnsItsRecordAndCleanupLeavesNone)
{
    OGL_context* made = nullptr;
    int owned = -1;
    // Both start as a non-null dummy that is never dereferenced, so a null at the end proves that
    // the worker really wrote it.
    OGL_context* before = reinterpret_cast<OGL_context*>(1);
    OGL_context* after = reinterpret_cast<OGL_context*>(1);
    std::thread worker([&] {
        before = OGL_swap_ctx_for_thread(nullptr);   // never installed: null
        made = OGL_setup_ctx_for_thread(nullptr);
        // Read while the record still exists: the cleanup below deletes a record that its thread
        // owns, and after that the pointer is only compared with null.
        owned = made->owned;
        EXPECT_EQ(made, OGL_current_ctx());
        OGL_cleanup_ctx_for_thread();
        after = OGL_current_ctx();
    });
    // The join must come before the checks: it ends the worker's writes to the captured locals and
    // makes them visible here.
    worker.join();
    EXPECT_EQ(nullptr, before);
    EXPECT_NE(nullptr, made);
    EXPECT_EQ(1, owned);
    EXPECT_EQ(nullptr, after) << "the key forgets a deleted record";
}

TEST(GlContext, GivenRecordIsNotOwnedAndSurvivesCleanup)
{
    // Takes the main thread's own record out first, so that the cleanup below cannot touch it; the
    // last line puts it back.
    OGL_context* previous = OGL_swap_ctx_for_thread(nullptr);
    OGL_context mine;
    mine.owned = 1;   // whatever it said before, a given record is the caller's
    EXPECT_EQ(&mine, OGL_setup_ctx_for_thread(&mine));
    // Setup has to overwrite the 1 stored above. Were it kept, the cleanup would try to delete a
    // record that lives on this stack.
    EXPECT_EQ(0, mine.owned);
    OGL_cleanup_ctx_for_thread();
    EXPECT_EQ(nullptr, OGL_current_ctx());
    mine.dirty_flags = 7;   // still alive
    // A swap returns the record that was installed before it: null after the cleanup, then this
    // one. The second swap also removes the local before it goes out of scope.
    EXPECT_EQ(nullptr, OGL_swap_ctx_for_thread(&mine));
    EXPECT_EQ(&mine, OGL_swap_ctx_for_thread(previous));
}

// The main thread's record outlives its window: installed again for the next
// window's new GL context it must describe that context, which has blending,
// the depth test and every binding off, not what the last one had.
TEST(GlContext, GivenRecordStartsAfreshForItsNewContext)
{
    // Keeps the installed record aside, because the local one below takes its place until the end
    // of the test.
    OGL_context* previous = OGL_swap_ctx_for_thread(nullptr);
    OGL_context used;
    // Each field gets a value that a fresh record doesn't have, so a field that setup forgets to
    // reset shows up below. The flags go to 0 for the same reason, as fresh means 1.
    used.blend_enabled = 1;
    used.depth_test_enabled = 1;
    used.scissor_enabled = 1;
    used.tex_bindings[0][0] = 9;
    used.bound_array_buffer = 4;
    used.attrib_owner = &used;
    used.blend_func = 1;
    used.dirty_flags = 0;
    used.mv_matrix[12] = 5;
    // Aims at the projection matrix, so the check for the modelview matrix further down can't pass
    // by luck.
    used.cur_matrix = used.proj_matrix;
    ASSERT_EQ(&used, OGL_setup_ctx_for_thread(&used));
    // A reference for defaults that the test doesn't spell out, such as the blend function and the
    // whole modelview matrix.
    const OGL_context fresh;
    EXPECT_EQ(0, used.blend_enabled);
    EXPECT_EQ(0, used.depth_test_enabled);
    EXPECT_EQ(0, used.scissor_enabled);
    EXPECT_EQ(0u, used.tex_bindings[0][0]);
    EXPECT_EQ(0u, used.bound_array_buffer);
    EXPECT_EQ(nullptr, used.attrib_owner);
    EXPECT_EQ(fresh.blend_func, used.blend_func);
    EXPECT_EQ(1, used.dirty_flags);
    EXPECT_EQ(0, std::memcmp(fresh.mv_matrix, used.mv_matrix, sizeof fresh.mv_matrix));
    // If the reset assigns a temporary record, copying its pointers as they are would leave this
    // one aimed at memory that is gone. They must be set again relative to the destination.
    EXPECT_EQ(used.mv_matrix, used.cur_matrix) << "its own matrix, not the temporary's";
    EXPECT_EQ(&used.mv_stack_top, used.cur_stack_top);
    // The local record must be uninstalled before it is destroyed, or the thread would keep a
    // dangling pointer.
    OGL_swap_ctx_for_thread(previous);
}

// A copy works on its own matrices.
TEST(GlContext, CopyPointsAtItsOwnMatrices)
{
    OGL_context a;
    // The projection set is chosen because a fresh record points at the modelview set: a copy that
    // merely fell back to the defaults would fail here.
    a.cur_matrix = a.proj_matrix;
    a.cur_stack = &a.proj_stack[0][0];
    a.cur_stack_top = &a.proj_stack_top;
    const OGL_context b = a;
    // The copy keeps the choice of matrix but not the address. Plain member-wise copying would
    // leave these pointers inside the first record, and work on the copy would change that one.
    EXPECT_EQ(b.proj_matrix, b.cur_matrix);
    EXPECT_EQ(&b.proj_stack[0][0], b.cur_stack);
    EXPECT_EQ(&b.proj_stack_top, b.cur_stack_top);
}

// The two binding targets are cached apart: having buffer 5 on the array target must not hide the
// first bind of 5 on the element target.
TEST(GlContext, BufferBindingCachesCallGlOnlyOnAChange)
{
    gl_recorder gl;
    gl_test_context ctx;
    OGL_bind_vbo(5);
    OGL_bind_vbo(5);
    OGL_bind_vbo_ind(5);
    OGL_bind_vbo_ind(5);
    OGL_bind_vbo(0);
    // Five binds become three GL calls. The repeats of 5 are dropped, while 0 after 5 is a change
    // like any other and goes through.
    EXPECT_EQ((std::vector<std::string>{gl_call("glBindBuffer", GL_ARRAY_BUFFER, 5),
                                        gl_call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 5),
                                        gl_call("glBindBuffer", GL_ARRAY_BUFFER, 0)}),
              gl.calls());
    EXPECT_EQ(0u, ctx.ctx.bound_array_buffer);
    EXPECT_EQ(5u, ctx.ctx.bound_element_buffer);
}

// ---------------------------------------------------------------------------
// Attribute layouts

TEST(GlAttributes, InterleavedLayoutsPointEachAttributeAtItsOffset)
{
    // The rows run in order on one record, so each row's switches depend on the attributes the row
    // before left on. Strides follow from the counts: 3 + 3 + 4 + 2 floats make 48 bytes. A colour
    // count of 1 means four bytes in one float's room, so the third row has 3 + 2 + 1 + 2 = 8
    // units, or 32 bytes.
    const layout_row rows[] = {
        {"position, normal, colour, texcoord",
         3, 3, 4, 2, 0,
         {gl_call("glVertexAttribPointer", 0, 3, GL_FLOAT, 0, 48, 0),
          gl_call("glVertexAttribPointer", 1, 3, GL_FLOAT, 1, 48, 12),
          gl_call("glVertexAttribPointer", 2, 4, GL_FLOAT, 0, 48, 24),
          gl_call("glVertexAttribPointer", 8, 2, GL_FLOAT, 0, 48, 40)},
         {gl_call("glEnableVertexAttribArray", 1), gl_call("glEnableVertexAttribArray", 2),
          gl_call("glEnableVertexAttribArray", 8)},
         0x7},
        {"2-D textured, after the one above",
         2, 0, 0, 2, 0,
         {gl_call("glVertexAttribPointer", 0, 2, GL_FLOAT, 0, 16, 0),
          gl_call("glVertexAttribPointer", 8, 2, GL_FLOAT, 0, 16, 8)},
         {gl_call("glDisableVertexAttribArray", 1), gl_call("glDisableVertexAttribArray", 2)},
         0x4},
        {"byte colour and a 2-float normal",
         3, 2, 1, 0, 2,
         {gl_call("glVertexAttribPointer", 0, 3, GL_FLOAT, 0, 32, 0),
          gl_call("glVertexAttribPointer", 1, 3, GL_FLOAT, 1, 32, 12),
          gl_call("glVertexAttribPointer", 2, 4, GL_UNSIGNED_BYTE, 0, 32, 20),
          gl_call("glVertexAttribPointer", 9, 2, GL_FLOAT, 0, 32, 24)},
         {gl_call("glEnableVertexAttribArray", 1), gl_call("glEnableVertexAttribArray", 2),
          gl_call("glDisableVertexAttribArray", 8), gl_call("glEnableVertexAttribArray", 9)},
         0xB},
    };
    gl_recorder gl;
    gl_test_context ctx;
    for (const layout_row& r : rows) {
        SCOPED_TRACE(r.name);
        // Only the recorded calls are cleared. The record keeps its enabled mask, which is why the
        // second row turns off 1 and 2 but makes no call for 8, still on from the first.
        gl.clear();
        // The null base makes the recorded pointers plain offsets, which the rows can list as
        // numbers.
        OGL_set_pointers_uncached(&ctx.ctx, nullptr, r.p, r.n, r.c, r.t, r.u);
        EXPECT_EQ(r.pointer_calls, gl.calls_to("glVertexAttribPointer"));
        std::vector<std::string> switches;
        // The text matches both the enable and the disable calls but not glVertexAttribPointer,
        // and keeps them in one list so that their order is checked too.
        for (const std::string& c : gl.calls())
            if (c.find("VertexAttribArray") != std::string::npos) switches.push_back(c);
        EXPECT_EQ(r.switch_calls, switches);
        EXPECT_EQ(r.enabled_after, ctx.ctx.enabled_attribs);
    }
}

TEST(GlAttributes, ShortLayoutPadsPositionAndNormalGroups)
{
    gl_recorder gl;
    gl_test_context ctx;
    // Attributes 2 and 9 start on. The short layout has neither, so it must turn them off and end
    // with 1 and 8, mask 0x5.
    ctx.ctx.enabled_attribs = 0x2 | 0x8;
    OGL_set_pointers_short_uncached(&ctx.ctx, nullptr, 3, 3, 2);
    // position 3 (+1 pad), normal 3 (+1 pad), texcoord 2: stride 20 bytes
    EXPECT_EQ((std::vector<std::string>{gl_call("glVertexAttribPointer", 0, 3, GL_SHORT, 0, 20, 0),
                                        gl_call("glVertexAttribPointer", 1, 3, GL_SHORT, 1, 20, 8),
                                        gl_call("glVertexAttribPointer", 8, 2, GL_UNSIGNED_SHORT, 0, 20, 16)}),
              gl.calls_to("glVertexAttribPointer"));
    EXPECT_EQ((std::vector<std::string>{gl_call("glDisableVertexAttribArray", 2),
                                        gl_call("glDisableVertexAttribArray", 9)}),
              gl.calls_to("glDisableVertexAttribArray"));
    EXPECT_EQ(0x5, ctx.ctx.enabled_attribs);
}

// ---------------------------------------------------------------------------
// The shader-sync callback and the wrappers

namespace {

// What the callbacks were given, in call order. It is global because the callback is a plain
// function pointer, and it outlives a test, so a test clears it before counting.
std::vector<std::pair<GLenum, void*>> g_synced;

void sync_a(GLenum mode, void* data)
{
    g_synced.emplace_back(mode, data);
}
// A second function to tell from sync_a: it shifts the mode by 1000, so an entry shows which of
// the two made it.
void sync_b(GLenum mode, void* data)
{
    g_synced.emplace_back(mode + 1000, data);
}

} // namespace

TEST(GlDraw, SameCallbackTwiceSetsTheBitOnce)
{
    gl_test_context ctx;
    int data = 0;
    // A fresh record already has bit 0x1 set, the very bit under test, so it must be cleared
    // before each step.
    ctx.ctx.dirty_flags = 0;
    OGL_set_shader_sync_cb(&sync_a, &data);
    EXPECT_EQ(0x1, ctx.ctx.dirty_flags);
    ctx.ctx.dirty_flags = 0;
    OGL_set_shader_sync_cb(&sync_a, &data);
    EXPECT_EQ(0, ctx.ctx.dirty_flags);
    OGL_set_shader_sync_cb(&sync_a, nullptr);   // other data is a change
    EXPECT_EQ(0x1, ctx.ctx.dirty_flags);
    ctx.ctx.dirty_flags = 0;
    // Here the data stays null and only the function differs, so both halves of the pair are
    // compared.
    OGL_set_shader_sync_cb(&sync_b, nullptr);
    EXPECT_EQ(0x1, ctx.ctx.dirty_flags);
}

TEST(GlDraw, PendingChangesSyncOnceBeforeTheNextDraw)
{
    gl_recorder gl;
    gl_test_context ctx;
    int data = 0;
    OGL_set_shader_sync_cb(&sync_a, &data);
    g_synced.clear();
    // A pending bit other than 0x1 must start the sync as well. The first draw clears it, so the
    // second finds nothing pending and the list keeps one entry, with the first draw's mode.
    ctx.ctx.dirty_flags = 0x8;
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    // A count of 0 means that the null index pointer is never read.
    OGL_DrawElements(GL_LINES, 0, GL_UNSIGNED_SHORT, nullptr);
    ASSERT_EQ(1u, g_synced.size());
    EXPECT_EQ(GLenum(GL_TRIANGLES), g_synced[0].first);
    EXPECT_EQ(&data, g_synced[0].second);
    EXPECT_EQ(0, ctx.ctx.dirty_flags);

    // each of the four wrappers syncs with its own mode, then draws
    struct row {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*draw)();
        GLenum mode;
        std::string call;
    };
    const row rows[] = {
        {"arrays", [] { OGL_DrawArrays(GL_POINTS, 2, 4); }, GL_POINTS, gl_call("glDrawArrays", GL_POINTS, 2, 4)},
        {"elements", [] { OGL_DrawElements(GL_TRIANGLE_STRIP, 0, GL_UNSIGNED_INT, nullptr); }, GL_TRIANGLE_STRIP,
         gl_call("glDrawElements", GL_TRIANGLE_STRIP, 0, GL_UNSIGNED_INT, 0)},
        {"arrays instanced", [] { OGL_DrawArraysInstanced(GL_LINES, 0, 2, 5); }, GL_LINES,
         gl_call("glDrawArraysInstancedARB", GL_LINES, 0, 2, 5)},
        {"elements instanced", [] { OGL_DrawElementsInstanced(GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, nullptr, 3); },
         GL_TRIANGLES, gl_call("glDrawElementsInstancedARB", GL_TRIANGLES, 0, GL_UNSIGNED_SHORT, 0, 3)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        g_synced.clear();
        gl.clear();
        // Set again for each row, because the draw before it cleared the flags and would leave
        // nothing to sync.
        ctx.ctx.dirty_flags = 0x2;
        r.draw();
        ASSERT_EQ(1u, g_synced.size());
        EXPECT_EQ(r.mode, g_synced[0].first);
        // The whole call list is compared, so a wrapper that made any GL call besides its draw
        // would fail.
        EXPECT_EQ((std::vector<std::string>{r.call}), gl.calls());
    }
}

// With no callback set, the wrapper must neither call through null nor keep the bits, which would
// stay pending for later draws.
TEST(GlDraw, PendingBitsWithoutACallbackAreClearedAndTheDrawGoesOn)
{
    gl_recorder gl;
    gl_test_context ctx;   // fresh: dirty_flags 1, no callback
    OGL_DrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(0, ctx.ctx.dirty_flags);
    EXPECT_EQ((std::vector<std::string>{gl_call("glDrawArrays", GL_TRIANGLES, 0, 3)}), gl.calls());
}

// ---------------------------------------------------------------------------
// The vertex recorder reads what a draw would read

TEST(GlDraw, RecorderSeesVerticesStateAndIndices)
{
    gl_recorder gl;
    gl_test_context ctx;
    // Mirrors the layout set below: position at byte 0, normal at 12, colour at 20, texcoord at
    // 24. The size check ties the struct to the 32-byte stride that the counts 3, 2, 1, 2 give.
    struct vertex {
        float x, y, z;
        float nx, ny;   // n = 2: the normal reads 3 floats, the next attribute starts after 2
        unsigned char rgba[4];
        float s, t;
    };
    static_assert(sizeof(vertex) == 32);
    const vertex v[3] = {{0, 0, 0, 0.5f, 0.25f, {255, 0, 0, 128}, 0, 0},
                         {1, 0, 0, 1, 0, {0, 255, 0, 255}, 1, 0},
                         {0, 1, 0, 0, 1, {0, 0, 255, 255}, 0, 1}};
    // No buffer is bound, so the pointer is a real address and the array must live until the draw.
    OGL_set_pointers_uncached(&ctx.ctx, v, 3, 2, 1, 2, 0);
    glExt.glEnable(GL_BLEND);
    glExt.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glExt.glEnable(GL_SCISSOR_TEST);
    glExt.glScissor(1, 2, 30, 40);
    // Binds go to the active unit, so unit 1 gets texture 9 and, after switching back, unit 0 gets
    // 4.
    glExt.glActiveTexture(GL_TEXTURE0 + 1);
    glExt.glBindTexture(GL_TEXTURE_2D, 9);
    glExt.glActiveTexture(GL_TEXTURE0);
    glExt.glBindTexture(GL_TEXTURE_2D, 4);
    glExt.glUseProgram(12);
    // Vertices are recorded in index order, not array order: entry 0 is array vertex 2 and entry 1
    // is array vertex 0.
    const unsigned short idx[4] = {2, 0, 1, 2};
    OGL_DrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_SHORT, idx);

    ASSERT_EQ(1u, gl.draws().size());
    const gl_draw& d = gl.draws()[0];
    EXPECT_EQ(GLenum(GL_TRIANGLE_STRIP), d.mode);
    EXPECT_EQ((std::vector<unsigned>{2, 0, 1, 2}), d.indices);
    ASSERT_EQ(4u, d.vertices.size());
    const gl_vertex& first = d.vertices[1];   // vertex 0
    EXPECT_EQ((std::vector<float>{0, 0, 0}), first.position);
    // The third float comes from the colour's bytes at offset 20, so only its presence is checked,
    // not its value.
    EXPECT_EQ(3u, first.normal.size());
    EXPECT_EQ(0.5f, first.normal[0]);
    EXPECT_EQ(0.25f, first.normal[1]);
    EXPECT_EQ((std::vector<float>{255, 0, 0, 128}), first.color) << "bytes reach the shader as 0 to 255";
    EXPECT_EQ((std::vector<float>{0, 1}), d.vertices[0].texcoord0);
    // The last count was 0, so this attribute has no array and nothing was set for it.
    EXPECT_TRUE(first.texcoord1.empty());
    EXPECT_TRUE(d.blend);
    EXPECT_EQ(GLenum(GL_SRC_ALPHA), d.blend_src);
    EXPECT_EQ(GLenum(GL_ONE_MINUS_SRC_ALPHA), d.blend_dst);
    EXPECT_TRUE(d.scissor);
    EXPECT_EQ((std::array<int, 4>{1, 2, 30, 40}), d.scissor_box);
    EXPECT_FALSE(d.depth_test);
    EXPECT_EQ(4u, d.textures_2d[0]);
    EXPECT_EQ(9u, d.textures_2d[1]);
    EXPECT_EQ(12u, d.program);
}

TEST(GlDraw, RecorderReadsBuffersAndConstantAttributes)
{
    gl_recorder gl;
    gl_test_context ctx;
    const float xy[4] = {5, 6, 7, 8};
    GLuint vbo = 0;
    glExt.glGenBuffers(1, &vbo);
    OGL_bind_vbo(vbo);
    // Sixteen bytes, two vertices of two floats: vertex 1 starts at byte 8 and reads 7, 8.
    glExt.glBufferData(GL_ARRAY_BUFFER, sizeof xy, xy, GL_STREAM_DRAW);
    OGL_set_pointers_uncached(&ctx.ctx, nullptr, 2, 0, 0, 0, 0);   // an offset into the buffer
    // Attributes 2 and 8 have no array in this layout, so the draw takes these constant values for
    // each vertex.
    glExt.glVertexAttrib4f(2, 0.1f, 0.2f, 0.3f, 1);
    glExt.glVertexAttrib2f(8, 0.5f, 0.75f);
    OGL_DrawArrays(GL_LINES, 0, 2);
    ASSERT_EQ(1u, gl.draws().size());
    const gl_draw& d = gl.draws()[0];
    ASSERT_EQ(2u, d.vertices.size());
    EXPECT_EQ((std::vector<float>{7, 8}), d.vertices[1].position);
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f, 1}), d.vertices[1].color);
    EXPECT_EQ((std::vector<float>{0.5f, 0.75f}), d.vertices[0].texcoord0);

    // a draw past the buffer's end reads nothing rather than stray memory
    OGL_DrawArrays(GL_LINES, 1, 2);
    EXPECT_TRUE(gl.draws()[1].vertices[1].position.empty());
}

// ---------------------------------------------------------------------------
// The layer's module state between tests

// What the GL layer's modules keep between calls goes back to a run's start:
// the next test (or context) must not draw with an open primitive, a program
// or binding point of the recording before, or another test's transforms.
TEST(GlLayerReset, ModulesStartAsARunDoes)
{
    gl_recorded_context rc;
    // The test first dirties each module, then resets, then uses the modules again. The buffer
    // gets its storage here for the primitive opened below.
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    // Proves that there is a program to forget; otherwise the null check after the reset would say
    // nothing.
    ASSERT_NE(nullptr, OGL_shader::current_shader);
    OGL_shader::push();
    OGL_glBegin(GL_LINES);
    OGL_Vertex2f(1, 2);   // the primitive stays open
    // Elements 12 to 14 hold a shift of 5, 6, 7, so the matrix differs from the identity that the
    // reset must restore.
    float shifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    OGL_set_local_transform(shifted);
    OGL_set_eye_to_wrl(shifted);
    OGL_pixel_counter counter(GL_SAMPLES_PASSED_ARB);
    xdl_set_instance(GL_TRIANGLES, 36);
    OGL_ubo ubo{};
    // An arbitrary name never made by GL; the binding cache needs only some value to remember.
    ubo.buffer = 7;
    OGL_bind_ubo(3, &ubo);

    OGL_reset_layer_state();
    EXPECT_EQ(nullptr, OGL_shader::current_shader);
    EXPECT_TRUE(OGL_shader::stack.empty());
    EXPECT_EQ(0, g_vbo.max_vertices()) << "no storage";
    EXPECT_EQ(0, OGL_pixel_counter::s_unused_base);
    EXPECT_EQ(0, xdl_prim_type);
    EXPECT_EQ(0, xdl_instance_mesh_count);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, OGL_get_local_transform()[i]);
        EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, OGL_get_eye_to_wrl()[i]);
    }
    // Drops the calls made so far, so the counts below cover only what happens after the reset.
    rc.gl.clear();
    // The same buffer on the same point as before. A cache that had survived the reset would skip
    // the GL call and the count would be 0.
    OGL_bind_ubo(3, &ubo);
    EXPECT_EQ(1, rc.gl.count("glBindBufferBase")) << "the binding point is asked of GL again";
    // The reset left the buffer without storage, so it must be set up again before a primitive can
    // be recorded.
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    // The same settings as the first time, so a program kept from then would be reused and none
    // created.
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    EXPECT_EQ(1, rc.gl.count("glCreateProgram")) << "the program is made on the current table";
    OGL_glBegin(GL_POINTS);   // no primitive was open: nothing of the lines is drawn
    OGL_Vertex2f(3, 4);
    OGL_glEnd();
    // One draw with one vertex: had the open line survived, its vertex 1, 2 would add to the draw
    // or cause another.
    ASSERT_EQ(1u, rc.gl.draws().size());
    EXPECT_EQ(GLenum(GL_POINTS), rc.gl.draws()[0].mode);
    EXPECT_EQ(1u, rc.gl.draws()[0].vertices.size());
}
