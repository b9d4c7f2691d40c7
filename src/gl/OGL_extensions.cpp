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
#include "UTL_source_loc.h"
#include "UTL_translate.h"
#include "WIN_ogl_window.h"
#include "ZAZOVO_alert.h"

#include <GL/glx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Probes the current GL context and leaves the result in one shared record, glExt. A run of
// init_extensions resets the record, turns the driver's version and extension strings into flags,
// corrects them for known drivers, and loads entry points, which can take flags back. Limits and
// command-line overrides follow, and from the settled flags come the hardware class, the log
// report and any refusal. Facts needed only during the run travel in a probe_facts. The order
// matters: each step reads what earlier ones decided, and the GL 1.x pointers filled at
// construction serve the queries made before any group is loaded.
OGL_extensions glExt;

// hardware_class returns the index into this array, so the order of the texts and the numbers 0 to
// 3 it returns must change together.
const char* const bucket_names[4] = {"First-generation DX9", "Later-generation DX9",
                                     "DX10 - No instancing", "DX10 or 11 - With instancing"};

// ---------------------------------------------------------------------------
// [SECTION] the record and its settings

namespace {

// No real host: an installation that wants its own pages sets them.
UTL_string_setting g_web_address("http://www.halden.invalid/");
UTL_string_setting g_support_email("support@halden.invalid");

// Zero-initialised, so both entries start null and the real driver answers until
// OGL_set_probe_driver stores something else.
OGL_probe_driver g_driver{};

} // namespace

// The first probe step already calls glGetString through this table, so the GL 1.x pointers must
// be in place before init_extensions starts.
OGL_extensions::OGL_extensions()
{
    OGL_fill_gl1_from_library(*this);
}

// Saves the dispatch table, replaces the whole record with a newly constructed one, then puts the
// table back and clears its later part. Flags, limits and driver texts of an earlier run are gone
// afterwards.
void OGL_extensions::reset_capabilities()
{
    // a probe that runs again (a new main window) starts from the defaults,
    // keeps the table's GL 1.x part and loads every entry point afresh
    OGL_gl_table kept = *this;
    *this = OGL_extensions();
    // Assigns the base part alone, so the fields keep their fresh defaults while the table gets
    // back the GL 1.x pointers it held before the reset, not those the constructor just fetched.
    static_cast<OGL_gl_table&>(*this) = kept;
    // index counts slots in visiting order and must agree with the ogl_fn_ numbering. The
    // post-increment compares each slot's own zero-based position: with ogl_fn_glDrawBuffers at N,
    // slots 0 to N-1 survive and slot N is the first one cleared. A group that is not loaded later
    // therefore holds null, not a pointer from the previous context.
    int index = 0;
    OGL_for_each_gl_slot(*this, [&index](const char*, auto& slot) {
        if (index++ >= ogl_fn_glDrawBuffers) slot = nullptr;
    });
}

// The command line wins over the stored setting for this call and leaves the setting itself
// unchanged. refuse_if_unfit puts the result in the middle of a sentence, between two translated
// pieces.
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

// Affects lookups from now on. Pointers already in glExt stay as they are until the next
// init_extensions, so a replacement driver has to be set before the probe runs.
void OGL_set_probe_driver(const OGL_probe_driver& driver)
{
    g_driver = driver;
}

// ---------------------------------------------------------------------------
// [SECTION] entry-point lookup

