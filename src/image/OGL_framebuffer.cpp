/*
 * Keeps a stack of render targets, linked through prev_obj with mObjNow at its top, and swaps the
 * shared window record on each push and pop so that drawing code sees the target as if it were the
 * window. The constructor only makes GL names; textures, renderbuffer storage and attachments come
 * in begin_render, once the wanted size differs from what the texture manager holds. blit_to
 * copies a finished target on, beginning the destination itself where needed. Framebuffer binds go
 * through the context's cached name, and code that binds directly sets GL back to that name. The
 * last part logs a framebuffer's attachments when the completeness check fails.
 */
#include "OGL_framebuffer.h"

#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_immediate.h"
#include "OGL_legacy.h"
#include "OGL_state.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"
#include "UTL_log.h"
#include "WIN_ogl_window.h"
#include "tman.h"
#include "wins.h"

#include <GL/glext.h>

#include <algorithm>
#include <iterator>

// Head of the chain of current targets: begin_render pushes onto it and end_render pops, so ends
// must come in the reverse order of begins.
OGL_framebuffer* OGL_framebuffer::mObjNow = nullptr;
int OGL_framebuffer::mTypeNow = fbo_type_plain;

// Raised by one in each end_render, which includes the begin/end pairs that blit_to runs itself.
UTL_stat g_fbo_flush_per_frame("fbo/flush_per_frame", stat_type_per_frame, 0.0f);

namespace {

// Option bits every attachment texture gets: full resolution, sized
// storage, no file lookup.
constexpr tex_filter_type k_attachment_bits = tex_res_full | tex_sized | tex_prefer_png;
// For the depth texture that sits at tex_ref + 1 when depth_tex is set.
constexpr tex_filter_type k_depth_tex_flags = k_attachment_bits | tex_depth;
// G-buffer textures take these fixed flags and not the object's own tex_flags. Nearest filtering
// keeps neighbouring pixels' values from being mixed when they are read back.
constexpr tex_filter_type k_gbuf_rgba_flags =
    k_attachment_bits | tex_no_pow2_warning_a | tex_clamp | tex_nearest | tex_rgba;
constexpr tex_filter_type k_gbuf_float_flags =
    k_attachment_bits | tex_no_pow2_warning_a | tex_clamp | tex_nearest | tex_float | tex_red_green;
// The value of the tex_colour_mask field that marks a depth-only target: its one texture goes to
// the depth attachment and there is no colour output.
constexpr tex_filter_type k_colour_depth = 7;

// Binds for both reading and drawing, and skips the GL call when the cache already has the name.
// The skip is right only while the cache matches GL, so a direct glBindFramebufferEXT elsewhere
// must be followed by a bind of the cached name. Needs a current context.
void bind_framebuffer(unsigned name)
{
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->bound_framebuffer == name) return;
    glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    ctx->bound_framebuffer = name;
}

// The fixed-function emulation picks its gamma variant by the kind, from
// the thread's GL record.
void note_kind_in_context(int kind)
{
    if (OGL_context* ctx = OGL_current_ctx()) ctx->render_target_kind = kind;
}

// The G-buffer test comes first, so a G-buffer counts as one even if its tex_flags have the float
// bit. Null stands for the window and is plain.
int kind_of(const OGL_framebuffer* fb)
{
    if (!fb) return fbo_type_plain;
    if (fb->gbuffer) return fbo_type_gbuffer;
    return (fb->tex_flags & tex_float) ? fbo_type_float : fbo_type_plain;
}

// The window's own size, also while targets are current: the outermost
// current target saved it.
void window_size(int& w, int& h)
{
    // The window record describes the innermost target, so the chain is followed to its far end.
    // With a 1920 x 1080 window, target A begun and then B inside it, B saved A's size and A saved
    // 1920 x 1080; A has no prev_obj, so its saved size is the answer.
    const OGL_framebuffer* outer = OGL_framebuffer::mObjNow;
    while (outer && outer->prev_obj) outer = outer->prev_obj;
    if (!outer) {
        w = wins.window_w;
        h = wins.window_h;
        return;
    }
    w = int(outer->saved_window_size[0]);
    h = int(outer->saved_window_size[1]);
}

