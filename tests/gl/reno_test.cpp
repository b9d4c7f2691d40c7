// The rendering options: their tunables in the statistics registry and the
// values that follow the GL probe on a fake driver.
#include "OGL_extensions.h"
#include "UTL_cmdline.h"
#include "UTL_stat.h"
#include "gl_recorder.h"
#include "projection_params.h"
#include "reno.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// Keeps the order in which the registry hands the settings out, so an index into the result is the
// tunable's position in the list of names below.
std::vector<UTL_stat*> reno_stats()
{
    UTL_stat::init_stats();   // the waiting ones join the registry
    std::vector<UTL_stat*> out;
    for (UTL_stat* s : UTL_stat::stats_of_kind(stat_type_setting))
        if (std::strncmp(s->name, "reno/", 5) == 0) out.push_back(s);
    return out;
}

void set_options(std::vector<const char*> args)
{
    // The program's name takes argument 0, so an option under test lands at 1. The vector is a
    // by-value copy and the caller's stays as it was.
    args.insert(args.begin(), "halden-installer");
    // The command line is a global. Starting from a fresh object keeps an option from an earlier
    // row out of the next one.
    cmdline = UTL_cmdline();
    cmdline.init_unix(int(args.size()), args.data());
}

} // namespace

TEST(RenderingOptions, TwentyTwoTunablesInOrderBoundToTheirOptions)
{
    const std::vector<std::string> names = {
        "reno/draw_for_05",    "reno/LOD_bias_rat",        "reno/draw_objs_06",       "reno/draw_vecs_03",
        "reno/draw_detail_apt_03", "reno/draw_cars_05",    "reno/draw_planet",        "reno/draw_view_ind",
        "reno/draw_gload",     "reno/aniso_filter",        "reno/comp_texes",         "reno/sloped_runways",
        "reno/diff_FOV",       "reno/view_control",        "reno/default_view",       "reno/draw_reflect_water05",
        "reno/draw_volume_fog01", "reno/draw_per_pix_liting", "reno/draw_HDR",        "reno/draw_scattering",
        "reno/use_bump_maps",  "reno/use_detail_textures",
    };
    const std::vector<UTL_stat*> stats = reno_stats();
    std::vector<std::string> got;
    for (UTL_stat* s : stats) got.push_back(s->name);
    EXPECT_EQ(names, got);
    // Stops here on a wrong count, because the lines below index up to 21.
    ASSERT_EQ(22u, stats.size());
    EXPECT_EQ(&reno.draw_for_05, stats[0]->int_target);
    EXPECT_EQ(&reno.LOD_bias_rat, stats[1]->float_target);   // the one float
    // This tunable carries the same prefix, but its target lives in the projection parameters and
    // not in reno.
    EXPECT_EQ(&g_projection_params_handle()->diff_FOV, stats[12]->int_target);
    EXPECT_EQ(&reno.use_detail_textures, stats[21]->int_target);
}

TEST(RenderingOptions, ValuesAfterTheProbe)
{
    struct row {
        const char* name;
        float max_aniso;           // the driver's; 0: no anisotropic filtering
        const char* option;        // null: none
        int aniso, full_shaders;   // aniso_filter and the three shader-heavy switches
    };
    const row rows[] = {
        {"anisotropy 16 is held to 4", 16.0f, nullptr, 4, 1},
        {"anisotropy 2.5 truncates", 2.5f, nullptr, 2, 1},
        {"no anisotropic filtering", 0.0f, nullptr, 1, 1},
        {"limited shaders", 16.0f, "--limited_glsl", 4, 0},
        {"unlimited shaders", 16.0f, "--unlimited_glsl", 4, 1},
    };
    // reno_init writes into the global options, so they are copied here and put back after the
    // last row.
    const reno_class saved = reno;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        gl_recorder gl;
        if (r.max_aniso > 0) {
            fake_llvmpipe(gl);
            gl.state.floats[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = {r.max_aniso};
        } else {
            // This extension list names framebuffer objects alone, so the probe finds no
            // anisotropic filtering and the filter value ends at 1, not 0.
            fake_llvmpipe(gl, "4.5 (Compatibility Profile) Mesa 22.3.6", "4.50", "llvmpipe (LLVM 15.0.6, 256 bits)",
                          "Mesa", "GL_ARB_framebuffer_object");
        }
        // The options have to be in place before the probe and reno_init run, since both come
        // after this line in each row.
        set_options(r.option ? std::vector<const char*>{r.option} : std::vector<const char*>{});
        log_file log;   // the probe's report goes here
        glExt.init_extensions();
        // A marker value: reno_init must leave it alone, which the last check of the row confirms.
        reno.tex_res_level = 5;
        reno.reno_init();
        // The driver's 16 is capped to 4, 2.5 drops its fraction to 2, and a driver without the
        // extension gives 1.
        EXPECT_EQ(r.aniso, reno.aniso_filter);
        EXPECT_EQ(r.full_shaders, reno.draw_detail_apt_03);
        EXPECT_EQ(r.full_shaders, reno.draw_volume_fog01);
        EXPECT_EQ(r.full_shaders, reno.draw_per_pix_liting);
        EXPECT_EQ(1, reno.comp_texes);
        EXPECT_EQ(0, reno.draw_cars_05);
        EXPECT_EQ(1.0f, reno.LOD_bias_rat);
        EXPECT_EQ(5, reno.tex_res_level);   // start-up's, untouched
    }
    set_options({});
    reno = saved;
}
