/*
 * Records vertices and indices into chunked buffers shared by a group, then draws each list from
 * its own range of them. The order is fixed: allocate a group, allocate lists in it, add or
 * reserve commands, finish each list, finalise the group, draw, destroy. A list's flags carry its
 * vertex layout and primitive mode, and the size and offset tables turn the layout bits into byte
 * positions for both recording and drawing. The group's finished_count ties the lifetimes
 * together: xdl_finish raises it, xdl_destroy lowers it, and the group is freed when it returns to
 * 0.
 */
#include "OGL_xdl.h"

#include "OGL_buffer_binding.h"
#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_vbo.h"
#include "UTL_stat.h"
#include "UTL_source_loc.h"
#include "ZAZOVO_alert.h"

#include <cmath>

// Position takes 12 bytes, normal 12, colour 16 and each texture pair 8. Layout 5 (normal and
// first texture) is thus 12 + 12 + 8 = 32.
const int vertex_size_table[16] = {12, 24, 28, 40, 20, 32, 36, 48, 20, 32, 36, 48, 28, 40, 44, 56};
const int vertex_offset_table[16] = {};
// For an attribute the layout lacks, these tables give the place it would have had, which belongs
// to the next attribute or lies past the vertex. Such an entry must not be written through.
const int normal_offset_table[16] = {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
const int color_offset_table[16] = {12, 24, 12, 24, 12, 24, 12, 24, 12, 24, 12, 24, 12, 24, 12, 24};
const int tex1_offset_table[16] = {12, 24, 28, 40, 12, 24, 28, 40, 12, 24, 28, 40, 12, 24, 28, 40};
const int tex2_offset_table[16] = {12, 24, 28, 40, 20, 32, 36, 48, 12, 24, 28, 40, 20, 32, 36, 48};

// Set by xdl_set_instance and kept until its next call; xdl_draw_instanced takes its mesh from
// these two.
int xdl_prim_type = 0;
int xdl_instance_mesh_count = 0;

UTL_stat xdl_stat_num_draw("xdl/num_xdl_draw", stat_type_per_frame, 0.0f);
UTL_stat xdl_stat_num_vert("xdl/num_xdl_vert", stat_type_per_frame, 0.0f);
UTL_stat xdl_stat_num_inst("xdl/num_xdl_inst", stat_type_per_frame, 0.0f);
UTL_stat xdl_stat_num_xdl("xdl/num_xdl", stat_type_total, 0.0f);
UTL_stat xdl_stat_num_group("xdl/num_xdl_group", stat_type_total, 0.0f);
UTL_stat xdl_stat_num_group_map("xdl/num_xdl_group_map", stat_type_total, 0.0f);
UTL_stat xdl_stat_geo_bytes[3] = {{"xdl/geo_bytes_sys", stat_type_size_time, 0.0f},
                           {"xdl/geo_bytes_agp", stat_type_size_time, 0.0f},
                           {"xdl/geo_bytes_vram", stat_type_size_time, 0.0f}};
UTL_stat xdl_stat_idx_bytes[3] = {{"xdl/idx_bytes_sys", stat_type_size_time, 0.0f},
                           {"xdl/idx_bytes_agp", stat_type_size_time, 0.0f},
                           {"xdl/idx_bytes_vram", stat_type_size_time, 0.0f}};
UTL_stat xdl_stat_always_vram("xdl/always_use_vram", stat_type_setting, 0.0f);

namespace {

int layout(const xdl* l) { return l->flags & 15; }
int vsize(const xdl* l) { return vertex_size_table[layout(l)]; }

// The vertices of n in the layout's order, from one array per attribute;
// with stride (floats) every array steps by it, else by its own size.
void append_vertices(xdl* l, int n, const float* pos, const float* normal, const float* color,
                     const float* tex1, const float* tex2, int stride)
{
    const int f = l->flags;
    auto put = [&](const float*& src, int count) {
        for (int k = 0; k < count; ++k) chunky_append(l->vertex_sub, src[k]);
        src += stride ? stride : count;
    };
    for (int i = 0; i < n; ++i) {
        put(pos, 3);
        // An attribute missing from the flags is never read, so its pointer may be null.
        if (f & xdl_has_normal) put(normal, 3);
        if (f & xdl_has_color) put(color, 4);
        if (f & xdl_has_tex1) put(tex1, 2);
        if (f & xdl_has_tex2) put(tex2, 2);
    }
}

void index3(subregion_t* s, uint32_t a, uint32_t b, uint32_t c)
{
    chunky_append(s, a);
    chunky_append(s, b);
    chunky_append(s, c);
}

void bind_group(const xdl_group* g)
{
    OGL_bind_vbo(g->vertex_buffer.vbo);
    OGL_bind_vbo_ind(g->index_buffer.vbo);
}

void free_group(xdl_group* g)
{
    xdl_stat_num_group.value -= 1;
    delete g;   // the index buffer goes first, then the vertex buffer
}

} // namespace

xdl_group* xdl_allocate_group(xdl_storage_option storage)
{
    auto* g = new xdl_group;
    g->storage = storage;
    xdl_stat_num_group.value += 1;
    return g;
}

xdl* xdl_allocate(xdl_group* group, int mode, int normal, int color, int tex1, int tex2, int no_index)
{
    auto* l = new xdl;
    l->group = group;
    // GL_TRIANGLES (4) with normals and a first texture packs to 0x405. The flags must be set
    // before the subregions are made, since vsize reads the layout from them.
    l->flags = (normal ? xdl_has_normal : 0) | (color ? xdl_has_color : 0) | (tex1 ? xdl_has_tex1 : 0) |
               (tex2 ? xdl_has_tex2 : 0) | (no_index ? xdl_no_index : 0) | ((mode & 0xff) << 8);
    l->vertex_sub = group->vertex_buffer.new_subregion(&l->vertex_offset, &l->vertex_bytes, vsize(l));
    l->index_sub = group->index_buffer.new_subregion(&l->index_offset, &l->index_bytes, 0);
    xdl_stat_num_xdl.value += 1;
    return l;
}

void xdl_reserve_command(xdl* l, int n, int m, float** pos, float** normal, float** color, float** tex1,
                         float** tex2, uint32_t** indices, int* base_vertex, int* stride_floats)
{
    if (indices) {
        // The number of vertices recorded before this command. The caller writes its indices raw
        // and must add this base itself, so it is read before vertex_count grows below.
        if (base_vertex) *base_vertex = l->vertex_count;
        *indices = m > 0 ? static_cast<uint32_t*>(chunky_reserve(l->index_sub, m * 4)) : nullptr;
    }
    const int lay = layout(l);
    if (stride_floats) *stride_floats = vertex_size_table[lay] / 4;
    if (n > 0) {
        // One interleaved block for all n vertices: each returned pointer starts at its attribute
        // in the first vertex and has to be stepped by stride_floats. With n at 0 the pointers are
        // left as they were.
        auto* block = static_cast<unsigned char*>(chunky_reserve(l->vertex_sub, n * vertex_size_table[lay]));
        auto at = [block](int off) { return reinterpret_cast<float*>(block + off); };
        if (pos) *pos = at(0);
        if (normal) *normal = at(normal_offset_table[lay]);
        if (color) *color = at(color_offset_table[lay]);
        if (tex1) *tex1 = at(tex1_offset_table[lay]);
        if (tex2) *tex2 = at(tex2_offset_table[lay]);
    }
    // Counted before the caller has written anything, so all n reserved vertices have to be filled
    // in.
    l->vertex_count += n;
}

void xdl_add_command(xdl* l, int mode, int n, const float* pos, const float* normal, const float* color,
                     const float* tex1, const float* tex2)
{
    // Indices are relative to the whole list, so every command is shifted by the vertices already
    // there.
    const uint32_t c = uint32_t(l->vertex_count);
    subregion_t* s = l->index_sub;
    switch (mode) {
    case GL_POINTS:
    case GL_LINES:
    case GL_TRIANGLES:
    case GL_QUADS:
        // A list without indices records only its vertices and leaves vertex_count alone; xdl_draw
        // works out its count from vertex_bytes.
        if (l->flags & xdl_no_index) break;
        for (int i = 0; i < n; ++i) chunky_append(s, c + uint32_t(i));
        if (n >= 1) l->vertex_count += n;
        break;
    case GL_LINE_STRIP:
        // Four points give the pairs 0 1, 1 2, 2 3. xdl_draw uses the mode given at allocation,
        // not this one, so the list must have been allocated as GL_LINES.
        for (int i = 1; i < n; ++i) {
            chunky_append(s, c + uint32_t(i) - 1);
            chunky_append(s, c + uint32_t(i));
        }
        l->vertex_count += n;
        break;
    case GL_TRIANGLE_STRIP:
        // Every second triangle swaps its last two corners to keep the winding of the strip: four
        // vertices give 0 1 2 and 1 3 2. Without the swap, face culling would drop half of them.
        for (uint32_t j = 2; int(j) < n; ++j) {
            if (j % 2 == 0)
                index3(s, c + j - 2, c + j - 1, c + j);
            else
                index3(s, c + j - 2, c + j, c + j - 1);
        }
        l->vertex_count += n;
        break;
    case GL_TRIANGLE_FAN:
        // Five vertices give 0 1 2, 0 2 3 and 0 3 4, all around the first one.
        for (uint32_t j = 2; int(j) < n; ++j) index3(s, c, c + j - 1, c + j);
        l->vertex_count += n;
        break;
    case GL_QUAD_STRIP:
        // Six vertices give the quads 0 1 3 2 and 2 3 5 4; the last pair is crossed because a
        // strip zigzags while a quad goes round its edge. An odd vertex at the end adds no quad.
        for (uint32_t j = 3; int(j) < n; j += 2) {
            index3(s, c + j - 3, c + j - 2, c + j);
            chunky_append(s, c + j - 1);
        }
        l->vertex_count += n;
        break;
    default:
        ZAZOVO_alert("Polygon or unknown command in XDL.", "", "", "", ZAZOVO_alert_assert, UTL_SOURCE_HERE);
        // Leaves before any vertex is appended, so a rejected command changes nothing in the list.
        return;
    }
    append_vertices(l, n, pos, normal, color, tex1, tex2, 0);
}

void xdl_add_command_indexed(xdl* l, int mode, int n, int m, const float* pos, const float* normal,
                             const float* color, const float* tex1, const float* tex2,
                             const uint32_t* indices, int stride)
{
    if (mode != GL_POINTS && mode != GL_LINES && mode != GL_TRIANGLES && mode != GL_QUADS) {
        ZAZOVO_alert("Polygon or stripped primitive or unknown command in indexed XDL.", "", "", "",
                       ZAZOVO_alert_assert, UTL_SOURCE_HERE);
        return;
    }
    const uint32_t c = uint32_t(l->vertex_count);
    // The caller's indices count from its own arrays: with 10 vertices already recorded, index 2
    // is stored as 12. They are not checked against n.
    for (int i = 0; i < m; ++i) chunky_append(l->index_sub, c + indices[i]);
    l->vertex_count += n;
    append_vertices(l, n, pos, normal, color, tex1, tex2, stride);
}

void xdl_finish(xdl* l, float* sphere)
{
    // Each list must be finished once, as xdl_destroy takes one off again. A sphere can only be
    // computed before the group is finalised, while the recorded chunks are there to read.
    l->group->finished_count += 1;
    if (!sphere) return;
    // The vertex data as one float stream over the chunks' used bytes; the
    // position is the first three floats of every vertex.
    const int vf = vsize(l) / 4;
    // A negative radius means no vertex has been seen. An empty list therefore returns -1 in
    // sphere[3] and leaves the centre unset.
    float r = -1, p[3];
    long k = 0;
    for (chunk_t* ch = l->vertex_sub->first_chunk; ch; ch = ch->next) {
        const int used = (ch->capacity - ch->free_bytes) / 4;
        const auto* f = reinterpret_cast<const float*>(ch->data());
        // k runs on across chunks, and p outlives the loop, so a vertex split between two chunks
        // is still put together correctly.
        for (int i = 0; i < used; ++i, ++k) {
            const long in_vertex = k % vf;
            if (in_vertex < 3) p[in_vertex] = f[i];
            if (in_vertex != 2) continue;
            if (r < 0) {
                sphere[0] = p[0], sphere[1] = p[1], sphere[2] = p[2];
                r = 0;
                continue;
            }
            const float d[3] = {p[0] - sphere[0], p[1] - sphere[1], p[2] - sphere[2]};
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (len <= r) continue;
            // Grows the sphere just enough to hold both the old one and the new point. With centre
            // 0, radius 2 and a point at 4, the radius becomes 3 and the centre moves by 1,
            // covering -2 to 4. The result depends on vertex order and need not be the smallest
            // sphere.
            const float nr = (r + len) * 0.5f;
            const float t = (len - nr) / len;
            for (int a = 0; a < 3; ++a) sphere[a] += d[a] * t;
            r = nr;
        }
    }
    sphere[3] = r;
}

xdl_group* xdl_finalize_group(xdl_group* g)
{
    // With no finished list the group is deleted and null comes back, so the caller must replace
    // its pointer with the result.
    if (g->finished_count == 0) {
        free_group(g);
        return nullptr;
    }
    const bool is_static = g->storage == xdl_storage_vram || xdl_stat_always_vram.value > 0;
    if (g->storage == xdl_storage_sys)
        g->vertex_buffer.finalize_mem();
    else
        g->vertex_buffer.finalize_vbo(is_static);
    // Vertices can end up in a GL buffer while the indices stay in memory, which is why drawing
    // handles the two separately.
    if (g->storage != xdl_storage_sys && glExt.idx_in_vram)
        g->index_buffer.finalize_vbo(is_static);
    else
        g->index_buffer.finalize_mem();
    return g;
}

bool xdl_group_is_finalized(const xdl_group* g)
{
    return g->vertex_buffer.vbo != 0 || g->vertex_buffer.mem != nullptr;
}

bool xdl_is_empty(const xdl* l) { return l->index_bytes == 0 && l->vertex_bytes == 0; }

void xdl_draw(xdl* l, float fraction)
{
    xdl_group* g = l->group;
    // Has to come before the attribute pointers are set, because GL ties each pointer to the
    // buffer bound at that moment.
    bind_group(g);
    OGL_context* ctx = OGL_current_ctx();
    const int f = l->flags;
    // Drawing the same list again skips the pointer setup; whatever else changes the pointers has
    // to change attrib_owner too.
    if (ctx->attrib_owner != l) {
        ctx->attrib_owner = l;
        // For client memory this is a real address. With a GL buffer bound, GL reads it as a byte
        // offset, which works because mem is then null.
        const void* base = reinterpret_cast<const void*>(
            reinterpret_cast<uintptr_t>(g->vertex_buffer.mem) + l->vertex_offset);
        OGL_set_pointers_uncached(ctx, base, 3, f & xdl_has_normal ? 3 : 0, f & xdl_has_color ? 4 : 0,
                                    f & xdl_has_tex1 ? 2 : 0, f & xdl_has_tex2 ? 2 : 0);
    }
    const GLenum mode = GLenum((f >> 8) & 0xff);
    const bool indexed = !(f & xdl_no_index);
    const int full = indexed ? int(l->index_bytes / 4) : int(l->vertex_bytes / uint32_t(vsize(l)));
    // A fraction of 0 means the whole list. A quarter of 150 indices is 37, which draws 12
    // triangles, and GL ignores the odd index.
    const int count = fraction != 0 ? int(fraction * float(full)) : full;
    if (indexed) {
        const void* at = reinterpret_cast<const void*>(
            reinterpret_cast<uintptr_t>(g->index_buffer.mem) + l->index_offset);
        OGL_DrawElements(mode, count, GL_UNSIGNED_INT, at);
    } else {
        // Starts at 0 because the list's vertex offset is already in the attribute pointers.
        OGL_DrawArrays(mode, 0, count);
    }
    const float scale = fraction != 0 ? fraction : 1.0f;
    xdl_stat_num_draw.value += 1;
    xdl_stat_num_vert.value += float(full);
    xdl_stat_geo_bytes[g->storage].value += float(l->vertex_bytes) * scale;
    if (indexed) xdl_stat_idx_bytes[g->storage].value += float(l->index_bytes) * scale;
}

void xdl_set_instance(int mode, int mesh_count)
{
    xdl_prim_type = mode;
    xdl_instance_mesh_count = mesh_count;
}

void xdl_draw_instanced(xdl* l, float fraction)
{
    xdl_group* g = l->group;
    const int vs = vsize(l);
    // Here the list's vertices are the instances: 4800 bytes of 48-byte records are 100 copies of
    // the mesh. The mesh's own attributes must already be set up, as only the instance rows are
    // set here.
    int n = int(l->vertex_bytes / uint32_t(vs));
    if (fraction != 0) n = int(float(n) * fraction);
    xdl_stat_num_draw.value += 1;
    xdl_stat_num_inst.value += float(n);
    if (glExt.instance_avail && g->storage != xdl_storage_sys) {
        OGL_bind_vbo(g->vertex_buffer.vbo);
        for (int r = 0; r < 3; ++r) {
            const GLuint a = GLuint(ogl_attr_instance_x + r);
            glExt.glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, 48,
                                        reinterpret_cast<const void*>(uintptr_t(l->vertex_offset + 16 * r)));
            // A divisor of 1 moves to the next record once per instance instead of once per
            // vertex.
            glExt.glVertexAttribDivisorARB(a, 1);
            glExt.glEnableVertexAttribArray(a);
        }
        OGL_DrawArraysInstanced(GLenum(xdl_prim_type), 0, xdl_instance_mesh_count, n);
        for (int r = 0; r < 3; ++r) {
            // Put back so that later draws do not step or read these attributes per instance.
            glExt.glVertexAttribDivisorARB(GLuint(ogl_attr_instance_x + r), 0);
            glExt.glDisableVertexAttribArray(GLuint(ogl_attr_instance_x + r));
        }
        return;
    }
    const bool mapped = g->storage != xdl_storage_sys;
    // Without instancing the records are read by the CPU, so a GL buffer must stay mapped until
    // the loop is done.
    if (mapped) g->vertex_buffer.map();
    const auto* base = static_cast<const unsigned char*>(g->vertex_buffer.mem) + l->vertex_offset;
    for (int i = 0; i < n; ++i) {
        const auto* rec = reinterpret_cast<const float*>(base + size_t(i) * size_t(vs & ~3));
        // With their arrays disabled, the attributes hold one constant value for the entire draw
        // call, which makes one draw per record work.
        for (int r = 0; r < 3; ++r) glExt.glVertexAttrib4fv(GLuint(ogl_attr_instance_x + r), rec + 4 * r);
        OGL_DrawArrays(GLenum(xdl_prim_type), 0, xdl_instance_mesh_count);
    }
    // Constant attribute values outlast the draw, so the last record would otherwise move whatever
    // is drawn next.
    OGL_set_identity_instance_rows();
    if (mapped) g->vertex_buffer.unmap();
}

void xdl_destroy(xdl* l)
{
    xdl_group* g = l->group;
    // The last finished list takes its group with it, so a group pointer must not be used after
    // that.
    if (--g->finished_count == 0) free_group(g);
    delete l;
    xdl_stat_num_xdl.value -= 1;
}