// "fbo-" + name + suffix, at any length.
std::string fbo_texture_name(const char* name, const char* suffix)
{
    // For example, name "glow" with suffix "-fbo_depth_tex" gives "fbo-glow-fbo_depth_tex". A null
    // name counts as empty, since building a std::string from null is undefined.
    return std::string("fbo-") + (name ? name : "") + suffix;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the target

OGL_framebuffer::OGL_framebuffer(int tex_ref, tex_filter_type tex_flags, int options, int width, int height,
                                 int depth, unsigned depth_rb, unsigned depth_stencil_rb, const char* name,
                                 bool split)
    : depth_rb(depth_rb), depth_stencil_rb(depth_stencil_rb), tex_ref(tex_ref), tex_flags(tex_flags),
      width(width), height(height), depth(depth), gbuffer((options & fbo_gbuffer) ? 1 : 0),
      depth_tex((options & fbo_depth_tex) ? 1 : 0), name(name), split(split)
{
    glExt.glGenFramebuffersEXT(1, &fbo);
    // binding makes the object; the name alone is only reserved
    glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    // The bind above bypassed the cache, so GL is set back to the name the cache still holds.
    glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, OGL_current_ctx()->bound_framebuffer);
    // The parameters hide the members of the same name, so this-> is needed to store the new name
    // in the object. A renderbuffer given by the caller wins over the option, and the owns flag
    // stays 0 so the destructor leaves it alone.
    if (!this->depth_rb && (options & fbo_make_depth_rb)) {
        glExt.glGenRenderbuffersEXT(1, &this->depth_rb);
        owns_depth_rb = 1;
    }
    if (!this->depth_stencil_rb && (options & fbo_make_depth_stencil_rb)) {
        glExt.glGenRenderbuffersEXT(1, &this->depth_stencil_rb);
        owns_depth_stencil_rb = 1;
    }
    for (unsigned rb : {this->depth_rb, this->depth_stencil_rb}) {
        if (!rb) continue;
        // As with the framebuffer, the first bind turns a reserved name into an object. It has no
        // storage yet; begin_render gives it some at the target's size.
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb);
        glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    }
}

OGL_framebuffer::~OGL_framebuffer()
{
    OGL_context* ctx = OGL_current_ctx();
    if (!ctx) return;   // no GL on this thread: the names go with the context
    // deleting the bound framebuffer binds the window
    if (ctx->bound_framebuffer == fbo) ctx->bound_framebuffer = 0;
    glExt.glDeleteFramebuffersEXT(1, &fbo);
    // Only renderbuffers made by the constructor are deleted; lent ones stay with the caller, who
    // may share them between targets.
    if (owns_depth_rb) glExt.glDeleteRenderbuffersEXT(1, &depth_rb);
    if (owns_depth_stencil_rb) glExt.glDeleteRenderbuffersEXT(1, &depth_stencil_rb);
}

// Only records the numbers. begin_render compares them with the texture's real size, so changing
// the size and changing it back before the next begin costs nothing.
bool OGL_framebuffer::set_render_size(int w, int h, int d)
{
    const bool changed = w != width || h != height || d != depth;
    width = w;
    height = h;
    depth = d;
    return changed;
}

// Works on whichever framebuffer is bound and needs color_tex set, so make_textures and the bind
// come first. Mip level 0 is attached in each case.
void OGL_framebuffer::attach_layer(unsigned attachment, int layer)
{
    const unsigned n = color_tex->gl_name.load();
    switch (tex_flags & tex_target_mask) {
    case tex_target_3d:
        glExt.glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_3D, n, 0, layer);
        break;
    case tex_target_cube:
        // For a cube map, layer is the GL face enum itself, such as
        // GL_TEXTURE_CUBE_MAP_POSITIVE_X, and not an index from 0 to 5.
        glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GLenum(layer), n, 0);
        break;
    case tex_target_array:
        glExt.glFramebufferTextureLayerEXT(GL_FRAMEBUFFER_EXT, attachment, n, 0, layer);
        break;
    // A plain 2-D texture has a single image, so layer is ignored.
    default:
        glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, n, 0);
        break;
    }
}

