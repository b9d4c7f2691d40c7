/*
 * Stores vertices, indices and fixed-size records and draws them through the context record's
 * cached bindings. A single buffer is filled between its begin and end calls, then needs
 * setup_for_draw before draw. The stream moves batches from a free list to one open batch to a
 * full list: fill hands out records, drawing closes the open batch first, and reset makes full
 * batches reusable. All of them share attrib_owner in the context, which lets attribute pointers
 * stay as they are while the same owner draws again.
 */
#include "OGL_vbo.h"

#include "OGL_buffer_binding.h"
#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "UTL_memory.h"
#include "UTL_stat.h"

#include <cstdlib>

int g_use_mbr = 0;
namespace {
UTL_stat s_use_mbr(&g_use_mbr, "vbo_stream/use_mbr", stat_type_setting);

GLenum usage(ogl_vbo_type t) { return t == ogl_vbo_stream ? GL_STREAM_DRAW : GL_STATIC_DRAW; }

// Counts are in floats, in the order the attributes lie within a vertex. For example, 3 + 3 + 4 +
// 2 + 0 gives a per_vertex of 12, or 48 bytes.
struct layout_counts {
    int pos, normal, color, tex1, tex2, per_vertex;
};

// Creates the vertex buffer on first use, gives it room for n vertices and
// maps it; the attribute pointers are null when the mapping failed.
void specify_verts(uint32_t& name, ogl_vbo_type type, const layout_counts& c, int n, float** pos,
                   float** normal, float** color, float** tex1, float** tex2)
{
    if (!name) glExt.glGenBuffers(1, &name);
    OGL_bind_vbo(name);
    // Null data replaces the whole store, so every vertex must be written again after each begin;
    // draws still pending on the old store need not hold up the mapping.
    glExt.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(n) * c.per_vertex * 4, nullptr, usage(type));
    auto* p = static_cast<float*>(glExt.glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    // An attribute with count 0 gets null just as after a failed mapping, so only pos tells the
    // two apart. With 3 position, 3 normal and 4 color floats, tex1 starts at p + 10.
    auto at = [p](int count, int offset) { return p && count ? p + offset : nullptr; };
    if (pos) *pos = p;
    if (normal) *normal = at(c.normal, c.pos);
    if (color) *color = at(c.color, c.pos + c.normal);
    if (tex1) *tex1 = at(c.tex1, c.pos + c.normal + c.color);
    if (tex2) *tex2 = at(c.tex2, c.pos + c.normal + c.color + c.tex1);
}

// The owner's buffer must be bound first, because GL ties attribute pointers to the array buffer
// bound when they are set. A buffer keeps its name when its vertices are specified again, so the
// early return stays valid then.
void set_pointers_for(const void* owner, const layout_counts& c)
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->attrib_owner == owner) return;
    ctx->attrib_owner = const_cast<void*>(owner);
    OGL_set_pointers_uncached(ctx, nullptr, c.pos, c.normal, c.color, c.tex1, c.tex2);
}

// Clears the cached binding of that target, whichever buffer it holds: GL may hand out a deleted
// name again, and a stale cache entry would make the next bind look redundant. Name 0 returns
// before the context is touched.
void delete_buffer(uint32_t name, bool element)
{
    if (!name) return;
    OGL_context* ctx = OGL_current_ctx();
    if (element && ctx->bound_element_buffer) OGL_bind_vbo_ind(0);
    if (!element && ctx->bound_array_buffer) OGL_bind_vbo(0);
    glExt.glDeleteBuffers(1, &name);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] single buffers
OGL_vbo::OGL_vbo(ogl_vbo_type t, int pos, int normal, int color, int tex1, int tex2)
    : pos_count(pos), normal_count(normal), color_count(color), tex1_count(tex1), tex2_count(tex2),
      floats_per_vertex(pos + normal + color + tex1 + tex2), type(t)
{
}

OGL_vbo::~OGL_vbo() { delete_buffer(vbo, false); }

void OGL_vbo::begin_specify_verts(int n, float** pos, float** normal, float** color, float** tex1,
                                  float** tex2)
{
    specify_verts(vbo, type, {pos_count, normal_count, color_count, tex1_count, tex2_count, floats_per_vertex},
                  n, pos, normal, color, tex1, tex2);
}

void OGL_vbo::end_specify_verts()
{
    // Unmapping acts on whatever is bound, and other buffers may have been bound since begin.
    OGL_bind_vbo(vbo);
    glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
}

void OGL_vbo::setup_for_draw()
{
    OGL_bind_vbo(vbo);
    // With an element buffer left bound, a later indexed draw from client memory would have its
    // address taken as an offset.
    if (OGL_current_ctx()->bound_element_buffer) OGL_bind_vbo_ind(0);
    set_pointers_for(this, {pos_count, normal_count, color_count, tex1_count, tex2_count, floats_per_vertex});
}

void OGL_vbo::draw(GLenum mode, int first, int count) { OGL_DrawArrays(mode, first, count); }

