/*
 * Collects vertices, and optionally indices, in two append-only ranges and draws them later in one
 * go. Storage comes from init and the layout from set_format; after both, each reservation takes
 * the next block of a range and adds or extends an entry in calls. When a range is too full, the
 * queue is drawn and both ranges start over, so a refusal means the request would not fit even
 * when empty. flush binds the ranges, renews the vertex pointers when owner or layout changed, and
 * draws the entries in order.
 */
#include "OGL_sub_vbo.h"

#include "OGL_compat.h"
#include "OGL_extensions.h"
#include "UTL_memory.h"

#include <algorithm>
#include <cstdlib>

// Has no storage until init and no stride until set_format; until both have run, reservations
// return -1.
OGL_sub_vbo g_vbo;

namespace {

// Only separate points, lines and triangles may share a call: a strip or fan would connect its
// vertices to those of the chunk before it.
bool mergeable(unsigned mode)
{
    return mode == GL_POINTS || mode == GL_LINES || mode == GL_TRIANGLES;
}

template <class R>
std::unique_ptr<R> make_range(unsigned target, int capacity, ogl_range_storage where)
{
    auto r = std::make_unique<R>();
    r->target = target;
    r->capacity = capacity > 0 ? capacity : 0;
    const auto bytes = GLsizeiptr(r->capacity) * GLsizeiptr(sizeof(*r->storage));
    if (where == ogl_range_gl_buffer) {
        glExt.glGenBuffers(1, &r->buffer_name);
        r->bind();
        glExt.glBufferData(target, bytes, nullptr, GL_STREAM_DRAW);
    } else {
        // Asks for at least one byte, so a capacity of 0 never requests an empty block.
        r->storage = static_cast<decltype(r->storage)>(malloc_retry((unsigned long)(bytes > 0 ? bytes : 1)));
    }
    return r;
}

template <class R>
void free_range(std::unique_ptr<R>& r)
{
    if (!r) return;
    // Heap ranges own no GL buffer, so nothing is bound to them: no GL call,
    // which keeps destruction at exit safe without a context. A thread with
    // no record has no context either: its buffer went with it.
    OGL_context* ctx = OGL_current_ctx();
    if (r->buffer_name && ctx) {
        r->flush();   // unmaps an open region
        unsigned& bound = r->target == GL_ARRAY_BUFFER ? ctx->bound_array_buffer : ctx->bound_element_buffer;
        // Unbinds before deleting and sets the cached name to 0 with it, so that GL and the cache
        // agree and a later bind is not skipped by mistake.
        if (bound) {
            glExt.glBindBuffer(r->target, 0);
            bound = 0;
        }
        glExt.glDeleteBuffers(1, &r->buffer_name);
    }
    r.reset();
}

} // namespace

void* OGL_map_stream_range(unsigned target, int offset, int length)
{
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
    access |= offset == 0 ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT;
    // GL raises an error for a mapping of length 0, so a full range stops here.
    if (length <= 0) return nullptr;
    return glExt.glMapBufferRange(target, offset, length, access);
}

void OGL_unmap_stream_range(unsigned target, int written)
{
    // The flush offset counts from the start of the mapped region, not of the buffer, hence 0.
    if (written > 0) glExt.glFlushMappedBufferRange(target, 0, written);
    (void)glExt.glUnmapBuffer(target);   // a lost mapping costs one batch's pixels, nothing to retry
}

std::unique_ptr<OGL_vertex_range> OGL_make_vertex_range(int capacity, ogl_range_storage where)
{
    return make_range<OGL_vertex_range>(GL_ARRAY_BUFFER, capacity, where);
}

std::unique_ptr<OGL_index_range> OGL_make_index_range(int capacity, ogl_range_storage where)
{
    return make_range<OGL_index_range>(GL_ELEMENT_ARRAY_BUFFER, capacity, where);
}

void OGL_free_range(std::unique_ptr<OGL_vertex_range>& r)
{
    free_range(r);
}

void OGL_free_range(std::unique_ptr<OGL_index_range>& r)
{
    free_range(r);
}

OGL_sub_vbo::OGL_sub_vbo() = default;

OGL_sub_vbo::~OGL_sub_vbo()
{
    kill();
}

void OGL_sub_vbo::init(int vertex_bytes, int index_bytes)
{
    kill();
    // Bytes to 4-byte elements: 131072 >> 2 gives 32768 floats.
    vbuf = OGL_make_vertex_range(vertex_bytes >> 2);
    ibuf = OGL_make_index_range(index_bytes >> 2);
    layout_mark = nullptr;
}

void OGL_sub_vbo::restart()
{
    // Draws first: queued calls refer to storage by position, and resetting used lets new chunks
    // overwrite it.
    flush();
    if (vbuf) vbuf->used = 0;
    if (ibuf) ibuf->used = 0;
}

void OGL_sub_vbo::set_format(int p, int n, int c, int t, int u)
{
    if (p == n_pos && n == n_normal && c == n_color && t == n_tex0 && u == n_tex1) return;
    // Must run before the fields change, since flush describes the queued vertices with the old
    // layout. Starting at 0 also keeps every offset a multiple of the new stride.
    restart();
    layout_mark = nullptr;
    n_pos = p;
    n_normal = n;
    n_color = c;
    n_tex0 = t;
    n_tex1 = u;
    stride = p + n + c + t + u;
}

