// The capability probe on a fake driver (the recording GL table): version
// parsing, flags, quirks, options, entry-point loading, the report's layout,
// refusals and the anti-aliasing notes. Refusals end the process, so those
// cases run in a child.
// before the X headers, whose macros (None, Bool ...) clash with its names
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "gl_recorder.h"
#include "test_support.h"

#include "OGL_extensions.h"
#include "UTL_analytics_recorder.h"
#include "UTL_cmdline.h"
#include "WIN_ogl_window.h"

#include <cstdio>

using namespace halden_test;

namespace {

// A plain, case-sensitive substring search: the expected lines must match in spacing and
// punctuation, but may stand anywhere in the log.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The fake driver with the log caught; the command line is emptied after.
struct fake_driver {
    gl_recorder gl;
    log_file log;
    // The arguments go on to fake_llvmpipe in its own order: version, shading language, renderer,
    // vendor, extensions. Those left out take its defaults, so a test names just the leading ones
    // it needs.
    template <class... A>
    explicit fake_driver(A... a)
    {
        fake_llvmpipe(gl, a...);
    }
    // Options set by one case would otherwise still be there for the next, since the command line
    // outlives the driver. Loops build one driver per row for the same reason.
    ~fake_driver() { set_cmdline({}); }
    // The results land in two places: the flags and entry points in the global glExt, which stay
    // after the driver is gone, and the text in this driver's log, which is returned. Options and
    // driver state must be set before the call.
    std::string probe()
    {
        glExt.init_extensions();
        return log.text();
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Version strings

TEST(GlProbeVersion, GlVersionAndReleaseFromTheVersionString)
{
    struct row {
        const char* text;
        int v, r;
    };
    // The number is major * 100 + minor * 10, so "3.3.11672" gives 330 with release 11672. Only a
    // version at the very start counts, which is why the one in brackets is ignored. Text without
    // a leading major.minor pair gives 100, below any real requirement.
    const row rows[] = {
        {"2.1 Mesa 10.1.3", 210, 0},   // the scan stops at the blank
        {"4.5.0 NVIDIA 352.21", 450, 0},
        {"3.3.11672 Compatibility Profile Context", 330, 11672},
        {"1.4 (2.1 Mesa 7.0)", 140, 0},
        {"2.1", 210, 0},
        {"1.5x", 150, 0},   // two numbers read: major.minor
        {"OpenGL ES 3.1", 100, 0},
        {"", 100, 0},
        {"2", 100, 0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.text);
        // The -1 shows whether the parser writes a release of 0 when the text has none.
        int r = -1;
        EXPECT_EQ(c.v, OGL_gl_version_number(c.text, &r));
        EXPECT_EQ(c.r, r);
    }
}

TEST(GlProbeVersion, ShadingLanguageVersion)
{
    struct row {
        const char* text;
        int v;
    };
    // A one-digit minor number counts as tens and a two-digit one as it stands, so "1.5" gives 150
    // and "1.20" gives 120. A missing string, or one without both numbers, gives 100.
    const row rows[] = {{"1.20", 120}, {"1.5", 150}, {"4.40 NVIDIA via Cg compiler", 440},
                        {"4.50", 450}, {"GLSL four", 100}, {"4", 100}, {nullptr, 100}};
    for (const row& c : rows) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(c.v, OGL_glsl_version_number(c.text));
    }
}

// ---------------------------------------------------------------------------
// The probe on a fake driver

TEST(GlProbe, ReportHasTheFixedLayout)
{
    fake_driver d;
    // Changed beforehand, so the renderer name found after the probe can only have been put there
    // by it.
    UTL_analytics_set_gl_renderer("");
    const std::string report = d.probe();
    // The whole log is compared, so a changed label, tab or blank fails the test, and so does an
    // extra warning or note. A new line in the report has to be added here at the same place.
    const std::string expected =
        "\n"
        "OpenGL Vendor    : Mesa\n"
        "OpenGL Render    : llvmpipe (LLVM 15.0.6, 256 bits)\n"
        "OpenGL Version   : 4.5 (Compatibility Profile) Mesa 22.3.6 (450/0)\n"
        "OpenGL Extensions: GL_ARB_framebuffer_object GL_EXT_texture_filter_anisotropic GL_ARB_debug_output\n"
        "GLX Extensions: GLX_SGIX_fbconfig GLX_SGIX_pbuffer\n"
        "\n"
        "threaded_avail   : 0\taniso_avail      : 1\ttimer_avail      : 1\tsync/fence       : 1\n"
        "pbo_avail        : 1\tframeblit_avail  : 1\n"
        "gpu_shad4_avail  : 1\tshad_lod_avail   : 0\tarray_tex_avail  : 1\ttexture_rg       : 1\n"
        "tex_float_avail  : 1\tseamless_avail   : 1\tdrawbuf2_avail   : 1\tpacked_stencil   : 1\n"
        "framebuffer_srgb : 1\tcopy_buf_avail   : 1\tubo_avail        : 1\tgshader_avail    : 1\n"
        "instance_avail   : 1\tdis_fog_avail    : 0\tpinned_avail     : 0\tdebug_avail      : 1\n"
        "max tex units    : 8 (16/8)\n"
        "max iso filtering: 16.000000\n"
        "max texture size : 16384 (hardware limit)\n"
        "max point size   : 255.000000\n"
        "idx in vram      : 1\n"
        "GLSL Version     :4.50/450\n"
        "first-gen shaders: 0\n"
        "(16/4096/128/192/32/4096)\n"
        "This video card is: DX10 or 11 - With instancing\n";
    EXPECT_EQ(expected, report);
    EXPECT_EQ(16, glExt.max_tex_units) << "raised to the image units after the report";
    // The probe leaves threaded GL off although this driver lists the pbuffer extension.
    EXPECT_EQ(0, glExt.threaded_avail);
    EXPECT_EQ("llvmpipe (LLVM 15.0.6, 256 bits)", UTL_analytics_get_gl_renderer());
    UTL_analytics_set_gl_renderer("");
}

TEST(GlProbe, VersionReleaseAndShadingLanguageInTheReport)
{
    struct row {
        const char* version;
        const char* glsl;
        const char* version_line;
        const char* glsl_line;
        // True when the driver's GL version would give uniform buffers but its shading language is
        // below 150, so the probe has to take them away again.
        bool no_ubo_note;
    };
    // The last two rows have a shading language that cannot be read. It counts as 100, which is
    // below 150, so the note appears there too; a null string is also printed as a placeholder
    // instead of being used as text.
    const row rows[] = {
        {"2.1 Mesa 10.1.3", "1.20", "(210/0)\n", ":1.20/120\n", false},   // no UBOs below 3.1 anyway
        {"4.5.0 NVIDIA 352.21", "4.40 NVIDIA via Cg compiler", "(450/0)\n", ":4.40 NVIDIA via Cg compiler/440\n", false},
        {"3.3.11672 Compatibility Profile Context", "1.5", "(330/11672)\n", ":1.5/150\n", false},
        {"3.3.11672 Compatibility Profile Context", "1.20", "(330/11672)\n", ":1.20/120\n", true},
        {"3.3 Mesa", "No version here", "(330/0)\n", ":No version here/100\n", true},
        {"3.3 Mesa", nullptr, "(330/0)\n", ":<null string>/100\n", true},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.glsl ? c.glsl : "null");
        // A new driver brings a new log, so a note left by the previous row cannot satisfy this
        // one.
        fake_driver d(c.version, c.glsl);
        const std::string report = d.probe();
        EXPECT_TRUE(contains(report, c.version_line)) << report;
        EXPECT_TRUE(contains(report, std::string("GLSL Version     ") + c.glsl_line)) << report;
        EXPECT_EQ(c.no_ubo_note, contains(report, "No UBOs if GLSL < 1.5.\n")) << report;
        if (c.no_ubo_note) {
            // Checked for rows with the note only, where the flag must agree with the text; the
            // other rows lack uniform buffers for another reason or make no claim about them.
            EXPECT_EQ(0, glExt.ubo_avail);
        }
    }
}

TEST(GlProbe, AtiSrgbQuirkOnlyForOldCatalystReleases)
{
    struct row {
        const char* name;
        const char* vendor;
        const char* version;
        bool use_srgb;
        int srgb;
    };
    // The limit lies between 11931 and 11932. A version without a release reads as 0 and must not
    // count as an old one. The last row has text after the vendor name, which shows that the
    // vendor is matched as a whole string, not by its beginning.
    const row rows[] = {
        {"release 11931", "ATI Technologies Inc.", "3.3.11931 Compatibility Profile Context", false, 0},
        {"release 11932", "ATI Technologies Inc.", "3.3.11932 Compatibility Profile Context", false, 1},
        {"no release", "ATI Technologies Inc.", "3.3 Compatibility Profile Context", false, 1},
        {"--use_srgb", "ATI Technologies Inc.", "3.3.11931 Compatibility Profile Context", true, 1},
        {"text after Inc.", "ATI Technologies Inc. (x)", "3.3.11931 Compatibility Profile Context", false, 1},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        // The pinned-memory extension is listed in each row, so when the flag is 0 a quirk has
        // cleared it, not the lack of the extension.
        fake_driver d(c.version, "3.30", "AMD Radeon HD 7900", c.vendor, "GL_AMD_pinned_memory");
        if (c.use_srgb) set_cmdline({"--use_srgb"});
        const std::string report = d.probe();
        EXPECT_EQ(c.srgb, glExt.framebuffer_srgb);
        // The note and the flag have to agree in both directions: the line appears exactly when
        // sRGB was switched off.
        EXPECT_EQ(c.srgb == 0, contains(report, "Disabling sRGB for ATI Catalyst 12-10 and older drivers.\n"));
        // Pinned memory goes by the vendor alone. Neither the release nor --use_srgb changes it,
        // so four of the five rows expect 0.
        const bool ati = std::string(c.vendor) == "ATI Technologies Inc.";
        EXPECT_EQ(ati ? 0 : 1, glExt.pinned_avail);
        EXPECT_EQ(ati, contains(report, "Disabling pinned memory for Linux ATI Catalyst drivers.\n"));
    }
}

TEST(GlProbe, NvidiaWithoutFragmentProgram2IsFirstGeneration)
{
    // The extension list holds just framebuffer objects, without which the probe would refuse the
    // card and end the process. What it lacks is the fragment program extension that marks later
    // hardware.
    fake_driver d("2.1.2 NVIDIA 96.43", "1.20", "GeForce FX 5200", "NVIDIA Corporation",
                  "GL_EXT_framebuffer_object");
    d.probe();
    EXPECT_EQ(1, glExt.first_gen_shaders);
    EXPECT_EQ(0, glExt.hw_class);
    EXPECT_EQ(0, glExt.gpu_shad4_avail);
}

TEST(GlProbe, OptionsApplyInOrderSoTheLaterOfAPairWins)
{
    struct row {
        const char* first;
        const char* second;
        // A pointer to member lets one table check different glExt fields; the loop reads the
        // field with glExt.*c.flag once the probe has run.
        int OGL_extensions::*flag;
        int expected;
    };
    // For the limited/unlimited and the array texture pairs, the winner is the option that stands
    // first on the command line below. A parser in which the last option typed wins would fail
    // those two rows.
    const row rows[] = {
        {"--limited_glsl", "--unlimited_glsl", &OGL_extensions::first_gen_shaders, 0},
        {"--limited_glsl", nullptr, &OGL_extensions::first_gen_shaders, 1},
        {"--use_shader_lod", "--no_shader_lod", &OGL_extensions::shad_lod_avail, 1},
        {"--use_array_tex", "--no_array_tex", &OGL_extensions::array_tex_avail, 0},
        {"--no_fence", nullptr, &OGL_extensions::sync_avail, 0},
        {"--no_idx_vram", nullptr, &OGL_extensions::idx_in_vram, 0},
        {"--no_subtex", nullptr, &OGL_extensions::subtex_avail, 0},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(std::string(c.first) + " " + (c.second ? c.second : ""));
        fake_driver d;
        // the command line's order does not matter: the probe's does
        if (c.second)
            set_cmdline({c.second, c.first});
        else
            set_cmdline({c.first});
        d.probe();
        EXPECT_EQ(c.expected, glExt.*c.flag);
    }
}

TEST(GlProbe, NumUnitsIsReportedThenRaisedToTheImageUnits)
{
    fake_driver d;
    // The report shows the requested 2, but the stored value ends at 16, just as the default 8
    // does. Code that reads max_tex_units after the probe therefore never sees the option's number
    // here.
    set_cmdline({"--num_units=2"});
    const std::string report = d.probe();
    EXPECT_TRUE(contains(report, "max tex units    : 2 (16/8)\n")) << report;
    EXPECT_EQ(16, glExt.max_tex_units);
}

TEST(GlProbe, ThreadedGlEndsOffAndItsFailureThenSaysNothing)
{
    fake_driver d;
    set_cmdline({});
    d.probe();
    EXPECT_EQ(0, glExt.threaded_avail);
    // Run in a child so that, if the call ended the process, it would show as a status instead of
    // stopping the tests. With threading already off it must neither print nor exit.
    child_result r = run_in_child([] { glExt.threaded_ogl_failed(); });
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
}

TEST(GlProbe, WithoutPbufferSupportThreadedGlIsSwitchedOffWithANote)
{
    fake_driver d;
    // The list keeps fbconfig but leaves out the pbuffer extension that the default driver has, so
    // this one difference triggers the note.
    d.gl.state.glx_client_extensions = "GLX_SGIX_fbconfig GLX_ARB_multisample";
    EXPECT_TRUE(contains(d.probe(), "Disabling threaded OGL - we need pbuffer support for this.\n"));
}

TEST(GlProbe, EntryPointGroupsLoadUnderTheirConditions)
{
    {
        SCOPED_TRACE("GL 2.1: no vertex-array objects asked, none counted missing");
        fake_driver d("2.1 Mesa 10.1.3", "1.20", "Mesa DRI Intel", "Mesa", "GL_EXT_framebuffer_object");
        // Marking the function as missing sets a trap: looking it up would log a warning. No
        // warning, and no such name among those asked for, shows that the lookup was skipped and
        // not merely failed.
        d.gl.state.missing_procs = {"glBindVertexArray"};
        const std::string report = d.probe();
        EXPECT_FALSE(contains(report, "WARNING")) << report;
        for (const std::string& name : d.gl.state.asked_procs) EXPECT_NE("glBindVertexArray", name);
        // glExt is shared between tests, so a pointer loaded by an earlier probe of a newer driver
        // must not still be here.
        EXPECT_EQ(nullptr, glExt.glBindVertexArray);
        EXPECT_NE(nullptr, glExt.glUseProgram);
        EXPECT_NE(nullptr, glExt.glBindFramebufferEXT);
        EXPECT_EQ(nullptr, glExt.glDrawArraysInstancedARB);
    }
    {
        SCOPED_TRACE("a missing function costs its group's flag");
        fake_driver d;
        // One function is removed from each of two groups, to show that a failure clears that
        // group's flag and no other: uniform buffers stay available below.
        d.gl.state.missing_procs = {"glProgramParameteriEXT", "glDebugMessageInsertARB"};
        const std::string report = d.probe();
        EXPECT_TRUE(contains(report, "WARNING: extension missing proc glProgramParameteriEXT.  This is a "
                                     "problem with your video driver.\n"))
            << report;
        EXPECT_TRUE(contains(report, "WARNING: extension missing proc glDebugMessageInsertARB."));
        EXPECT_EQ(0, glExt.gshader_avail);
        EXPECT_EQ(0, glExt.debug_avail);
        EXPECT_EQ(1, glExt.ubo_avail);
        EXPECT_NE(nullptr, glExt.glDebugMessageControlARB) << "the rest of the group still loads";
    }
}

TEST(GlProbe, LookupTriesTheCoreNameFirstOnlyWhenAsked)
{
    gl_recorder gl;
    // Its address serves as a recognisable entry point. It is compared but never called, so any
    // object will do.
    static int s_core;
    gl.state.extra_procs["glDrawArraysInstanced"] = &s_core;
    EXPECT_EQ(&s_core, glGetProcAddress("glDrawArraysInstancedARB", true));
    // The suffix is cut off and the core name found, so the suffixed name is not asked for at all.
    EXPECT_EQ((std::vector<std::string>{"glDrawArraysInstanced"}), gl.state.asked_procs);

    gl.state.asked_procs.clear();
    void* suffixed = glGetProcAddress("glDrawArraysInstancedARB", false);
    EXPECT_NE(nullptr, suffixed);
    EXPECT_NE(static_cast<void*>(&s_core), suffixed);
    EXPECT_EQ((std::vector<std::string>{"glDrawArraysInstancedARB"}), gl.state.asked_procs);

    // With the core name unknown again, the lookup has to fall back, and the list of names asked
    // shows the order: core first, then suffixed.
    gl.state.extra_procs.clear();
    gl.state.asked_procs.clear();
    EXPECT_EQ(suffixed, glGetProcAddress("glDrawArraysInstancedARB", true)) << "no core name: the suffixed one";
    EXPECT_EQ((std::vector<std::string>{"glDrawArraysInstanced", "glDrawArraysInstancedARB"}),
              gl.state.asked_procs);

    // only exactly "EXT" or "ARB" at the end is a suffix
    for (const char* name : {"glFenceSync", "glEXTended", "glFooArb"}) {
        // None of the three names ends in the exact suffix: one has none, one has EXT in the
        // middle and one has the wrong case. Each must be asked for once, unchanged. The list is
        // emptied first because it grows with each lookup.
        gl.state.asked_procs.clear();
        (void)glGetProcAddress(name, true);
        EXPECT_EQ((std::vector<std::string>{name}), gl.state.asked_procs);
    }
}

TEST(GlProbe, AntiAliasingFollowsWhatTheDriverGives)
{
    struct row {
        const char* name;
        // A level is the power of two behind the sample count, so 2, 4, 8 and 16 samples are
        // levels 1, 2, 3 and 4, and 0 samples is level 0. level_before is what the settings asked
        // for, level_after what the probe must store.
        int samples, level_before, level_after;
        // Null when the driver gives what was asked; the loop then checks that no note was
        // written.
        const char* note;
    };
    const row rows[] = {
        {"16 samples, none asked", 16, 0, 4, "set to disable FSAA, but it is enabled"},
        {"8 samples", 8, 0, 3, "set to disable FSAA, but it is enabled"},
        {"4 samples", 4, 0, 2, "set to disable FSAA, but it is enabled"},
        {"2 samples", 2, 0, 1, "set to disable FSAA, but it is enabled"},
        {"none given, level 2 asked", 0, 2, 0, "set to enable FSAA, but it is disabled"},
        {"as asked", 4, 2, 2, nullptr},
    };
    // The level is a setting of the whole program, so it is put back after the loop.
    const int saved = WIN_ogl_window_get_actual_fsaa();
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        fake_driver d;
        d.gl.state.ints[GL_SAMPLES] = {c.samples};
        // Set before the probe, which compares it with the driver's sample count and then
        // overwrites it.
        WIN_ogl_window_set_actual_fsaa(c.level_before);
        const std::string report = d.probe();
        EXPECT_EQ(c.level_after, WIN_ogl_window_get_actual_fsaa());
        if (c.note) {
            EXPECT_TRUE(contains(report, std::string("Note: Halden preferences are ") + c.note +
                                             " by the driver control panel.\n"))
                << report;
        } else {
            EXPECT_FALSE(contains(report, "Note:")) << report;
        }
    }
    WIN_ogl_window_set_actual_fsaa(saved);
}