// Fills consecutive table entries from tex_ref on: five for a G-buffer, two with a depth texture,
// else one. The caller must have reserved that many, because whatever else sits there is loaded
// over.
void OGL_framebuffer::make_textures()
{
    struct row {
        int offset;
        const char* suffix;
        tex_filter_type flags;
        int depth;
    };
    // The order fixes the attachment numbers: begin_render attaches tex_ref + i to colour
    // attachment i.
    const row gbuf[] = {
        {0, "-fbo_gbuf1_alb", k_gbuf_rgba_flags, 1},  {1, "-fbo_gbuf1_mat", k_gbuf_rgba_flags, 1},
        {2, "-fbo_gbuf2_nrm", k_gbuf_float_flags, 1}, {3, "-fbo_gbuf3_lit", k_gbuf_rgba_flags, 1},
        {4, "-fbo_gbuf4_pos", k_gbuf_float_flags, 1},
    };
    const row plain[] = {
        {0, "-fbo", tex_flags | k_attachment_bits, depth},
        {1, "-fbo_depth_tex", k_depth_tex_flags, depth},
    };
    const row* rows = gbuffer ? gbuf : plain;
    const size_t count = gbuffer ? std::size(gbuf) : depth_tex ? 2 : 1;
    // storage without pixels; a failure shows as an incomplete framebuffer
    for (size_t i = 0; i < count; ++i)
        (void)tman.load_texture_mem_idx(tex_ref + rows[i].offset, rows[i].flags, nullptr, width, height,
                                        rows[i].depth, fbo_texture_name(name, rows[i].suffix));
    // Looked up after loading, so that the attach calls and later begins have the object. A
    // non-null value also tells begin_render that this object has made its textures before.
    color_tex = tman.get_known_obj(tex_ref);
}

// Each object holds one set of saved values, so a target must be ended before it is begun again; a
// second begin would overwrite what the first one saved.
void OGL_framebuffer::begin_render(fbo_begin_token, bool right_half, int layer)
{
    prev_type = mTypeNow;
    prev_obj = mObjNow;
    mTypeNow = kind_of(this);
    mObjNow = this;
    note_kind_in_context(mTypeNow);

    // The two halves of a split target share one full-width texture, so going from one half to the
    // other changes the view but makes no texture again.
    view_width = split ? width / 2 : width;
    view_height = height;
    // Read before the first bind below, since bind_framebuffer overwrites the cached name.
    prev_binding = OGL_current_ctx()->bound_framebuffer;

    // The color_tex test matters when an earlier object left textures of the right size under the
    // same tex_ref: they outlive it, but this object's framebuffer has nothing attached yet.
    const bool remake = !tman.tex_loaded(tex_ref) || tman.tex_dx_tot(tex_ref) != float(width) ||
                        tman.tex_dy_tot(tex_ref) != float(height) || tman.tex_dz_tot(tex_ref) != depth || !color_tex;
    if (remake) {
        // Must run before the attach calls, which read the GL names of the textures it makes.
        make_textures();
        bind_framebuffer(fbo);
        if (gbuffer) {
            for (int i = 0; i < 5; ++i) {
                const TEX_obj* a = tman.get_known_obj(tex_ref + i);
                glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i, GL_TEXTURE_2D,
                                                a->gl_name.load(), 0);
            }
        } else if (depth_tex) {
            // The depth texture is the second row of make_textures, hence + 1.
            const TEX_obj* d = tman.get_known_obj(tex_ref + 1);
            glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                            color_tex->gl_name.load(), 0);
            glExt.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                            d->gl_name.load(), 0);
        } else if ((tex_flags & tex_colour_mask) == k_colour_depth) {
            // With no colour attachment, a draw or read buffer that still named one would make the
            // framebuffer incomplete on older GL. The setting belongs to the framebuffer object,
            // so it is made once here and not at each begin.
            glExt.glDrawBuffer(GL_NONE);
            glExt.glReadBuffer(GL_NONE);
            attach_layer(GL_DEPTH_ATTACHMENT_EXT, layer);
        } else {
            attach_layer(GL_COLOR_ATTACHMENT0_EXT, layer);
        }
        if (depth_rb) {
            glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth_rb);
            // Storage is given again on each remake because the renderbuffer must match the new
            // texture size; attachments of unequal size are incomplete under the EXT rules.
            glExt.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
            glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                               depth_rb);
        }
        // One packed renderbuffer serves both points. If depth_rb is set as well, this later
        // attach replaces it at the depth point.
        if (depth_stencil_rb) {
            glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth_stencil_rb);
            glExt.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, width, height);
            glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                               depth_stencil_rb);
            glExt.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                               depth_stencil_rb);
        }
        if (gbuffer) {
            static const GLenum k_all[5] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT,
                                            GL_COLOR_ATTACHMENT2_EXT, GL_COLOR_ATTACHMENT3_EXT,
                                            GL_COLOR_ATTACHMENT4_EXT};
            // A framebuffer object starts with only colour attachment 0 as its draw buffer;
            // without this call the other four textures would get no output.
            glExt.glDrawBuffers(5, k_all);
        }
        // Checked only after a remake, when the attachments, their sizes and the draw buffers are
        // new; an ordinary begin skips the query.
        const GLenum status = glExt.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
            (void)fbo_status(name, status);
            glExt.framebuf_failed();
            return;
        }
    } else {
        bind_framebuffer(fbo);
        // 2-D attachments stay; a layered one follows the layer asked for
        if (!gbuffer && !depth_tex && (tex_flags & tex_target_mask) != 0)
            attach_layer((tex_flags & tex_colour_mask) == k_colour_depth ? GL_DEPTH_ATTACHMENT_EXT
                                                                         : GL_COLOR_ATTACHMENT0_EXT,
                         layer);
    }

    // Saved before the overwrite below; window_size also depends on these values while targets are
    // nested.
    saved_bounds[0] = wins.bounds_left;
    saved_bounds[1] = wins.bounds_bottom;
    saved_bounds[2] = wins.bounds_right;
    saved_bounds[3] = wins.bounds_top;
    saved_offset_x = wins.offset_x;
    saved_window_size[0] = float(wins.window_w);
    saved_window_size[1] = float(wins.window_h);
    // For a split target 2048 wide, view_width is 1024: the left half gets bounds 0 to 1024 and
    // the right half 1024 to 2048, while the surface is 1024 wide in both cases.
    const float left = (split && right_half) ? float(view_width) : 0.0f;
    wins.window_w = view_width;
    wins.window_h = view_height;
    wins.bounds_left = left;
    wins.bounds_bottom = 0.0f;
    wins.bounds_right = left + float(view_width);
    wins.bounds_top = float(view_height);
    wins.offset_x = 0.0f;

    OGL_invalidate_tex_bindings();
}

