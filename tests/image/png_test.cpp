// The PNG reader and writer against ImageMagick's reading of the same files,
// against pictures made with libpng, and on damaged files.
#include "TEX_png.h"

#include "UTL_log.h"
#include "UTL_memory.h"
#include "colr.h"
#include "image_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>

using image_test::convert;
using image_test::make_png;
using image_test::mapped;
using image_test::png_recipe;

namespace {

// Bytes per texel for the stride arithmetic in decode. GL_RGB takes the default branch, and so
// does a format not listed here.
int texel_bytes(unsigned format)
{
    switch (format) {
    case GL_ALPHA: return 1;
    case GL_RG: return 2;
    case GL_RGBA: return 4;
    default: return 3;
    }
}

struct decoded {
    int ok = 0;
    err_code_t err = err_ok;
    TEX_image_desc desc{};
    OGL_normal_mode normal = normal_mode_unset;
    std::vector<uint8_t> bytes;   // the whole buffer, padding included
};

// Runs the reader on bytes in memory and copies its result into a vector, so the tests have
// nothing to free. The null output pointer makes the reader allocate the buffer, which is released
// with free after the copy. On an error the vector stays empty and err holds the code.
decoded decode(const std::string& file, unsigned format, png_alpha_mode mode, int gamma, int target_width = 0,
               int pow2 = 0)
{
    decoded d;
    mapped m(file, "test.png");
    unsigned char* out = nullptr;
    d.err = TEX_load_png("test.png", m.get(), out, format, target_width, pow2, mode, gamma, d.desc, &d.normal);
    d.ok = d.err == err_ok;
    if (d.ok) {
        // The descriptor holds the picture's own height, so the padded row count is worked out
        // here. A 3 x 5 RGB picture with pow2 set has 8 rows of 3 + 9 = 12 bytes, 96 in all.
        const size_t rows = pow2 ? size_t(TEX_next_pow2(d.desc.height)) : size_t(d.desc.height);
        // Uses the format the reader reports, not the one asked for, because some alpha modes
        // change it: RGB may be requested and RGBA returned.
        const size_t stride = size_t(d.desc.pad) + size_t(d.desc.width) * texel_bytes(d.desc.format);
        d.bytes.assign(out, out + rows * stride);
        free(out);
    }
    return d;
}

// Caps the process's address space at what it maps now plus room, for as
// long as it lives (not under a sanitizer, whose shadow mappings are vast).
class address_space_cap {
public:
    explicit address_space_cap(size_t room)
    {
        std::ifstream status("/proc/self/status");
        std::string key;
        size_t kib = 0;
        // Reads word by word until the VmSize label and takes the number after it, which the
        // kernel gives in KiB.
        while (status >> key)
            if (key == "VmSize:" && status >> kib) break;
        // Leaves the process uncapped when the size was not found, when it is above 64 GiB (64 <<
        // 20 KiB), or when the present limit cannot be read. In those cases active_ stays false
        // and the destructor changes nothing.
        if (kib == 0 || kib > (size_t(64) << 20) || getrlimit(RLIMIT_AS, &saved_) != 0) return;
        rlimit cap = saved_;
        // The soft limit alone is lowered, so the destructor can put the saved one back.
        cap.rlim_cur = kib * 1024 + room;
        active_ = setrlimit(RLIMIT_AS, &cap) == 0;
    }
    ~address_space_cap()
    {
        if (active_) (void)setrlimit(RLIMIT_AS, &saved_);
    }

private:
    rlimit saved_{};
    bool active_ = false;
};

// A small picture whose every channel differs: RGB, top row first.
std::vector<uint8_t> ramp(int width, int height, int channels)
{
    std::vector<uint8_t> v(size_t(width) * height * channels);
    // The values run 17, 46, 75 and so on, wrapping at 256. As 29 is odd, a value comes back only
    // after 256 bytes, so a swapped channel or a shifted row shows up in a comparison.
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(17 + 29 * i);
    return v;
}

// ---------------------------------------------------------------------------
// Files written by ImageMagick decode to the bytes ImageMagick reads from
// them, bottom row first; a file that does not say its gamma is taken as
// authored at 1.8 and brought to the display's 2.2.

struct magick_case {
    const char* name;
    const char* make;   // convert arguments before the output file
    unsigned format;
    // Chunk types cut from convert's output before decoding, which is how a case gets a file that
    // does not state its gamma.
    std::vector<std::string> drop_chunks;
    const char* add_chunk;   // inserted after IHDR, with one zero byte of data
    bool gamma_18;           // expected: brought from 1.8 to the display gamma
    bool sixteen;            // compare with the high bytes of a 16-bit reading
};

// Each case goes through convert, then chunk editing, then two readers: ImageMagick reads the
// edited file to give the wanted bytes, and the reader under test decodes the same bytes from
// memory.
TEST(PngFromImageMagick, DecodesToImageMagicksBytesBottomRowFirst)
{
    const std::string grad = "-size 7x5 gradient:#ff2000-#0040ff ";
    const magick_case cases[] = {
        {"rgb", "PNG24:", GL_RGB, {}, "", false, false},
        {"rgba", "-size 7x5 gradient:#ff200010-#0040ffe0 PNG32:", GL_RGBA, {}, "", false, false},
        {"palette with tRNS",
         "-size 7x5 xc:red -fill blue -draw \"point 3,3\" -alpha set -region 2x1+1+1 -alpha transparent +region PNG8:",
         GL_RGBA, {}, "", false, false},
        {"2-bit grey",
         "-size 7x5 gradient:white-black -colorspace gray -depth 2 -define png:color-type=0 -define png:bit-depth=2 ",
         GL_RGB, {}, "", false, false},
        {"16-bit", "-depth 16 PNG48:", GL_RGB, {}, "", false, true},
        {"interlaced", "-size 9x9 gradient:#ff2000-#0040ff -interlace PNG PNG24:", GL_RGB, {}, "", false, false},
        {"comment", "-set comment \"a few words\" PNG24:", GL_RGB, {}, "", false, false},
        {"no gAMA nor sRGB", "PNG24:", GL_RGB, {"gAMA", "cHRM", "sRGB"}, "", true, false},
        {"sRGB without gAMA", "PNG24:", GL_RGB, {"gAMA", "cHRM"}, "sRGB", false, false},
    };
    halden_test::temp_dir dir;
    for (const magick_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string made = dir / "made.png", file = dir / "x.png";
        const std::string make = c.make;
        // A prefix test. Arguments that begin with -size bring their own picture; the others get
        // the 7 x 5 gradient put in front.
        const bool own_size = make.rfind("-size", 0) == 0;
        convert((own_size ? "" : grad) + make + made);
        std::string bytes = halden_test::read_file(made);
        // With an empty add_chunk nothing is inserted, and the zero byte goes unused.
        bytes = image_test::edit_chunks(bytes, c.drop_chunks, c.add_chunk, std::string(1, '\0'));
        halden_test::write_file(file, bytes);
        const std::string layout = c.format == GL_RGBA ? "rgba:-" : "rgb:-";
        // The flip turns ImageMagick's top-first rows into the bottom-first order of the reader.
        // For 16-bit files, MSB order puts the high byte of each sample first.
        std::string want = convert(file + (c.sixteen ? " -flip -depth 16 -endian MSB " : " -flip -depth 8 ") + layout);
        if (c.sixteen) {
            std::string high;
            // Even offsets hold the high bytes, so the wanted string shrinks to one byte per
            // sample, the size of an 8-bit decode.
            for (size_t i = 0; i < want.size(); i += 2) high += want[i];
            want = high;
        }

        const decoded d = decode(bytes, c.format, png_alpha_keep, 1);
        ASSERT_EQ(1, d.ok);
        EXPECT_EQ(c.format, d.desc.format);
        // Rows are not aligned to 4 bytes: 7 RGB texels take exactly 21, so the buffer can be
        // compared with ImageMagick's tight output byte for byte.
        EXPECT_EQ(0, d.desc.pad);
        ASSERT_EQ(want.size(), d.bytes.size());
        int worst = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            int expect = uint8_t(want[i]);
            // Every fourth RGBA byte is coverage, not colour, and is expected back without a gamma
            // change.
            const bool alpha = c.format == GL_RGBA && i % 4 == 3;
            if (c.gamma_18 && !alpha) expect = colr.gam_tab_18[expect];
            worst = std::max(worst, std::abs(expect - int(d.bytes[i])));
        }
        // Where gamma was applied, the table and the reader may round differently by one step.
        // Without it the match must be exact.
        EXPECT_LE(worst, c.gamma_18 ? 1 : 0);

        // without gamma every file gives exactly what it holds
        const decoded raw = decode(bytes, c.format, png_alpha_keep, 0);
        ASSERT_EQ(1, raw.ok);
        EXPECT_EQ(want, std::string(raw.bytes.begin(), raw.bytes.end()));
    }
}

