// Image reading and writing against what a user would reach for:
// - TEX_load_png of a 4096 x 4096 RGBA file and of the interface sheet,
//   against libpng's simplified API (png_image_finish_read, RGBA) and
//   ImageMagick (convert x.png rgba:/dev/null, a process of its own);
// - TEX_save_dds of a 1024 x 1024 RGBA image with its chain, against
//   libsquish's CompressImage called directly with the same flags on the
//   same levels (no file).
// Wall-clock times, best of several rounds; libsquish and ImageMagick use
// every core through OpenMP, as TEX_save_dds does through libsquish.
#include "lib/bench_time.h"
#include "TEX_dds.h"
#include "TEX_dxt.h"
#include "TEX_png.h"
#include "UTL_resource.h"
#include "xmap.h"

#include <png.h>
#include <squish.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Times PNG reading and DDS writing against libraries and a tool that do the same work, and prints
// a ratio for each pair, above 1 when ours is faster. make_picture supplies the same pixels on
// every run. compare_png_reading encodes them in memory and hands them, then the embedded
// interface sheet, to compare_png, which times three readers on them. compare_dds_writing gives
// TEX_save_dds the picture and libsquish the levels made beforehand by make_levels. Temporary
// files carry the process id, so runs side by side do not collide.
std::string temp_path(const char* name)
{
    const char* tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/halden_image_bench_" + std::to_string(getpid()) + "_" + name;
}

// A picture with smooth areas and some grain, as interface art and
// photographs have: neither all noise nor all flat.
std::vector<uint8_t> make_picture(int w, int h)
{
    std::vector<uint8_t> v(size_t(w) * h * 4);
    // A fixed nonzero start makes the grain the same on every run; from 0 the xorshift steps below
    // would give 0 for ever.
    uint32_t x = 2463534242u;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            uint8_t* t = &v[(size_t(y) * w + i) * 4];
            t[0] = uint8_t((i * 255) / w + (x & 7));
            t[1] = uint8_t((y * 255) / h + ((x >> 3) & 7));
            t[2] = uint8_t(((i + y) & 255) ^ ((x >> 6) & 3));
            // >> binds tighter than &, so the shifted product is masked to 0 to 63 and alpha stays
            // between 192 and 255. At i = 1024, y = 512 the product 524288 shifts to 32, so alpha
            // is 223.
            t[3] = uint8_t(255 - ((i * y) >> 14 & 63));
        }
    return v;
}

bool ours_png(const std::string& bytes)
{
    xmap_class m;
    m.open_memory(bytes.data(), bytes.size(), "bench.png");
    // The loader stores its buffer here for the caller to free; starting at null keeps the free
    // below harmless when nothing was allocated.
    unsigned char* out = nullptr;
    TEX_image_desc desc{};
    const err_code_t e = TEX_load_png("bench.png", &m, out, GL_RGBA, 0, 0, png_alpha_keep, 1, desc, nullptr);
    free(out);
    return e == err_ok;
}

bool simplified_png(const std::string& bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // Set after the header was read, since that step fills in the file's own format; RGBA asks
    // libpng to convert to four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
    // negative stride: bottom row first, as ours
    const bool ok = png_image_finish_read(&image, nullptr, out.data(), -int(PNG_IMAGE_ROW_STRIDE(image)), nullptr);
    png_image_free(&image);
    return ok;
}

bool convert_png(const std::string& path)
{
    return std::system(("convert " + path + " rgba:/dev/null").c_str()) == 0;
}

// False when a file could not be made or a reader failed.
bool compare_png(const char* name, const std::string& bytes, int rounds)
{
    rounds = bench_pick(rounds, 1);
    const std::string path = temp_path("read.png");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::printf("png %s: cannot write %s\n", name, path.c_str());
        if (f) std::fclose(f);
        return false;
    }
    std::fclose(f);
    // The timed calls below drop their results, so each reader must prove itself here; one that
    // gave up early would otherwise look fast.
    if (!ours_png(bytes) || !simplified_png(bytes) || !convert_png(path)) {
        std::printf("png %s: a reader failed\n", name);
        unlink(path.c_str());
        return false;
    }
    const double ours = bench_best_of(rounds, [&] { ours_png(bytes); });
    const double simple = bench_best_of(rounds, [&] { simplified_png(bytes); });
    const double magick = bench_best_of(bench_pick(std::max(2, rounds / 4), 1), [&] { convert_png(path); });
    unlink(path.c_str());
    std::printf("png read %s: TEX_load_png %.2f ms, libpng simplified %.2f ms ratio %.3f\n", name, ours * 1e3,
                simple * 1e3, simple / ours);
    std::printf("png read %s: TEX_load_png %.2f ms, convert rgba:/dev/null %.2f ms ratio %.3f\n", name, ours * 1e3,
                magick * 1e3, magick / ours);
    std::fflush(stdout);
    return true;
}