// Undoes begin_render from the saved values. The chain and the kind go back first, then the window
// record, then the binding, so the mipmap step at the end runs with the outer target current.
void OGL_framebuffer::end_render()
{
    mObjNow = prev_obj;
    mTypeNow = prev_type;
    prev_obj = nullptr;
    note_kind_in_context(mTypeNow);
    g_fbo_flush_per_frame.value += 1.0f;

    wins.bounds_left = saved_bounds[0];
    wins.bounds_bottom = saved_bounds[1];
    wins.bounds_right = saved_bounds[2];
    wins.bounds_top = saved_bounds[3];
    wins.offset_x = saved_offset_x;
    // The sizes were stored as floats, which hold whole numbers exactly up to 16777216, so the
    // conversion back loses nothing at real window sizes.
    wins.window_w = int(saved_window_size[0]);
    wins.window_h = int(saved_window_size[1]);

    bind_framebuffer(prev_binding);

    // Only level 0 was drawn, so the smaller levels still hold old content until they are built
    // from it. This waits until the framebuffer is unbound and applies to 2-D textures only.
    if ((tex_flags & tex_mipmap) && (tex_flags & tex_target_mask) == 0 && color_tex) {
        OGL_setstate_HALDENBAD(ogl_fog_off, 1, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
        // glGenerateMipmapEXT works on the bound texture, so the target's own texture has to be
        // bound first.
        tman.bind_ref(tex_ref, 0);
        glExt.glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
}

void OGL_framebuffer::blit_to(OGL_framebuffer* target)
{
    if (!color_tex) return;   // never rendered: nothing to copy
    // The first argument of the anti-aliasing test is a real target and so not multisampled; the
    // test therefore fails only for an anti-aliased window, where a scaling blit is not allowed.
    // G-buffers go to the quad, which draws the first of their textures.
    if (glExt.frameblit_avail && kind_of(this) == kind_of(target) && !gbuffer && is_fsaa(this) == is_fsaa(target)) {
        // A target that was not drawn into yet has no image to receive the blit; an empty begin
        // and end makes its textures and attaches them. The current target is left out, as it has
        // been begun already.
        if (target && target != mObjNow && !tman.tex_loaded(target->tex_ref)) {
            target->begin_render(fbo_begin_token{}, false, 0);
            target->end_render();
        }
        int tw = 0, th = 0;
        if (target) {
            tw = target->width;
            th = target->height;
        } else {
            // The window record may describe another target at this point, so its width and height
            // can't be used directly.
            window_size(tw, th);
        }
        // Read and draw need different framebuffers here, which the single cached name can't
        // express, so these binds go straight to GL.
        glExt.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fbo);
        glExt.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, target ? target->fbo : 0);
        // Copies colour only, and scales with linear filtering when the sizes differ: a 512 x 512
        // target blitted to a 1024 x 1024 one is doubled each way.
        glExt.glBlitFramebufferEXT(0, 0, width, height, 0, 0, tw, th, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // both bindings back to what the cache says
        glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, OGL_current_ctx()->bound_framebuffer);
        return;
    }

    // If target is already current, the quad is drawn straight into it, since a second begin would
    // overwrite its saved state.
    const bool begun = target && target != mObjNow;
    if (begun) target->begin_render(fbo_begin_token{}, false, 0);
    OGL_context* ctx = OGL_current_ctx();
    int viewport[4];
    // begin_render and end_render leave the viewport alone, so it is kept here and put back after
    // the quad.
    std::copy(ctx->cur_viewport, ctx->cur_viewport + 4, viewport);
    OGL_screensize(2, 0, 0, 0, 0);
    // Read after begin_render, so this is the size of the surface now being drawn into and not of
    // the source.
    const float w = float(wins.window_w), h = float(wins.window_h);
    OGL_MatrixMode(GL_PROJECTION);
    OGL_PushMatrix();
    OGL_LoadIdentity();
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PushMatrix();
    OGL_LoadIdentity();
    // Makes one unit one pixel with the origin at the bottom left, so corners at 0, w and h cover
    // the surface exactly. The projection is the identity, so having this in the modelview matrix
    // gives the same result.
    OGL_Ortho(0, w, 0, h, -1, 1);
    // Opaque blending with depth reading and writing off makes the quad replace what was there,
    // whatever its alpha or the depth buffer hold.
    OGL_set_legacy_shader(ogl_fog_off, 1, ogl_lit_off, ogl_al_opaque, ogl_deR_off, ogl_deW_off);
    tman.bind_ref(tex_ref, 0);
    OGL_Color4f(1, 1, 1, 1);
    OGL_glBegin(GL_QUADS);
    OGL_TexCoord2f(0, 0);
    OGL_Vertex2f(0, 0);
    OGL_TexCoord2f(0, 1);
    OGL_Vertex2f(0, h);
    OGL_TexCoord2f(1, 1);
    OGL_Vertex2f(w, h);
    OGL_TexCoord2f(1, 0);
    OGL_Vertex2f(w, 0);
    OGL_glEnd();
    OGL_MatrixMode(GL_PROJECTION);
    OGL_PopMatrix();
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PopMatrix();
    OGL_Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (begun) target->end_render();
}

