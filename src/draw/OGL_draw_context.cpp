/*
 * Collects drawing as a list of commands and plays it back later. get_chunk and get_chunk_indexed
 * hand out room in two streams and record a draw; textures, colours and matrix changes are
 * recorded between the draws, while strings wait in layers. flush_internal plays the commands in
 * order, then draws the text on top. init must come before the first chunk, and a chunk has to be
 * filled before the next call that may flush. The last texture, colour and scissor are remembered
 * so that repeats are skipped.
 */
#include "OGL_draw_context.h"

#include "OGL_2d.h"
#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_font.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "OGL_transform.h"
#include "TEX_obj.h"
#include "ZAZOVO_alert.h"
#include "colr.h"
#include "tman.h"

#include <GL/glx.h>

#include <algorithm>
#include <cstring>
#include <tuple>

OGL_draw_context g_draw_context;

namespace {

// Two for the position and two for the texture coordinate, matching the attribute pointers
// play_commands sets. Colour is not in the stream: it travels as a command.
constexpr int k_floats_per_vertex = 4;
constexpr int k_matrix_changed = 0x8;

ctx_cmd draw_cmd(int kind, unsigned mode, int count, int first)
{
    ctx_cmd c;
    c.kind = kind;
    c.i[0] = int(mode);
    c.i[1] = count;
    c.i[2] = first;
    return c;
}

void send_color(OGL_context* gl, const float rgba[4])
{
    // cur_color has to follow the attribute, because draw_text reads it to put the colour back
    // after the fonts.
    std::copy(rgba, rgba + 4, gl->cur_color);
    glExt.glVertexAttrib4fv(2, rgba);
}

// At the process's end the window and its context are gone while the
// thread's state record lives on: only the driver can tell.
bool gl_is_current()
{
    return glXGetCurrentContext() != nullptr;
}

} // namespace

bool font_choice_t::operator<(const font_choice_t& o) const
{
    // Strings with equal keys share one run of the font, and the runs follow key order, not call
    // order. Text that must lie over other text needs a higher layer.
    return std::tie(font, slot, alpha, second_slot) < std::tie(o.font, o.slot, o.alpha, o.second_slot);
}

// ---------------------------------------------------------------------------
// life

OGL_draw_context::OGL_draw_context()
{
    layers.reserve(2);
}

OGL_draw_context::~OGL_draw_context()
{
    kill();
}

void OGL_draw_context::init(int vertex_bytes, int index_bytes)
{
    kill();
    gl_ctx = OGL_current_ctx();
    const ogl_range_storage where = glExt.map_range_avail && gl_ctx ? ogl_range_gl_buffer : ogl_range_heap;
    // Bytes become 4-byte elements: 65536 vertex bytes are 16384 floats, room for 4096 vertices
    // between restarts.
    vbo_range = OGL_make_vertex_range(vertex_bytes / 4, where);
    idx_range = OGL_make_index_range(index_bytes / 4, where);
    // new storage: attribute pointers set for the old one are stale
    if (gl_ctx && gl_ctx->attrib_owner == this) gl_ctx->attrib_owner = nullptr;
    set_invalid_state_cache();
}

void OGL_draw_context::kill()
{
    if (gl_ctx && gl_is_current()) {
        // Waiting draws refer to places in the two ranges, so they are played before the ranges
        // are freed.
        flush_internal(true, true);
        if (gl_ctx->attrib_owner == this) gl_ctx->attrib_owner = nullptr;
    } else {
        cmds.clear();
        layers.clear();
        set_invalid_state_cache();
        // the buffers went with their context: only the records go
        if (vbo_range) vbo_range->buffer_name = 0;
        if (idx_range) idx_range->buffer_name = 0;
    }
    OGL_free_range(vbo_range);
    OGL_free_range(idx_range);
}

// ---------------------------------------------------------------------------
// state

