// Gathering geometry for one upload: 10 million 4-byte values appended to a
// chunky buffer and finalised into a GL buffer, against the plain way, a
// std::vector<float> filled with push_back, copied once into one block and
// handed to glBufferData. Each run ends with glFinish so the upload counts.
// Prints the best of five runs of each and the ratio (above 1: the chunky
// buffer is faster). Needs an X display: scripts/run-bench runs it under
// scripts/with-display.
#include "lib/bench_time.h"
#include "OGL_buffer_binding.h"
#include "OGL_chunkybuffer.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "window_mgr.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

const int k_values = bench_pick(10'000'000, 10'000);

double now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

template <class F>
double best_of(int runs, F&& f)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const double t0 = now();
        f();
        glExt.glFinish();
        best = std::min(best, now() - t0);
    }
    return best;
}

} // namespace

int main()
{
    ZAZOVO_setres(1);
    if (!OGL_current_ctx()) {
        std::printf("chunky: no GL window\n");
        return 1;
    }
    const double chunky = best_of(bench_pick(5, 1), [] {
        OGL_chunkybuffer b;
        uint32_t off, size;
        subregion_t* s = b.new_subregion(&off, &size, 0);
        for (int i = 0; i < k_values; ++i) chunky_append(s, float(i));
        b.finalize_vbo(1);
    });
    const double plain = best_of(bench_pick(5, 1), [] {
        std::vector<float> v;
        for (int i = 0; i < k_values; ++i) v.push_back(float(i));
        std::vector<float> block(v.size());
        std::memcpy(block.data(), v.data(), v.size() * sizeof(float));
        GLuint name = 0;
        glExt.glGenBuffers(1, &name);
        OGL_bind_vbo(name);
        glExt.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(block.size() * sizeof(float)), block.data(), GL_STATIC_DRAW);
        OGL_bind_vbo(0);
        glExt.glDeleteBuffers(1, &name);
    });
    std::printf("chunky buffer, 10M appends + finalize_vbo : %8.2f ms\n", chunky * 1e3);
    std::printf("vector push_back + copy + glBufferData     : %8.2f ms\n", plain * 1e3);
    std::printf("ratio (vector / chunky)                    : %8.2f\n", plain / chunky);
    ZAZOVO_setres(0);
    return 0;
}
