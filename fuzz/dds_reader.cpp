// The DDS reader over arbitrary bytes: whatever it accepts, every level it
// promises lies inside the file (each is decoded or summed here, so a read
// past the end shows).
//   make fuzz && build-fuzz/fuzz/fuzz_dds_reader -max_total_time=60
#include "TEX_dds.h"
#include "TEX_dxt.h"
#include "TEX_utils.h"
#include "xmap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> file(new char[size ? size : 1]);
    std::memcpy(file.get(), data, size);
    xmap_class m;
    m.open_memory(file.get(), size, "fuzz.dds");
    const unsigned char* texels = nullptr;
    TEX_image_desc desc{};
    float gamma = 0;
    if (TEX_load_dds("fuzz.dds", &m, texels, desc, gamma) != err_ok) return 0;

    const bool blocks = desc.format != GL_BGR && desc.format != GL_BGRA;
    std::vector<unsigned char> rgba;
    unsigned sum = 0;
    for (int w = desc.width, h = desc.height;;) {
        const size_t n = size_t(TEX_level_bytes(desc.format, w, h));
        if (blocks) {
            rgba.resize(size_t(w) * size_t(h) * 4);
            const TEX_image_desc level{desc.format, w, h, 0, 0};
            TEX_decode_s3tc(level, level, texels, rgba.data());
        } else {
            for (size_t i = 0; i < n; ++i) sum += texels[i];
        }
        texels += n;
        if (!desc.has_mips || (w == 1 && h == 1)) break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return int(sum & 0);
}