namespace {

// An injected get_proc replaces the driver completely: when it returns null, the name counts as
// missing and glX is not asked.
void* lookup(const char* name)
{
    if (g_driver.get_proc) return g_driver.get_proc(name);
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

} // namespace

// A non-null address from glX does not prove that the driver implements the function. Callers
// therefore set core only when the GL version guarantees the unsuffixed name.
void* glGetProcAddress(const char* name, bool core)
{
    const size_t n = std::strlen(name);
    // With core set, "glVertexAttribDivisorARB" is looked up as "glVertexAttribDivisor" first. The
    // n > 3 test keeps a name that is nothing but a suffix from becoming an empty one.
    if (core && n > 3 && (std::strcmp(name + n - 3, "EXT") == 0 || std::strcmp(name + n - 3, "ARB") == 0)) {
        const std::string plain(name, n - 3);
        if (void* p = lookup(plain.c_str())) return p;
    }
    // Reached for names taken as written, and also when the unsuffixed name gave null.
    return lookup(name);
}

// ---------------------------------------------------------------------------
// [SECTION] version strings

int OGL_gl_version_number(const char* version, int* release)
{
    int major = 0, minor = 0, third = 0;
    // "4.6.0" gives three numbers, so the result is 460 with release 0; "3.3.11931 Compatibility"
    // gives 330 with release 11931; "2.1" gives 210 and release 0. A null version skips the parse
    // and counts as no numbers read.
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
    // A null or unreadable version counts as GL 1.0. That is below the 200 which refuse_if_unfit
    // demands, so an unknown driver is treated as unfit rather than as capable.
    return 100;
}

int OGL_glsl_version_number(const char* version)
{
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return 100;
    // GLSL versions usually carry two minor digits: "1.50" reads as 1 and 50 and gives 150. A
    // one-digit minor is scaled to match, so "1.5" gives 150 as well.
    return major * 100 + (minor > 9 ? minor : minor * 10);
}

// ---------------------------------------------------------------------------
// [SECTION] the probe

namespace {

// Needs a current context. The result may be null, and callers have to allow for that; has_text
// and the report's text helper do.
const char* gl_text(GLenum name)
{
    return reinterpret_cast<const char*>(glExt.glGetString(name));
}

// Plain substring search, which is why the shortened "ARB_debug_output" also finds the name with
// its GL_ prefix. A null haystack, such as a missing vendor or extension string, gives false.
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
    // The visit goes on after a failure, so the log names each missing function of the group, not
    // just the first. Slots that were found keep their pointers even when the group fails; callers
    // must go by the capability flag, not by a single non-null slot.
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

// Wraps one of the OGL_EP_ lists in a lambda that hands each name and its slot to f. It writes to
// glExt itself, not to a record passed in, so the probe has to run on glExt for flags and pointers
// to end up in the same object.
#define OGL_GROUP_VISITOR(list)                                          \
    [](auto&& f) {                                                       \
        OGL_gl_table& t = glExt;                                         \
        list(OGL_GROUP_VISIT_ONE)                                        \
    }
// The list entry serves both as the text to look up and as the member name, so the two cannot
// drift apart. Being a macro, it only has to be defined before OGL_GROUP_VISITOR is used.
#define OGL_GROUP_VISIT_ONE(name, type) f(#name, t.name);

// The thread layer's questions, answered from glExt and the context records.
void install_thread_answers()
{
    // Starts from the current set and replaces four entries, so other hooks already installed
    // survive. The lambdas read glExt when called, so they see threaded_avail being cleared later.
    OGL_thread_ctx_ops ops = OGL_get_thread_ctx_ops();
    ops.threaded_avail = [] { return glExt.threaded_avail; };
    ops.threaded_ogl_failed = [] { glExt.threaded_ogl_failed(); };
    ops.setup_ctx_for_thread = &OGL_setup_ctx_for_thread;
    ops.cleanup_ctx_for_thread = &OGL_cleanup_ctx_for_thread;
    OGL_set_thread_ctx_ops(ops);
}

// What the probe learns on the way that the record does not keep.
struct probe_facts {
    int v = 0;                   // GL version, major x 100 + minor x 10
    int r = 0;                   // driver release, the version's third number
    const char* glx = "";        // the client GLX extension string
    bool fbo = false;            // framebuffer objects
    int limits[6] = {};          // for the report
    const char* glsl_text = "";  // the shading language's version string
    float point_size = 0;        // the largest point size
};

void write_report(const OGL_extensions& e, const probe_facts& f);
void refuse_if_unfit(const OGL_extensions& e, int v, bool fbo);

// 1. and 2. the driver's strings, version and release
void read_driver_strings(OGL_extensions& e, probe_facts& f)
{
    e.gl_vendor = gl_text(GL_VENDOR);
    e.gl_renderer = gl_text(GL_RENDERER);
    e.gl_version = gl_text(GL_VERSION);
    // With no injected string and no open display, glx stays null and becomes an empty text.
    // driver_quirks then finds neither pbuffer extension and switches threaded GL off.
    const char* glx = nullptr;
    if (g_driver.glx_client_extensions)
        glx = g_driver.glx_client_extensions();
    else if (WIN_x11.dpy)
        glx = glXGetClientString(WIN_x11.dpy, GLX_EXTENSIONS);
    f.glx = glx ? glx : "";
    f.v = OGL_gl_version_number(e.gl_version, &f.r);
}

// 3. flags from the version and the extension string
void flags_from_version(OGL_extensions& e, probe_facts& f)
{
    // Most features count as present when the version made them core or when the extension is
    // listed: GL 3.1 gives ubo_avail on its own, GL 2.1 only with GL_ARB_uniform_buffer_object.
    // Flags that have an entry-point group are provisional, since load_entry_points clears them if
    // a function is missing.
    const int v = f.v;
    e.gl_extensions = gl_text(GL_EXTENSIONS);
    auto has = [&e](const char* name) { return has_text(e.gl_extensions, name); };
    e.aniso_avail = has("GL_EXT_texture_filter_anisotropic");
    e.dis_fog_avail = has("GL_NV_fog_distance");
    e.pbo_avail = v >= 210 || has("GL_ARB_pixel_buffer_object");
    e.shad_lod_avail = has("GL_ARB_shader_texture_lod");
    e.gpu_shad4_avail = v >= 300 || has("GL_EXT_gpu_shader4");
    e.sync_avail = v >= 320 || has("GL_ARB_sync");
    e.seamless_avail = v >= 320 || has("GL_ARB_seamless_cube_map");
    e.timer_avail = v >= 330 || has("GL_EXT_timer_query") || has("GL_ARB_timer_query");
    e.copy_buf_avail = v >= 310 || has("GL_ARB_copy_buffer");
    e.array_tex_avail = v >= 310 || has("GL_EXT_texture_array");
    e.apple_fence_avail = has("GL_APPLE_fence");
    e.pinned_avail = has("GL_AMD_pinned_memory");
    f.fbo = v >= 300 || has("GL_EXT_framebuffer_object") || has("GL_ARB_framebuffer_object");
    // GL_ARB_framebuffer_object includes blitting, so it satisfies this flag too; the older EXT
    // framebuffer extension does not and needs GL_EXT_framebuffer_blit beside it.
    e.frameblit_avail = v >= 300 || has("GL_EXT_framebuffer_blit") || has("GL_ARB_framebuffer_object");
    e.drawbuf2_avail = v >= 300 || has("GL_EXT_draw_buffers2");
    e.packed_stencil = v >= 300 || has("GL_EXT_packed_depth_stencil");
    e.tex_float_avail = v >= 300 || has("GL_ARB_texture_float");
    e.texture_rg = v >= 300 || has("GL_ARB_texture_rg");
    e.framebuffer_srgb = v >= 300 || has("GL_ARB_framebuffer_sRGB") || has("GL_EXT_framebuffer_sRGB");
    e.ubo_avail = v >= 310 || has("GL_ARB_uniform_buffer_object");
    e.gshader_avail = v >= 320 || has("GL_ARB_geometry_shader4") || has("GL_EXT_geometry_shader4");
    e.instance_avail = v >= 400 || has("GL_ARB_instanced_arrays");
    e.debug_avail = v >= 430 || has("ARB_debug_output");
    e.map_range_avail = v >= 300 || has("GL_ARB_map_buffer_range");
}

// 4. driver quirks
void driver_quirks(OGL_extensions& e, const probe_facts& f)
{
    // f.r is the third number of the version string. "3.3.11931" still loses sRGB, 11932 keeps it,
    // and a release of 0 means unknown and is left alone. Pinned memory goes whatever the release.
    // "--use_srgb" and "--use_pinned" keep what the driver claims but cannot add a feature it
    // lacks.
    if (e.gl_vendor && std::strcmp(e.gl_vendor, "ATI Technologies Inc.") == 0) {
        if (!option("--use_srgb") && f.r != 0 && f.r <= 11931 && e.framebuffer_srgb) {
            e.framebuffer_srgb = 0;
            halden_log_text("Disabling sRGB for ATI Catalyst 12-10 and older drivers.\n");
        }
        if (!option("--use_pinned") && e.pinned_avail) {
            e.pinned_avail = 0;
            halden_log_text("Disabling pinned memory for Linux ATI Catalyst drivers.\n");
        }
    }
    // Tells early NVIDIA shader hardware by the missing extension. hardware_class reads the flag
    // later, after "--limited_glsl" and "--unlimited_glsl" have had their say.
    if (has_text(e.gl_vendor, "NVIDIA") && !has_text(e.gl_extensions, "GL_NV_fragment_program2"))
        e.first_gen_shaders = 1;
    if (!has_text(f.glx, "GLX_SGIX_fbconfig") || !has_text(f.glx, "GLX_SGIX_pbuffer")) {
        halden_log_text("Disabling threaded OGL - we need pbuffer support for this.\n");
        e.threaded_avail = 0;
    }
}

// 5. entry points, group by group; a missing function costs its group.
// False when the base set is incomplete.
bool load_entry_points(OGL_extensions& e, probe_facts& f)
{
    const int v = f.v;
    bool complete = true;
    // &= on bool does not short-circuit, so a missing function here does not stop the later groups
    // from loading. Below GL 3.0 these slots stay null and do not count against the driver.
    if (v >= 300) complete &= load_group(OGL_GROUP_VISITOR(OGL_EP_VAO), false);
    // The flag is tested first, so an unsupported group is neither looked up nor logged as
    // missing. Where a version is passed as the core argument, it is the same threshold that set
    // the flag in flags_from_version (320 here, 430 for debug); change both together.
    if (e.gshader_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_GSHADER), v >= 320)) e.gshader_avail = 0;
    if (e.ubo_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_UBO), false)) e.ubo_avail = 0;
    if (f.fbo && !load_group(OGL_GROUP_VISITOR(OGL_EP_FBO), false)) f.fbo = false;
    if (e.frameblit_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_BLIT), false)) e.frameblit_avail = 0;
    if (e.drawbuf2_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_DRAWBUF2), v >= 300)) e.drawbuf2_avail = 0;
    if (e.gpu_shad4_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_GPUSHAD4), v >= 300)) e.gpu_shad4_avail = 0;
    if (e.sync_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_SYNC), false)) e.sync_avail = 0;
    if (e.copy_buf_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_COPYBUF), false)) e.copy_buf_avail = 0;
    if (e.array_tex_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_ARRAYTEX), v >= 310)) e.array_tex_avail = 0;
    if (e.instance_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_INSTANCE), v >= 400)) e.instance_avail = 0;
    if (e.debug_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_DEBUG), v >= 430)) e.debug_avail = 0;
    if (e.map_range_avail && !load_group(OGL_GROUP_VISITOR(OGL_EP_MAPRANGE), false)) e.map_range_avail = 0;
    // Loaded whatever the version, because without these functions init_extensions gives up.
    complete &= load_group(OGL_GROUP_VISITOR(OGL_EP_BASE), false);
    return complete;
}