void OGL_draw_context::set_invalid_state_cache()
{
    // Values that ordinary settings do not match: -1 is neither scissor state, and no usual colour
    // has four components of -1, so the next setting of each goes through.
    scissor_state = -1;
    last_tex = nullptr;
    std::fill(last_color, last_color + 4, -1.0f);
}

void OGL_draw_context::start_using_ctx()
{
    if (depth_testing)
        OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_on, ogl_deW_off);
    else
        OGL_setstate_HALDENBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
}

void OGL_draw_context::stop_using_ctx()
{
    flush_internal(true, true);
}

void OGL_draw_context::flush_layers_if_needed()
{
    if (!layers.empty()) flush_internal(true, false);
}

void OGL_draw_context::set_texture(TEX_obj* tex)
{
    // Only the pointer is recorded, so the texture must live until the playback. A null one is
    // dropped and the texture set before stays in force.
    if (!rel_assert(tex != nullptr)) return;
    if (tex == last_tex) return;
    last_tex = tex;
    ctx_cmd c;
    c.kind = cmd_texture;
    c.tex = tex;
    cmds.push_back(c);
}

void OGL_draw_context::set_color(float r, float g, float b, float a)
{
    const float rgba[4] = {r, g, b, a};
    set_color(rgba);
}

void OGL_draw_context::set_color(const float rgba[4])
{
    if (std::equal(rgba, rgba + 4, last_color)) return;
    std::copy(rgba, rgba + 4, last_color);
    ctx_cmd c;
    c.kind = cmd_color;
    std::copy(rgba, rgba + 4, c.f);
    cmds.push_back(c);
}

void OGL_draw_context::set_color(int slot, float alpha)
{
    float rgb[3];
    col_resolve(slot, rgb);
    set_color(rgb[0], rgb[1], rgb[2], alpha);
}

void OGL_draw_context::set_depth_testing(int on)
{
    if (on == depth_testing) return;
    // Commands and strings do not record the depth setting, so whatever is waiting has to be drawn
    // under the old one first. The scissor setters flush for the same reason.
    flush_internal(true, false);
    depth_testing = on;
    start_using_ctx();
}

void OGL_draw_context::set_scissors_mv(float x, float y, float width, float height)
{
    const float r[4] = {x, y, width, height};
    if (scissor_state == 1 && std::equal(r, r + 4, scissor_rect)) return;
    flush_internal(true, false);
    OGL_scissors_mv(x, y, width, height);
    scissor_state = 1;
    std::copy(r, r + 4, scissor_rect);
}

void OGL_draw_context::set_scissors_none()
{
    if (scissor_state == 0) return;
    flush_internal(true, false);
    OGL_scissors_end();
    scissor_state = 0;
}

// ---------------------------------------------------------------------------
// reserving room

// Restarts both streams when the request does not fit what is left; false
// when it cannot fit even empty streams.
bool OGL_draw_context::make_room(int floats, int indices)
{
    if (!gl_ctx || !vbo_range || !idx_range || floats <= 0 || indices < 0) return false;
    if (floats > vbo_range->capacity || indices > idx_range->capacity) return false;
    // Compared as room left, so no sum can overflow. With 16384 floats and 16000 used, 100
    // vertices need 400 but only 384 are left: the recorded draws are played and both streams
    // restart. Neither may restart while recorded draws still refer to it.
    if (vbo_range->capacity - vbo_range->used < floats || idx_range->capacity - idx_range->used < indices) {
        flush_internal(false, false);   // the geometry so far; queued text stays on top of the batch
        vbo_range->used = 0;
        idx_range->used = 0;
    }
    return true;
}

// Each draw plays back under the matrix that was current when its room
// was reserved.
void OGL_draw_context::note_matrix()
{
    if (!(gl_ctx->dirty_flags & k_matrix_changed)) return;
    gl_ctx->dirty_flags &= ~k_matrix_changed;
    ctx_cmd c;
    c.kind = cmd_matrix;
    std::copy(gl_ctx->cur_matrix, gl_ctx->cur_matrix + 16, c.f);
    cmds.push_back(c);
}