// ---------------------------------------------------------------------------
// Layouts, formats, alpha modes and hints on pictures made with libpng.

struct layout_case {
    const char* name;
    png_recipe recipe;
    unsigned format;
    png_alpha_mode mode;
    int gamma;
    int target_width;
    int pow2;
    TEX_image_desc want_desc;
    OGL_normal_mode want_normal;
};

// An 8-bit RGB picture filled by ramp, so a test can call ramp again with the same size to get the
// source rows it expects.
png_recipe rgb_recipe(int w, int h)
{
    png_recipe s;
    s.width = w;
    s.height = h;
    s.samples = ramp(w, h, 3);
    return s;
}

png_recipe grey_recipe()
{
    png_recipe s;
    s.width = 2;
    s.height = 2;
    s.color_type = PNG_COLOR_TYPE_GRAY;
    // The top row is 128, 10 and the bottom row 200, 255, so a decode must give 200, 255, 128, 10.
    s.samples = {128, 10, 200, 255};
    return s;
}

png_recipe palette_recipe()
{
    png_recipe s;
    s.width = 2;
    s.height = 1;
    s.color_type = PNG_COLOR_TYPE_PALETTE;
    s.palette = {255, 0, 0, 0, 0, 255};
    // Entry 0, red, is opaque and entry 1, blue, is fully transparent. The two samples use one
    // entry each, so a single row shows both.
    s.trns = {255, 0};
    s.samples = {0, 1};
    return s;
}