bool OGL_framebuffer::is_srgb()
{
    if (!glExt.framebuffer_srgb) return false;
    if (!mObjNow) return true;
    return (mObjNow->tex_flags & tex_srgb) != 0;
}

bool OGL_framebuffer::is_fsaa(const OGL_framebuffer* target)
{
    return !target && WIN_ogl_window_get_actual_fsaa() > 0;
}

// ---------------------------------------------------------------------------
// [SECTION] diagnostics

namespace {

void write_sizes(halden_log_line& out, const int rgba[4], int depth, int stencil)
{
    out << "       Red: " << rgba[0] << ", Green: " << rgba[1] << ", Blue: " << rgba[2] << " Alpha: " << rgba[3]
        << "\n";
    out << "       Depth bits: " << depth << " Stencil: " << stencil << "\n";
}

// Parameter queries act on the bound renderbuffer, so it is bound for them and the binding is then
// set to 0. An invalid name is reported and not queried.
void dump_renderbuffer(halden_log_line& out, unsigned rb)
{
    if (!glExt.glIsRenderbufferEXT(rb)) {
        out << "       WARNING: this is not a valid Render Buffer!";
        return;
    }
    glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, rb);
    auto q = [](GLenum p) {
        GLint v = 0;
        glExt.glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, p, &v);
        return v;
    };
    const int w = q(GL_RENDERBUFFER_WIDTH_EXT), h = q(GL_RENDERBUFFER_HEIGHT_EXT);
    const int format = q(GL_RENDERBUFFER_INTERNAL_FORMAT_EXT);
    const int rgba[4] = {q(GL_RENDERBUFFER_RED_SIZE_EXT), q(GL_RENDERBUFFER_GREEN_SIZE_EXT),
                         q(GL_RENDERBUFFER_BLUE_SIZE_EXT), q(GL_RENDERBUFFER_ALPHA_SIZE_EXT)};
    const int d = q(GL_RENDERBUFFER_DEPTH_SIZE_EXT), s = q(GL_RENDERBUFFER_STENCIL_SIZE_EXT);
    glExt.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    out << "       " << w << " x " << h << " format = " << OGL_get_token_name(unsigned(format)) << "\n";
    write_sizes(out, rgba, d, s);
}