// 7. to 9. limits for the report and those kept; a driver that leaves one
// unset shows 0
void read_limits(OGL_extensions& e, probe_facts& f)
{
    static const GLenum k_limits[6] = {GL_MAX_VERTEX_ATTRIBS,
                                       GL_MAX_VERTEX_UNIFORM_COMPONENTS,
                                       GL_MAX_VARYING_FLOATS,
                                       GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS,
                                       GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS,
                                       GL_MAX_FRAGMENT_UNIFORM_COMPONENTS};
    // The report prints these by index, so the order of k_limits is also the order of the
    // bracketed line in the log.
    for (int i = 0; i < 6; ++i) e.glGetIntegerv(k_limits[i], &f.limits[i]);

    const char* glsl_text = gl_text(GL_SHADING_LANGUAGE_VERSION);
    // The placeholder serves both the report and the parser. It holds no number, so glsl_version
    // becomes 100 and apply_overrides then drops uniform buffers.
    f.glsl_text = glsl_text ? glsl_text : "<null string>";
    e.glsl_version = OGL_glsl_version_number(f.glsl_text);

    // 1.0 means no anisotropic filtering. The query is made only with the extension, because its
    // token is otherwise a GL error.
    e.max_aniso = 1.0f;
    if (e.aniso_avail) e.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &e.max_aniso);
    e.glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &e.max_tex_image_units);
    e.glGetIntegerv(GL_MAX_TEXTURE_UNITS, &e.max_tex_units);
    if (e.max_tex_units == 0) e.max_tex_units = 1;
    e.glGetIntegerv(GL_MAX_TEXTURE_COORDS, &e.max_tex_coords);
    e.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &e.max_texture_size);
    float point_range[2] = {0, 0};
    e.glGetFloatv(GL_POINT_SIZE_RANGE, point_range);
    f.point_size = point_range[1];
}