TEST(GlProbe, TokenNames)
{
    // Several GL names share the value 0, and the table answers with this one. A value it does not
    // know comes back as hexadecimal padded to eight digits.
    EXPECT_EQ("GL_POINTS", OGL_get_token_name(0));
    EXPECT_EQ("0x00001234", OGL_get_token_name(0x1234));
    EXPECT_EQ("GL_RGBA32UI_EXT", OGL_get_token_name(0x8D70));
    EXPECT_EQ("GL_SAMPLES_PASSED_ARB", OGL_get_token_name(0x8914));
    EXPECT_EQ("GL_UNSIGNED_BYTE", OGL_get_token_name(GL_UNSIGNED_BYTE));
}

// ---------------------------------------------------------------------------
// Refusals: the last test that holds names the error; without "--force_run"
// the program stops (status 1), with it the alert is a notice and it goes on.

TEST(GlProbeRefusal, LastTestWinsAndForceRunLetsItGoOn)
{
    struct row {
        const char* name;
        const char* version;
        const char* renderer;
        const char* extensions;
        bool force;
        int status;
        // Pieces that must each appear somewhere in the child's output. Where the program is
        // expected to continue, the list includes the marker printed after the probe.
        std::vector<const char*> lines;
    };
    // Some rows fail more than one test, to show which message wins: the one on version 1.1.0 also
    // lacks framebuffer objects, yet the missing drivers are named. An unparsable version reads as
    // 100 and so counts as too old. The software renderer gets its alert with status 0 even
    // without the force option.
    const row rows[] = {
        {"Gallium", "2.1 Mesa 8.0", "Gallium 0.4 on llvmpipe (LLVM 0x209)", "GL_EXT_framebuffer_object", false, 1,
         {"Halden does not support the Gallium driver stack.",
          "First, try updating or re-installing your graphics drivers.",
          "If this does not help, check your graphics card specifications.",
          "For tech support, email support@halden.invalid"}},
        {"Gallium, forced", "2.1 Mesa 8.0", "Gallium 0.4 on llvmpipe (LLVM 0x209)", "GL_EXT_framebuffer_object",
         true, 0,
         {"Halden does not support the Gallium driver stack.",
          "Your system does not meet Halden's hardware requirements.",
          "You have used the force-run command inline option to run Halden anyway, but it may crash.",
          "Go to http://www.halden.invalid/ for system requirements and tech support information.", "went on"}},
        {"GDI Generic on an old version", "1.1.0", "GDI Generic", "", false, 1,
         {"You do not have OpenGL drivers installed!"}},
        {"unparsable version", "OpenGL ES-CM 1.1", "Some renderer", "GL_EXT_framebuffer_object", false, 1,
         {"Halden requires a graphics card with 128 MB of VRAM and pixel shaders."}},
        {"no framebuffer objects", "2.1 Mesa 7.0", "Some renderer", "", false, 1,
         {"Halden requires a DX9-class graphics card or newer."}},
        {"software renderer", "2.1 Mesa 7.0", "Generic", "GL_EXT_framebuffer_object", false, 0,
         {"I can not find a 3-D accelerator card that can handle OpenGL that has correctly installed drivers.",
          "See http://www.halden.invalid/ for a list of the currently-compatible 3-D video cards.", "went on"}},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        // The fake driver is built inside the child, so nothing it sets can reach the tests that
        // follow. No log is caught here: what is wanted is the output the user would see.
        child_result r = run_in_child([&c] {
            gl_recorder gl;
            fake_llvmpipe(gl, c.version, "1.20", c.renderer, "Vendor", c.extensions);
            if (c.force) set_cmdline({"--force_run"});
            glExt.init_extensions();
            std::printf("went on\n");
        });
        EXPECT_EQ(c.status, r.status) << r.out;
        for (const char* line : c.lines) EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;
        // The marker must be absent after a stop; without this check a message that was shown but
        // did not end the program would pass.
        if (c.status) {
            EXPECT_FALSE(contains(r.out, "went on")) << r.out;
        }
    }
}

