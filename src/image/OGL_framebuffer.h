// OGL_framebuffer: an off-screen render target. A GL framebuffer object
// whose colour (and optionally depth) attachments are textures of the
// texture manager's table, so what is drawn into it can afterwards be drawn
// as an ordinary texture reference. The textures are made on demand, at the
// size last set, by the first begin_render after a size change, and they
// outlive the object; the framebuffer and the renderbuffers it made go with
// it.
// begin_render and end_render pair and nest: each end_render puts back the
// current target, the framebuffer binding and the window record's drawing
// description (surface size and projection bounds) that its begin_render
// found, so a target may be begun while another is current.
// Main thread only (the GL context's thread): the statics, the window record
// and the context's binding cache are not guarded.
#pragma once

#include "TEX_obj.h"
#include "UTL_stat.h"

#include <string>

// begin_render's tag argument; carries nothing.
struct fbo_begin_token {};

// Constructor option bits.
constexpr int fbo_make_depth_rb = 1;           // a depth renderbuffer when none is given
constexpr int fbo_make_depth_stencil_rb = 2;   // a depth-stencil renderbuffer when none is given
constexpr int fbo_gbuffer = 4;                 // five colour textures
constexpr int fbo_depth_tex = 8;               // a depth texture beside the colour one

// mTypeNow's values.
constexpr int fbo_type_plain = 0;   // an ordinary target, or the window
constexpr int fbo_type_float = 1;   // floating-point colour (tex_flags bit 0x2000)
constexpr int fbo_type_gbuffer = 2;

// "fbo/flush_per_frame": ends of rendering.
extern UTL_stat g_fbo_flush_per_frame;

class OGL_framebuffer {
public:
    // Makes the framebuffer name (and the renderbuffers the options ask for
    // and the caller did not give); no texture. name is kept by pointer.
    OGL_framebuffer(int tex_ref, tex_filter_type tex_flags, int options, int width, int height, int depth,
                    unsigned depth_rb, unsigned depth_stencil_rb, const char* name, bool split);
    ~OGL_framebuffer();   // the textures stay in the manager's table
    OGL_framebuffer(const OGL_framebuffer&) = delete;
    OGL_framebuffer& operator=(const OGL_framebuffer&) = delete;

    // True when any of the three changed; the next begin_render then makes
    // the textures again.
    bool set_render_size(int width, int height, int depth);

    // Makes this target current: binds it (making its textures when they are
    // missing or of another size, which ends with the completeness check) and
    // describes it in the window record: surface view_width x view_height,
    // projection bounds from x = view_width for the right half of a split
    // target, else 0. The viewport is the caller's. layer picks the slice,
    // cube face target or array layer of a layered texture.
    void begin_render(fbo_begin_token, bool right_half, int layer);
    // Puts back what begin_render found; regenerates a 2-D mipmapped colour
    // texture's levels.
    void end_render();

    // Copies this target's picture into target, or onto the window with
    // null: a framebuffer blit when the driver has one and both sides are of
    // one kind and agree on anti-aliasing, else a textured quad over the
    // whole surface.
    void blit_to(OGL_framebuffer* target);

    // Whether the current target is written in sRGB: never without sRGB
    // framebuffers; always for the window; else its tex_flags' bit 0x8000.
    static bool is_srgb();
    // Whether target (null: the window) is multisampled; targets never are.
    static bool is_fsaa(const OGL_framebuffer* target);

    // Writes the bound framebuffer's attachments to the log, and the
    // status's name when it is not GL_FRAMEBUFFER_COMPLETE; returns that name.
    static std::string fbo_status(const char* name, unsigned status);

    // Fields in their order; see begin_render for who sets which.
    unsigned fbo = 0;
    unsigned depth_rb = 0;            // 24-bit depth renderbuffer, or 0
    unsigned depth_stencil_rb = 0;    // packed depth and stencil, or 0
    unsigned prev_binding = 0;        // the framebuffer bound when rendering began
    int tex_ref;                      // the colour texture; further attachments at + 1 to + 4
    tex_filter_type tex_flags;
    int width, height, depth;         // the size the textures must have
    int view_width = 0, view_height = 0;   // the part rendered into
    TEX_obj* color_tex = nullptr;     // null until the textures are made
    int gbuffer;
    int depth_tex;
    int owns_depth_rb = 0, owns_depth_stencil_rb = 0;
    const char* name;
    int prev_type = 0;
    OGL_framebuffer* prev_obj = nullptr;
    // the window record's drawing description, saved by begin_render
    float saved_bounds[4] = {};       // left, bottom, right, top
    float saved_offset_x = 0;
    float saved_window_size[2] = {};  // width, height
    bool split;

    static OGL_framebuffer* mObjNow;   // the current target; null: the window
    static int mTypeNow;               // its kind (fbo_type_*)

private:
    void make_textures();
    void attach_layer(unsigned attachment, int layer);
};
