// OGL_extensions: the capability probe and its services.
// [SECTION] the record and its settings
// [SECTION] entry-point lookup
// [SECTION] version strings
// [SECTION] the probe
// [SECTION] the report
// [SECTION] refusals and alerts
// [SECTION] small services
#include "OGL_extensions.h"

#include "OGL_context.h"
#include "OGL_thread_ctx.h"
#include "UTL_analytics_recorder.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "UTL_setting.h"
#include "UTL_translate.h"
#include "WIN_ogl_window.h"
#include "ZAZOVO_alert.h"

#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

OGL_extensions glExt;

const char* const bucket_names[4] = {"First-generation DX9", "Later-generation DX9",
                                     "DX10 - No instancing", "DX10 or 11 - With instancing"};

// ---------------------------------------------------------------------------
// [SECTION] the record and its settings

namespace {

// No real host: an installation that wants its own pages sets them.
UTL_string_setting g_web_address("http://www.halden.invalid/");
UTL_string_setting g_support_email("support@halden.invalid");

OGL_probe_driver g_driver{};

} // namespace

OGL_extensions::OGL_extensions()
{
    OGL_fill_gl1_from_library(*this);
}

void OGL_extensions::reset_capabilities()
{
    // a probe that runs again (a new main window) starts from the defaults,
    // keeps the table's GL 1.x part and loads every entry point afresh
    OGL_gl_table kept = *this;
    *this = OGL_extensions();
    static_cast<OGL_gl_table&>(*this) = kept;
    int index = 0;
    OGL_for_each_gl_slot(*this, [&index](const char*, auto& slot) {
        if (index++ >= ogl_fn_glDrawBuffers) slot = nullptr;
    });
}

std::string OGL_maker_web_address()
{
    if (cmdline.has_option("--pref:maker_web_address"))
        return cmdline.get_option("--pref:maker_web_address");
    return g_web_address.get();
}

std::string OGL_support_email()
{
    if (cmdline.has_option("--pref:support_email")) return cmdline.get_option("--pref:support_email");
    return g_support_email.get();
}

void OGL_set_probe_driver(const OGL_probe_driver& driver)
{
    g_driver = driver;
}

// ---------------------------------------------------------------------------
// [SECTION] entry-point lookup