OGL_indexed_vbo::OGL_indexed_vbo(ogl_vbo_type vt, ogl_vbo_type it, int pos, int normal, int color, int tex1,
                                 int tex2)
    : pos_count(pos), normal_count(normal), color_count(color), tex1_count(tex1), tex2_count(tex2),
      floats_per_vertex(pos + normal + color + tex1 + tex2), vertex_type(vt), index_type(it)
{
}

OGL_indexed_vbo::~OGL_indexed_vbo()
{
    delete_buffer(vertex_vbo, false);
    delete_buffer(index_vbo, true);
}

void OGL_indexed_vbo::begin_specify_verts(int n, float** pos, float** normal, float** color, float** tex1,
                                          float** tex2)
{
    specify_verts(vertex_vbo, vertex_type,
                  {pos_count, normal_count, color_count, tex1_count, tex2_count, floats_per_vertex}, n, pos,
                  normal, color, tex1, tex2);
}

void OGL_indexed_vbo::end_specify_verts()
{
    OGL_bind_vbo(vertex_vbo);
    glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
}

// m counts indices of 4 bytes each. *out is null when the mapping failed.
void OGL_indexed_vbo::begin_specify_indices(int m, uint32_t** out)
{
    if (!index_vbo) glExt.glGenBuffers(1, &index_vbo);
    OGL_bind_vbo_ind(index_vbo);
    glExt.glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m) * 4, nullptr, usage(index_type));
    *out = static_cast<uint32_t*>(glExt.glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY));
}

void OGL_indexed_vbo::end_specify_indices()
{
    OGL_bind_vbo_ind(index_vbo);
    glExt.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
}

void OGL_indexed_vbo::setup_for_draw()
{
    OGL_bind_vbo(vertex_vbo);
    OGL_bind_vbo_ind(index_vbo);
    set_pointers_for(this, {pos_count, normal_count, color_count, tex1_count, tex2_count, floats_per_vertex});
}

void OGL_indexed_vbo::draw(GLenum mode, int first, int count)
{
    // With an element buffer bound, GL reads the pointer as a byte offset: first = 6 becomes 24.
    OGL_DrawElements(mode, count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(uintptr_t(first) * 4));
}

// ---------------------------------------------------------------------------
// [SECTION] the vertex stream
OGL_vertex_stream::OGL_vertex_stream(int per_record, int per_batch, stream_storage_option s)
    : floats_per_record(per_record), records_per_batch(per_batch), storage(s)
{
}

OGL_vertex_stream::~OGL_vertex_stream()
{
    // Closing unmaps the open batch and moves it to the full list, so the two lists below hold
    // every batch to release.
    close_batch();
    // Forget the cached binding first: a later buffer may get a freed name.
    if (storage != stream_storage_mem && OGL_current_ctx()->bound_array_buffer) OGL_bind_vbo(0);
    for (stream_batch_t* list : {free_batches, full_batches}) {
        while (list) {
            stream_batch_t* next = list->next;
            if (storage != stream_storage_mem) glExt.glDeleteBuffers(1, &list->vbo);
            std::free(list);
            list = next;
        }
    }
    free_batches = full_batches = nullptr;
    record_count = 0;
}

// Close the current batch before calling this: current_batch is overwritten, and a batch still
// open would then be in neither list.
void OGL_vertex_stream::open_batch()
{
    const size_t floats = size_t(records_per_batch) * size_t(floats_per_record);
    stream_batch_t* b = free_batches;
    if (b) {
        free_batches = b->next;
    } else {
        const bool mem = storage == stream_storage_mem;
        // Memory batches carry their records right behind the header; GL batches are the header
        // alone, with the records in the buffer.
        b = static_cast<stream_batch_t*>(malloc_retry(sizeof(stream_batch_t) + (mem ? floats * 4 : 0)));
        b->vbo = 0;
        if (!mem) glExt.glGenBuffers(1, &b->vbo);
    }
    b->next = nullptr;
    b->filled = 0;
    current_batch = b;
    records_left = records_per_batch;
    if (storage == stream_storage_mem) {
        write_ptr = b->data();
        return;
    }
    OGL_bind_vbo(b->vbo);
    glExt.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(floats * 4), nullptr,
                       storage == stream_storage_static ? GL_STATIC_DRAW : GL_DYNAMIC_DRAW);
    write_ptr = static_cast<float*>(glExt.glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (!write_ptr) {
        // an unmapped batch can take no records: back to the free list, and
        // the next fill asks the driver again
        b->next = free_batches;
        free_batches = b;
        current_batch = nullptr;
        records_left = 0;
    }
}

void OGL_vertex_stream::close_batch()
{
    stream_batch_t* b = current_batch;
    if (!b) return;
    if (storage != stream_storage_mem) {
        OGL_bind_vbo(b->vbo);
        glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
    }
    records_left = 0;
    // Pushed at the head, so the list runs from newest to oldest: batches filled as A, B, C are
    // drawn C, B, A, with the records inside each still in fill order.
    b->next = full_batches;
    full_batches = b;
    current_batch = nullptr;
}

