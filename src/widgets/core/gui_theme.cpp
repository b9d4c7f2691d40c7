#include "gui_theme.h"

#include "gui_widget.h"
#include "gui_widget_tree.h"

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "OGL_context.h"
#include "OGL_draw_context.h"
#include "OGL_font_table.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_sub_vbo.h"
#include "TEX_png.h"
#include "TEX_utils.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "UTL_string.h"
#include "ZAZOVO_alert.h"
#include "colr.h"
#include "tman.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>

gui_theme g_pln_theme = {
    "scroll_btn_v.png",    "scroll_btn_h.png",   "scrollbar_v.png",         "scrollbar_h.png",
    "scrollbar_thumb_v.png", "scrollbar_thumb_h.png", "scrollbar_corner.png", "section_disclosure.png",
    "splitter_v.png",      "splitter_h.png",     "",
};

namespace {

// Clamped to the edge, full resolution whatever the option, no warning for
// sides that are not powers of two.
constexpr tex_filter_type k_resource_flags = tex_rgba | tex_clamp | tex_no_pow2_warning_a | tex_res_full;
constexpr tex_fail_mode k_alert_when_missing = 4;
constexpr int k_untinted = 69;

struct theme_state {
    std::map<std::string, res_info_t> s_tex_map;
    unsigned char s_frame = 0;   // wraps; entries never outlive a frame without a fresh stamp
    bool palette_loaded = false;
    float palette[24] = {};
    gui_art_stand_in* stand_in = nullptr;   // set and taken away by the test that uses it
};

// Built on first use, so it is ready even for a call made during static initialization.
theme_state& state()
{
    static theme_state s;
    return s;
}

// Hands the call to the stand-in when the art came from one; true then.
bool stood_in(const res_info_t& r, const gui_art_call& call)
{
    gui_art_stand_in* s = state().stand_in;
    // Callers must return when this gives true: the entry then has no texture, and the code after
    // the call dereferences it.
    if (r.tex || !s) return false;
    s->art_drawn(call);
    return true;
}

// The texels field is not filled here; the region draw sets it afterwards.
gui_art_call art_call(const char* kind, const std::string& name, int left, int bottom, int right, int top, int col,
                      int row, int cols, int rows, pos_t h, pos_t v, bool keep_aspect, int colour, float alpha)
{
    gui_art_call c;
    c.call = kind;
    c.name = name;
    c.box[0] = left, c.box[1] = bottom, c.box[2] = right, c.box[3] = top;
    c.col = col, c.row = row, c.cols = cols, c.rows = rows;
    c.h = h, c.v = v;
    c.keep_aspect = keep_aspect;
    c.colour = colour;
    c.alpha = alpha;
    return c;
}

std::string interface_folder()
{
    return app_info::instance()->bitmaps_folder + "interface/";
}

// Nine cells of two triangles over the 4 x 4 grid of vertices 4j + i.
constexpr std::array<unsigned, 54> make_cell_indices()
{
    std::array<unsigned, 54> out{};
    int k = 0;
    for (unsigned j = 0; j < 3; ++j)
        for (unsigned i = 0; i < 3; ++i) {
            // a is the lower-left vertex of the cell, a + 1 its right neighbour and a + 4 the one
            // above. The first cell gives 1, 0, 4 and 1, 4, 5; nine cells of six indices fill the
            // 54 places.
            const unsigned a = 4 * j + i;
            for (unsigned n : {a + 1, a, a + 4, a + 1, a + 4, a + 5}) out[k++] = n;
        }
    return out;
}
constexpr std::array<unsigned, 54> s_indices = make_cell_indices();

gui_cell_geometry prep_for(const res_info_t& r, int left, int bottom, int right, int top, int col, int row,
                           int cols, int rows, pos_t h, pos_t v, bool keep_aspect)
{
    const int box[4] = {left, bottom, right, top};
    return gui_cell_prep(r.w, r.h, r.stored_w, r.stored_h, r.scale, box, col, row, cols, rows, h, v, keep_aspect);
}

// The cell's texture range along one axis, given the share G of the texture
// the picture covers.
void cell_range(int index, int count, float g, float& lo, float& hi)
{
    // A count of zero would divide by zero; the range shrinks to the middle of the picture
    // instead.
    if (count == 0) {
        lo = hi = g / 2;
        return;
    }
    // The picture may fill only part of its texture. With 96 of 128 texels used, g is 0.75, and
    // cell 1 of 4 runs from 0.1875 to 0.375. An index outside the grid is clamped and collapses
    // onto an edge.
    lo = std::clamp(float(index) * g / float(count), 0.0f, g);
    hi = std::clamp(float(index + 1) * g / float(count), 0.0f, g);
}

// Grid and texture lines along one axis: natural size q, box start and
// length, placement, drawn size d.
void axis_lines(float q, float start, float length, pos_t p, float d, float lo, float hi, float* lines,
                float* tex)
{
    // With pos_caps the ends keep their natural size and only the middle stretches: q 30 and d 100
    // give a cap of 10, so the lines lie at 0, 10, 90 and 100 while the texture is cut at its
    // thirds. The other placements cut the drawn size instead.
    const float cap = std::round((p == pos_caps ? q : d) / 3);
    // Treating the drawn size as the natural one makes grid and texture lines proportional, so the
    // whole picture stretches evenly.
    if (p == pos_stretch) q = d;
    float origin = start;
    // Caps and stretch are centred too, which matters when keeping the aspect made d shorter than
    // the box. Rounding down keeps the origin on a whole unit when the box starts on one: 101 - 30
    // leaves 71, so the offset is 35.
    if (p == pos_center || p == pos_caps || p == pos_stretch) origin += std::floor((length - d) / 2);
    else if (p == pos_end) origin += length - d;
    lines[0] = origin;
    lines[1] = origin + cap;
    lines[2] = origin + d - cap;
    lines[3] = origin + d;
    // Without a natural size the step below would divide by zero, so all four lines sample the
    // middle of the range.
    if (q == 0) {
        std::fill(tex, tex + 4, (lo + hi) / 2);
        return;
    }
    const float step = (hi - lo) / q;
    const float at[4] = {0, cap, q - cap, q};
    for (int i = 0; i < 4; ++i) tex[i] = std::clamp(lo + at[i] * step, std::min(lo, hi), std::max(lo, hi));
}

bool stretches(pos_t p)
{
    return p == pos_caps || p == pos_stretch;
}

// One textured quad from (x, y), w x h, its texture starting at texel
// (tx, ty) of a tw x th texture.
void plot_one_quad(OGL_draw_context* ctx, float x, float y, float w, float h, float tx, float ty, float tw, float th)
{
    float* p = nullptr;
    unsigned* idx = nullptr;
    const unsigned first = ctx->get_chunk_indexed(GL_TRIANGLES, 4, 6, &p, &idx);
    if (!p) return;
    // The quad's size is also its extent in texels, so the picture is copied at one texel per unit
    // and not stretched.
    const float u0 = tx / tw, u1 = (w + tx) / tw, v0 = ty / th, v1 = (h + ty) / th;
    const float q[16] = {x, y, u0, v0, x, y + h, u0, v1, x + w, y + h, u1, v1, x + w, y, u1, v0};
    std::copy(q, q + 16, p);
    for (unsigned i : {0u, 1u, 2u, 0u, 2u, 3u}) *idx++ = first + i;
}

void tile(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right, int top, int col, int row,
          int cols, int rows, bool vertical)
{
    res_info_t* r = fetch_resource(name, true);
    if (!r) return;
    if (stood_in(*r, art_call(vertical ? "v_tile" : "h_tile", name, left, bottom, right, top, col, row, cols, rows,
                              pos_start, pos_start, false, k_untinted, 1.0f)))
        return;
    const int w = r->tex->dx_vis, h = r->tex->dy_vis;
    const float tw = float(r->tex->dx_tot), th = float(r->tex->dy_tot);
    ctx->set_texture(r->tex);
    ctx->set_color(1.0f, 1.0f, 1.0f, 1.0f);
    const int n_pts = int(float(vertical ? h : w) / r->scale);
    // The strip is cut into a first cap, a repeating middle and a last cap, and the last cap takes
    // the odd unit. A length of 32 gives 11, 10, 11; a length of 31 gives 10, 10, 11.
    const int mid = n_pts / 3;
    const int cap1 = (n_pts - mid) / 2;
    const int cap2 = n_pts - mid - cap1;
    const int ox = cols > 0 ? int(float(col) / float(cols) * float(w)) : 0;
    const int oy = rows > 0 ? int(float(row) / float(rows) * float(h)) : 0;
    const int span = vertical ? top - bottom : right - left;
    // Only whole tiles are laid. With parts 11, 10, 11 a span of 60 holds (60 - 22) / 10 = 3
    // tiles, and the strip ends at 52. A span shorter than the two caps gets no tile, but both
    // caps are still drawn at full length.
    const int tiles = mid > 0 ? std::max(0, (span - cap1 - cap2) / mid) : 0;
    // (offset along the axis, length, texel offset along the axis)
    auto part = [&](int at, int len, int texel) {
        if (vertical)
            plot_one_quad(ctx, float(left), float(bottom + at), float(right - left), float(len), float(ox),
                          float(oy + texel), tw, th);
        else
            plot_one_quad(ctx, float(left + at), float(bottom), float(len), float(top - bottom), float(ox + texel),
                          float(oy), tw, th);
    };
    part(0, cap1, 0);
    for (int k = 0; k < tiles; ++k) part(cap1 + k * mid, mid, cap1);
    // The last cap follows the last tile directly rather than being aligned to the far end of the
    // box.
    part(cap1 + tiles * mid, cap2, cap1 + mid);
}

bool load_palette(float* out)
{
    const std::string path = path_to_full_helper(interface_folder() + "palette.png");
    unsigned char* px = nullptr;
    TEX_image_desc d{};
    // On failure out is left untouched, and the caller, which stores the result as palette_loaded,
    // tries again at its next call.
    if (!TEX_load_any(path, px, GL_RGB, 0, png_alpha_keep, 1, d)) return false;
    // Rows may end in padding bytes, so the row step is not simply three bytes times the width.
    const int stride = d.width * 3 + d.pad;
    for (int k = 0; k < 8; ++k) {
        // Half a band down into band k: a height of 128 gives bands of 16 rows, sampled at rows 8,
        // 24, 40 and on to 120.
        const int y = d.height / 16 + k * (d.height / 8);
        const int x = d.width - 2;
        if (x < 0 || y >= d.height) continue;   // a picture too small for eight bands
        const unsigned char* p = px + size_t(y) * size_t(stride) + size_t(x) * 3;
        for (int c = 0; c < 3; ++c) out[k * 3 + c] = float(p[c]) / 255.0f;
    }
    std::free(px);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] placement and the theme record

std::string gui_theme::get_scroll_btn_v() const { return gui_scale_res_path(scroll_btn_v, 1.0f); }
// At scale 1 gui_scale_res_path returns its argument, so these getters hand out the stored names
// unchanged.
std::string gui_theme::get_scroll_btn_h() const { return gui_scale_res_path(scroll_btn_h, 1.0f); }
std::string gui_theme::get_scrollbar_v() const { return gui_scale_res_path(scrollbar_v, 1.0f); }
std::string gui_theme::get_scrollbar_h() const { return gui_scale_res_path(scrollbar_h, 1.0f); }
std::string gui_theme::get_scrollbar_thumb_v() const { return gui_scale_res_path(scrollbar_thumb_v, 1.0f); }
std::string gui_theme::get_scrollbar_thumb_h() const { return gui_scale_res_path(scrollbar_thumb_h, 1.0f); }
std::string gui_theme::get_focus_res() const { return gui_scale_res_path(focus_ring, 1.0f); }

// ---------------------------------------------------------------------------
// [SECTION] the resource cache

std::string gui_scale_res_path(const std::string& path, float scale)
{
    // Only a scale of exactly 2 changes the name: arrow.png becomes arrow2x.png, which
    // fetch_resource later takes apart again.
    if (scale != 2.0f || path.empty()) return path;
    std::string base, ext;
    split_extension(path, base, ext);
    return base + "2x." + ext;
}

res_info_t* fetch_resource(const std::string& name_in, bool report)
{
    std::string name = name_in;
    // Done before the lookup, so both spellings share one entry.
    if (name.ends_with("pvr")) name.replace(name.size() - 3, 3, "dds");
    theme_state& st = state();
    if (auto it = st.s_tex_map.find(name); it != st.s_tex_map.end()) {
        // The fresh stamp is what keeps the entry through the next gui_purge_unused.
        it->second.frame = st.s_frame;
        return &it->second;
    }
    std::string base, ext;
    split_extension(name, base, ext);
    float scale = 1.0f;
    // The suffix asks for the plain picture at twice its size: arrow2x.png loads arrow.png with
    // scale 0.5, and sizes are later divided by the scale. A base of just 2x is left alone, as
    // nothing would remain of it.
    if (base.size() > 2 && base.ends_with("2x")) {
        base.resize(base.size() - 2);
        scale = 0.5f;
    }
    if (st.stand_in) {
        res_info_t info;
        if (!st.stand_in->art_size(ext.empty() ? base : base + "." + ext, report, info.w, info.h)) return nullptr;
        info.stored_w = info.w;
        info.stored_h = info.h;
        info.scale = scale;
        info.frame = st.s_frame;
        return &st.s_tex_map.insert_or_assign(name, info).first->second;
    }
    std::string path = interface_folder() + base + "." + ext;
    // The interface folder wins; after it the name is tried as a path of its own, with any 2x
    // suffix still in place.
    if (!file_exists(path)) path = file_exists(name) ? name : std::string();
    if (path.empty()) {
        if (report) {
            halden_log_write(halden_log_error, "GUI", "Missing resource: %s", name.c_str());
            rel_assert(!"We are missing a resource.");
        }
        return nullptr;
    }
    res_info_t info;
    // The load binds the new texture on unit 0, behind a draw context whose
    // queued draws rely on the texture it bound before: that one goes back.
    OGL_context* gl = OGL_current_ctx();
    const unsigned bound = gl ? gl->tex_bindings[0][0] : 0;   // 2-D targets, unit 0; 0: not known
    info.tex = tman.load_texture_obj(k_alert_when_missing, k_resource_flags, 2, path, 1);
    if (bound) TEX_obj::bind_cached(GL_TEXTURE_2D, 0, bound);
    info.scale = scale;
    info.frame = st.s_frame;
    if (!info.tex) return nullptr;
    // w and h measure the visible picture, stored_w and stored_h the whole texture; texture
    // coordinates need the ratio of the two.
    info.w = info.tex->dx_vis;
    info.h = info.tex->dy_vis;
    info.stored_w = info.tex->dx_tot;
    info.stored_h = info.tex->dy_tot;
    return &st.s_tex_map.insert_or_assign(name, info).first->second;
}

TEX_obj* gui_get_resource_tex_obj(const std::string& name)
{
    res_info_t* r = fetch_resource(name, true);
    return r ? r->tex : nullptr;
}

int gui_resource_x(const std::string& name)
{
    res_info_t* r = fetch_resource(name, true);
    // A picture 40 wide reports 40 at scale 1 and 80 at scale 0.5. Missing art reports 0, which a
    // layout cannot tell from an empty picture.
    return r ? int(float(r->w) / r->scale) : 0;
}

int gui_resource_y(const std::string& name)
{
    res_info_t* r = fetch_resource(name, true);
    return r ? int(float(r->h) / r->scale) : 0;
}

bool gui_resource_exists(const std::string& name)
{
    // More than a test: art that is found is loaded, cached and stamped for this frame.
    return fetch_resource(name, false) != nullptr;
}

// Every entry is stale from here until it is fetched again, so a purge straight after this call
// would empty the cache.
void gui_mark_frame()
{
    ++state().s_frame;
}

void gui_purge_unused()
{
    theme_state& st = state();
    bool any = false;
    for (auto it = st.s_tex_map.begin(); it != st.s_tex_map.end();) {
        if (it->second.frame == st.s_frame) {
            ++it;
            continue;
        }
        if (it->second.tex) it->second.tex->release_kill();
        // erase returns the next entry, which is why the loop header does not advance the
        // iterator.
        it = st.s_tex_map.erase(it);
        any = true;
    }
    // The texture manager is asked to purge only when an entry was dropped, so an unchanged frame
    // skips that work.
    if (any) tman.purge_unused_texes();
}

void gui_theme_reset()
{
    theme_state& st = state();
    for (auto& [name, info] : st.s_tex_map)
        if (info.tex) info.tex->release_kill();
    gui_art_stand_in* kept = st.stand_in;   // outlives the reset: its test takes it away
    st = theme_state{};
    st.stand_in = kept;
}

void gui_set_art_stand_in(gui_art_stand_in* s)
{
    theme_state& st = state();
    // entries of one source never answer for the other
    for (auto it = st.s_tex_map.begin(); it != st.s_tex_map.end();) {
        if (it->second.tex) it->second.tex->release_kill();
        it = st.s_tex_map.erase(it);
    }
    // Makes the next gui_set_color read the palette file again.
    st.palette_loaded = false;
    st.stand_in = s;
}

// ---------------------------------------------------------------------------
// [SECTION] cell geometry

gui_cell_geometry gui_cell_prep(int image_w, int image_h, int stored_w, int stored_h, float scale, const int box[4],
                                int col, int row, int cols, int rows, pos_t h, pos_t v, bool keep_aspect)
{
    gui_cell_geometry g{};
    // The share of the texture that the picture covers, or 0 for a texture without a size, which
    // avoids a division by zero.
    const float gx = stored_w > 0 ? float(image_w) / float(stored_w) : 0.0f;
    const float gy = stored_h > 0 ? float(image_h) / float(stored_h) : 0.0f;
    float u_lo, u_hi, v_lo, v_hi;
    cell_range(col, cols, gx, u_lo, u_hi);
    cell_range(row, rows, gy, v_lo, v_hi);

    // a grid of no cells has no natural size
    const float q = cols > 0 ? std::round(float(image_w) / float(cols) / scale) : 0.0f;
    const float r = rows > 0 ? std::round(float(image_h) / float(rows) / scale) : 0.0f;
    const float bw = float(box[2] - box[0]), bh = float(box[3] - box[1]);
    // Placements that stretch fill the box, the others draw at natural size. The two axes are
    // chosen separately, so a picture can stretch across and keep its height.
    float dw = stretches(h) ? bw : q;
    float dh = stretches(v) ? bh : r;
    // Fitting needs both axes free to stretch, and a box of no height would divide by zero. A 200
    // x 100 picture in a 100 x 100 box has aspect 2 against 1, so it is drawn 100 x 50, and
    // axis_lines leaves 25 below and above.
    if (keep_aspect && stretches(h) && stretches(v) && image_h > 0 && bh != 0) {
        const float aspect = float(image_w) / float(image_h);
        if (aspect > bw / bh) {
            dw = bw;
            dh = bw / aspect;
        } else {
            dh = bh;
            dw = bh * aspect;
        }
    }
    axis_lines(q, float(box[0]), bw, h, dw, u_lo, u_hi, g.x, g.u);
    axis_lines(r, float(box[1]), bh, v, dh, v_lo, v_hi, g.y, g.v);
    return g;
}

void gui_calc_textured_bounds(const std::string& name, int left, int bottom, int right, int top, int col, int row,
                              int cols, int rows, pos_t h, pos_t v, bool keep_aspect, int* out)
{
    res_info_t* r = fetch_resource(name, true);
    // When the art is missing, out keeps what the caller put there.
    if (!r) return;
    const gui_cell_geometry g = prep_for(*r, left, bottom, right, top, col, row, cols, rows, h, v, keep_aspect);
    // The outermost grid lines bound the drawn picture, which may be smaller or larger than the
    // box. The conversion drops fractions toward zero.
    out[0] = int(g.x[0]);
    out[1] = int(g.y[0]);
    out[2] = int(g.x[3]);
    out[3] = int(g.y[3]);
}

// ---------------------------------------------------------------------------
// [SECTION] drawing

void gui_plot_resource(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right, int top,
                       int col, int row, int cols, int rows, pos_t h, pos_t v, bool keep_aspect, int colour,
                       float alpha)
{
    res_info_t* r = fetch_resource(name, true);
    if (!r) return;
    if (stood_in(*r, art_call("plot", name, left, bottom, right, top, col, row, cols, rows, h, v, keep_aspect, colour,
                              alpha)))
        return;
    const gui_cell_geometry g = prep_for(*r, left, bottom, right, top, col, row, cols, rows, h, v, keep_aspect);
    ctx->set_texture(r->tex);
    ctx->set_color(colour, alpha);
    float* p = nullptr;
    unsigned* idx = nullptr;
    const unsigned first = ctx->get_chunk_indexed(GL_TRIANGLES, 16, int(s_indices.size()), &p, &idx);
    if (!p) return;
    // Rows outside and columns inside give vertex 4j + i, the numbering s_indices relies on.
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const float q[4] = {g.x[i], g.y[j], g.u[i], g.v[j]};
            p = std::copy(q, q + 4, p);
        }
    // first is where this chunk begins among the context's vertices, so the fixed indices are
    // shifted by it.
    for (unsigned i : s_indices) *idx++ = first + i;
}