// The picture is a single texel because the cases built on it look at the text chunks, which are
// written in the order given.
png_recipe with_texts(std::vector<image_test::png_text_chunk> texts)
{
    png_recipe s = rgb_recipe(1, 1);
    s.texts = std::move(texts);
    return s;
}

// The text rows pin how the normal hint is picked: the keyword matches in any of three casings, a
// Title chunk is ignored, an empty comment is passed over, and the first one with text decides
// even when it holds no hint. With both hints in one comment, separate alpha wins.
TEST(PngLayout, DescriptorFormatAndNormalHint)
{
    // The expected descriptor reads format, width, height, padding bytes per row, mips. Padding is
    // the wanted row less the picture's: 3 RGB texels widened to 4 leave 12 - 9 = 3 bytes, and in
    // rows of 8 they leave 24 - 9 = 15.
    const layout_case cases[] = {
        {"3 x 5 to powers of two", rgb_recipe(3, 5), GL_RGB, png_alpha_keep, 0, 0, 1, {GL_RGB, 3, 5, 3, 0},
         normal_mode_ordinary},
        {"3 x 5 in rows of 8", rgb_recipe(3, 5), GL_RGB, png_alpha_keep, 0, 8, 0, {GL_RGB, 3, 5, 15, 0},
         normal_mode_ordinary},
        {"grey in the file's layout", grey_recipe(), GL_RGB, png_alpha_file, 1, 0, 0, {GL_ALPHA, 2, 2, 0, 0},
         normal_mode_alpha},
        {"palette tRNS kept as RGB", palette_recipe(), GL_RGB, png_alpha_keep, 0, 0, 0, {GL_RGB, 2, 1, 0, 0},
         normal_mode_ordinary},
        {"palette tRNS followed", palette_recipe(), GL_RGB, png_alpha_follow, 0, 0, 0, {GL_RGBA, 2, 1, 0, 0},
         normal_mode_ordinary},
        {"RGB followed from RGBA", rgb_recipe(2, 1), GL_RGBA, png_alpha_follow, 0, 0, 0, {GL_RGB, 2, 1, 0, 0},
         normal_mode_ordinary},
        {"RGB kept as RGBA", rgb_recipe(2, 2), GL_RGBA, png_alpha_keep, 0, 0, 0, {GL_RGBA, 2, 2, 0, 0},
         normal_mode_ordinary},
        {"RGB packed to RG", rgb_recipe(2, 2), GL_RG, png_alpha_keep, 0, 0, 0, {GL_RG, 2, 2, 0, 0},
         normal_mode_ordinary},
        {"Comment with high precision", with_texts({{"Comment", "made by hand NORMAL_HIGH_PRECISION"}}), GL_RGB,
         png_alpha_keep, 0, 0, 0, {GL_RGB, 1, 1, 0, 0}, normal_mode_high_precision},
        {"empty comment skipped",
         with_texts({{"comment", ""}, {"Title", "NORMAL_HIGH_PRECISION"}, {"comment", "NORMAL_SEPARATE_ALPHA"}}),
         GL_RGB, png_alpha_keep, 0, 0, 0, {GL_RGB, 1, 1, 0, 0}, normal_mode_separate_alpha},
        {"both hints", with_texts({{"COMMENT", "NORMAL_HIGH_PRECISION NORMAL_SEPARATE_ALPHA"}}), GL_RGB,
         png_alpha_keep, 0, 0, 0, {GL_RGB, 1, 1, 0, 0}, normal_mode_separate_alpha},
        {"only the first comment counts",
         with_texts({{"comment", "plain"}, {"comment", "NORMAL_SEPARATE_ALPHA"}}), GL_RGB, png_alpha_keep, 0, 0, 0,
         {GL_RGB, 1, 1, 0, 0}, normal_mode_ordinary},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        const decoded d = decode(make_png(c.recipe), c.format, c.mode, c.gamma, c.target_width, c.pow2);
        ASSERT_EQ(1, d.ok);
        EXPECT_EQ(c.want_desc.format, d.desc.format);
        EXPECT_EQ(c.want_desc.width, d.desc.width);
        EXPECT_EQ(c.want_desc.height, d.desc.height);
        EXPECT_EQ(c.want_desc.pad, d.desc.pad);
        EXPECT_EQ(0, d.desc.has_mips);
        EXPECT_EQ(c.want_normal, d.normal);
    }
}

