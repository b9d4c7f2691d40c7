#include "OGL_blur.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_framebuffer.h"
#include "OGL_immediate.h"
#include "OGL_shader_conditional.h"
#include "OGL_state.h"
#include "OGL_sub_vbo.h"
#include "OGL_transform.h"
#include "WIN_ogl_window.h"
#include "wins.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

UTL_stat blur_max_kernel("blur/max_kernel", stat_type_setting, 30.0f);

namespace {

// The shader's tap array holds ((30+1)*2+1) pairs.
constexpr int k_max_filter_size = (30 + 1) * 2 + 1;
const char k_prefix[] = "#define MAX_FILTER_SIZE ((30+1)*2+1)\n";
// Past this a blur is one flat colour anyway; it keeps the factor an int.
constexpr float k_max_amount = 1.0e6f;

enum blur_uniform { u_tex = 0, u_pixel = 1, u_taps = 2, u_filter_size = 3 };
const char* const k_uniforms[] = {"u_tex", "u_pixel", "u_taps", "u_filter_size", nullptr};
const OGL_conditional_t k_flags[] = {{"USE_ALPHA", 2}, {nullptr, 0}};

std::unique_ptr<OGL_shader_conditional>& blur_slot()
{
    static std::unique_ptr<OGL_shader_conditional> blur_shader;
    return blur_shader;
}

// Positions are clip coordinates: no matrix to upload before the draws.
void dummy(unsigned int, void*) {}

int half_up(int n)
{
    return (n + 1) / 2;
}

// One quad for the streaming buffer's (2 position, 2 texture) layout:
// corners lower left, upper left, upper right, lower right.
void quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1)
{
    float* v = nullptr;
    if (g_vbo.get_chunk(GL_QUADS, 4, &v) < 0) return;
    const float data[16] = {x0, y0, s0, t0, x0, y1, s0, t1, x1, y1, s1, t1, x1, y0, s1, t0};
    std::copy(data, data + 16, v);
}

