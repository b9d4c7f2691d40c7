// The run-length unpackers with any rectangle of a packed image, aligned to
// the chunks or not: no write outside an output sized exactly, no read
// outside the stream, and the texels of the rectangle come back. The streams
// are the packer's own (nothing reads them from outside); the fuzzer picks
// the image, the packing and the rectangle.
//   make fuzz && build-fuzz/fuzz/fuzz_rle_unpack -max_total_time=60
#include "TEX_rle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct reader {
    const uint8_t* p;
    size_t n;
    int next(int range)
    {
        if (n == 0) return 0;
        --n;
        return *p++ % range;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    reader in{data, size};
    const int chunk = 1 + in.next(17);
    const int w = 1 + in.next(48), h = 1 + in.next(12);
    const int pw = (w + chunk - 1) / chunk * chunk + chunk * in.next(3);
    const int ph = h + in.next(3);
    const int rows = ph > h ? ph : h;

    // texels from a small palette, so the image has runs
    static const uint32_t palette[4] = {0, 0xFF0000FFu, 0x80FFFFFFu, 0x01020304u};
    std::vector<uint32_t> img(size_t(w) * h);
    for (uint32_t& t : img) t = palette[in.next(4)];
    uint32_t* stream = nullptr;
    if (!TEX_pack_image_rle(TEX_image_desc{GL_RGBA, w, h, 0, 0}, reinterpret_cast<const unsigned char*>(img.data()),
                            pw, ph, chunk, stream))
        abort();

    const int x0 = in.next(pw), y0 = in.next(rows);
    const int rw = 1 + in.next(pw - x0), rh = 1 + in.next(rows - y0);
    const size_t bytes = size_t(rw) * rh * 4;
    const int first = y0 * pw + x0, skip = pw - rw;

    std::unique_ptr<unsigned char[]> out(new unsigned char[bytes]);
    TEX_unpack_image_rle(stream, first, skip, rw, rh, out.get());
    for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x) {
            const int sx = x0 + x, sy = y0 + y;
            const uint32_t want = sy < h && sx < w ? img[size_t(sy) * w + sx] : 0;
            if (std::memcmp(&out[(size_t(y) * rw + x) * 4], &want, 4) != 0) abort();
        }

    std::memset(out.get(), 0x40, bytes);
    TEX_unpack_composite_rle(stream, first, skip, rw, rh, out.get(), 1 + in.next(256));
    const TEX_mix_row weights = {in.next(256), -in.next(256), 64, 0}, k = {128, 256, 0, 300};
    TEX_unpack_multi_mix_rle(stream, stream, first, skip, rw, rh, out.get(), weights, weights, weights, weights, k);
    std::free(stream);
    return 0;
}