TEST(PngLayout, PowerOfTwoPaddingIsZeroAndBottomRowComesFirst)
{
    const std::vector<uint8_t> pic = ramp(3, 5, 3);
    const decoded d = decode(make_png(rgb_recipe(3, 5)), GL_RGB, png_alpha_keep, 0, 0, 1);
    ASSERT_EQ(1, d.ok);
    // 5 rows round up to 8, and 3 texels round up to 4 of 3 bytes each.
    ASSERT_EQ(size_t(8 * 12), d.bytes.size());   // 8 rows of stride 12
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        const uint8_t* r = &d.bytes[size_t(row) * 12];
        // The picture fills the first five rows of memory and the padding rows come after it.
        // Memory row 0 is picture row 4, at source offset 36.
        if (row < 5) {
            EXPECT_EQ(0, std::memcmp(r, &pic[size_t(4 - row) * 9], 9));
            EXPECT_EQ(std::vector<uint8_t>(3, 0), std::vector<uint8_t>(r + 9, r + 12));
        } else {
            EXPECT_EQ(std::vector<uint8_t>(12, 0), std::vector<uint8_t>(r, r + 12));
        }
    }
}

TEST(PngLayout, TargetWidthLeavesTheCallersPaddingAlone)
{
    const std::vector<uint8_t> pic = ramp(3, 5, 3);
    const std::string file = make_png(rgb_recipe(3, 5));
    // Five rows of 8 RGB texels, 24 bytes each. The 0xAB fill marks bytes the reader did not
    // write.
    std::vector<uint8_t> buffer(5 * 24, 0xAB);
    mapped m(file);
    unsigned char* out = buffer.data();
    TEX_image_desc desc{};
    // A non-null output pointer together with the buffer's size makes the reader write in place,
    // and the pointer has to come back unchanged.
    ASSERT_EQ(err_ok, TEX_load_png("x.png", m.get(), out, GL_RGB, 8, 0, png_alpha_keep, 0, desc, nullptr, buffer.size()));
    EXPECT_EQ(buffer.data(), out);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(0, std::memcmp(&buffer[size_t(row) * 24], &pic[size_t(4 - row) * 9], 9));
        // The 15 bytes after each 9-byte row keep their fill, unlike the padding of a buffer the
        // reader allocates for powers of two, which is zero.
        EXPECT_EQ(std::vector<uint8_t>(15, 0xAB), std::vector<uint8_t>(&buffer[row * 24 + 9], &buffer[row * 24 + 24]));
    }
}