namespace {

void* lookup(const char* name)
{
    if (g_driver.get_proc) return g_driver.get_proc(name);
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace

void* glGetProcAddress(const char* name, bool core)
{
    const size_t n = std::strlen(name);
    if (core && n > 3 && (std::strcmp(name + n - 3, "EXT") == 0 || std::strcmp(name + n - 3, "ARB") == 0)) {
        const std::string plain(name, n - 3);
        if (void* p = lookup(plain.c_str())) return p;
    }
    return lookup(name);
}

// ---------------------------------------------------------------------------
// [SECTION] version strings

int OGL_gl_version_number(const char* version, int* release)
{
    int major = 0, minor = 0, third = 0;
    const int got = version ? std::sscanf(version, "%d.%d.%d", &major, &minor, &third) : 0;
    if (release) *release = got >= 3 ? third : 0;
    if (got >= 2) return major * 100 + minor * 10;
    static const struct {
        const char* prefix;
        int v;
    } k_old[] = {{"1.1", 110}, {"1.2", 120}, {"1.3", 130}, {"1.4", 140},
                 {"1.5", 150}, {"2.0", 200}, {"2.1", 210}};
    for (const auto& o : k_old)
        if (version && std::strncmp(version, o.prefix, 3) == 0) return o.v;
    return 100;
}

int OGL_glsl_version_number(const char* version)
{
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return 100;
    return major * 100 + (minor > 9 ? minor : minor * 10);
}

// ---------------------------------------------------------------------------
// [SECTION] the probe

namespace {

const char* gl_text(GLenum name)
{
    return reinterpret_cast<const char*>(glExt.glGetString(name));
}

bool has_text(const char* haystack, const char* needle)
{
    return haystack && std::strstr(haystack, needle) != nullptr;
}

bool option(const char* name)
{
    return cmdline.has_option(name) != 0;
}

void missing_proc(const char* name)
{
    halden_log_line() << "WARNING: extension missing proc " << name
                      << ".  This is a problem with your video driver.\n";
}

// Loads one group; false when any of its functions is missing.
template <class Visit>
bool load_group(Visit visit, bool core)
{
    bool complete = true;
    visit([&](const char* name, auto& slot) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(glGetProcAddress(name, core));
        if (!slot) {
            missing_proc(name);
            complete = false;
        }
    });
    return complete;
}

#define OGL_GROUP_VISITOR(list)                                          \
    [](auto&& f) {                                                       \
        OGL_gl_table& t = glExt;                                         \
        list(OGL_GROUP_VISIT_ONE)                                        \
    }
#define OGL_GROUP_VISIT_ONE(name, type) f(#name, t.name);

// The thread layer's questions, answered from glExt and the context records.
void install_thread_answers()
{
    OGL_thread_ctx_ops ops = OGL_get_thread_ctx_ops();
    ops.threaded_avail = [] { return glExt.threaded_avail; };
    ops.threaded_ogl_failed = [] { glExt.threaded_ogl_failed(); };
    ops.setup_ctx_for_thread = &OGL_setup_ctx_for_thread;
    ops.cleanup_ctx_for_thread = &OGL_cleanup_ctx_for_thread;
    OGL_set_thread_ctx_ops(ops);
}

void write_report(const OGL_extensions& e, int v, int r, const char* glx, const int* limits,
                  const char* glsl_text, float point_size);
void refuse_if_unfit(const OGL_extensions& e, int v, bool fbo);

} // namespace

void OGL_extensions::init_extensions()
{
    reset_capabilities();

    // 1. the driver's strings
    gl_vendor = gl_text(GL_VENDOR);
    gl_renderer = gl_text(GL_RENDERER);
    gl_version = gl_text(GL_VERSION);
    const char* glx = nullptr;
    if (g_driver.glx_client_extensions)
        glx = g_driver.glx_client_extensions();
    else if (WIN_x11.dpy)
        glx = glXGetClientString(WIN_x11.dpy, GLX_EXTENSIONS);
    if (!glx) glx = "";

    // 2. version and release
    int r = 0;
    const int v = OGL_gl_version_number(gl_version, &r);

    // 3. flags from the version and the extension string
    gl_extensions = gl_text(GL_EXTENSIONS);
    auto has = [this](const char* name) { return has_text(gl_extensions, name); };
    aniso_avail = has("GL_EXT_texture_filter_anisotropic");
    dis_fog_avail = has("GL_NV_fog_distance");
    pbo_avail = v >= 210 || has("GL_ARB_pixel_buffer_object");
    shad_lod_avail = has("GL_ARB_shader_texture_lod");
    gpu_shad4_avail = v >= 300 || has("GL_EXT_gpu_shader4");
    sync_avail = v >= 320 || has("GL_ARB_sync");
    seamless_avail = v >= 320 || has("GL_ARB_seamless_cube_map");
    timer_avail = v >= 330 || has("GL_EXT_timer_query") || has("GL_ARB_timer_query");
    copy_buf_avail = v >= 310 || has("GL_ARB_copy_buffer");
    array_tex_avail = v >= 310 || has("GL_EXT_texture_array");
    apple_fence_avail = has("GL_APPLE_fence");
    pinned_avail = has("GL_AMD_pinned_memory");
    bool fbo = v >= 300 || has("GL_EXT_framebuffer_object") || has("GL_ARB_framebuffer_object");
    frameblit_avail = v >= 300 || has("GL_EXT_framebuffer_blit") || has("GL_ARB_framebuffer_object");
    drawbuf2_avail = v >= 300 || has("GL_EXT_draw_buffers2");
    packed_stencil = v >= 300 || has("GL_EXT_packed_depth_stencil");
    tex_float_avail = v >= 300 || has("GL_ARB_texture_float");
    texture_rg = v >= 300 || has("GL_ARB_texture_rg");
    framebuffer_srgb = v >= 300 || has("GL_ARB_framebuffer_sRGB") || has("GL_EXT_framebuffer_sRGB");
    ubo_avail = v >= 310 || has("GL_ARB_uniform_buffer_object");
    gshader_avail = v >= 320 || has("GL_ARB_geometry_shader4") || has("GL_EXT_geometry_shader4");
    instance_avail = v >= 400 || has("GL_ARB_instanced_arrays");
    debug_avail = v >= 430 || has("ARB_debug_output");

    // 4. driver quirks
    if (gl_vendor && std::strcmp(gl_vendor, "ATI Technologies Inc.") == 0) {
        if (!option("--use_srgb") && r != 0 && r <= 11931 && framebuffer_srgb) {
            framebuffer_srgb = 0;
            halden_log_text("Disabling sRGB for ATI Catalyst 12-10 and older drivers.\n");
        }
        if (!option("--use_pinned") && pinned_avail) {
            pinned_avail = 0;
            halden_log_text("Disabling pinned memory for Linux ATI Catalyst drivers.\n");
        }
    }
    if (has_text(gl_vendor, "NVIDIA") && !has("GL_NV_fragment_program2")) first_gen_shaders = 1;
    if (!has_text(glx, "GLX_SGIX_fbconfig") || !has_text(glx, "GLX_SGIX_pbuffer")) {
        halden_log_text("Disabling threaded OGL - we need pbuffer support for this.\n");
        threaded_avail = 0;
    }

    // 5. entry points, group by group; a missing function costs its group
    bool complete = true;
    if (v >= 300) complete &= load_group(OGL_GROUP_VISITOR(OGL_EP_VAO), false);
    if (gshader_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_GSHADER), v >= 320)) gshader_avail = 0;
    if (ubo_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_UBO), false)) ubo_avail = 0;
    if (fbo && !load_group(OGL_GROUP_VISITOR(OGL_EP_FBO), false)) fbo = false;
    if (frameblit_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_BLIT), false)) frameblit_avail = 0;
    if (drawbuf2_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_DRAWBUF2), v >= 300)) drawbuf2_avail = 0;
    if (gpu_shad4_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_GPUSHAD4), v >= 300)) gpu_shad4_avail = 0;
    if (sync_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_SYNC), false)) sync_avail = 0;
    if (copy_buf_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_COPYBUF), false)) copy_buf_avail = 0;
    if (array_tex_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_ARRAYTEX), v >= 310)) array_tex_avail = 0;
    if (instance_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_INSTANCE), v >= 400)) instance_avail = 0;
    if (debug_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_DEBUG), v >= 430)) debug_avail = 0;
    complete &= load_group(OGL_GROUP_VISITOR(OGL_EP_BASE), false);

    // 6. without GL 2.0 nothing of the program can draw
    if (!complete) {
        ZAZOVO_ALERT("Halden requires at least an OpenGL 2.0 driver to run.", "", "", "",
                     ZAZOVO_alert_assert);
        return;   // not reached on the main thread
    }

    // 7. limits for the report; a driver that leaves one unset shows 0
    static const GLenum k_limits[6] = {GL_MAX_VERTEX_ATTRIBS,
                                       GL_MAX_VERTEX_UNIFORM_COMPONENTS,
                                       GL_MAX_VARYING_FLOATS,
                                       GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS,
                                       GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS,
                                       GL_MAX_FRAGMENT_UNIFORM_COMPONENTS};
    int limits[6] = {};
    for (int i = 0; i < 6; ++i) glGetIntegerv(k_limits[i], &limits[i]);

    // 8. shading language
    const char* glsl_text = gl_text(GL_SHADING_LANGUAGE_VERSION);
    if (!glsl_text) glsl_text = "<null string>";
    glsl_version = OGL_glsl_version_number(glsl_text);

    // 9. limits kept
    max_aniso = 1.0f;
    if (aniso_avail) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_aniso);
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &max_tex_image_units);
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &max_tex_units);
    if (max_tex_units == 0) max_tex_units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_COORDS, &max_tex_coords);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
    float point_range[2] = {0, 0};
    glGetFloatv(GL_POINT_SIZE_RANGE, point_range);

    // 10. to 13. overrides; threaded GL always ends up off
    if (option("--num_units")) max_tex_units = std::atoi(cmdline.get_option("--num_units").c_str());
    if (glsl_version <= 149 && ubo_avail) {
        halden_log_text("No UBOs if GLSL < 1.5.\n");
        ubo_avail = 0;
    }
    if (option("--limited_glsl")) first_gen_shaders = 1;
    if (option("--unlimited_glsl")) first_gen_shaders = 0;
    if (option("--no_pbos")) pbo_avail = 0;
    if (option("--no_idx_vram")) idx_in_vram = 0;
    if (option("--no_subtex")) subtex_avail = 0;
    if (option("--no_aniso_filtering")) {
        aniso_avail = 0;
        max_aniso = 1.0f;
    }
    if (option("--no_shader_lod")) shad_lod_avail = 0;
    if (option("--no_gpu_shader4")) gpu_shad4_avail = 0;
    if (option("--use_shader_lod")) shad_lod_avail = 1;
    if (option("--no_fbo_blit")) frameblit_avail = 0;
    if (option("--no_threaded_ogl")) threaded_avail = 0;
    if (option("--no_instancing")) instance_avail = 0;
    if (option("--no_tex_rg")) texture_rg = 0;
    if (option("--no_srgb")) framebuffer_srgb = 0;
    if (option("--no_fence")) {
        apple_fence_avail = 0;
        sync_avail = 0;
    }
    if (option("--no_pinned")) pinned_avail = 0;
    if (option("--no_ubos")) ubo_avail = 0;
    if (option("--no_timer")) timer_avail = 0;
    if (option("--use_array_tex")) array_tex_avail = 1;
    if (option("--no_array_tex")) array_tex_avail = 0;
    threaded_avail = 0;

    // 14. hardware class
    if (gpu_shad4_avail && texture_rg)
        hw_class = instance_avail ? 3 : 2;
    else
        hw_class = first_gen_shaders ? 0 : 1;

    // 15. the report, then the fixed-function units catch up with the image units
    write_report(*this, v, r, glx, limits, glsl_text, point_range[1]);
    if (max_tex_units < max_tex_image_units) max_tex_units = max_tex_image_units;

    UTL_analytics_set_gl_renderer(gl_renderer ? gl_renderer : "");
    install_thread_answers();

    // 16. refusals
    refuse_if_unfit(*this, v, fbo);

    // 17. the anti-aliasing the driver really gives
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    if (samples < 2 && WIN_ogl_window_get_actual_fsaa() > 0) {
        WIN_ogl_window_set_actual_fsaa(0);
        halden_log_text("Note: Halden preferences are set to enable FSAA, but it is disabled by the "
                        "driver control panel.\n");
    } else if (samples >= 2 && WIN_ogl_window_get_actual_fsaa() == 0) {
        WIN_ogl_window_set_actual_fsaa(samples == 8 ? 3 : samples == 16 ? 4 : samples == 4 ? 2 : 1);
        halden_log_text("Note: Halden preferences are set to disable FSAA, but it is enabled by the "
                        "driver control panel.\n");
    }
}