void OGL_draw_context::get_chunk(unsigned mode, int vertex_count, float** out)
{
    *out = nullptr;
    if (!make_room(k_floats_per_vertex * vertex_count, 0)) return;
    // Has to follow make_room: a flush in there empties the command list and may mark the matrix
    // changed, and the record must land in the new list.
    note_matrix();
    const int at = vbo_range->get_memory(k_floats_per_vertex * vertex_count, out);
    if (at < 0) return;   // the driver would not map the stream
    // The stream offset is in floats and the draw wants vertices: offset 400 is vertex 100. The
    // command is recorded before the caller has written the vertices.
    cmds.push_back(draw_cmd(cmd_draw_arrays, mode, vertex_count, at / k_floats_per_vertex));
}

unsigned OGL_draw_context::get_chunk_indexed(unsigned mode, int vertex_count, int index_count, float** out_vertices,
                                             unsigned** out_indices)
{
    *out_vertices = nullptr;
    *out_indices = nullptr;
    if (index_count <= 0 || !make_room(k_floats_per_vertex * vertex_count, index_count)) return 0;
    note_matrix();
    const int at = vbo_range->get_memory(k_floats_per_vertex * vertex_count, out_vertices);
    const int first_index = at < 0 ? -1 : idx_range->get_memory(index_count, out_indices);
    if (first_index < 0) {   // the driver would not map a stream
        // Without this, a failed index request would leave unused vertices in the stream.
        if (at >= 0) vbo_range->put_back(k_floats_per_vertex * vertex_count);
        *out_vertices = nullptr;
        *out_indices = nullptr;
        return 0;
    }
    cmds.push_back(draw_cmd(cmd_draw_elements, mode, index_count, first_index));
    // The caller adds this to each of its indices, as the draw command carries no base vertex:
    // offset 400 returns 100, so a first triangle is 100, 101, 102. Since 0 is also a valid base,
    // only the null pointers show failure.
    return unsigned(at / k_floats_per_vertex);
}

// ---------------------------------------------------------------------------
// text

void OGL_draw_context::draw_string(int layer, OGL_font* font, int slot, int second_slot, float x, float y,
                                   const unsigned char* begin, const unsigned char* end, float advance, float wrap,
                                   just_t just, float alpha)
{
    if (!begin || begin == end || *begin == 0 || layer < 0) return;
    if (!end) end = begin + std::strlen(reinterpret_cast<const char*>(begin));
    if (size_t(layer) >= layers.size()) layers.resize(size_t(layer) + 1);
    font_call_t call;
    call.x = x;
    call.y = y;
    call.advance = advance;
    call.wrap = wrap;
    call.just = just;
    // The text is copied, so the caller's buffer may change before the flush.
    call.text.assign(reinterpret_cast<const char*>(begin), size_t(end - begin));
    layers[size_t(layer)][font_choice_t{font, slot, alpha, second_slot}].push_back(std::move(call));
}

void OGL_draw_context::draw_text()
{
    float saved_color[4];
    std::copy(gl_ctx->cur_color, gl_ctx->cur_color + 4, saved_color);
    for (const auto& layer : layers) {
        for (const auto& [key, calls] : layer) {
            key.font->begin_multi_draw_range(key.slot, key.second_slot, key.alpha, 0);
            for (const font_call_t& c : calls) {
                const auto* b = reinterpret_cast<const unsigned char*>(c.text.data());
                key.font->draw_range(key.slot, key.second_slot, c.x, c.y, b, b + c.text.size(), c.advance, c.wrap,
                                     c.just, key.alpha);
            }
            key.font->end_multi_draw_range();
        }
    }
    layers.clear();
    // Drawing text may leave other state, colour and texture behind, while last_color and last_tex
    // still hold the old values. Without restoring them, a set_color equal to last_color would be
    // skipped and the next shape would take the font's colour.
    start_using_ctx();
    send_color(gl_ctx, saved_color);
    if (last_tex) last_tex->bind(0);
}

