/*
 * Strips the global texture manager down to nothing when the guard is made and again when it dies,
 * so no texture crosses from one test to the next. The settings are saved before the first
 * emptying and written back after the last. The two level readers go straight to GL and share only
 * the current texture binding.
 */
#include "texture_table_guard.h"

#include "OGL_extensions.h"
#include "OGL_state.h"
#include "TEX_field.h"
#include "reno.h"

#include <algorithm>
#include <vector>

namespace halden_test {

namespace {

void empty_the_table()
{
    // The list is swapped out under the lock, and the deletes below run with the lock released.
    std::vector<TEX_obj*> all;
    {
        StLocker lock(tman.mutex);
        all.swap(tman.texes);
        tman.path_refs.clear();
        tman.blank_gray_tex = tman.white_tex = tman.black_tex = nullptr;
    }
    g_blank_gray = 0;   // so the placeholder's own name goes too
    // One texture may sit in several slots. Sorting brings equal pointers together, so {A, B, A}
    // becomes {A, B} and each object is deleted once.
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    for (TEX_obj* t : all) delete t;
    TEX_obj::kill_texes();
    for (auto* flag : {&tman.scene_fail, &tman.scene_mute, &tman.plane_fail, &tman.plane_mute, &tman.instl_fail,
                       &tman.instl_mute})
        flag->store(0);
}

} // namespace

texture_table_guard::texture_table_guard() : tex_res_level_(reno.tex_res_level), comp_texes_(reno.comp_texes)
{
    empty_the_table();
    // The drawn loading screen needs the sheets this empties; a load that
    // came a second after the last would otherwise raise the null-texture alert.
    TEX_reset_module_state();
    reno.tex_res_level = 5;
    reno.comp_texes = 1;
}

texture_table_guard::~texture_table_guard()
{
    empty_the_table();
    TEX_field_install_hooks(nullptr);
    TEX_reset_module_state();
    reno.tex_res_level = tex_res_level_;
    reno.comp_texes = comp_texes_;
}

tex_level_size tex_level(unsigned gl_name, int level)
{
    OGL_invalidate_tex_bindings();
    glExt.glBindTexture(GL_TEXTURE_2D, gl_name);
    tex_level_size s;
    glExt.glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &s.width);
    glExt.glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &s.height);
    return s;
}

std::vector<unsigned char> tex_read_level(unsigned gl_name, int level, unsigned format, int channels)
{
    const tex_level_size s = tex_level(gl_name, level);
    // A level that is not there has zero sides, so the vector is empty and GL is not asked for
    // texels.
    std::vector<unsigned char> out(size_t(s.width) * size_t(s.height) * size_t(channels));
    if (!out.empty()) glExt.glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
    return out;
}

} // namespace halden_test