// ---------------------------------------------------------------------------
// [SECTION] the report

namespace {

void write_report(const OGL_extensions& e, int v, int r, const char* glx, const int* limits,
                  const char* glsl_text, float point_size)
{
    auto text = [](const char* s) { return s ? s : ""; };
    halden_log_line out;
    out << "\n"
        << "OpenGL Vendor    : " << text(e.gl_vendor) << "\n"
        << "OpenGL Render    : " << text(e.gl_renderer) << "\n"
        << "OpenGL Version   : " << text(e.gl_version) << " (" << v << "/" << r << ")\n"
        << "OpenGL Extensions: " << text(e.gl_extensions) << "\n"
        << "GLX Extensions: " << glx << "\n"
        << "\n";
    const char* sync = e.sync_avail ? "1" : e.apple_fence_avail ? "apple" : "0";
    out << "threaded_avail   : " << e.threaded_avail << "\taniso_avail      : " << e.aniso_avail
        << "\ttimer_avail      : " << e.timer_avail << "\tsync/fence       : " << sync << "\n";
    out << "pbo_avail        : " << e.pbo_avail << "\tframeblit_avail  : " << e.frameblit_avail << "\n";
    out << "gpu_shad4_avail  : " << e.gpu_shad4_avail << "\tshad_lod_avail   : " << e.shad_lod_avail
        << "\tarray_tex_avail  : " << e.array_tex_avail << "\ttexture_rg       : " << e.texture_rg
        << "\n";
    out << "tex_float_avail  : " << e.tex_float_avail << "\tseamless_avail   : " << e.seamless_avail
        << "\tdrawbuf2_avail   : " << e.drawbuf2_avail << "\tpacked_stencil   : " << e.packed_stencil
        << "\n";
    out << "framebuffer_srgb : " << e.framebuffer_srgb << "\tcopy_buf_avail   : " << e.copy_buf_avail
        << "\tubo_avail        : " << e.ubo_avail << "\tgshader_avail    : " << e.gshader_avail << "\n";
    out << "instance_avail   : " << e.instance_avail << "\tdis_fog_avail    : " << e.dis_fog_avail
        << "\tpinned_avail     : " << e.pinned_avail << "\tdebug_avail      : " << e.debug_avail << "\n";
    out << "max tex units    : " << e.max_tex_units << " (" << e.max_tex_image_units << "/"
        << e.max_tex_coords << ")\n"
        << "max iso filtering: " << e.max_aniso << "\n"
        << "max texture size : " << e.max_texture_size << " (hardware limit)\n"
        << "max point size   : " << point_size << "\n"
        << "idx in vram      : " << e.idx_in_vram << "\n"
        << "GLSL Version     :" << glsl_text << "/" << e.glsl_version << "\n"
        << "first-gen shaders: " << e.first_gen_shaders << "\n";
    out << "(" << limits[0] << "/" << limits[1] << "/" << limits[2] << "/" << limits[3] << "/"
        << limits[4] << "/" << limits[5] << ")\n";
    out << "This video card is: " << bucket_names[e.hw_class] << "\n";
}

// ---------------------------------------------------------------------------
// [SECTION] refusals and alerts

std::string tr(const char* text)
{
    return UTL_translate_string(text);
}

void refuse_if_unfit(const OGL_extensions& e, int v, bool fbo)
{
    const char* error = nullptr;
    if (v < 200)
        error = "Your graphics hardware cannot support Halden. Halden requires a graphics card with "
                "128 MB of VRAM and pixel shaders.";
    else if (!fbo)
        error = "Your graphics hardware cannot support Halden. Halden requires a DX9-class graphics "
                "card or newer.";
    const std::string renderer = e.gl_renderer ? e.gl_renderer : "";
    if (renderer == "GDI Generic") error = "You do not have OpenGL drivers installed!";
    if (renderer.rfind("Gallium", 0) == 0) error = "Halden does not support the Gallium driver stack.";

    if (error && option("--force_run")) {
        __ZAZOVO_alert(tr(error), tr("Your system does not meet Halden's hardware requirements."),
                       tr("You have used the force-run command inline option to run Halden anyway, "
                          "but it may crash."),
                       tr("Go to ") + OGL_maker_web_address() +
                           tr(" for system requirements and tech support information."),
                       ZAZOVO_alert_notice, __FILE__, __LINE__);
    } else if (error) {
        __ZAZOVO_alert(tr(error), tr("First, try updating or re-installing your graphics drivers."),
                       tr("If this does not help, check your graphics card specifications."),
                       tr("For tech support, email ") + OGL_support_email(), ZAZOVO_alert_stop,
                       __FILE__, __LINE__);
    }

    if (renderer == "GENERIC" || renderer == "Generic" || renderer == "generic" ||
        renderer == "Mesa GLX Indirect") {
        __ZAZOVO_alert(
            tr("I can not find a 3-D accelerator card that can handle OpenGL that has correctly "
               "installed drivers."),
            tr("I will still let you run the simulator, but the frame rate will NOT allow for a good "
               "simulation."),
            tr("For you to fly realistically, you must use Halden version Ostrel, or get a 3-D "
               "accelerator card that can handle OpenGL."),
            tr("See ") + OGL_maker_web_address() + tr(" for a list of the currently-compatible 3-D video cards."),
            ZAZOVO_alert_notice, __FILE__, __LINE__);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] small services

void OGL_extensions::finish_loading_objects()
{
    if (!sync_avail) {
        glFlush();
        return;
    }
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    (void)glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 20000000000ull);   // after 20 s: go on
    glDeleteSync(fence);
}

void OGL_extensions::framebuf_failed()
{
    ZAZOVO_ALERT(tr("There was a problem setting up OpenGL."), "",
                 tr("(Please send your log.txt file to Tessaly Research for debugging purposes.)"), "",
                 ZAZOVO_alert_assert);
}

void OGL_extensions::threaded_ogl_failed()
{
    if (!threaded_avail) return;
    threaded_avail = 0;
    ZAZOVO_ALERT(tr("There was a problem setting up OpenGL."),
                 tr("You can still fly, but you may experience pauses during flight while scenery loads."),
                 "", tr("(Please send your log.txt file to Tessaly Research for debugging purposes.)"),
                 ZAZOVO_alert_notice);
}

void OGL_extensions::kill_threaded_avail_for_reporter()
{
    threaded_avail = 0;
}
