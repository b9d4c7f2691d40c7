// The BMP reader over arbitrary bytes in each format: no read outside the
// file, no write outside the buffer. Depth and compression are forced to the
// one kind it reads, since any other stops the program on purpose.
//   make fuzz && build-fuzz/fuzz/fuzz_bmp_reader -max_total_time=60
#include "TEX_bmp.h"
#include "image_quiet.h"
#include "xmap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    fuzz_quiet_alerts();
    const uint8_t plan = data[0];
    static const unsigned formats[] = {GL_RGB, GL_RGBA, GL_ALPHA, GL_RGB};
    const size_t n = size - 1;
    // an exact-size copy, so any read past the end is caught
    std::unique_ptr<char[]> file(new char[n]);
    std::memcpy(file.get(), data + 1, n);
    if (n >= 34) {
        file[28] = 24;   // bits per pixel
        file[29] = 0;
        std::memset(&file[30], 0, 4);   // no compression
    }
    xmap_class m;
    m.open_memory(file.get(), n, "fuzz.bmp");
    TEX_image_desc desc{};
    unsigned char* out = nullptr;
    if (TEX_load_bmp("fuzz.bmp", &m, out, formats[plan & 3], (plan >> 2) & 1 ? 50 : 0, (plan >> 3) & 1, desc) == err_ok)
        free(out);
    return 0;
}