void gui_plot_resource(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right, int top,
                       int col, int row, int cols, int rows, pos_t h, pos_t v, bool keep_aspect)
{
    gui_plot_resource(ctx, name, left, bottom, right, top, col, row, cols, rows, h, v, keep_aspect, k_untinted, 1.0f);
}

// Takes no draw context: the picture goes through the shared vertex buffer and is flushed before
// returning, so it is not queued in order with the context's draws.
void gui_plot_resource_with_depth(const std::string& name, int left, int bottom, int right, int top, float z,
                                  int col, int row, int cols, int rows, pos_t h, pos_t v, bool keep_aspect,
                                  int colour, float alpha)
{
    res_info_t* r = fetch_resource(name, true);
    if (!r) return;
    if (stood_in(*r, art_call("depth", name, left, bottom, right, top, col, row, cols, rows, h, v, keep_aspect, colour,
                              alpha)))
        return;
    const gui_cell_geometry g = prep_for(*r, left, bottom, right, top, col, row, cols, rows, h, v, keep_aspect);
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_test_blend, ogl_deR_on, ogl_deW_on);
    r->tex->bind(0);
    float rgb[3];
    col_resolve(colour, rgb);
    // An alpha just under 1, as a fade may leave it, is raised to fully opaque.
    OGL_Color4f(rgb[0], rgb[1], rgb[2], alpha > 0.99f ? 1.0f : alpha);
    // Three position floats and two texture floats for each vertex, matching the five copied in
    // the loop below.
    g_vbo.set_format(3, 0, 0, 2, 0);
    float* p = nullptr;
    unsigned* idx = nullptr;
    const int first = g_vbo.get_chunk_indexed(GL_TRIANGLES, 16, int(s_indices.size()), &p, &idx);
    if (first < 0) return;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const float q[5] = {g.x[i], g.y[j], z, g.u[i], g.v[j]};
            p = std::copy(q, q + 5, p);
        }
    for (unsigned i : s_indices) *idx++ = unsigned(first) + i;
    g_vbo.flush();
}

