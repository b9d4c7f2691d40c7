// OGL_normal_mode: what a texture's pixels are, as the image readers find it
// and the texture keeps it for the shaders.
#pragma once
#include <cstdint>

enum OGL_normal_mode : int32_t {
    normal_mode_unset = 0,
    normal_mode_alpha = 1,            // an alpha-only image
    normal_mode_ordinary = 2,
    normal_mode_separate_alpha = 3,   // a normal map whose alpha is its own channel
    normal_mode_high_precision = 4,   // a high-precision normal map
};