// 10. to 13. overrides; threaded GL always ends up off
void apply_overrides(OGL_extensions& e)
{
    // Text that is not a number gives 0. The value shows in the report as given, but
    // init_extensions afterwards raises it to at least the number of image units.
    if (option("--num_units")) e.max_tex_units = std::atoi(cmdline.get_option("--num_units").c_str());
    // Works on the parsed number: GLSL 1.40 is 140 and loses uniform buffers, 1.50 is 150 and
    // keeps them.
    if (e.glsl_version <= 149 && e.ubo_avail) {
        halden_log_text("No UBOs if GLSL < 1.5.\n");
        e.ubo_avail = 0;
    }
    if (option("--limited_glsl")) e.first_gen_shaders = 1;
    // Order settles contradictory options, the later test winning: "--unlimited_glsl" beats
    // "--limited_glsl", "--use_shader_lod" beats "--no_shader_lod", and "--no_array_tex" beats
    // "--use_array_tex".
    if (option("--unlimited_glsl")) e.first_gen_shaders = 0;
    if (option("--no_pbos")) e.pbo_avail = 0;
    if (option("--no_idx_vram")) e.idx_in_vram = 0;
    if (option("--no_subtex")) e.subtex_avail = 0;
    if (option("--no_aniso_filtering")) {
        e.aniso_avail = 0;
        e.max_aniso = 1.0f;
    }
    if (option("--no_shader_lod")) e.shad_lod_avail = 0;
    if (option("--no_gpu_shader4")) e.gpu_shad4_avail = 0;
    if (option("--use_shader_lod")) e.shad_lod_avail = 1;
    if (option("--no_fbo_blit")) e.frameblit_avail = 0;
    if (option("--no_threaded_ogl")) e.threaded_avail = 0;
    if (option("--no_instancing")) e.instance_avail = 0;
    if (option("--no_tex_rg")) e.texture_rg = 0;
    if (option("--no_srgb")) e.framebuffer_srgb = 0;
    // Clears both kinds of fence, so finish_loading_objects falls back to a plain flush and the
    // report shows 0 for sync/fence.
    if (option("--no_fence")) {
        e.apple_fence_avail = 0;
        e.sync_avail = 0;
    }
    if (option("--no_pinned")) e.pinned_avail = 0;
    if (option("--no_ubos")) e.ubo_avail = 0;
    if (option("--no_timer")) e.timer_avail = 0;
    if (option("--use_array_tex")) e.array_tex_avail = 1;
    if (option("--no_array_tex")) e.array_tex_avail = 0;
    // The default is 1, so this line is what makes the report show 0 and threaded_ogl_failed
    // return without an alert.
    e.threaded_avail = 0;
}

