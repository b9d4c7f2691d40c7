/*
 * Builds PNG byte strings in memory with libpng, takes them apart chunk by chunk, and runs outside
 * commands for the image tests. The chunk walkers share one way of stepping: start after the
 * 8-byte signature, read a big-endian length, then advance by that length plus 12. Bytes travel as
 * std::string, so the result of one helper can be handed straight to the next or to a mapped view.
 * Checks inside the helpers are non-fatal, so a helper still returns a value after one fails.
 */
#include "image_fixture.h"

#include "test_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace image_test {

// An empty input still gets a one-byte allocation, while the view is opened with size 0, so a read
// of even the first byte is already out of range for it.
mapped::mapped(const std::string& bytes, const std::string& name)
    : copy_(new char[bytes.size() ? bytes.size() : 1])
{
    std::memcpy(copy_.get(), bytes.data(), bytes.size());
    map_.open_memory(copy_.get(), bytes.size(), name);
}

namespace {

void append_to_string(png_structp png, png_bytep data, png_size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// Going through uint8_t keeps a byte of 0x80 or more from being sign-extended into the higher
// bits. Bytes 00 00 01 2C give 300. The caller makes sure four bytes exist at the offset.
uint32_t be32(const std::string& s, size_t at)
{
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

std::string put_be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

} // namespace

// No setjmp here: a libpng error in a fixture is a broken test, and
// libpng's default without one is to abort.
std::string make_png(const png_recipe& recipe)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append_to_string, nullptr);
    png_set_IHDR(png, info, png_uint_32(recipe.width), png_uint_32(recipe.height), recipe.bit_depth, recipe.color_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Stops before an incomplete trailing triple, so 7 palette bytes make 2 entries.
    for (size_t i = 0; i + 2 < recipe.palette.size(); i += 3)
        palette.push_back(png_color{recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!recipe.trns.empty()) png_set_tRNS(png, info, recipe.trns.data(), int(recipe.trns.size()), nullptr);
    if (recipe.gamma > 0) png_set_gAMA(png, info, recipe.gamma);
    std::vector<png_text> texts(recipe.texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(recipe.texts[i].key.c_str());
        texts[i].text = const_cast<char*>(recipe.texts[i].text.c_str());
        texts[i].text_length = recipe.texts[i].text.size();
    }
    if (!texts.empty()) png_set_text(png, info, texts.data(), int(texts.size()));
    png_write_info(png, info);
    // The row size follows from the header set above, and the samples must hold height times that
    // many bytes: 3 RGB texels of 8 bits take 9 bytes a row, without padding.
    const size_t row = png_get_rowbytes(png, info);
    for (int y = 0; y < recipe.height; ++y)
        png_write_row(png, const_cast<uint8_t*>(recipe.samples.data()) + size_t(y) * row);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string edit_chunks(const std::string& png, const std::vector<std::string>& drop, const std::string& add_type,
                        const std::string& add_data)
{
    std::string out = png.substr(0, 8);
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence 12 bytes beside
    // the data.
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        bool dropped = false;
        for (const std::string& d : drop) dropped = dropped || d == type;
        if (!dropped) out += png.substr(at, 12 + length);
        if (type == "IHDR" && !add_type.empty()) {
            const std::string body = add_type + add_data;
            // The CRC covers type and data but not the length, so both are joined before it is
            // computed.
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
            out += put_be32(uint32_t(add_data.size())) + body + put_be32(uint32_t(crc));
        }
        at += 12 + length;
    }
    return out;
}

std::string inflate_idat(const std::string& png)
{
    std::string packed;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = be32(png, at);
        if (png.compare(at + 4, 4, "IDAT") == 0) packed += png.substr(at + 8, length);
        at += 12 + length;
    }
    // The IDAT pieces form a single zlib stream, so they are joined first and inflated once. The
    // output has room for 1 MiB; a larger picture fails the check below.
    std::string out(1 << 20, '\0');
    uLongf size = out.size();
    EXPECT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                               reinterpret_cast<const Bytef*>(packed.data()), packed.size()));
    out.resize(size);
    return out;
}

std::string convert(const std::string& args)
{
    return halden_test::run_command("convert " + args);
}

bool with_file_size_limit(long limit, bool (*fn)(const std::string&), const std::string& arg)
{
    rlimit before{};
    EXPECT_EQ(0, getrlimit(RLIMIT_FSIZE, &before));
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);   // a write past the limit fails instead
    rlimit low = before;
    // Only the soft limit drops. The hard limit stays, which is what lets an unprivileged process
    // raise the soft one again.
    low.rlim_cur = rlim_t(limit);
    EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &low));
    const bool result = fn(arg);
    EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &before));
    signal(SIGXFSZ, old_handler);
    return result;
}

} // namespace image_test
