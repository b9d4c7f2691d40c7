// OGL_sub_vbo: the streaming vertex and index buffer behind immediate mode
// and most 2-D drawing. Callers reserve a chunk of vertices (and indices),
// write it in place, and the buffer queues one draw per chunk, merging
// consecutive chunks of the same list primitive into one call; flush draws
// the queue. Its ranges keep their data in heap memory, so the draws read
// client arrays; the draw context's ranges may be GL buffers. Main thread
// only (it uses that thread's binding caches).
// [SECTION] append-only ranges
// [SECTION] the streaming buffer
#pragma once

#include "OGL_buffer_binding.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] append-only ranges
// The GL side of a range kept in a buffer object: maps bytes [offset,
// offset + length) for writing (the whole storage orphaned when offset is
// 0, unsynchronised otherwise: only bytes no queued draw reads are handed
// out); null when the driver refused. Unmap hands the first written bytes
// to GL. The buffer must be bound to target.
void* OGL_map_stream_range(unsigned target, int offset, int length);
void OGL_unmap_stream_range(unsigned target, int written);

// Hands out consecutive blocks of its storage until it is full; the owner
// sets used back to 0 to start over once everything handed out is drawn.
// The storage is a heap block (buffer_name 0) or a GL buffer object that is
// mapped while a region is open (storage null).
template <class T, void (*Bind)(GLuint)>
struct OGL_buffer_range {
    OGL_buffer_range() = default;
    ~OGL_buffer_range() { std::free(storage); }   // a GL buffer goes through OGL_free_range
    OGL_buffer_range(const OGL_buffer_range&) = delete;
    OGL_buffer_range& operator=(const OGL_buffer_range&) = delete;

    unsigned target = 0;
    unsigned buffer_name = 0;   // 0: heap storage
    T* storage = nullptr;       // the heap block; null for a buffer object
    int capacity = 0;
    int used = 0;
    T* cursor = nullptr;       // null while closed
    T* region_end = nullptr;
    int open_offset = 0;       // bytes
    int open_length = 0;

    // Element offset of n fresh elements, their address through out; -1 when
    // fewer than n are left or the buffer could not be mapped (nothing
    // changes, out untouched).
    int get_memory(int n, T** out)
    {
        if (n < 0 || capacity - used < n) return -1;
        if (!cursor && !open()) return -1;
        *out = cursor;
        cursor += n;
        const int at = used;
        used += n;
        return at;
    }
    // Gives back the last n elements handed out.
    void put_back(int n)
    {
        used -= n;
        if (cursor) cursor -= n;
    }
    // Closes the open region; a buffer object gets what was written and is
    // unmapped. used stays where it is.
    void flush()
    {
        if (!cursor) return;
        if (buffer_name) {
            Bind(buffer_name);
            OGL_unmap_stream_range(target, used * int(sizeof(T)) - open_offset);
        }
        cursor = region_end = nullptr;
        open_offset = open_length = 0;
    }
    void bind() const { Bind(buffer_name); }
    // What a draw call takes for element i: its address in the heap block,
    // or its byte offset in the bound buffer.
    const T* address_of(int i) const
    {
        if (buffer_name) return reinterpret_cast<const T*>(uintptr_t(i) * sizeof(T));
        return storage + i;
    }

private:
    bool open()
    {
        const int offset = used * int(sizeof(T)), length = (capacity - used) * int(sizeof(T));
        T* at = storage + used;
        if (buffer_name) {
            Bind(buffer_name);
            at = static_cast<T*>(OGL_map_stream_range(target, offset, length));
            if (!at) return false;
        }
        open_offset = offset;
        open_length = length;
        cursor = at;
        region_end = at + (capacity - used);
        return true;
    }
};

typedef OGL_buffer_range<float, OGL_bind_vbo> OGL_vertex_range;
typedef OGL_buffer_range<unsigned, OGL_bind_vbo_ind> OGL_index_range;

// Where a range keeps its elements.
enum ogl_range_storage { ogl_range_heap = 0, ogl_range_gl_buffer = 1 };

// Ranges of capacity elements: in heap memory from malloc_retry, or in a new
// GL buffer object given its storage (GL_STREAM_DRAW) through the calling
// thread's binding cache.
std::unique_ptr<OGL_vertex_range> OGL_make_vertex_range(int capacity, ogl_range_storage where = ogl_range_heap);
std::unique_ptr<OGL_index_range> OGL_make_index_range(int capacity, ogl_range_storage where = ogl_range_heap);
// Releases the range and nulls the pointer: a mapped buffer is unmapped, a
// cached binding of its target goes back to 0 and the buffer is deleted.
// Without a GL record on the thread GL is not touched (the buffer went with
// its context). Null is fine.
void OGL_free_range(std::unique_ptr<OGL_vertex_range>& r);
void OGL_free_range(std::unique_ptr<OGL_index_range>& r);

// ---------------------------------------------------------------------------
// [SECTION] the streaming buffer
// g_vbo's size from start-up: 32768 floats of vertices, 8192 indices.
constexpr int OGL_vbo_vertex_bytes = 131072;
constexpr int OGL_vbo_index_bytes = 32768;

struct draw_call_t {
    unsigned mode;
    int vert_count;
    int index_count;   // 0: not indexed
    int first;         // first vertex, or first element of the index array
};

class OGL_sub_vbo {
public:
    OGL_sub_vbo();
    ~OGL_sub_vbo();
    OGL_sub_vbo(const OGL_sub_vbo&) = delete;
    OGL_sub_vbo& operator=(const OGL_sub_vbo&) = delete;

    void init(int vertex_bytes, int index_bytes);
    // The interleaved float layout of the vertices; a change draws what is
    // queued and starts both ranges over.
    void set_format(int p, int n, int c, int t, int u);

    // Reserve n vertices (and m indices). A request that cannot fit even in
    // the empty buffer (or with no storage or format) is refused: -1 and null
    // pointers, nothing queued. Otherwise get_chunk returns the vertex number
    // of the chunk and get_chunk_indexed the value to add to its indices.
    int get_chunk(unsigned mode, int n, float** out);
    int get_chunk_indexed(unsigned mode, int n, int m, float** vout, unsigned** iout);
    // Give back what the caller did not write of the last chunk.
    void put_back_chunk(int n);
    void put_back_chunk_indexed(int n, int m);

    void flush();
    void kill();

    int avail_vertices() const;
    int avail_indices() const;
    int max_vertices() const;
    int max_indices() const;
    int avail_shapes(int k) const;

    const std::vector<draw_call_t>& queued() const { return calls; }

private:
    void restart();

    std::vector<draw_call_t> calls;
    std::unique_ptr<OGL_vertex_range> vbuf;
    std::unique_ptr<OGL_index_range> ibuf;
    int stride = 0;
    int n_pos = 0, n_normal = 0, n_color = 0, n_tex0 = 0, n_tex1 = 0;
    void* layout_mark = this;
};

extern OGL_sub_vbo g_vbo;
