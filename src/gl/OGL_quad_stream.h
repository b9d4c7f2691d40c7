// OGL_quad_stream: many textured quads with few GL calls. The caller writes
// four corners per quad (x, y, s, t each) into a mapped GL vertex buffer;
// a fixed index buffer turns every four vertices into two triangles. Each
// map orphans the buffer first, so the writer never waits for the GPU.
// Belongs to the thread whose GL context made it and uses its caches.
//
//   float* p = qs.begin();
//   ... write 16 floats at qs.cur, qs.cur += 16;
//   if (++qs.quad_count == OGL_quad_stream::k_max_quads) qs.flush();
//   qs.end();
#pragma once

#include <vector>

class OGL_quad_stream {
public:
    static constexpr int k_max_quads = 1024;
    static constexpr int k_vertex_bytes = 65536;
    static constexpr int k_index_bytes = 49152;

    OGL_quad_stream();   // needs a current GL context
    ~OGL_quad_stream();
    OGL_quad_stream(const OGL_quad_stream&) = delete;
    OGL_quad_stream& operator=(const OGL_quad_stream&) = delete;

    float* begin();
    void flush();
    void end();

    unsigned vbo = 0;
    unsigned ibo = 0;
    float* cur = nullptr;   // null while not mapped
    int quad_count = 0;

private:
    void map_fresh();
    void draw();
    void map_failed();

    // Where cur points when the driver gave no mapping: what is written
    // there is never drawn.
    std::vector<float> scratch_;
    bool scratch_in_use_ = false;
    bool indices_ok_ = false;   // without them nothing is ever drawn
    bool failure_logged_ = false;
};
