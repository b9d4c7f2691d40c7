// The PNG reader over arbitrary bytes, in every format and alpha mode, into
// its own buffer and into a caller's buffer of a given size: no read or
// write outside them, no leak, whatever the file claims.
//   make fuzz && build-fuzz/fuzz/fuzz_png_reader -max_total_time=60
#include "TEX_png.h"
#include "image_quiet.h"
#include "xmap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    fuzz_quiet_alerts();
    // the first byte picks the call; the rest is the file
    const uint8_t plan = data[0];
    static const unsigned formats[] = {GL_RGB, GL_RGBA, GL_ALPHA, GL_RG};
    const unsigned format = formats[plan & 3];
    const auto mode = png_alpha_mode((plan >> 2) % 3);
    const int pow2 = (plan >> 4) & 1, gamma = (plan >> 5) & 1, target = (plan >> 6) & 1 ? 70 : 0;

    xmap_class m;
    m.open_memory(reinterpret_cast<const char*>(data + 1), size - 1, "fuzz.png");
    TEX_image_desc desc{};
    OGL_normal_mode normal = normal_mode_unset;
    unsigned char* out = nullptr;
    if (TEX_load_png("fuzz.png", &m, out, format, target, pow2, mode, gamma, desc, &normal) == err_ok) free(out);

    // into a caller's buffer that may be too small
    std::vector<unsigned char> given(size_t(plan) * 97 + 1);
    m.open_memory(reinterpret_cast<const char*>(data + 1), size - 1, "fuzz.png");
    out = given.data();
    (void)TEX_load_png("fuzz.png", &m, out, format, target, pow2, mode, gamma, desc, nullptr, given.size());
    return 0;
}