// 14. hardware class
int hardware_class(const OGL_extensions& e)
{
    // Runs after the overrides, so they can lower the class: a card of class 3 becomes 2 with
    // "--no_instancing", and 1 with "--no_tex_rg", or 0 if first_gen_shaders is set.
    if (e.gpu_shad4_avail && e.texture_rg) return e.instance_avail ? 3 : 2;
    return e.first_gen_shaders ? 0 : 1;
}

// 17. the anti-aliasing the driver really gives
void adopt_driver_fsaa()
{
    GLint samples = 0;
    glExt.glGetIntegerv(GL_SAMPLES, &samples);
    // 0 or 1 samples both mean no multisampling. Only a disagreement between on and off is
    // corrected; when both say on, the window's level stays even if the sample count differs.
    if (samples < 2 && WIN_ogl_window_get_actual_fsaa() > 0) {
        WIN_ogl_window_set_actual_fsaa(0);
        halden_log_text("Note: Halden preferences are set to enable FSAA, but it is disabled by the "
                        "driver control panel.\n");
    } else if (samples >= 2 && WIN_ogl_window_get_actual_fsaa() == 0) {
        // Turns a sample count into the window layer's level: 4 gives 2, 8 gives 3, 16 gives 4,
        // and other counts, 2 among them, give 1.
        WIN_ogl_window_set_actual_fsaa(samples == 8 ? 3 : samples == 16 ? 4 : samples == 4 ? 2 : 1);
        halden_log_text("Note: Halden preferences are set to disable FSAA, but it is enabled by the "
                        "driver control panel.\n");
    }
}

} // namespace