void gui_plot_bkgnd(OGL_draw_context* ctx, const std::string& name, bkgnd_mode_t mode, int left, int bottom,
                    int right, int top, float alpha)
{
    // An empty name means no background; passed on, it would go to a fetch that reports missing
    // art.
    if (name.empty()) return;
    static constexpr pos_t k_pairs[4][2] = {
        {pos_caps, pos_center}, {pos_center, pos_caps}, {pos_caps, pos_caps}, {pos_stretch, pos_stretch}};
    // A mode outside the table falls back to the first pair, caps across and centred vertically.
    const int m = (mode >= 0 && mode <= 3) ? int(mode) : 0;
    gui_plot_resource(ctx, name, left, bottom, right, top, 0, 0, 1, 1, k_pairs[m][0], k_pairs[m][1], false,
                      k_untinted, alpha);
}

void gui_draw_focus_if_necessary(OGL_draw_context* ctx, gui_widget* w, const std::string& name)
{
    if (name.empty() || !w->has_focus()) return;
    int b[4], screen[4];
    w->get_bounds(b);
    gui_get_screen_bounds(screen);
    // The ring lies two units outside the widget but never past the screen: a left edge at 1 would
    // give -1 and is held at the screen's 0.
    gui_plot_resource(ctx, name, std::max(b[0] - 2, screen[0]), std::max(b[1] - 2, screen[1]),
                      std::min(b[2] + 2, screen[2]), std::min(b[3] + 2, screen[3]), 0, 0, 1, 1, pos_caps, pos_caps,
                      false, k_untinted, 1.0f);
}