int OGL_sub_vbo::get_chunk(unsigned mode, int n, float** out)
{
    *out = nullptr;
    if (!vbuf || stride <= 0 || n <= 0 || n > max_vertices()) return -1;
    float* at = nullptr;
    int offset = vbuf->get_memory(n * stride, &at);
    if (offset < 0) {
        restart();
        offset = vbuf->get_memory(n * stride, &at);
    }
    // With a stride of 8, a chunk at float offset 32 starts at vertex 4.
    const int first = offset / stride;
    // Looked up only after a possible restart, which empties calls.
    draw_call_t* last = calls.empty() ? nullptr : &calls.back();
    // Two adjoining GL_TRIANGLES chunks of 3 vertices become one call of 6. Each chunk should hold
    // whole primitives, or its leftover vertices would combine with the next chunk's.
    if (last && last->mode == mode && last->index_count == 0 && mergeable(mode) &&
        last->first + last->vert_count == first)
        last->vert_count += n;
    else
        calls.push_back({mode, n, 0, first});
    *out = at;
    return first;
}

int OGL_sub_vbo::get_chunk_indexed(unsigned mode, int n, int m, float** vout, unsigned** iout)
{
    *vout = nullptr;
    *iout = nullptr;
    // Checking both limits up front means that one restart makes room for vertices and indices
    // alike.
    if (!vbuf || !ibuf || stride <= 0 || n <= 0 || m <= 0 || n > max_vertices() ||
        m > max_indices())
        return -1;
    float* at = nullptr;
    unsigned* idx = nullptr;
    int offset = vbuf->get_memory(n * stride, &at);
    if (offset < 0) {
        restart();
        offset = vbuf->get_memory(n * stride, &at);
    }
    int ioffset = ibuf->get_memory(m, &idx);
    if (ioffset < 0) {
        vbuf->put_back(n * stride);   // so the restarted chunk begins at vertex 0
        restart();
        offset = vbuf->get_memory(n * stride, &at);
        ioffset = ibuf->get_memory(m, &idx);
    }
    draw_call_t* last = calls.empty() ? nullptr : &calls.back();
    // Only the index blocks have to adjoin: indices count from the start of the vertex range, so
    // the vertices may lie anywhere in it.
    if (last && last->mode == mode && last->index_count != 0 && mergeable(mode) &&
        last->first + last->index_count == ioffset) {
        last->vert_count += n;
        last->index_count += m;
    } else {
        calls.push_back({mode, n, m, ioffset});
    }
    *vout = at;
    *iout = idx;
    return offset / stride;
}

void OGL_sub_vbo::put_back_chunk(int n)
{
    if (n <= 0 || calls.empty() || !vbuf) return;
    vbuf->put_back(n * stride);
    draw_call_t& last = calls.back();
    // Shrinks range and call together, so the next chunk still adjoins: of 6 reserved vertices
    // with 4 used, put_back_chunk(2) leaves a call of 4. n must not exceed the last chunk.
    last.vert_count -= n;
    if (last.vert_count <= 0) calls.pop_back();
}

void OGL_sub_vbo::put_back_chunk_indexed(int n, int m)
{
    if ((n <= 0 && m <= 0) || calls.empty() || !vbuf || !ibuf) return;
    vbuf->put_back(n * stride);
    ibuf->put_back(m);
    draw_call_t& last = calls.back();
    // A call left with index_count 0 would be drawn by flush as a non-indexed one, so it is
    // removed instead.
    const bool whole = m >= last.index_count;
    last.vert_count -= n;
    last.index_count -= m;
    if (whole) calls.pop_back();
}

void OGL_sub_vbo::flush()
{
    // Open regions close even with an empty queue. used is kept, so later chunks follow the drawn
    // ones.
    if (vbuf) vbuf->flush();
    if (ibuf) ibuf->flush();
    if (calls.empty()) return;
    OGL_context* ctx = OGL_current_ctx();
    // A null mark means new storage or a new layout: the pointers must be set again even if this
    // object is still the recorded owner.
    if (!layout_mark) ctx->attrib_owner = nullptr;
    layout_mark = this;
    vbuf->bind();
    ibuf->bind();
    if (ctx->attrib_owner != this) {
        ctx->attrib_owner = this;
        OGL_set_pointers_uncached(ctx, vbuf->storage, n_pos, n_normal, n_color, n_tex0, n_tex1);
    }
    for (const draw_call_t& c : calls) {
        if (c.index_count)
            OGL_DrawElements(c.mode, c.index_count, GL_UNSIGNED_INT, ibuf->address_of(c.first));
        else
            OGL_DrawArrays(c.mode, c.first, c.vert_count);
    }
    calls.clear();
}

void OGL_sub_vbo::kill()
{
    OGL_free_range(vbuf);
    OGL_free_range(ibuf);
    layout_mark = nullptr;
    // Queued draws are dropped, not drawn; their storage is gone.
    calls.clear();
}

int OGL_sub_vbo::avail_vertices() const
{
    return vbuf && stride > 0 ? (vbuf->capacity - vbuf->used) / stride : 0;
}

int OGL_sub_vbo::avail_indices() const
{
    return ibuf ? ibuf->capacity - ibuf->used : 0;
}

int OGL_sub_vbo::max_vertices() const
{
    return vbuf && stride > 0 ? vbuf->capacity / stride : 0;
}

int OGL_sub_vbo::max_indices() const
{
    return ibuf ? ibuf->capacity : 0;
}

int OGL_sub_vbo::avail_shapes(int k) const
{
    if (k <= 0) return 0;
    // A shape takes k vertices and k indices. With 32768 floats, stride 8 and 8192 indices, k = 4
    // gives min(1024, 2048) = 1024 when empty.
    int fit = std::min(avail_vertices() / k, avail_indices() / k);
    // When not even one shape fits in the rest, reports the empty buffer's room, because the next
    // reservation that does not fit restarts the ranges.
    if (fit == 0) fit = std::min(max_vertices() / k, max_indices() / k);
    return fit;
}
