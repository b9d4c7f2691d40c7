// What the image tests share: pictures made with libpng or ImageMagick,
// chunk surgery on PNG bytes, and mapped views over bytes in memory.
#pragma once
#include "xmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace image_test {

// A scanner over a private copy of bytes, sized exactly, so a sanitizer
// catches any read past the end.
class mapped {
public:
    explicit mapped(const std::string& bytes, const std::string& name = "test.img");
    xmap_class* operator->() { return &map_; }
    xmap_class* get() { return &map_; }

private:
    std::unique_ptr<char[]> copy_;
    xmap_class map_;
};

struct png_text_chunk {
    std::string key, text;
};

// A PNG made with libpng from top-row-first samples (8-bit unless depth says
// otherwise; 16-bit samples big-endian as the file holds them). Text chunks
// go before the image data, where the reader sees them.
struct png_recipe {
    int width = 1, height = 1;
    int color_type = 2;   // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    std::vector<uint8_t> samples;   // rows packed as the file stores them
    std::vector<uint8_t> palette;   // RGB triples
    std::vector<uint8_t> trns;      // alpha of the palette entries
    double gamma = 0;               // 0: no gAMA chunk
    std::vector<png_text_chunk> texts;
};
std::string make_png(const png_recipe& recipe);

// PNG chunk surgery: drops chunks of the given types and inserts one chunk
// (type, data) right after IHDR when type is not empty.
std::string edit_chunks(const std::string& png, const std::vector<std::string>& drop,
                        const std::string& add_type = "", const std::string& add_data = "");
// The concatenated, inflated IDAT data of a PNG.
std::string inflate_idat(const std::string& png);

// Runs ImageMagick's convert with the arguments and returns its standard
// output (files written by it are read back by the caller).
std::string convert(const std::string& args);

// Runs fn while this process's files may grow to at most limit bytes (a
// write past it fails with EFBIG); the limit is lifted again afterwards.
// Not in a child: libsquish's OpenMP threads do not survive a fork.
bool with_file_size_limit(long limit, bool (*fn)(const std::string&), const std::string& arg);

} // namespace image_test
