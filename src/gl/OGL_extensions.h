// OGL_extensions: what the GL driver can do, and the table every GL call of
// the engine goes through. One instance, glExt. The probe (init_extensions)
// runs once on the main thread as soon as the main window's context is
// current: it reads the driver's strings and limits, decides the capability
// flags, applies driver quirks and the command-line overrides, loads the
// entry points, writes the capability report to the log and refuses drivers
// that cannot run the program. Threaded GL always ends up off.
// After the probe, glExt is read without locks by every thread; the only
// later writes clear threaded_avail.
// [SECTION] the record
// [SECTION] entry-point lookup and the probe's driver seam
// [SECTION] parsing the driver's version strings
// [SECTION] diagnostics
#pragma once

#include "OGL_gl_table.h"

#include <string>

// ---------------------------------------------------------------------------
// [SECTION] the record
// The dispatch table is its first part (the base); the fields follow.
class OGL_extensions : public OGL_gl_table {
public:
    OGL_extensions();   // GL 1.x from the library, entry points null, the default flags

    // Main thread, with a current context. May end the process through a
    // fatal alert (an incomplete driver, or a refusal without "--force_run").
    void init_extensions();

    // Waits (at most 20 s) until the GPU finished this context's commands.
    void finish_loading_objects();
    void framebuf_failed();   // the fatal "problem setting up OpenGL" alert
    // Switches threaded GL off and tells the user, once; nothing when already off.
    void threaded_ogl_failed();
    void kill_threaded_avail_for_reporter();

    // Limits.
    float max_aniso = 0;
    int max_tex_units = 0;
    int max_tex_image_units = 0;
    int max_tex_coords = 0;

    // The driver's own texts, valid while the context that gave them lives.
    const char* gl_vendor = nullptr;
    const char* gl_renderer = nullptr;
    const char* gl_version = nullptr;
    const char* gl_extensions = nullptr;

    // Capability flags (0 or 1) and three numbers.
    int dis_fog_avail = 0;
    int instance_avail = 0;
    int debug_avail = 0;
    int pbo_avail = 0;
    int aniso_avail = 0;
    int gshader_avail = 0;
    int ubo_avail = 0;
    int first_gen_shaders = 0;
    int glsl_version = 0;   // major x 100 + minor x 10
    int shad_lod_avail = 0;
    int gpu_shad4_avail = 0;
    int frameblit_avail = 0;
    int drawbuf2_avail = 0;
    int packed_stencil = 0;
    int texture_rg = 0;
    int framebuffer_srgb = 0;
    int tex_float_avail = 0;
    int threaded_avail = 1;
    int sync_avail = 0;
    int seamless_avail = 0;
    int timer_avail = 0;
    int apple_fence_avail = 0;
    int copy_buf_avail = 0;
    int array_tex_avail = 0;
    int pinned_avail = 0;
    int core_profile = 0;   // never set: the context is a compatibility one
    int idx_in_vram = 1;
    int subtex_avail = 1;
    int max_texture_size = 0;
    int hw_class = 0;   // index into bucket_names
    // Buffers mapped by range (GL 3.0 or GL_ARB_map_buffer_range): the draw
    // context streams through GL buffers; without, through heap blocks.
    int map_range_avail = 0;

private:
    void reset_capabilities();
};

extern OGL_extensions glExt;
extern const char* const bucket_names[4];

// ---------------------------------------------------------------------------
// [SECTION] entry-point lookup and the probe's driver seam
// The address of a GL function, null when the driver lacks it. With core set
// and a name ending in exactly "EXT" or "ARB", the name without the suffix is
// tried first.
void* glGetProcAddress(const char* name, bool core);

// What the probe asks of the driver besides GL itself. Null entries use the
// driver: glXGetProcAddressARB, and the client GLX extension string of the
// window layer's display. Tests inject both (Mesa answers any name).
struct OGL_probe_driver {
    void* (*get_proc)(const char* name);
    const char* (*glx_client_extensions)();
};
void OGL_set_probe_driver(const OGL_probe_driver& driver);   // main thread; {} restores

// The maker's web address and support e-mail that complete the refusal lines.
// Settings, changed with "--pref:maker_web_address=" and "--pref:support_email=".
std::string OGL_maker_web_address();
std::string OGL_support_email();

// ---------------------------------------------------------------------------
// [SECTION] parsing the driver's version strings
// V = major x 100 + minor x 10 of the GL version; release (R) is its third
// number, 0 when there is none.
int OGL_gl_version_number(const char* version, int* release);
// major x 100 + minor (minor above 9) or minor x 10; 100 when unparsable.
int OGL_glsl_version_number(const char* version);

// ---------------------------------------------------------------------------
// [SECTION] diagnostics
// The GL name of a value ("GL_RGBA8"), or the value as "0x%08x".
std::string OGL_get_token_name(unsigned value);
