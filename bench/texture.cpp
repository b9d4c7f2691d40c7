// Texture loading: 50 PNG files of 1024 x 1024 RGBA loaded through the
// texture manager (dynamic references, options 0x402 as the start-up's own
// bitmaps: RGBA, ".png" looked for first, gamma and edge cleaning on)
// against what a user would write: libpng's simplified API
// (png_image_finish_read into RGBA, bottom row first as GL takes it) and one
// glGenTextures, glBindTexture and glTexImage2D per file. Same files, same
// GL context (Xvfb with llvmpipe), page cache warm, each round ending with
// glFinish so the uploads are done; best of several rounds, interleaved.
// Needs an X display: scripts/run-bench runs it under scripts/with-display.
#include "lib/bench_time.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_state.h"
#include "TEX_png.h"
#include "reno.h"
#include "tman.h"
#include "window_mgr.h"

#include <png.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int k_files = bench_pick(50, 2);
const int k_side = bench_pick(1024, 64);

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Smooth areas with some grain, different in every file.
std::vector<uint8_t> make_picture(uint32_t seed)
{
    std::vector<uint8_t> v(size_t(k_side) * k_side * 4);
    uint32_t x = 2463534242u ^ (seed * 2654435761u);
    for (int y = 0; y < k_side; ++y)
        for (int i = 0; i < k_side; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            uint8_t* t = &v[(size_t(y) * k_side + i) * 4];
            t[0] = uint8_t((i * 255) / k_side + (x & 7) + seed);
            t[1] = uint8_t((y * 255) / k_side + ((x >> 3) & 7));
            t[2] = uint8_t(((i + y) & 255) ^ ((x >> 6) & 3));
            t[3] = uint8_t(255 - ((i * y) >> 14 & 63));
        }
    return v;
}

bool load_ours(const std::vector<std::string>& paths)
{
    std::vector<TEX_obj*> held;
    bool ok = true;
    for (const std::string& p : paths) {
        TEX_obj* t = tman.load_texture_obj(0, 0x402, 2, p, 1);
        ok = ok && t && t->vram > 0 && t->dx_tot == k_side;
        held.push_back(t);
    }
    glExt.glFinish();
    for (TEX_obj* t : held)
        if (t) t->release_kill();
    return ok;
}

bool load_theirs(const std::vector<std::string>& paths)
{
    std::vector<GLuint> names(paths.size());
    std::vector<uint8_t> pixels;
    bool ok = true;
    glExt.glGenTextures(GLsizei(names.size()), names.data());
    for (size_t i = 0; i < paths.size(); ++i) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, paths[i].c_str())) {
            ok = false;
            continue;
        }
        image.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        ok = png_image_finish_read(&image, nullptr, pixels.data(), -int(PNG_IMAGE_ROW_STRIDE(image)), nullptr) && ok;
        glExt.glBindTexture(GL_TEXTURE_2D, names[i]);
        glExt.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glExt.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, pixels.data());
        png_image_free(&image);
    }
    glExt.glFinish();
    glExt.glDeleteTextures(GLsizei(names.size()), names.data());
    OGL_invalidate_tex_bindings();
    return ok;
}

} // namespace

int main()
{
    ZAZOVO_setres(1);
    if (!OGL_current_ctx()) {
        std::printf("texture: no GL window\n");
        return 1;
    }
    // the rendering options as start-up leaves them: full resolution
    reno.tex_res_level = 5;
    reno.reno_init();
    scratch_array = TEX_scratch_storage();
    tman.TEX_init();

    const char* tmp = std::getenv("TMPDIR");
    const std::string dir =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/halden_texture_bench_" + std::to_string(getpid()) + "/";
    if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return 1;
    std::vector<std::string> paths;
    for (int i = 0; i < k_files; ++i) {
        paths.push_back(dir + "tex" + std::to_string(i) + ".png");
        if (!write_png_to_disk(paths.back(), k_side, k_side, 4, make_picture(uint32_t(i)).data())) {
            std::printf("texture: cannot write %s\n", paths.back().c_str());
            return 1;
        }
    }

    // warm the page cache and both paths once
    if (!load_ours(paths) || !load_theirs(paths)) {
        std::printf("texture: a load failed\n");
        return 1;
    }
    double ours = 1e30, theirs = 1e30;
    for (int round = 0, rounds = bench_pick(5, 1); round < rounds; ++round) {
        double t0 = now();
        load_ours(paths);
        ours = std::min(ours, now() - t0);
        t0 = now();
        load_theirs(paths);
        theirs = std::min(theirs, now() - t0);
    }
    (void)std::system(("rm -rf '" + dir + "'").c_str());

    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    std::printf("texture load, %d PNG files of %dx%d RGBA: texture manager %.1f ms, "
                "libpng simplified + glTexImage2D %.1f ms ratio %.3f\n",
                k_files, k_side, k_side, ours * 1e3, theirs * 1e3, theirs / ours);
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "texture_load_50_png\t%.6f\t%.6f\t%.3f\t%.0f\n", ours, theirs, theirs / ours,
                         double(use.ru_maxrss) / 1024.0);
            std::fclose(f);
        }
    std::fflush(stdout);
    ZAZOVO_setres(0);
    return 0;
}