void dump_texture(halden_log_line& out, unsigned tex, GLenum point)
{
    if (!glExt.glIsTexture(tex)) {
        out << "       WARNING: this is nota valid texture!";
        return;
    }
    GLint level = 0, previous = 0;
    // The attachment may be a mip level other than 0, and GL gives sizes per level, so the level
    // is asked for first and used in the queries below.
    glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, point,
                                                   GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL_EXT, &level);
    // The old 2-D binding is read from GL and put back after the queries, so logging leaves the
    // texture state of the caller as it was.
    glExt.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glExt.glBindTexture(GL_TEXTURE_2D, tex);
    auto q = [level](GLenum p) {
        GLint v = 0;
        glExt.glGetTexLevelParameteriv(GL_TEXTURE_2D, level, p, &v);
        return v;
    };
    const int w = q(GL_TEXTURE_WIDTH), h = q(GL_TEXTURE_HEIGHT), format = q(GL_TEXTURE_INTERNAL_FORMAT);
    const int rgba[4] = {q(GL_TEXTURE_RED_SIZE), q(GL_TEXTURE_GREEN_SIZE), q(GL_TEXTURE_BLUE_SIZE),
                         q(GL_TEXTURE_ALPHA_SIZE)};
    const int d = q(GL_TEXTURE_DEPTH_SIZE), s = q(GL_TEXTURE_STENCIL_SIZE);
    glExt.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    out << "       Mip level " << level << ": " << w << " x " << h
        << " format = " << OGL_get_token_name(unsigned(format)) << "\n";
    write_sizes(out, rgba, d, s);
}

} // namespace

// Also usable as a plain dump: with a complete status it lists the attachments and leaves out the
// failure line.
std::string OGL_framebuffer::fbo_status(const char* name, unsigned status)
{
    const char* const label = name ? name : "";
    GLint bound = 0;
    // Asks GL and not the context's cache, so the log shows what is really bound. With the window
    // bound the name is 0, which glIsFramebufferEXT rejects, and the short message at the end is
    // written.
    glExt.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    {
        halden_log_line out;
        if (glExt.glIsFramebufferEXT(GLuint(bound))) {
            out << "Info for FBO: " << bound << " (" << label << ")\n";
            struct point {
                GLenum value;
                const char* text;
            };
            static const point k_points[] = {
                {GL_COLOR_ATTACHMENT0_EXT, "GL_COLOR_ATTACHMENT0_EXT"},
                {GL_COLOR_ATTACHMENT1_EXT, "GL_COLOR_ATTACHMENT1_EXT"},
                {GL_COLOR_ATTACHMENT2_EXT, "GL_COLOR_ATTACHMENT2_EXT"},
                {GL_COLOR_ATTACHMENT3_EXT, "GL_COLOR_ATTACHMENT3_EXT"},
                {GL_COLOR_ATTACHMENT4_EXT, "GL_COLOR_ATTACHMENT4_EXT"},
                {GL_STENCIL_ATTACHMENT_EXT, "GL_STENCIL_ATTACHMENT_EXT"},
                {GL_DEPTH_ATTACHMENT_EXT, "GL_DEPTH_ATTACHMENT_EXT"},
            };
            for (const point& p : k_points) {
                GLint type = GL_NONE, object = 0;
                glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, p.value,
                                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
                // An empty point has no object name, and asking for one would be a GL error, so
                // the loop moves on before that query.
                if (type == GL_NONE) {
                    out << "   Attachment " << p.text << ": 0\n";
                    continue;
                }
                glExt.glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, p.value,
                                                               GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &object);
                if (type == GL_RENDERBUFFER_EXT) {
                    out << "   Attachment " << p.text << ": GL_RENDERBUFFER " << object << "\n";
                    dump_renderbuffer(out, unsigned(object));
                } else {
                    out << "   Attachment " << p.text << ": GL_TEXTURE " << object << "\n";
                    dump_texture(out, unsigned(object), p.value);
                }
            }
        } else {
            out << "FBO " << label << " ID: " << bound << " is not a real FBO object.\n";
        }
        if (status != GL_FRAMEBUFFER_COMPLETE_EXT) out << "Failed with: " << OGL_get_token_name(status) << "\n";
    }
    return OGL_get_token_name(status);
}
