/*
 * Collects quads in a mapped vertex buffer and draws them as indexed triangles. begin maps
 * storage, flush draws what has gathered and maps anew, and end draws the rest; both unmap first,
 * because GL must not draw from a mapped buffer. If mapping fails, cur points into scratch memory
 * so the caller can keep writing, and draw drops those quads.
 */
#include "OGL_quad_stream.h"

#include "OGL_buffer_binding.h"
#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "UTL_log.h"

#include <cstdint>

OGL_quad_stream::OGL_quad_stream()
{
    glExt.glGenBuffers(1, &vbo);
    glExt.glGenBuffers(1, &ibo);
    OGL_bind_vbo_ind(ibo);
    glExt.glBufferData(GL_ELEMENT_ARRAY_BUFFER, k_index_bytes, nullptr, GL_STATIC_DRAW);
    auto* idx = static_cast<uint16_t*>(glExt.glMapBuffer(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY));
    if (idx) {
        for (int q = 0; q < k_max_quads; ++q) {
            // Quad 1 gets indices 4 5 6 and 4 6 7; the last vertex, 4095, fits 16 bits.
            const auto v = uint16_t(4 * q);
            uint16_t* p = idx + 6 * q;
            p[0] = v; p[1] = uint16_t(v + 1); p[2] = uint16_t(v + 2);
            p[3] = v; p[4] = uint16_t(v + 2); p[5] = uint16_t(v + 3);
        }
        // Unmapping can report that the contents were lost, and then drawing stays disabled.
        indices_ok_ = glExt.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER) == GL_TRUE;
    } else {
        map_failed();
    }
    OGL_bind_vbo_ind(0);
}

OGL_quad_stream::~OGL_quad_stream()
{
    OGL_context* ctx = OGL_current_ctx();
    if (!ctx) return;   // outlived its context (the process's end): the names went with it
    OGL_unbind_buffers();
    // Otherwise a later stream at the same address would pass for the owner and skip setting its
    // pointers.
    if (ctx->attrib_owner == this) ctx->attrib_owner = nullptr;
    glExt.glDeleteBuffers(1, &vbo);
    glExt.glDeleteBuffers(1, &ibo);
}

void OGL_quad_stream::map_failed()
{
    if (failure_logged_) return;
    failure_logged_ = true;
    halden_log_write(halden_log_error, "OGL", "quad stream: glMapBuffer failed; its quads are not drawn");
}

void OGL_quad_stream::map_fresh()
{
    OGL_bind_vbo(vbo);
    glExt.glBufferData(GL_ARRAY_BUFFER, k_vertex_bytes, nullptr, GL_STREAM_DRAW);
    cur = static_cast<float*>(glExt.glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY));
    scratch_in_use_ = !cur;
    if (cur) return;
    map_failed();
    // A whole stream's worth, so callers that flush at the limit stay inside.
    scratch_.resize(k_vertex_bytes / sizeof(float));
    cur = scratch_.data();
}

float* OGL_quad_stream::begin()
{
    map_fresh();
    quad_count = 0;
    return cur;
}

void OGL_quad_stream::draw()
{
    if (quad_count && !scratch_in_use_ && indices_ok_) {
        // The vertex buffer must be bound before the attribute pointers are set, since they refer
        // to the buffer bound at that moment.
        OGL_bind_vbo(vbo);
        OGL_bind_vbo_ind(ibo);
        OGL_context* ctx = OGL_current_ctx();
        if (ctx->attrib_owner != this) {
            ctx->attrib_owner = this;
            OGL_set_pointers_uncached(ctx, nullptr, 2, 0, 0, 2, 0);
        }
        OGL_DrawElements(GL_TRIANGLES, quad_count * 6, GL_UNSIGNED_SHORT, nullptr);
    }
    quad_count = 0;
}

void OGL_quad_stream::flush()
{
    OGL_bind_vbo(vbo);
    if (!scratch_in_use_) glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
    draw();
    // cur now points to new storage, so a copy of the old pointer must not be used.
    map_fresh();
}

void OGL_quad_stream::end()
{
    OGL_bind_vbo(vbo);
    if (!scratch_in_use_ && cur) glExt.glUnmapBuffer(GL_ARRAY_BUFFER);
    draw();
    scratch_in_use_ = false;
    cur = nullptr;
}