TEST(PngLayout, TooSmallBufferOrTooLargePictureIsRefusedUntouched)
{
    const std::string file = make_png(rgb_recipe(3, 5));
    // 44 bytes, one fewer than the 45 that the 3 x 5 RGB picture needs.
    std::vector<uint8_t> buffer(3 * 5 * 3 - 1, 0xAB);
    {
        mapped m(file);
        unsigned char* out = buffer.data();
        TEX_image_desc desc{};
        EXPECT_EQ(make_own_err(own_image_too_large),
                  TEX_load_png("x.png", m.get(), out, GL_RGB, 0, 0, png_alpha_keep, 0, desc, nullptr, buffer.size()));
        // The refusal must come before the first row is written, so no byte of the fill may
        // change.
        EXPECT_EQ(std::vector<uint8_t>(buffer.size(), 0xAB), buffer);
    }
    // wider than a row the caller asked for
    EXPECT_EQ(make_own_err(own_image_too_large), decode(file, GL_RGB, png_alpha_keep, 0, 2).err);

    // Both sides of the size limit: one texel more than TEX_max_side is refused, and exactly
    // TEX_max_side is accepted. A height of one row keeps the picture small.
    png_recipe wide;
    wide.width = TEX_max_side + 1;
    wide.color_type = PNG_COLOR_TYPE_GRAY;
    wide.samples.assign(size_t(wide.width), 7);
    EXPECT_EQ(make_own_err(own_image_too_large), decode(make_png(wide), GL_RGB, png_alpha_keep, 0).err);
    wide.width = TEX_max_side;
    EXPECT_EQ(1, decode(make_png(wide), GL_RGB, png_alpha_keep, 0).ok);
}

// A PNG of 3 x 2 read as red-green: each row is packed on its own, so the
// padding of a power-of-two row never swallows a texel of the next row.
TEST(PngLayout, RedGreenRowsArePackedRowByRow)
{
    const std::vector<uint8_t> pic = ramp(3, 2, 3);   // top row first
    const decoded d = decode(make_png(rgb_recipe(3, 2)), GL_RG, png_alpha_keep, 0, 0, 1);
    ASSERT_EQ(1, d.ok);
    EXPECT_EQ(GL_RG, int(d.desc.format));
    EXPECT_EQ(2, d.desc.pad);   // one texel of 2 bytes to the power of two
    std::vector<uint8_t> want(4 * 2 * 2, 0);   // 4 texels a row, 2 rows, bottom row first
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x) {
            // Source rows are top first, so memory row 0 reads picture row 1, starting at byte 9.
            // The third byte of each texel, blue, is left out.
            const uint8_t* t = &pic[(size_t(1 - row) * 3 + size_t(x)) * 3];
            // The stride is 8 bytes: 3 texels of 2 bytes and the 2 bytes of padding, which stay
            // zero in the wanted buffer.
            want[size_t(row) * 8 + size_t(x) * 2] = t[0];
            want[size_t(row) * 8 + size_t(x) * 2 + 1] = t[1];
        }
    ASSERT_LE(want.size(), d.bytes.size());
    EXPECT_EQ(want, std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + long(want.size())));
}

