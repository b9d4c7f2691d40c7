/*
 * Describes interleaved vertex data to GL and issues draw calls after a deferred callback. The two
 * layout functions compare the optional attributes they need with the context's enabled_attribs,
 * so enables and disables are sent only on a change, and they store the new mask last. Registering
 * a different callback marks the context dirty, and the four draw wrappers settle that through
 * sync_before_draw. The calling thread needs a current context record.
 */
#include "OGL_compat.h"

#include "OGL_extensions.h"

#include <cstdint>

const char* const k_std_attr_names[13] = {
    "a_vertex",     "a_normal",    "a_color",     "a_instance_x", "a_instance_y",
    "a_instance_z", "a_instance_tint", "a_lod_fade", "a_texcoord0", "a_texcoord1",
    "a_texcoord2",  "a_texcoord3", nullptr};

namespace {

// Adds through an integer, because base may be a byte offset into a bound buffer, including 0, and
// not an address.
const void* at(const void* base, int bytes)
{
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + uintptr_t(bytes));
}

// Enables or disables an optional attribute as its bit in enabled_attribs says.
void use_attrib(OGL_context* ctx, GLuint location, int bit, bool on)
{
    // Reads the mask of the previous layout, so callers must not update enabled_attribs until
    // their last use_attrib call.
    const bool was = (ctx->enabled_attribs & bit) != 0;
    if (on && !was) glExt.glEnableVertexAttribArray(location);
    if (!on && was) glExt.glDisableVertexAttribArray(location);
}

// The pending callback, once, then the bits are clear.
void sync_before_draw(GLenum mode)
{
    OGL_context* ctx = OGL_current_ctx();
    if (!ctx->dirty_flags) return;
    if (ctx->sync_cb) ctx->sync_cb(mode, ctx->sync_cb_data);
    // Cleared after the call, so bits the callback sets while running are dropped too.
    ctx->dirty_flags = 0;
}

} // namespace

// Offsets advance through the groups in turn. With p = 3, n = 3, c = 1, t = 2, u = 0 the stride is
// 36 and the groups start at 0, 12, 24 and 28.
void OGL_set_pointers_uncached(OGL_context* ctx, const void* base, int p, int n, int c, int t, int u)
{
    const GLsizei stride = GLsizei((p + n + c + t + u) * 4);
    int offset = 0;
    glExt.glVertexAttribPointer(ogl_attr_vertex, p, GL_FLOAT, GL_FALSE, stride, base);
    offset += p * 4;
    if (n) glExt.glVertexAttribPointer(ogl_attr_normal, 3, GL_FLOAT, GL_TRUE, stride, at(base, offset));
    use_attrib(ctx, ogl_attr_normal, 0x1, n != 0);
    offset += n * 4;
    // Four bytes fill the room of one float; unnormalised, they reach the shader as 0 to 255.
    if (c == 1)
        glExt.glVertexAttribPointer(ogl_attr_color, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, at(base, offset));
    else if (c)
        glExt.glVertexAttribPointer(ogl_attr_color, c, GL_FLOAT, GL_FALSE, stride, at(base, offset));
    use_attrib(ctx, ogl_attr_color, 0x2, c != 0);
    offset += c * 4;
    if (t) glExt.glVertexAttribPointer(ogl_attr_texcoord0, t, GL_FLOAT, GL_FALSE, stride, at(base, offset));
    use_attrib(ctx, ogl_attr_texcoord0, 0x4, t != 0);
    offset += t * 4;
    if (u) glExt.glVertexAttribPointer(ogl_attr_texcoord1, u, GL_FLOAT, GL_FALSE, stride, at(base, offset));
    use_attrib(ctx, ogl_attr_texcoord1, 0x8, u != 0);
    ctx->enabled_attribs = (n ? 0x1 : 0) | (c ? 0x2 : 0) | (t ? 0x4 : 0) | (u ? 0x8 : 0);
}

void OGL_set_pointers_short_uncached(OGL_context* ctx, const void* base, int p, int n, int t)
{
    // With p = 3, n = 3, t = 2 both groups pad to 4: stride 20, normal at byte 8, texture
    // coordinate at 16.
    const int p_even = p + p % 2, n_even = n + n % 2;
    const GLsizei stride = GLsizei((p_even + n_even + t) * 2);
    glExt.glVertexAttribPointer(ogl_attr_vertex, p, GL_SHORT, GL_FALSE, stride, base);
    if (n) glExt.glVertexAttribPointer(ogl_attr_normal, 3, GL_SHORT, GL_TRUE, stride, at(base, p_even * 2));
    use_attrib(ctx, ogl_attr_normal, 0x1, n != 0);
    // This layout has no colour, so one left on by a float layout is switched off and its old
    // pointer is not read.
    use_attrib(ctx, ogl_attr_color, 0x2, false);
    if (t)
        glExt.glVertexAttribPointer(ogl_attr_texcoord0, t, GL_UNSIGNED_SHORT, GL_FALSE, stride,
                                    at(base, (p_even + n_even) * 2));
    use_attrib(ctx, ogl_attr_texcoord0, 0x4, t != 0);
    use_attrib(ctx, ogl_attr_texcoord1, 0x8, false);
    ctx->enabled_attribs = (n ? 0x1 : 0) | (t ? 0x4 : 0);
}

void OGL_set_shader_sync_cb(OGL_shader_sync_cb cb, void* data)
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->sync_cb == cb && ctx->sync_cb_data == data) return;
    ctx->sync_cb = cb;
    ctx->sync_cb_data = data;
    ctx->dirty_flags |= 0x1;
}

void OGL_DrawArrays(GLenum mode, GLint first, GLsizei count)
{
    sync_before_draw(mode);
    glExt.glDrawArrays(mode, first, count);
}

void OGL_DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    sync_before_draw(mode);
    glExt.glDrawElements(mode, count, type, indices);
}

void OGL_DrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    // One callback run serves the whole instanced draw.
    sync_before_draw(mode);
    glExt.glDrawArraysInstancedARB(mode, first, count, instances);
}

void OGL_DrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* indices,
                               GLsizei instances)
{
    sync_before_draw(mode);
    glExt.glDrawElementsInstancedARB(mode, count, type, indices, instances);
}