// ---------------------------------------------------------------------------
// playback

void OGL_draw_context::play_commands()
{
    vbo_range->flush();
    idx_range->flush();
    vbo_range->bind();
    idx_range->bind();
    // The pointers are set again only when this context no longer owns them, for example after
    // OGL_DrawArraysVT has cleared the owner.
    if (gl_ctx->attrib_owner != this) {
        gl_ctx->attrib_owner = this;
        OGL_set_pointers_uncached(gl_ctx, vbo_range->storage, 2, 0, 0, 2, 0);
    }
    // Playing a matrix back makes it current; the caller's own current
    // matrix (perhaps changed since its last chunk) comes back afterwards.
    float caller_matrix[16];
    std::copy(gl_ctx->cur_matrix, gl_ctx->cur_matrix + 16, caller_matrix);
    bool matrix_played = false;
    for (const ctx_cmd& c : cmds) {
        switch (c.kind) {
        case cmd_texture:
            c.tex->bind(0);
            break;
        case cmd_color:
            send_color(gl_ctx, c.f);
            break;
        case cmd_matrix:
            OGL_LoadMatrixf(c.f);
            matrix_played = true;
            break;
        case cmd_draw_arrays:
            OGL_DrawArrays(GLenum(c.i[0]), c.i[2], c.i[1]);
            break;
        case cmd_draw_elements:
            OGL_DrawElements(GLenum(c.i[0]), c.i[1], GL_UNSIGNED_INT, idx_range->address_of(c.i[2]));
            break;
        default:
            break;
        }
    }
    cmds.clear();
    if (matrix_played) OGL_LoadMatrixf(caller_matrix);   // marks it changed: the next chunk records it
}

// Geometry goes before text. With text false the strings keep waiting, as a stream restart in
// mid-batch needs; forget true is for the end of use, after which other code may change the GL
// state and the caches would be wrong.
void OGL_draw_context::flush_internal(bool text, bool forget)
{
    if (!gl_ctx) {   // never given a thread: nothing can be drawn
        cmds.clear();
        layers.clear();
    }
    if (!cmds.empty()) {
        if (vbo_range && idx_range)
            play_commands();
        else
            cmds.clear();
    }
    if (text && !layers.empty()) draw_text();
    if (forget) set_invalid_state_cache();
}

// ---------------------------------------------------------------------------
// shapes

namespace {

void rounded_into(OGL_draw_context* ctx, const int rect[4], int radius, int slot, float alpha, unsigned mode,
                  bool clamp)
{
    // Recorded ahead of the chunk, because playback follows the order of the list.
    ctx->set_texture(tman.fetch_ref(2));
    ctx->set_color(slot, alpha);
    float* p = nullptr;
    ctx->get_chunk(mode, OGL_rounded_points, &p);
    if (!p) return;
    // The outline writes only two of each vertex's four floats. The other two would keep whatever
    // the stream held; at 0, every vertex samples the texture at (0, 0).
    std::fill(p, p + k_floats_per_vertex * OGL_rounded_points, 0.0f);
    OGL_rounded_outline(rect, radius, clamp, p, k_floats_per_vertex);
}

} // namespace

void OGL_draw_rounded_box(OGL_draw_context* ctx, const int rect[4], int radius, int slot, float alpha)
{
    rounded_into(ctx, rect, radius, slot, alpha, GL_TRIANGLE_FAN, false);
}

void OGL_draw_rounded_border(OGL_draw_context* ctx, const int rect[4], int radius, int slot, float alpha)
{
    rounded_into(ctx, rect, radius, slot, alpha, GL_LINE_LOOP, true);
}