void gui_horizontal_tile(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right, int top,
                         int col, int row, int cols, int rows)
{
    tile(ctx, name, left, bottom, right, top, col, row, cols, rows, false);
}

void gui_vertical_tile(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right, int top,
                       int col, int row, int cols, int rows)
{
    tile(ctx, name, left, bottom, right, top, col, row, cols, rows, true);
}

void gui_plot_resource_region(OGL_draw_context* ctx, const std::string& name, float x0, float y0, float x1,
                              float y1, float x2, float y2, float x3, float y3, int s0, int t0, int s1, int t1)
{
    res_info_t* r = fetch_resource(name, true);
    if (!r) return;
    gui_art_call c = art_call("region", name, int(std::min({x0, x1, x2, x3})), int(std::min({y0, y1, y2, y3})),
                              int(std::max({x0, x1, x2, x3})), int(std::max({y0, y1, y2, y3})), 0, 0, 1, 1, pos_start,
                              pos_start, false, k_untinted, 1.0f);
    c.texels[0] = s0, c.texels[1] = t0, c.texels[2] = s1, c.texels[3] = t1;
    if (stood_in(*r, c)) return;
    const float tw = float(r->tex->dx_tot), th = float(r->tex->dy_tot);
    // The region is given in the units gui_resource_x reports: at scale 0.5, a coordinate of 80
    // means texel 40.
    const float u0 = float(s0) * r->scale / tw, u1 = float(s1) * r->scale / tw;
    const float v0 = float(t0) * r->scale / th, v1 = float(t1) * r->scale / th;
    ctx->set_texture(r->tex);
    ctx->set_color(1.0f, 1.0f, 1.0f, 1.0f);
    float* p = nullptr;
    unsigned* idx = nullptr;
    const unsigned first = ctx->get_chunk_indexed(GL_TRIANGLES, 4, 6, &p, &idx);
    if (!p) return;
    // The corners go around the quad: the first takes (s0, t0), the second (s0, t1), the third
    // (s1, t1) and the fourth (s1, t0). Another order would twist the picture.
    const float q[16] = {x0, y0, u0, v0, x1, y1, u0, v1, x2, y2, u1, v1, x3, y3, u1, v0};
    std::copy(q, q + 16, p);
    for (unsigned i : {0u, 1u, 2u, 0u, 2u, 3u}) *idx++ = first + i;
}

