// OGL_state: the render state that drawing code changes often, each piece
// through a cache in the calling thread's context record so GL is called
// only on a change: the blend mode with its save stack and colour
// functions, the scissor rectangle in window pixels, panel units or
// modelview units with scoped nesting, the forgetting of cached texture
// bindings and the hand-over of the GL state to plug-in code and back. The
// reset to the standard state is the emulation's (OGL_legacy), which sets
// its blend and caps through these caches.
// [SECTION] blend modes
// [SECTION] scissors
// [SECTION] resets and hand-over
#pragma once

class OGL_context;

// ---------------------------------------------------------------------------
// [SECTION] blend modes
enum ogl_blend_func { ogl_blend_normal = 0, ogl_blend_alpha = 1, ogl_blend_gbuffer = 2 };

// Mode 0 with its colour functions, empty stack; no GL call.
void OGL_init_blend_func_state(OGL_context* ctx);
// Nothing when mode is current; else records it and calls the mode's glow
// colour function when a glow one ran last, else its normal one.
void OGL_set_blend_func(ogl_blend_func mode);
// Makes mode current and calls its normal colour function whatever the
// cache says: when GL's blend state is not known (an alert over drawing
// that was under way).
void OGL_reset_blend_func(ogl_blend_func mode);
// At most 8 saved modes: a push beyond them, or a pop with none saved, is
// ignored.
void OGL_push_blend_func();
void OGL_pop_blend_func();

// Premultiplied-colour blending (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) for a draw
// outside the modes; OGL_restore_blend_func puts the mode's function back,
// so the cache still tells the truth afterwards.
void OGL_blend_premultiplied();
// The current mode's colour function again (its glow one when a glow one ran
// last): after code that set the blend function behind the cache.
void OGL_restore_blend_func();

void OGL_nrml_colors_normal();
void OGL_glow_colors_normal();
void OGL_nrml_colors_alpha();
void OGL_glow_colors_alpha();
void OGL_nrml_colors_gbuffer();
void OGL_glow_colors_gbuffer();

// Switch a capability (GL_BLEND, GL_DEPTH_TEST ...) or depth writes only when
// the context's cached flag says otherwise, and record it there.
void OGL_set_cached_cap(unsigned char& cached, bool on, unsigned cap);
void OGL_set_depth_write(bool on);
// Clear the colour buffer to (r, g, b, a) and the depth buffer, or the depth
// buffer alone, as the current masks let them (depth needs its writes on).
void OGL_clear_color_and_depth(float r, float g, float b, float a);
void OGL_clear_depth();

// ---------------------------------------------------------------------------
// [SECTION] scissors
// Window pixels, origin bottom-left; widened to whole pixels. Turns the
// scissor test on.
void OGL_scissors_pix(float x, float y, float width, float height);
// The current screen's panel units (panel origin and interface scale).
void OGL_scissors_win(float x, float y, float width, float height);
// Modelview units: the two corners projected to window pixels.
void OGL_scissors_mv(float x, float y, float width, float height);
void OGL_scissors_end();       // test off
void OGL_scissors_restart();   // test on with the last rectangle

// Saves the scissor state for its lifetime and narrows the scissor to a box
// in modelview units, inside the enclosing scissor when one is on.
class OGL_nest_scissors {
public:
    struct use_rect_tag {};
    OGL_nest_scissors();   // saves only
    OGL_nest_scissors(float x, float y, float width, float height);
    OGL_nest_scissors(float x1, float y1, float x2, float y2, use_rect_tag);
    ~OGL_nest_scissors();
    OGL_nest_scissors(const OGL_nest_scissors&) = delete;
    OGL_nest_scissors& operator=(const OGL_nest_scissors&) = delete;

private:
    void save();
    void narrow(float x1, float y1, float x2, float y2);
    int saved_[4] = {};
    bool saved_enabled_ = false;
};

// ---------------------------------------------------------------------------
// [SECTION] resets and hand-over
// Forgets every cached texture binding: after code that binds behind the cache.
void OGL_invalidate_tex_bindings();
// Hands GL to fixed-function code: matrices copied out (32 floats, may be
// null) and loaded into GL, no program, no buffers, position-only arrays.
// 1, or 0 when already handed over.
int OGL_state_to_plugins(float* matrices);
// Takes it back; matrices (may be null: read from GL) become the context's.
// 1, or 0 without a hand-over.
int OGL_state_from_plugins(const float* matrices);