TEST(PngPixels, AlphaModesAndGamma)
{
    // RGB into RGBA: opaque alpha after each triple
    const decoded rgba = decode(make_png(rgb_recipe(2, 2)), GL_RGBA, png_alpha_keep, 0);
    ASSERT_EQ(1, rgba.ok);
    for (size_t i = 3; i < rgba.bytes.size(); i += 4) EXPECT_EQ(255, rgba.bytes[i]);

    // palette with tRNS: alpha stripped, or kept when followed
    const decoded stripped = decode(make_png(palette_recipe()), GL_RGB, png_alpha_keep, 0);
    // Samples 0 and 1 look up red and blue, and the tRNS values leave no trace in the output.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 0, 0, 255}), stripped.bytes);
    const decoded followed = decode(make_png(palette_recipe()), GL_RGB, png_alpha_follow, 0);
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 0}), followed.bytes);

    // grey in its own layout gets no gamma, even when asked for
    const decoded grey = decode(make_png(grey_recipe()), GL_RGB, png_alpha_file, 1);
    // Gamma is requested here, and the 1.8 table would turn 128 into 145, so an unchanged 128
    // shows that it was skipped.
    EXPECT_EQ((std::vector<uint8_t>{200, 255, 128, 10}), grey.bytes);

    // no gAMA: authored at 1.8, shown at 2.2
    png_recipe mid = rgb_recipe(1, 1);
    mid.samples = {128, 64, 16};
    const decoded shown = decode(make_png(mid), GL_RGB, png_alpha_keep, 1);
    ASSERT_EQ(3u, shown.bytes.size());
    // The curve is 255 * (v / 255) ^ (1.8 / 2.2). For 128 that is about 145.1, for 64 about 82.3
    // and for 16 about 26.5; one step of rounding is allowed.
    EXPECT_NEAR(145, shown.bytes[0], 1);
    EXPECT_NEAR(82, shown.bytes[1], 1);
    EXPECT_NEAR(26, shown.bytes[2], 1);
    // Once the file states the display's own gamma there is nothing to correct, and the samples
    // must come back unchanged.
    mid.gamma = 1 / 2.2;
    EXPECT_EQ(mid.samples, decode(make_png(mid), GL_RGB, png_alpha_keep, 1).bytes);

    // RG takes the first two channels of each texel
    const std::vector<uint8_t> pic = ramp(2, 2, 3);
    const decoded rg = decode(make_png(rgb_recipe(2, 2)), GL_RG, png_alpha_keep, 0);
    // The bottom row comes first: its texels start at bytes 6 and 9 of the source, those of the
    // top row at 0 and 3. Bytes 8, 11, 2 and 5 are the dropped blues.
    const std::vector<uint8_t> want = {pic[6], pic[7], pic[9], pic[10], pic[0], pic[1], pic[3], pic[4]};
    EXPECT_EQ(want, rg.bytes);
}

// ---------------------------------------------------------------------------
// Damaged input.

TEST(PngDamage, ShortNotPngAndTruncatedFiles)
{
    const std::string file = make_png(rgb_recipe(16, 16));
    testing::internal::CaptureStdout();
    // Seven bytes are one short of the PNG signature. This input and the empty one must fail
    // without printing anything.
    EXPECT_EQ(0, decode(file.substr(0, 7), GL_RGB, png_alpha_keep, 0).ok);
    EXPECT_EQ(0, decode("", GL_RGB, png_alpha_keep, 0).ok);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());

    // the reader raises nothing: the loader decides what the user sees
    const err_code_t damaged = make_own_err(own_image_damaged);
    halden_test::temp_dir dir;
    // The log is opened before the damaged decodes and closed before it is read back, so that
    // their messages can be searched below.
    ASSERT_TRUE(halden_log_open(dir / "log.txt"));
    testing::internal::CaptureStdout();
    // The cut takes the 12-byte IEND chunk and the 28 bytes before it, so it reaches into the
    // image data.
    EXPECT_EQ(damaged, decode(file.substr(0, file.size() - 40), GL_RGB, png_alpha_keep, 0).err);
    EXPECT_EQ(damaged, decode("GIF89a not a png at all", GL_RGB, png_alpha_keep, 0).err);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    halden_log_close();
    const std::string log = halden_test::read_file(dir / "log.txt");
    EXPECT_NE(std::string::npos, log.find("PNG error! ")) << log;
    EXPECT_NE(std::string::npos, log.find("test.png")) << log;

    // every cut into the image data fails cleanly (the closing IEND chunk,
    // 12 bytes, is never needed)
    std::vector<size_t> decoded_cuts;
    // Decodes each proper prefix of the file, from empty up to one byte short. Output is captured
    // for the whole loop.
    testing::internal::CaptureStdout();
    for (size_t n = 0; n < file.size(); ++n)
        if (decode(file.substr(0, n), GL_RGBA, png_alpha_keep, 1).ok) decoded_cuts.push_back(n);
    (void)testing::internal::GetCapturedStdout();
    // Checked after the capture has ended, since a failure message printed inside the loop would
    // have been swallowed with the captured output.
    for (size_t n : decoded_cuts) EXPECT_GE(n, file.size() - 12);
}