void gui_plot_resource_region(OGL_draw_context* ctx, const std::string& name, int left, int bottom, int right,
                              int top, int s0, int t0, int s1, int t1)
{
    gui_plot_resource_region(ctx, name, float(left), float(bottom), float(left), float(top), float(right), float(top),
                             float(right), float(bottom), s0, t0, s1, t1);
}

void gui_color_rect(OGL_draw_context* ctx, int n, int left, int bottom, int right, int top)
{
    res_info_t* r = fetch_resource("palette.png", true);
    if (!r) return;
    if (stood_in(*r, art_call("color_rect", "", left, bottom, right, top, 0, 0, 1, 1, pos_start, pos_start, false, n,
                              1.0f)))
        return;
    ctx->set_texture(r->tex);
    ctx->set_color(1.0f, 1.0f, 1.0f, 1.0f);
    float* p = nullptr;
    ctx->get_chunk(GL_TRIANGLE_FAN, 4, &p);
    if (!p) return;
    // the palette's eight bands are read in the second column from the right
    const float u = 0.875f, v = std::clamp((float(n) + 0.5f) * 0.125f, 0.0f, 1.0f);
    // All four corners use one texture point in the middle of band n, so the fill is a single
    // colour: n 0 gives v 0.0625 and n 7 gives 0.9375.
    const float l = float(left), b = float(bottom), rt = float(right), t = float(top);
    const float q[16] = {l, b, u, v, l, t, u, v, rt, t, u, v, rt, b, u, v};
    std::copy(q, q + 16, p);
}

