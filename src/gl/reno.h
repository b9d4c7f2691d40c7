// reno: the rendering options. A texture resolution level and a set of
// switches and factors, each published as a tunable ("reno/draw_planet") in
// the statistics registry, which can read and change it by name. Start-up
// sets the texture resolution to 5 and calls reno_init once the GL
// capabilities are known. The texture manager scales loaded images by
// 2^(tex_res_level - 5) and the texture loader reads comp_texes; nothing in
// this program acts on the other switches.
// Main thread only.
#pragma once

#include "cmnd.h"

class reno_class : public cmnd_handler {
public:
    // The values that follow the GL probe: anisotropic filtering from the
    // driver (at most 4), three shader-heavy switches off on drivers limited
    // to first-generation shaders, fixed defaults for the rest.
    void reno_init();
    void reno_wind() {}

    // All 0 until start-up and reno_init set them.
    int tex_res_level = 0;   // 0..4: 1/32..1/2 of full size, 5: full
    int aniso_filter = 0;
    int default_view = 0;
    int view_control = 0;
    int draw_for_05 = 0;
    float LOD_bias_rat = 0;
    int draw_objs_06 = 0;
    int draw_vecs_03 = 0;
    int draw_detail_apt_03 = 0;
    int draw_cars_05 = 0;
    int draw_planet = 0;
    int draw_view_ind = 0;
    int draw_gload = 0;
    int comp_texes = 0;
    int sloped_runways = 0;
    int draw_reflect_water05 = 0;
    int draw_volume_fog01 = 0;
    int draw_per_pix_liting = 0;
    int draw_HDR = 0;
    int draw_scattering = 0;
    int use_bump_maps = 0;
    int use_detail_textures = 0;
};

extern reno_class reno;