// Chunks that claim more than such pictures hold: refused as damaged files
// before libpng allocates for them, never as a memory panic. The first row
// is the fuzzer's find, kept in fuzz/regressions/fuzz_png_reader/.
TEST(PngDamage, ChunkClaimsAreRefusedBeforeAnythingIsAllocated)
{
    const std::string file = halden_test::read_file(std::string(HALDEN_SOURCE_DIR) +
                                                    "/fuzz/regressions/fuzz_png_reader/chunk-claims-1.6-GB");
    // Pins the regression file, so that a changed or replaced one is noticed here. The first case
    // passes it on without its first byte.
    ASSERT_EQ(218u, file.size());
    // The splices below rest on fixed offsets: the signature takes 8 bytes and IHDR 25, so the
    // next chunk starts at 33, and the width sits at 16 to 19. Explicit string lengths are needed
    // because the literals contain zero bytes. The changed width, 0x000186A0, is 100000; the IHDR
    // keeps its old CRC, and the expected error is still the one for size.
    const std::string png = make_png(rgb_recipe(2, 2));
    // a text chunk right after IHDR whose length says 1 GiB
    std::string huge_text = png.substr(0, 33) + std::string("\x40\x00\x00\x00tEXtComment", 15) + png.substr(33);
    struct claim {
        const char* name;
        std::string bytes;
        err_code_t err;
    } claims[] = {
        {"the fuzzer's file", file.substr(1), make_own_err(own_image_damaged)},
        {"a 1 GiB text chunk", huge_text, make_own_err(own_image_damaged)},
        {"IHDR of 100000 x 1", png.substr(0, 16) + std::string("\x00\x01\x86\xa0", 4) + png.substr(20),
         make_own_err(own_image_too_large)},
    };
    // Compared with the value from before the loop, so a flag that was already raised does not
    // count against these cases.
    const int panicked = UTL_are_we_mem_panicked();
    for (const claim& c : claims) {
        SCOPED_TRACE(c.name);
        // room for 512 MiB more than the process has mapped: a reader that
        // believed the claim fails its allocation and raises the panic flag
        address_space_cap cap(512 << 20);
        // The cap is local to the loop body and is lifted at the end of each pass, before the next
        // decode sets its own.
        EXPECT_EQ(c.err, decode(c.bytes, GL_RGBA, png_alpha_keep, 1).err);
        EXPECT_EQ(panicked, UTL_are_we_mem_panicked());
    }
}

TEST(PngDamage, DamagedTextChunkIsOnlyAWarning)
{
    png_recipe recipe = rgb_recipe(2, 2);
    recipe.texts = {{"Comment", "NORMAL_HIGH_PRECISION"}};
    std::string file = make_png(recipe);
    // The text chunk is stored uncompressed, so its words can be found in the raw file and altered
    // there.
    const size_t text = file.find("NORMAL_HIGH");
    ASSERT_NE(std::string::npos, text);
    file[text] = 'X';   // the chunk's CRC no longer matches

    halden_test::temp_dir dir;
    ASSERT_TRUE(halden_log_open(dir / "log.txt"));
    const decoded d = decode(file, GL_RGB, png_alpha_keep, 0);
    halden_log_close();
    EXPECT_EQ(1, d.ok);
    EXPECT_EQ(normal_mode_ordinary, d.normal);   // the damaged chunk is dropped
    const std::string log = halden_test::read_file(dir / "log.txt");
    // The warning has to stand at the very start of the log, so nothing else may have been logged
    // before it.
    EXPECT_EQ(0u, log.find("PNG warning! ")) << log;
    EXPECT_NE(std::string::npos, log.find(", test.png\n")) << log;
}

// The rows strip .png and .dds but leave the four-letter .jpeg alone, and a name that is nothing
// but an extension stays whole. When the result is false the path must be unchanged.
TEST(PngNames, NukeExt)
{
    struct ext_case {
        const char* path;
        bool removed;
        const char* after;
    } cases[] = {
        {"a.png", true, "a"},
        {".png", false, ".png"},
        {"pic.jpeg", false, "pic.jpeg"},
        {"dir/pic.dds", true, "dir/pic"},
        {"", false, ""},
    };
    for (const ext_case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string p = c.path;
        EXPECT_EQ(c.removed, nuke_ext(p));
        EXPECT_EQ(c.after, p);
    }
}

// ---------------------------------------------------------------------------
// Writing.

TEST(PngWrite, RoundTripIsExact)
{
    halden_test::temp_dir dir;
    // Four RGBA texels with the alphas 4, 80, 0 and 255. The texel with alpha 0 keeps its colour
    // 200, 201, 202, which would be lost if colours were multiplied by alpha.
    const std::vector<uint8_t> pic = {1, 2, 3, 4, 50, 60, 70, 80, 200, 201, 202, 0, 9, 8, 7, 255};
    ASSERT_TRUE(write_png_to_disk(dir / "rt.png", 2, 2, 4, pic.data()));
    const decoded d = decode(halden_test::read_file(dir / "rt.png"), GL_RGBA, png_alpha_keep, 0);
    ASSERT_EQ(1, d.ok);
    // No flip is needed in the comparison: the writer takes rows in the same order in which the
    // reader returns them.
    EXPECT_EQ(pic, d.bytes);
}