void blit(const OGL_blur_level& from, const OGL_blur_level& to)
{
    glExt.glBlitFramebufferEXT(from.x, from.y, from.x + from.w, from.y + from.h, to.x, to.y, to.x + to.w,
                               to.y + to.h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] the size arithmetic

OGL_blur_plan OGL_blur_make_plan(float amount, const int source_rect[4], int window_w, int window_h, bool resolve,
                                 int max_kernel)
{
    OGL_blur_plan p;
    amount = amount > 0 ? std::min(amount, k_max_amount) : 0.0f;   // NaN too
    // below 2 no factor would ever do; above the array the shader would overrun
    max_kernel = std::clamp(max_kernel, 2, k_max_filter_size);
    const float r = 2.0f * amount;
    int f = 1;
    while (std::ceil(r / float(f)) >= float(max_kernel)) f *= 2;
    p.factor = f;
    p.half = int(std::ceil(r / float(f)));
    p.margin = (int(std::ceil(r)) + f - 1) / f * f;
    p.sigma = amount / float(f);
    p.box[0] = std::max(source_rect[0] - p.margin, 0);
    p.box[1] = std::max(source_rect[1] - p.margin, 0);
    p.box[2] = std::min(source_rect[2] + p.margin, window_w);
    p.box[3] = std::min(source_rect[3] + p.margin, window_h);
    p.resolve = resolve;
    const int w = p.box[2] - p.box[0], h = p.box[3] - p.box[1];
    if (w <= 0 || h <= 0) return p;

    int x = 0;
    if (f == 1 || resolve) {
        p.levels.push_back({0, 0, w, h});
        x = w;
    }
    int lw = w, lh = h;
    for (int n = 2; n <= f; n *= 2) {
        lw = half_up(lw);
        lh = half_up(lh);
        p.levels.push_back({x, 0, lw, lh});
        x += lw;
    }
    p.first_w = x;
    p.first_h = p.levels.front().h;
    p.second_w = p.levels.back().w;
    p.second_h = p.levels.back().h;
    return p;
}

std::vector<float> OGL_blur_taps(float sigma, int half)
{
    std::vector<float> kernel(size_t(2 * half + 2), 0.0f);
    const double s = double(sigma);
    if (s != 0.0) {
        for (int i = -half; i <= half; ++i)
            kernel[size_t(i + half)] = float(std::exp(double(i * i) / (-2.0 * s * s)) / std::sqrt(2.0 * std::numbers::pi * s * s));
    } else {
        kernel[0] = 1.0f;
    }
    float sum = 0.0f;
    for (float k : kernel) sum += k;
    if (sum != 0.0f) {
        const float scale = 1.0f / sum;
        for (float& k : kernel) k *= scale;
    }
    kernel.back() = 0.0f;
    for (int j = 0; j <= half; ++j) {
        const float a = kernel[size_t(2 * j)], b = kernel[size_t(2 * j + 1)];
        const float ab = a + b;
        const float offset = ab != 0.0f ? float(2 * j - half) * a / ab + float(2 * j - half + 1) * b / ab : 0.0f;
        kernel[size_t(2 * j)] = ab;
        kernel[size_t(2 * j + 1)] = offset;
    }
    kernel.resize(size_t(2 * (half + 1)));
    return kernel;
}

// ---------------------------------------------------------------------------
// [SECTION] the blur

void OGL_blur_rect(OGL_framebuffer* source, const int source_rect[4], const int dest_rect[4], float amount,
                   OGL_framebuffer* first, OGL_framebuffer* second, int use_alpha, float alpha)
{
    if (!glExt.frameblit_avail) return;   // the copies are blits
    const bool resolve = !source && WIN_ogl_window_get_actual_fsaa() > 0;
    const int W = wins.window_w, H = wins.window_h;
    const OGL_blur_plan plan =
        OGL_blur_make_plan(amount, source_rect, W, H, resolve, int(blur_max_kernel.value));
    if (plan.empty()) return;

    OGL_context* ctx = OGL_current_ctx();
    const bool scissor_was_on = ctx->scissor_enabled != 0;
    OGL_scissors_end();
    first->set_render_size(plan.first_w, plan.first_h, 1);
    second->set_render_size(plan.second_w, plan.second_h, 1);
    const std::vector<float> taps = OGL_blur_taps(plan.sigma, plan.half);

    OGL_shader_conditional& family = OGL_blur_family();
    const int flags[1] = {use_alpha ? 1 : 0};
    const unsigned long long id = family.id_from_flags(flags);
    // ends of rendering may bind the emulation (mipmapped targets): bind again after each
    auto use_blur_program = [&] {
        (void)family.bind(id);
        OGL_set_shader_sync_cb(dummy, nullptr);
        return family.cache_from_id(id);
    };

    int viewport[4];
    std::copy(ctx->cur_viewport, ctx->cur_viewport + 4, viewport);
    if (glExt.framebuffer_srgb) glExt.glEnable(GL_FRAMEBUFFER_SRGB);

    // Copy the box, then halve it level by level. With an anti-aliased
    // window the first copy is a full-size resolve, so the halving starts
    // from it whatever the factor: the last level is always factor-sized.
    first->begin_render(fbo_begin_token{}, false, 0);
    glExt.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, source ? source->fbo : 0);
    blit({plan.box[0], plan.box[1], plan.box[2] - plan.box[0], plan.box[3] - plan.box[1]}, plan.levels.front());
    glExt.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, first->fbo);
    for (size_t i = 1; i < plan.levels.size(); ++i) blit(plan.levels[i - 1], plan.levels[i]);
    const OGL_blur_level& L = plan.levels.back();
    const float sw = float(plan.first_w), sh = float(plan.first_h);

    // Horizontal pass into the second target.
    second->begin_render(fbo_begin_token{}, false, 0);
    OGL_Viewport(0, 0, plan.second_w, plan.second_h);
    OGL_shader* prog = use_blur_program();
    OGL_set_cached_cap(ctx->blend_enabled, false, GL_BLEND);
    OGL_set_cached_cap(ctx->depth_test_enabled, false, GL_DEPTH_TEST);
    OGL_set_depth_write(false);
    prog->set_uniform_1i(u_filter_size, plan.taps());
    prog->set_uniform_1i(u_tex, 0);
    prog->set_uniform_2f(u_pixel, 1.0f / sw, 0.0f);
    const int taps_loc = family.get_uniform_loc(id, u_taps);
    glExt.glUniform2fv(taps_loc, plan.taps(), taps.data());
    OGL_Color4f(1, 1, 1, 1);
    g_vbo.set_format(2, 0, 0, 2, 0);
    first->color_tex->bind(0);
    quad(-1, -1, 1, 1, float(L.x) / sw, float(L.y) / sh, float(L.x + L.w) / sw, float(L.y + L.h) / sh);
    g_vbo.flush();
    second->end_render();

    // Vertical pass back into the blurred level of the first target.
    prog = use_blur_program();
    OGL_Viewport(L.x, L.y, L.w, L.h);
    prog->set_uniform_2f(u_pixel, 0.0f, 1.0f / float(plan.second_h));
    second->color_tex->bind(0);
    quad(-1, -1, 1, 1, 0, 0, 1, 1);
    g_vbo.flush();
    first->end_render();

    OGL_Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissor_was_on) OGL_scissors_restart();

    // Composite the part of the level that shows the source rectangle. The
    // box may have been cut at the window's edges, so the rectangle's place
    // in it is measured, not assumed to be one margin in.
    prog = use_blur_program();
    prog->set_uniform_1i(u_filter_size, 1);
    first->color_tex->bind(0);
    float tap[2] = {1.0f, 0.0f};
    if (use_alpha) {
        OGL_set_cached_cap(ctx->blend_enabled, true, GL_BLEND);
        tap[0] = alpha;
        OGL_blend_premultiplied();
    } else if (alpha < 1.0f) {
        OGL_set_cached_cap(ctx->blend_enabled, true, GL_BLEND);
        OGL_Color4f(1, 1, 1, alpha);
    }
    glExt.glUniform2fv(taps_loc, 1, tap);
    const float bw = float(plan.box[2] - plan.box[0]), bh = float(plan.box[3] - plan.box[1]);
    auto s_of = [&](int x) { return (float(L.x) + float(x - plan.box[0]) * float(L.w) / bw) / sw; };
    auto t_of = [&](int y) { return (float(L.y) + float(y - plan.box[1]) * float(L.h) / bh) / sh; };
    quad(2.0f * float(dest_rect[0]) / float(W) - 1.0f, 2.0f * float(dest_rect[1]) / float(H) - 1.0f,
         2.0f * float(dest_rect[2]) / float(W) - 1.0f, 2.0f * float(dest_rect[3]) / float(H) - 1.0f,
         s_of(source_rect[0]), t_of(source_rect[1]), s_of(source_rect[2]), t_of(source_rect[3]));
    g_vbo.flush();

    if (glExt.framebuffer_srgb) glExt.glDisable(GL_FRAMEBUFFER_SRGB);
    // the blend function back to the state module's current mode
    if (use_alpha) OGL_restore_blend_func();
}

OGL_shader_conditional& OGL_blur_family()
{
    auto& shader = blur_slot();
    if (!shader)
        shader = std::make_unique<OGL_shader_conditional>("blur.glsl", nullptr, "blur.glsl", k_uniforms, nullptr,
                                                          k_std_attr_names, k_flags, k_prefix);
    return *shader;
}

void OGL_blur_forget_programs()
{
    blur_slot().reset();
}