bool compare_png_reading()
{
    const int side = bench_pick(4096, 256);
    const std::vector<uint8_t> pic = make_picture(side, side);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = side;
    image.height = side;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    std::string big;
    // With no buffer given the macro runs the encoder only to learn the size; the call below
    // encodes again into the string.
    if (png_image_write_get_memory_size(image, size, 0, pic.data(), 0, nullptr)) {
        big.resize(size);
        if (!png_image_write_to_memory(&image, big.data(), &size, 0, pic.data(), 0, nullptr)) big.clear();
        big.resize(size);
    }
    png_image_free(&image);
    if (big.empty()) {
        std::printf("png: could not make the %d x %d file\n", side, side);
        return false;
    }
    const std::string name = std::to_string(side) + "x" + std::to_string(side) + " RGBA";
    if (!compare_png(name.c_str(), big, 5)) return false;

    int sheet_size = 0;
    const void* sheet = UTL_resource_get_memory("interface.png", sheet_size);
    if (!sheet) {
        std::printf("png: the interface sheet is not embedded\n");
        return false;
    }
    return compare_png("interface sheet 512x512", std::string(static_cast<const char*>(sheet), size_t(sheet_size)), 40);
}

// The chain TEX_save_dds makes, for libsquish alone.
std::vector<std::vector<uint8_t>> make_levels(std::vector<uint8_t> level, int w, int h)
{
    std::vector<std::vector<uint8_t>> levels;
    for (;;) {
        levels.push_back(level);
        // Tested after the push, so 1x1 is included: a side of 1024 gives 11 levels, 64 gives 7.
        if (w == 1 && h == 1) break;
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<uint8_t> next(size_t(nw) * nh * 4);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                for (int k = 0; k < 4; ++k) {
                    // The clamps matter once one side has reached 1 before the other: with w = 1
                    // both x0 and x1 are 0, and the one column counts twice. An odd last column is
                    // left out: w = 5 gives nw = 2, which reads columns 0 to 3.
                    const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                    next[(size_t(y) * nw + x) * 4 + k] =
                        uint8_t((level[(size_t(y0) * w + x0) * 4 + k] + level[(size_t(y0) * w + x1) * 4 + k] +
                                 level[(size_t(y1) * w + x0) * 4 + k] + level[(size_t(y1) * w + x1) * 4 + k]) >> 2);
                }
        level.swap(next);
        w = nw;
        h = nh;
    }
    return levels;
}

bool compare_dds_writing()
{
    const int side = bench_pick(1024, 64);
    const std::vector<uint8_t> pic = make_picture(side, side);
    const std::string path = temp_path("out.dds");
    const int flags = squish::kDxt5 | squish::kColourIterativeClusterFit;
    // The ratio compares like with like only while both sides compress with the same flags, so a
    // change in the writer's choice stops here.
    if (TEX_s3tc_flags(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, s3tc_quality_best) != flags) {
        std::printf("dds: the writer's flags are not %d\n", flags);
        return false;
    }
    const std::vector<std::vector<uint8_t>> levels = make_levels(pic, side, side);
    // Sized for the largest level, 16 bytes per 4x4 block in DXT5, so 1048576 bytes for 1024x1024.
    // Smaller levels overwrite its start.
    std::vector<uint8_t> blocks(size_t(squish::GetStorageRequirements(side, side, flags)));

    bool ok = true;
    const int rounds = bench_pick(3, 1);
    const double ours = bench_best_of(rounds, [&] {
        // After a failure the && skips the remaining saves; those empty rounds would look fast, so
        // ok is tested before any time is printed.
        ok = ok && TEX_save_dds(path, pic.data(), TEX_image_desc{GL_RGBA, side, side, 0, 0});
    });
    const double theirs = bench_best_of(rounds, [&] {
        int w = side, h = side;
        for (const std::vector<uint8_t>& level : levels) {
            squish::CompressImage(level.data(), w, h, blocks.data(), flags);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
        }
    });
    unlink(path.c_str());
    if (!ok) {
        std::printf("dds: TEX_save_dds failed\n");
        return false;
    }
    std::printf("dds write %dx%d RGBA, %zu levels: TEX_save_dds %.1f ms, libsquish CompressImage %.1f ms ratio %.3f\n",
                side, side, levels.size(), ours * 1e3, theirs * 1e3, theirs / ours);
    std::fflush(stdout);
    return true;
}

} // namespace

int main()
{
    const bool png = compare_png_reading();
    const bool dds = compare_dds_writing();
    // Both comparisons have run by now, so a failure in the first does not hide the second.
    return png && dds ? 0 : 1;
}
