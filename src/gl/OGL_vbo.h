// OGL_vbo: GL buffers for geometry outside the immediate-mode stream.
// OGL_vbo holds interleaved float vertices drawn with glDrawArrays,
// OGL_indexed_vbo adds a buffer of 32-bit indices, and OGL_vertex_stream
// appends fixed-size records into batches (memory or GL buffers) that are
// drawn as vertices or used as per-instance rows for an indexed mesh.
// All of them use the calling thread's binding caches.
// [SECTION] single buffers
// [SECTION] the vertex stream
#pragma once

#include <GL/gl.h>

#include <cstdint>

// ---------------------------------------------------------------------------
// [SECTION] single buffers
enum ogl_vbo_type { ogl_vbo_static = 0, ogl_vbo_stream = 1 };

class OGL_vbo {
public:
    OGL_vbo(ogl_vbo_type type, int pos, int normal, int color, int tex1, int tex2);
    ~OGL_vbo();
    OGL_vbo(const OGL_vbo&) = delete;
    OGL_vbo& operator=(const OGL_vbo&) = delete;

    // Room for n vertices; vertex i of an attribute is at its pointer +
    // i * floats_per_vertex. A failed mapping gives null pointers; call
    // end_specify_verts all the same.
    void begin_specify_verts(int n, float** pos, float** normal, float** color, float** tex1, float** tex2);
    void end_specify_verts();
    void setup_for_draw();
    void draw(GLenum mode, int first, int count);

    int pos_count, normal_count, color_count, tex1_count, tex2_count;
    int floats_per_vertex;
    ogl_vbo_type type;
    uint32_t vbo = 0;
};

class OGL_indexed_vbo {
public:
    OGL_indexed_vbo(ogl_vbo_type vertex_type, ogl_vbo_type index_type, int pos, int normal, int color,
                    int tex1, int tex2);
    ~OGL_indexed_vbo();
    OGL_indexed_vbo(const OGL_indexed_vbo&) = delete;
    OGL_indexed_vbo& operator=(const OGL_indexed_vbo&) = delete;

    void begin_specify_verts(int n, float** pos, float** normal, float** color, float** tex1, float** tex2);
    void end_specify_verts();
    void begin_specify_indices(int m, uint32_t** out);
    void end_specify_indices();
    void setup_for_draw();
    void draw(GLenum mode, int first, int count);   // indices first .. first + count - 1

    int pos_count, normal_count, color_count, tex1_count, tex2_count;
    int floats_per_vertex;
    ogl_vbo_type vertex_type, index_type;
    uint32_t vertex_vbo = 0, index_vbo = 0;
};

// ---------------------------------------------------------------------------
// [SECTION] the vertex stream
enum stream_storage_option { stream_storage_mem = 0, stream_storage_dynamic = 1, stream_storage_static = 2 };

struct stream_batch_t {
    stream_batch_t* next;
    int32_t filled;
    uint32_t vbo;   // GL storage
    float* data() { return reinterpret_cast<float*>(this + 1); }   // memory storage
};

// Constant attributes 3 to 5 back to the identity rows after per-record draws.
void OGL_set_identity_instance_rows();

extern int g_use_mbr;   // "vbo_stream/use_mbr"; this build has no mapped-range path

class OGL_vertex_stream {
public:
    OGL_vertex_stream(int floats_per_record, int records_per_batch, stream_storage_option storage);
    ~OGL_vertex_stream();
    OGL_vertex_stream(const OGL_vertex_stream&) = delete;
    OGL_vertex_stream& operator=(const OGL_vertex_stream&) = delete;

    // Room for the next record; null, with nothing counted, when a GL batch
    // could not be mapped.
    float* fill();
    int count() const { return record_count; }
    void open_batch();
    void close_batch();
    void plot_all(GLenum mode);
    // Draws the caller's bound indexed mesh once per record (rows of 4
    // floats at 0, 4 and 8 as attributes 3 to 5).
    void plot_instances(GLenum mode, int index_count, GLenum index_type, const void* indices);
    void bind_first_batch();
    void reset();

    int pos_count = 3;
    int normal_marker = -1, color_marker = -1, tex1_marker = -1, tex2_marker = -1;
    int floats_per_record;
    int records_per_batch;
    stream_storage_option storage;
    stream_batch_t* free_batches = nullptr;
    stream_batch_t* full_batches = nullptr;
    stream_batch_t* current_batch = nullptr;
    int record_count = 0;
    int records_left = 0;
    float* write_ptr = nullptr;

private:
    void bind_batch(stream_batch_t* b);
};