void OGL_extensions::init_extensions()
{
    reset_capabilities();
    probe_facts f;
    read_driver_strings(*this, f);
    flags_from_version(*this, f);
    driver_quirks(*this, f);
    const bool complete = load_entry_points(*this, f);

    // 6. without GL 2.0 nothing of the program can draw
    if (!complete) {
        ZAZOVO_ALERT("Halden requires at least an OpenGL 2.0 driver to run.", "", "", "",
                     ZAZOVO_alert_assert);
        return;   // not reached on the main thread
    }

    read_limits(*this, f);
    apply_overrides(*this);
    // Has to follow the overrides and precede the report, which uses hw_class as an index.
    hw_class = hardware_class(*this);

    // 15. the report, then the fixed-function units catch up with the image units
    write_report(*this, f);
    // With 8 fixed-function units and 16 image units the log shows 8 and the program works with
    // 16. A larger unit count is left as it is.
    if (max_tex_units < max_tex_image_units) max_tex_units = max_tex_image_units;

    UTL_analytics_set_gl_renderer(gl_renderer ? gl_renderer : "");
    install_thread_answers();

    // Comes after the report, so the log already describes the driver if the alert ends the
    // process.
    refuse_if_unfit(*this, f.v, f.fbo);   // 16.
    adopt_driver_fsaa();
}

// ---------------------------------------------------------------------------
// [SECTION] the report