void gui_set_color(int n)
{
    // The palette holds eight colours of three floats, so another n would read outside the array.
    if (!rel_assert(n >= 0 && n <= 7)) return;
    if (state().stand_in)
        state().stand_in->art_drawn(art_call("set_color", "", 0, 0, 0, 0, 0, 0, 1, 1, pos_start, pos_start, false, n, 1.0f));
    theme_state& st = state();
    // Loaded at the first use. Until a load succeeds the slot gets what the array already holds,
    // which is zero at the start.
    if (!st.palette_loaded) st.palette_loaded = load_palette(st.palette);
    colr.col_assign(gui_palette_slot, st.palette[n * 3], st.palette[n * 3 + 1], st.palette[n * 3 + 2]);
}

void gui_draw_styled_text(OGL_draw_context* ctx, gui_font_style_info* style, float x, float y,
                          const unsigned char* begin, const unsigned char* end, float advance, float wrap, just_t just,
                          float alpha)
{
    // The underlay is drawn first so that the main text covers it. Either font may be null, and
    // its pass is then skipped.
    if (OGL_font* under = style->get_underlay_font())
        ctx->draw_string(0, under, style->under_col, style->under_col2, x + style->under_dx, y + style->under_dy,
                         begin, end, advance, wrap, just, alpha * style->under_alpha);
    if (OGL_font* main = style->get_main_font())
        ctx->draw_string(1, main, style->main_col, style->main_col2, x, y, begin, end, advance, wrap, just,
                         alpha * style->main_alpha);
}
