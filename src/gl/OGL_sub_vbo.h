// OGL_sub_vbo: the streaming vertex and index buffer behind immediate mode
// and most 2-D drawing. Callers reserve a chunk of vertices (and indices),
// write it in place, and the buffer queues one draw per chunk, merging
// consecutive chunks of the same list primitive into one call; flush draws
// the queue. The ranges keep their data in heap memory, so the draws read
// client arrays. Main thread only (it uses that thread's binding caches).
// [SECTION] append-only ranges
// [SECTION] the streaming buffer
#pragma once

#include "OGL_context.h"

#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] append-only ranges
// Hands out consecutive blocks of its storage until it is full; the owner
// sets used back to 0 to start over once everything handed out is drawn.
template <class T, void (*Bind)(GLuint)>
struct OGL_buffer_range {
    unsigned target = 0;
    unsigned buffer_name = 0;   // 0: heap storage
    T* storage = nullptr;
    int capacity = 0;
    int used = 0;
    T* cursor = nullptr;       // null while closed
    T* region_end = nullptr;
    int open_offset = 0;       // bytes
    int open_length = 0;

    // Element offset of n fresh elements, their address through out; -1 when
    // fewer than n are left (nothing changes).
    int get_memory(int n, T** out)
    {
        if (n < 0 || capacity - used < n) return -1;
        if (!cursor) {
            open_offset = used * int(sizeof(T));
            open_length = (capacity - used) * int(sizeof(T));
            cursor = storage + used;
            region_end = storage + capacity;
        }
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
    void flush()
    {
        if (!cursor) return;
        cursor = region_end = nullptr;
        open_offset = open_length = 0;
    }
    void bind() const { Bind(buffer_name); }
};

typedef OGL_buffer_range<float, OGL_bind_vbo> OGL_vertex_range;
typedef OGL_buffer_range<unsigned, OGL_bind_vbo_ind> OGL_index_range;

// Ranges of capacity elements in heap memory (GL name 0), from malloc_retry.
OGL_vertex_range* OGL_make_vertex_range(int capacity);
OGL_index_range* OGL_make_index_range(int capacity);
// Frees the range and its storage and nulls the pointer; a GL buffer it
// holds is deleted through the current context. Null is fine.
void OGL_free_range(OGL_vertex_range*& r);
void OGL_free_range(OGL_index_range*& r);

// ---------------------------------------------------------------------------
// [SECTION] the streaming buffer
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
    OGL_vertex_range* vbuf = nullptr;
    OGL_index_range* ibuf = nullptr;
    int stride = 0;
    int n_pos = 0, n_normal = 0, n_color = 0, n_tex0 = 0, n_tex1 = 0;
    void* layout_mark = this;
};

extern OGL_sub_vbo g_vbo;
