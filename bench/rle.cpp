// Unpacking a run-length packed 2048 x 2048 RGBA image (TEX_unpack_image_rle
// of the whole image) against zlib's inflate of the same image deflated at
// zlib's default level (uncompress into a buffer made beforehand), and the
// machine's limit: memcpy of the unpacked bytes. The picture is interface
// art: flat panels, transparent areas, bands shaded row by row, a gradient
// that changes every texel and patches of fine detail. Best of several
// rounds, one core each.
#include "lib/bench_time.h"
#include "TEX_rle.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int k_side = 2048;
constexpr int k_chunk = 32;

uint32_t rgba(int r, int g, int b, int a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

std::vector<uint32_t> make_art()
{
    std::vector<uint32_t> img(size_t(k_side) * k_side, rgba(40, 44, 52, 255));
    std::mt19937 rng(7);
    auto rect = [&](int x0, int y0, int w, int h, auto&& texel) {
        for (int y = y0; y < std::min(k_side, y0 + h); ++y)
            for (int x = x0; x < std::min(k_side, x0 + w); ++x) img[size_t(y) * k_side + x] = texel(x, y);
    };
    rect(1024, 1024, 1024, 1024, [](int, int) { return 0u; });   // transparent quarter
    for (int i = 0; i < 60; ++i) {   // panels
        const uint32_t c = rgba(int(rng() % 256), int(rng() % 256), int(rng() % 256), 255);
        rect(int(rng() % k_side), int(rng() % k_side), 32 + int(rng() % 400), 16 + int(rng() % 200),
             [&](int, int) { return c; });
    }
    for (int i = 0; i < 12; ++i)   // bands shaded from row to row
        rect(0, int(rng() % k_side), k_side, 48, [](int, int y) { return rgba(y & 255, 90, 255 - (y & 255), 255); });
    rect(0, 200, 700, 120, [](int x, int) { return rgba(x & 255, (x >> 2) & 255, 128, 255); });   // gradient
    for (int i = 0; i < 300; ++i) {   // fine detail, as text and icons have
        const int x0 = int(rng() % k_side), y0 = int(rng() % k_side);
        rect(x0, y0, 40, 12, [&](int, int) { return rng() % 3 ? rgba(230, 230, 230, 255) : rgba(20, 20, 20, 255); });
    }
    return img;
}

} // namespace

int main()
{
    const std::vector<uint32_t> img = make_art();
    const size_t bytes = img.size() * 4;
    uint32_t* packed = nullptr;
    if (!TEX_pack_image_rle(TEX_image_desc{GL_RGBA, k_side, k_side, 0, 0},
                            reinterpret_cast<const unsigned char*>(img.data()), k_side, k_side, k_chunk, packed)) {
        std::printf("rle: the packer refused the image\n");
        return 1;
    }
    // the stream's length, for the report: walk its records
    size_t words = 0;
    for (size_t texels = 0; texels < img.size();) {
        const int32_t n = int32_t(packed[words]);
        words += n > 0 ? size_t(n) + 1 : 2;
        texels += size_t(n > 0 ? n : -n);
    }

    uLongf deflated_size = compressBound(uLong(bytes));
    std::vector<Bytef> deflated(deflated_size);
    if (compress2(deflated.data(), &deflated_size, reinterpret_cast<const Bytef*>(img.data()), uLong(bytes),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        std::printf("rle: deflate failed\n");
        return 1;
    }

    std::vector<unsigned char> ours(bytes, 1), theirs(bytes, 1), copy(bytes, 1);
    TEX_unpack_image_rle(packed, 0, 0, k_side, k_side, ours.data());
    uLongf out_size = uLongf(bytes);
    const bool inflated = uncompress(theirs.data(), &out_size, deflated.data(), deflated_size) == Z_OK;
    if (std::memcmp(ours.data(), img.data(), bytes) != 0 || !inflated || out_size != bytes ||
        std::memcmp(theirs.data(), img.data(), bytes) != 0) {
        std::printf("rle: an unpacked image differs from the source\n");
        return 1;
    }

    const int rounds = 15;
    const double t_ours = bench_best_of(rounds, [&] { TEX_unpack_image_rle(packed, 0, 0, k_side, k_side, ours.data()); });
    const double t_zlib = bench_best_of(rounds, [&] {
        uLongf n = uLongf(bytes);
        uncompress(theirs.data(), &n, deflated.data(), deflated_size);
    });
    const double t_copy = bench_best_of(rounds, [&] { std::memcpy(copy.data(), img.data(), bytes); });
    std::free(packed);

    std::printf("rle image 2048x2048 RGBA, %.1f MB: packed %.2f MB (chunk %d), deflated %.2f MB\n", bytes / 1e6,
                words * 4 / 1e6, k_chunk, deflated_size / 1e6);
    std::printf("rle unpack 2048x2048: TEX_unpack_image_rle %.2f ms, zlib inflate %.2f ms ratio %.2f\n",
                t_ours * 1e3, t_zlib * 1e3, t_zlib / t_ours);
    std::printf("rle unpack 2048x2048: machine limit, memcpy of the unpacked bytes %.2f ms (%.2f of ours)\n",
                t_copy * 1e3, t_copy / t_ours);
    std::fflush(stdout);
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "rle_unpack_2048_vs_inflate\t%.6f\t%.6f\t%.3f\t-\n", t_ours, t_zlib, t_zlib / t_ours);
            std::fclose(f);
        }
    return 0;
}