float* OGL_vertex_stream::fill()
{
    // records_left is 0 before the first record, after a full batch and after any close, so one
    // test covers all three. With 100 records per batch, the 101st call closes the first batch and
    // opens another.
    if (records_left == 0) {
        close_batch();
        open_batch();
        if (!current_batch) return nullptr;
    }
    // The record is not cleared, and with GL storage the address is valid only until the batch is
    // closed, which any draw call or reset does.
    float* at = write_ptr;
    write_ptr += floats_per_record;
    --records_left;
    ++record_count;
    ++current_batch->filled;
    return at;
}

void OGL_vertex_stream::bind_batch(stream_batch_t* b)
{
    const bool mem = storage == stream_storage_mem;
    // Buffer 0 makes GL read the pointers as client addresses, which memory batches need; GL
    // batches pass a null base instead, the start of their buffer.
    OGL_bind_vbo(mem ? 0 : b->vbo);
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->bound_element_buffer) OGL_bind_vbo_ind(0);
    // Each batch is its own owner. pos_count and the markers must be set before a batch is first
    // bound, since a change made while it stays the owner is not picked up here.
    if (ctx->attrib_owner == b) return;
    ctx->attrib_owner = b;
    // A marker only switches its attribute on or off here; its value is not passed on, and the
    // sizes are fixed.
    OGL_set_pointers_uncached(ctx, mem ? b->data() : nullptr, pos_count, normal_marker != -1 ? 3 : 0,
                                color_marker != -1 ? 4 : 0, tex1_marker != -1 ? 2 : 0,
                                tex2_marker != -1 ? 2 : 0);
}

// Batches stay in the full list, so the same records can be drawn again until reset. A fill after
// this starts another batch even if the closed one had room.
void OGL_vertex_stream::plot_all(GLenum mode)
{
    close_batch();
    for (stream_batch_t* b = full_batches; b; b = b->next) {
        bind_batch(b);
        OGL_DrawArrays(mode, 0, b->filled);
    }
}

void OGL_vertex_stream::bind_first_batch()
{
    close_batch();
    // The head is the batch closed last, which is the first one filled only when there is a single
    // batch.
    if (full_batches) bind_batch(full_batches);
}

void OGL_vertex_stream::plot_instances(GLenum mode, int index_count, GLenum index_type, const void* indices)
{
    close_batch();
    if (!full_batches) return;
    constexpr GLuint rows[3] = {ogl_attr_instance_x, ogl_attr_instance_y, ogl_attr_instance_z};
    if (storage != stream_storage_mem) {
        for (GLuint a : rows) {
            // Divisor 1 advances these attributes once per instance instead of once per vertex.
            glExt.glVertexAttribDivisorARB(a, 1);
            glExt.glEnableVertexAttribArray(a);
        }
        for (stream_batch_t* b = full_batches; b; b = b->next) {
            // Pointers already set keep the buffer they were set with, so rebinding here leaves
            // the mesh's own attributes alone.
            OGL_bind_vbo(b->vbo);
            // Three rows of 4 floats make the stride of 48 bytes, with rows at 0, 16 and 32, so a
            // record in GL storage must be exactly 12 floats.
            for (int r = 0; r < 3; ++r)
                glExt.glVertexAttribPointer(rows[r], 4, GL_FLOAT, GL_FALSE, 48,
                                            reinterpret_cast<const void*>(uintptr_t(16 * r)));
            OGL_DrawElementsInstanced(mode, index_count, index_type, indices, b->filled);
        }
        for (GLuint a : rows) {
            glExt.glVertexAttribDivisorARB(a, 0);
            glExt.glDisableVertexAttribArray(a);
        }
        return;
    }
    for (stream_batch_t* b = full_batches; b; b = b->next) {
        const float* rec = b->data();
        // Without a buffer each record costs one draw, its rows set as constant attributes. The
        // step is floats_per_record, so longer records work here and only their first 12 floats
        // are read.
        for (int i = 0; i < b->filled; ++i, rec += floats_per_record) {
            for (int r = 0; r < 3; ++r) glExt.glVertexAttrib4fv(rows[r], rec + 4 * r);
            OGL_DrawElements(mode, index_count, index_type, indices);
        }
    }
    // Constant attributes outlast the draw; the last record's rows would otherwise carry over into
    // the next ordinary one.
    OGL_set_identity_instance_rows();
}

void OGL_set_identity_instance_rows()
{
    static const float identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    // Relies on the three row attributes having consecutive numbers.
    for (int r = 0; r < 3; ++r) glExt.glVertexAttrib4fv(GLuint(ogl_attr_instance_x + r), identity[r]);
}

void OGL_vertex_stream::reset()
{
    close_batch();
    // Appended at the tail, so batches that were already free are reused before those just drawn.
    // Their buffers are kept, and open_batch clears the filled count.
    stream_batch_t** tail = &free_batches;
    while (*tail) tail = &(*tail)->next;
    *tail = full_batches;
    full_batches = nullptr;
    record_count = 0;
}
