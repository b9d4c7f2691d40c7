/*
 * Holds the single set of rendering options and binds each published one to a named statistic, so
 * a change by name lands directly in the field that other code reads. The bindings are made during
 * static initialisation, while the values are 0; reno_init later writes the defaults through the
 * same fields. It depends on glExt, so the GL capabilities have to be probed before it runs.
 */
#include "reno.h"

#include "OGL_extensions.h"
#include "UTL_stat.h"
#include "projection_params.h"

#include <algorithm>

reno_class reno;

namespace {

// The published options, in the order they are registered; the registry
// keeps statistics by address, so one record keeps that order too.
struct reno_tunables {
    UTL_stat draw_for_05{&reno.draw_for_05, "reno/draw_for_05", stat_type_setting};
    UTL_stat LOD_bias_rat{&reno.LOD_bias_rat, "reno/LOD_bias_rat", stat_type_setting};
    UTL_stat draw_objs_06{&reno.draw_objs_06, "reno/draw_objs_06", stat_type_setting};
    UTL_stat draw_vecs_03{&reno.draw_vecs_03, "reno/draw_vecs_03", stat_type_setting};
    UTL_stat draw_detail_apt_03{&reno.draw_detail_apt_03, "reno/draw_detail_apt_03", stat_type_setting};
    UTL_stat draw_cars_05{&reno.draw_cars_05, "reno/draw_cars_05", stat_type_setting};
    UTL_stat draw_planet{&reno.draw_planet, "reno/draw_planet", stat_type_setting};
    UTL_stat draw_view_ind{&reno.draw_view_ind, "reno/draw_view_ind", stat_type_setting};
    UTL_stat draw_gload{&reno.draw_gload, "reno/draw_gload", stat_type_setting};
    UTL_stat aniso_filter{&reno.aniso_filter, "reno/aniso_filter", stat_type_setting};
    UTL_stat comp_texes{&reno.comp_texes, "reno/comp_texes", stat_type_setting};
    UTL_stat sloped_runways{&reno.sloped_runways, "reno/sloped_runways", stat_type_setting};
    // This one lives in the projection parameters, not in reno, so that handle has to work before
    // main starts.
    UTL_stat diff_FOV{&g_projection_params_handle()->diff_FOV, "reno/diff_FOV", stat_type_setting};
    UTL_stat view_control{&reno.view_control, "reno/view_control", stat_type_setting};
    UTL_stat default_view{&reno.default_view, "reno/default_view", stat_type_setting};
    UTL_stat draw_reflect_water05{&reno.draw_reflect_water05, "reno/draw_reflect_water05",
                                  stat_type_setting};
    UTL_stat draw_volume_fog01{&reno.draw_volume_fog01, "reno/draw_volume_fog01", stat_type_setting};
    UTL_stat draw_per_pix_liting{&reno.draw_per_pix_liting, "reno/draw_per_pix_liting", stat_type_setting};
    UTL_stat draw_HDR{&reno.draw_HDR, "reno/draw_HDR", stat_type_setting};
    UTL_stat draw_scattering{&reno.draw_scattering, "reno/draw_scattering", stat_type_setting};
    UTL_stat use_bump_maps{&reno.use_bump_maps, "reno/use_bump_maps", stat_type_setting};
    UTL_stat use_detail_textures{&reno.use_detail_textures, "reno/use_detail_textures", stat_type_setting};
};
reno_tunables tunables;

} // namespace

// Leaves tex_res_level, view_control, default_view and the bound diff_FOV as they are. A second
// call overwrites changes made by name to the others.
void reno_class::reno_init()
{
    draw_cars_05 = 0;
    draw_planet = draw_view_ind = draw_gload = draw_for_05 = draw_objs_06 = draw_vecs_03 = 1;
    LOD_bias_rat = 1.0f;
    const int full_shaders = glExt.first_gen_shaders ? 0 : 1;
    draw_detail_apt_03 = draw_volume_fog01 = draw_per_pix_liting = full_shaders;
    draw_reflect_water05 = draw_scattering = draw_HDR = 0;
    comp_texes = sloped_runways = use_bump_maps = use_detail_textures = 1;
    // A driver limit of 16 gives 4 and a limit of 2 gives 2; a fractional limit is cut to a whole
    // number first.
    aniso_filter = std::min(int(glExt.max_aniso), 4);
}