TEST(GlProbeRefusal, MissingBaseFunctionIsAFatalIncompleteDriver)
{
    child_result r = run_in_child([] {
        gl_recorder gl;
        fake_llvmpipe(gl);
        // One function of the GL 2.0 base set is enough. Unlike the optional groups, which lose a
        // flag and let the probe continue, a gap in this set ends the program.
        gl.state.missing_procs = {"glUniform3iv"};
        glExt.init_extensions();
        std::printf("went on\n");
    });
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_TRUE(contains(r.out, "WARNING") == false) << "the warning goes to the log, not the screen";
    EXPECT_TRUE(contains(r.out, "Halden requires at least an OpenGL 2.0 driver to run.")) << r.out;
    EXPECT_FALSE(contains(r.out, "went on")) << r.out;
}

TEST(GlProbeRefusal, SettingsCompleteTheRefusalLines)
{
    child_result r = run_in_child([] {
        gl_recorder gl;
        fake_llvmpipe(gl, "1.4", "1.10", "Old card", "Vendor", "");
        // Version 1.4 without extensions is certain to be refused. The option replaces the default
        // support address, so the line must show the value given here.
        set_cmdline({"--pref:support_email=help@example.invalid"});
        glExt.init_extensions();
    });
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(contains(r.out, "For tech support, email help@example.invalid")) << r.out;
}