namespace {

void write_report(const OGL_extensions& e, const probe_facts& f)
{
    const int* limits = f.limits;
    // Streaming a null character pointer is undefined behaviour, and the driver may have returned
    // null for these texts.
    auto text = [](const char* s) { return s ? s : ""; };
    halden_log_line out;
    out << "\n"
        << "OpenGL Vendor    : " << text(e.gl_vendor) << "\n"
        << "OpenGL Render    : " << text(e.gl_renderer) << "\n"
        << "OpenGL Version   : " << text(e.gl_version) << " (" << f.v << "/" << f.r << ")\n"
        << "OpenGL Extensions: " << text(e.gl_extensions) << "\n"
        << "GLX Extensions: " << f.glx << "\n"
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
        << "max point size   : " << f.point_size << "\n"
        << "idx in vram      : " << e.idx_in_vram << "\n"
        << "GLSL Version     :" << f.glsl_text << "/" << e.glsl_version << "\n"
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
    // The last matching test decides the message, so the renderer checks below replace a complaint
    // about version or framebuffers. fbo is false when the driver offers no framebuffer objects
    // and also when one of their functions failed to load.
    const char* error = nullptr;
    if (v < 200)
        error = UTL_TRANSLATABLE("Your graphics hardware cannot support Halden. Halden requires a graphics card with "
                                 "128 MB of VRAM and pixel shaders.");
    else if (!fbo)
        error = UTL_TRANSLATABLE("Your graphics hardware cannot support Halden. Halden requires a DX9-class graphics "
                                 "card or newer.");
    const std::string renderer = e.gl_renderer ? e.gl_renderer : "";
    if (renderer == "GDI Generic") error = UTL_TRANSLATABLE("You do not have OpenGL drivers installed!");
    // rfind with position 0 can match only at the start, so this is a prefix test; "GDI Generic"
    // above must match the whole name.
    if (renderer.rfind("Gallium", 0) == 0)
        error = UTL_TRANSLATABLE("Halden does not support the Gallium driver stack.");

    // The same error text is shown either way. With "--force_run" it is a notice and start-up goes
    // on; without it the alert is of the stop kind.
    if (error && option("--force_run")) {
        ZAZOVO_alert(tr(error), tr(UTL_TRANSLATABLE("Your system does not meet Halden's hardware requirements.")),
                     tr(UTL_TRANSLATABLE("You have used the force-run command inline option to run Halden anyway, "
                                         "but it may crash.")),
                     tr(UTL_TRANSLATABLE("Go to ")) + OGL_maker_web_address() +
                         tr(UTL_TRANSLATABLE(" for system requirements and tech support information.")),
                     ZAZOVO_alert_notice, UTL_SOURCE_HERE);
    } else if (error) {
        ZAZOVO_alert(tr(error), tr(UTL_TRANSLATABLE("First, try updating or re-installing your graphics drivers.")),
                     tr(UTL_TRANSLATABLE("If this does not help, check your graphics card specifications.")),
                     tr(UTL_TRANSLATABLE("For tech support, email ")) + OGL_support_email(), ZAZOVO_alert_stop,
                     UTL_SOURCE_HERE);
    }

    // Independent of error: these renderer names bring a notice even when the version and
    // framebuffer tests passed, and it does not stop the program.
    if (renderer == "GENERIC" || renderer == "Generic" || renderer == "generic" ||
        renderer == "Mesa GLX Indirect") {
        ZAZOVO_alert(
            tr(UTL_TRANSLATABLE("I can not find a 3-D accelerator card that can handle OpenGL that has correctly "
                                "installed drivers.")),
            tr(UTL_TRANSLATABLE("I will still let you run the simulator, but the frame rate will NOT allow for a good "
                                "simulation.")),
            tr(UTL_TRANSLATABLE("For you to fly realistically, you must use Halden version Ostrel, or get a 3-D "
                                "accelerator card that can handle OpenGL.")),
            tr(UTL_TRANSLATABLE("See ")) + OGL_maker_web_address() +
                tr(UTL_TRANSLATABLE(" for a list of the currently-compatible 3-D video cards.")),
            ZAZOVO_alert_notice, UTL_SOURCE_HERE);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] small services

void OGL_extensions::finish_loading_objects()
{
    // glFlush hands the pending commands to the driver but does not wait for them, so on this path
    // the GPU may still be working when the method returns.
    if (!sync_avail) {
        glFlush();
        return;
    }
    // The fence marks the end of the commands issued so far in this context. The flush bit on the
    // wait makes sure the fence itself reaches the GPU; otherwise the wait could run its full
    // time. A timeout is ignored and the fence is deleted all the same.
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    (void)glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 20000000000ull);   // after 20 s: go on
    glDeleteSync(fence);
}

void OGL_extensions::framebuf_failed()
{
    ZAZOVO_ALERT(tr(UTL_TRANSLATABLE("There was a problem setting up OpenGL.")), "",
                 tr(UTL_TRANSLATABLE("(Please send your log.txt file to Tessaly Research for debugging purposes.)")),
                 "", ZAZOVO_alert_assert);
}

void OGL_extensions::threaded_ogl_failed()
{
    // The flag is cleared before the alert opens, so a second report of the failure, even while
    // the alert is up, finds it 0 and returns.
    if (!threaded_avail) return;
    threaded_avail = 0;
    ZAZOVO_ALERT(
        tr(UTL_TRANSLATABLE("There was a problem setting up OpenGL.")),
        tr(UTL_TRANSLATABLE("You can still fly, but you may experience pauses during flight while scenery loads.")), "",
        tr(UTL_TRANSLATABLE("(Please send your log.txt file to Tessaly Research for debugging purposes.)")),
        ZAZOVO_alert_notice);
}

// Switches threaded GL off as threaded_ogl_failed does, but shows no alert.
void OGL_extensions::kill_threaded_avail_for_reporter()
{
    threaded_avail = 0;
}