TEST(PngWrite, EightBitWithDisplayGammaAndNoFilter)
{
    halden_test::temp_dir dir;
    const int w = 33, h = 9;
    std::vector<uint8_t> padded;   // rows with 2 bytes of padding
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w * 3; ++x) padded.push_back(uint8_t(x * 7 + y * 31));
        // Each row takes 99 bytes of picture and 2 of filler, a stride of 101. Filler that leaked
        // into the file would show up in the row comparison below.
        padded.insert(padded.end(), 2, 0xEE);
    }
    const TEX_image_desc desc{GL_RGB, w, h, 2, 0};
    ASSERT_TRUE(TEX_save_png(dir / "shot.png", desc, padded.data()));

    const std::string info = halden_test::run_command("identify -verbose " + dir / "shot.png");
    // 1 / 2.2 as ImageMagick prints it.
    EXPECT_NE(std::string::npos, info.find("Gamma: 0.45455")) << info;
    EXPECT_NE(std::string::npos, info.find("Depth: 8-bit")) << info;
    EXPECT_NE(std::string::npos, info.find("Geometry: 33x9+0+0")) << info;

    const std::string file = halden_test::read_file(dir / "shot.png");
    const std::string rows = image_test::inflate_idat(file);
    // In the inflated data each row is one filter byte and then its 99 colour bytes, so 9 rows
    // make 900 bytes.
    ASSERT_EQ(size_t(h) * (1 + w * 3), rows.size());
    for (int y = 0; y < h; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(0, rows[size_t(y) * (1 + w * 3)]);   // filter type none
        // the file's first row is memory's last
        EXPECT_EQ(0, std::memcmp(&rows[size_t(y) * (1 + w * 3) + 1], &padded[size_t(h - 1 - y) * (w * 3 + 2)], w * 3));
    }
}

// Has the signature that with_file_size_limit expects of its callback, so the same save can run
// with the limit and without it.
bool save_large_png(const std::string& path)
{
    std::vector<uint8_t> noise(256 * 256 * 3);
    uint32_t x = 12345;
    // Deflate can hardly shrink such noise, so the 196608 bytes stay far above the 4096-byte limit
    // of the test. The shift skips the low bits of the generator, which repeat after short
    // periods.
    for (uint8_t& b : noise) b = uint8_t((x = x * 1103515245 + 12345) >> 16);
    return TEX_save_png(path, TEX_image_desc{GL_RGB, 256, 256, 0, 0}, noise.data());
}

TEST(PngWrite, FailedWriteLeavesNoFile)
{
    halden_test::temp_dir dir;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image_test::with_file_size_limit(4096, save_large_png, dir / "big.png"));
    (void)testing::internal::GetCapturedStdout();
    // The write broke off partway, so the writer has to have removed what it had begun.
    EXPECT_FALSE(std::filesystem::exists(dir / "big.png"));
    EXPECT_FALSE(save_large_png(dir / "no/such/folder/x.png"));
    // The same picture now saves, which shows that the size limit was lifted again and that the
    // two refusals came from the limit and the missing folder, not from the picture.
    EXPECT_TRUE(save_large_png(dir / "fine.png"));
}

} // namespace

namespace {

// The colour table's gamma tables, which every reader here leans on.
TEST(DisplayGamma, TablesBringImagesToTheDisplay)
{
    EXPECT_EQ(2.2f, colr.gamma);
    // An image authored at the display's gamma needs no change, so this table must be the
    // identity.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(i, colr.gam_tab_22[i]);
    // Inputs and the outputs they must map to. The ends stay fixed while the values between are
    // brightened: 1 gives 2.7, rounded to 3, and 192 gives 202.
    const int at[] = {0, 1, 16, 64, 128, 192, 255}, want[] = {0, 3, 26, 82, 145, 202, 255};
    for (size_t k = 0; k < std::size(at); ++k) EXPECT_EQ(want[k], colr.gam_tab_18[at[k]]) << at[k];
}

} // namespace