TEST(GlProbe, FinishLoadingObjectsWaitsOnAFenceOrFlushes)
{
    gl_recorder gl;
    // This test runs no probe and sets the flag by hand to pick the branch, so the shared value
    // has to be restored at the end.
    const int saved = glExt.sync_avail;
    glExt.sync_avail = 1;
    glExt.finish_loading_objects();
    const void* some_fence = &gl;   // any real address is written "ptr"
    // The order matters: a fence is placed behind the commands issued so far, waited on, then
    // deleted so that it does not leak. The flush bit sends the fence to the GPU; without it the
    // wait could run out on commands that never left. The timeout is in nanoseconds, so this is 20
    // seconds.
    EXPECT_EQ((std::vector<std::string>{gl_call("glFenceSync", GL_SYNC_GPU_COMMANDS_COMPLETE, 0),
                                        gl_call("glClientWaitSync", some_fence, GL_SYNC_FLUSH_COMMANDS_BIT,
                                                20000000000ull),
                                        gl_call("glDeleteSync", some_fence)}),
              gl.calls());
    // The recorder keeps adding to its list, so it is emptied before the second branch. Without
    // fences the call can only push the commands out, and it returns without waiting for them.
    gl.clear();
    glExt.sync_avail = 0;
    glExt.finish_loading_objects();
    EXPECT_EQ((std::vector<std::string>{gl_call("glFlush")}), gl.calls());
    glExt.sync_avail = saved;
}
