// BMP and DDS files: ImageMagick's files read as ImageMagick reads them,
// headers that lie about their sizes, and DDS files we write read back by
// ImageMagick.
#include "TEX_bmp.h"
#include "TEX_dds.h"
#include "TEX_dxt.h"
#include "TEX_utils.h"

#include "colr.h"
#include "image_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

using image_test::convert;
using image_test::mapped;

namespace {

// Overwrites four bytes in place, low byte first, which is the byte order of both BMP and DDS
// header fields. The string is not grown, so it must already reach at + 4. The BMP tests use it to
// falsify single fields of a good file, the DDS tests to build whole headers.
void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
}

// ---------------------------------------------------------------------------
// BMP

struct bmp_read {
    // Set from err in read_bmp, so ok and err cannot disagree. After a failed read bytes stays
    // empty, so a test has to assert ok before it indexes them.
    int ok = 0;
    err_code_t err = err_ok;
    TEX_image_desc desc{};
    std::vector<uint8_t> bytes;
};

// Runs the loader on a mapped copy of the bytes and takes the pixels over into a vector, so no
// test has to free anything. target_width and pow2 go to the loader as they are; 0 for both asks
// for rows without padding.
bmp_read read_bmp(const std::string& file, unsigned format, int target_width = 0, int pow2 = 0)
{
    bmp_read r;
    mapped m(file, "test.bmp");
    // A null pointer makes the loader allocate the buffer, which is released with free() below.
    // The test of refused kinds passes a buffer of its own instead.
    unsigned char* out = nullptr;
    r.err = TEX_load_bmp("test.bmp", m.get(), out, format, target_width, pow2, r.desc);
    r.ok = r.err == err_ok;
    if (r.ok) {
        const size_t texel = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : 1;
        // desc.height is the picture's height even when pow2 is set, so the rows in the buffer
        // have to be worked out again here. Copying desc.height rows alone would leave out the
        // ones added to reach the power of two.
        const size_t rows = pow2 ? size_t(TEX_next_pow2(r.desc.height)) : size_t(r.desc.height);
        // desc.pad counts bytes, not texels: an RGB row 3 wide with pad 3 takes 3 + 3 * 3 = 12
        // bytes.
        r.bytes.assign(out, out + rows * (size_t(r.desc.pad) + size_t(r.desc.width) * texel));
        free(out);
    }
    return r;
}

// Each test starts from a fresh 3 x 2 file. file_ holds the bytes that tests patch or cut,
// picture_ the same pixels as ImageMagick decodes them, in the loader's row order.
class Bmp : public testing::Test {
protected:
    void SetUp() override
    {
        // 3 x 2: magenta in the top row's middle, nearly magenta below right
        convert("-size 3x2 xc:#204080 -fill magenta -draw \"point 1,0\" -fill \"#ff0001\" -draw \"point 2,1\" BMP3:" +
                dir_ / "b.bmp");
        file_ = halden_test::read_file(dir_ / "b.bmp");
        picture_ = convert(dir_ / "b.bmp -flip rgb:-");   // bottom row first
        // 3 x 2 texels of 3 bytes. A failed or different conversion stops here, before the tests
        // index into picture_.
        ASSERT_EQ(18u, picture_.size());
    }
    halden_test::temp_dir dir_;
    std::string file_, picture_;
};

// The expected texels are worked out from ImageMagick's pixels: exact magenta turns into four zero
// bytes, and other colours pass through gam_tab_18 with alpha 255. RGB and alpha reads of the same
// file follow, because they treat magenta and the table differently.
TEST_F(Bmp, MagentaIsTransparentAndColoursPassThe18Table)
{
    const bmp_read rgba = read_bmp(file_, GL_RGBA);
    ASSERT_EQ(1, rgba.ok);
    EXPECT_EQ(GL_RGBA, rgba.desc.format);
    EXPECT_EQ(3, rgba.desc.width);
    EXPECT_EQ(2, rgba.desc.height);
    EXPECT_EQ(0, rgba.desc.pad);
    ASSERT_EQ(24u, rgba.bytes.size());   // rows of 12 bytes; the file's rows are 9 padded to 12
    std::vector<uint8_t> want;
    for (size_t i = 0; i < 18; i += 3) {
        const uint8_t r = picture_[i], g = picture_[i + 1], b = picture_[i + 2];
        if (r == 255 && g == 0 && b == 255) want.insert(want.end(), {0, 0, 0, 0});
        else want.insert(want.end(), {colr.gam_tab_18[r], colr.gam_tab_18[g], colr.gam_tab_18[b], 255});
    }
    EXPECT_EQ(want, rgba.bytes);
    // the top picture row is the last buffer row
    EXPECT_EQ(std::vector<uint8_t>(4, 0), std::vector<uint8_t>(&rgba.bytes[12 + 4], &rgba.bytes[12 + 8]));
    // Byte 10 is the blue of the third texel in the bottom row. Its source value is 1, which the
    // table must keep above 0; a texel taken for magenta would be 0 here.
    EXPECT_NE(0, rgba.bytes[8 + 2]);   // #ff0001 is kept, bottom right

    const bmp_read rgb = read_bmp(file_, GL_RGB);
    ASSERT_EQ(1, rgb.ok);
    // Without an alpha channel there is nothing to make transparent, so magenta stays a colour.
    // RGB rows are 9 bytes, so 9 + 3 is the middle texel of the top row.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 255}), std::vector<uint8_t>(&rgb.bytes[9 + 3], &rgb.bytes[9 + 6]));
    EXPECT_EQ(colr.gam_tab_18[0x20], rgb.bytes[0]);

    const bmp_read alpha = read_bmp(file_, GL_ALPHA);
    ASSERT_EQ(1, alpha.ok);
    // Alpha is the whole-number mean of the file's three channels, without the gamma table: (32 +
    // 64 + 128) / 3 = 74 here and 510 / 3 = 170 for magenta. Rows are 3 bytes, so 3 + 1 is the top
    // row's middle.
    EXPECT_EQ((0x20 + 0x40 + 0x80) / 3, alpha.bytes[0]);
    EXPECT_EQ((255 + 0 + 255) / 3, alpha.bytes[3 + 1]);
}

TEST_F(Bmp, DisplayGammaOf18KeepsTheBytes)
{
    // colr is shared by all tests in the program, and its table only follows gamma after
    // rebuild_gamma(). Both are put back before the first assertion, so a failure cannot leave 1.8
    // behind for later tests.
    colr.gamma = 1.8f;
    colr.rebuild_gamma();
    const bmp_read rgb = read_bmp(file_, GL_RGB);
    colr.gamma = 2.2f;
    colr.rebuild_gamma();
    ASSERT_EQ(1, rgb.ok);
    EXPECT_EQ(picture_, std::string(rgb.bytes.begin(), rgb.bytes.end()));
}

TEST_F(Bmp, PaddingToPowersOfTwoAndToARow)
{
    // Width 3 is padded to 4 texels, so each row gains one RGB texel: 12 - 9 = 3 bytes. The height
    // of 2 is a power of two already and adds no rows.
    const bmp_read p = read_bmp(file_, GL_RGB, 0, 1);
    ASSERT_EQ(1, p.ok);
    EXPECT_EQ(3, p.desc.pad);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(std::vector<uint8_t>(3, 0), std::vector<uint8_t>(&p.bytes[row * 12 + 9], &p.bytes[row * 12 + 12]));
    // A target width of 8 texels leaves (8 - 3) * 3 = 15 bytes after each row.
    EXPECT_EQ(15, read_bmp(file_, GL_RGB, 8).desc.pad);
    EXPECT_EQ(0, read_bmp(file_, GL_RGB, 2).ok);   // a row narrower than the picture
}

// Each case overwrites one header field of a good file: the data offset at 10, the width at 18 or
// the height at 22. Three rows of 12 bytes would need 36 where the file has 24. The oversized
// cases lack the data as well, yet must come back as too large, so the bound on the sides has to
// be tested before the data's length.
TEST_F(Bmp, SizesTheFileCannotHoldGiveNothing)
{
    const err_code_t damaged = make_own_err(own_image_damaged), too_large = make_own_err(own_image_too_large);
    struct lie {
        const char* name;
        size_t at;
        uint32_t value;
        err_code_t err;
    } lies[] = {
        {"width 0", 18, 0, damaged},
        {"negative width", 18, 0xFFFFFFFD, damaged},
        {"height 0", 22, 0, damaged},
        {"negative height (top row first)", 22, 0xFFFFFFFE, damaged},
        {"taller than the data", 22, 3, damaged},
        {"wider than the readers take", 18, 0x40000000, too_large},
        {"taller than the readers take", 22, 4097, too_large},
        {"data beyond the end", 10, 0xFFFFFF00, damaged},
    };
    for (const lie& l : lies) {
        SCOPED_TRACE(l.name);
        // A fresh copy for each case, so that one lie never hides behind another.
        std::string bad = file_;
        put32(bad, l.at, l.value);
        EXPECT_EQ(l.err, read_bmp(bad, GL_RGBA).err);
    }
    // the last row may go without its padding
    EXPECT_EQ(1, read_bmp(file_.substr(0, file_.size() - 3), GL_RGBA).ok);
    // The last row is 9 bytes of pixels and 3 of padding. Cutting 3 bytes takes the padding only;
    // the fourth takes a pixel byte, and the file is damaged.
    EXPECT_EQ(damaged, read_bmp(file_.substr(0, file_.size() - 4), GL_RGBA).err);
    EXPECT_EQ(damaged, read_bmp("", GL_RGBA).err);
    testing::internal::CaptureStdout();
    // 40 bytes end inside the 54 that the file header and the info header take together, so fields
    // of the info header are missing.
    EXPECT_EQ(damaged, read_bmp(file_.substr(0, 40), GL_RGBA).err);
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "a cut header raises nothing";
}

// Valid bitmaps of kinds the reader does not take come back as a code: no
// alert, no end of the program, the caller's buffer untouched.
TEST_F(Bmp, OtherDepthsAndCompressionAreRefusedQuietly)
{
    // A real 16-bit file, whereas the second one is the 24-bit file with only its compression
    // field changed. Depth and compression are thus refused each on its own.
    convert("-size 3x2 xc:#204080 -define bmp:subtype=RGB565 " + dir_ / "b16.bmp");
    std::string packed = file_;
    put32(packed, 30, 1);   // run-length
    for (const std::string& file : {halden_test::read_file(dir_ / "b16.bmp"), packed}) {
        mapped m(file, "test.bmp");
        // 0xAB in every byte shows up any write. 64 bytes are more than the 2 rows of 9 that the
        // picture would take as RGB.
        std::vector<unsigned char> buffer(64, 0xAB);
        // out is not null here, so the loader is given the caller's memory instead of allocating
        // its own.
        unsigned char* out = buffer.data();
        TEX_image_desc desc{};
        testing::internal::CaptureStdout();
        EXPECT_EQ(make_own_err(own_image_unsupported), TEX_load_bmp("test.bmp", m.get(), out, GL_RGB, 0, 0, desc));
        EXPECT_EQ("", testing::internal::GetCapturedStdout());
        EXPECT_EQ(std::vector<unsigned char>(64, 0xAB), buffer);
    }
}

// ---------------------------------------------------------------------------
// DDS reading

struct dds_read {
    int ok = 0;
    err_code_t err = err_ok;
    TEX_image_desc desc{};
    float gamma = 0;
    size_t offset = 0;   // of the data in the file
};

// On success the loader hands back a pointer into the mapping, not a copy. The mapping ends with
// this function, so the pointer is turned into an offset that callers apply to their own copy of
// the file.
dds_read read_dds(const std::string& file)
{
    dds_read r;
    mapped m(file, "test.dds");
    const unsigned char* data = nullptr;
    r.err = TEX_load_dds("test.dds", m.get(), data, r.desc, r.gamma);
    r.ok = r.err == err_ok;
    if (r.ok) r.offset = size_t(data - reinterpret_cast<const unsigned char*>(m->begin));
    return r;
}

// RGBA, top row first, of level 0
std::vector<uint8_t> level0_rgba(const std::string& file, const dds_read& r)
{
    const auto* data = reinterpret_cast<const uint8_t*>(file.data()) + r.offset;
    const size_t n = size_t(r.desc.width) * size_t(r.desc.height);
    std::vector<uint8_t> rgba(n * 4);
    // Uncompressed data lies in the file as blue, green, red, so the outer two are exchanged.
    // Three-byte texels get alpha 255, as an opaque picture has in ImageMagick's RGBA output.
    if (r.desc.format == GL_BGR || r.desc.format == GL_BGRA) {
        const size_t step = r.desc.format == GL_BGRA ? 4 : 3;
        for (size_t i = 0; i < n; ++i) {
            rgba[4 * i] = data[step * i + 2];
            rgba[4 * i + 1] = data[step * i + 1];
            rgba[4 * i + 2] = data[step * i];
            rgba[4 * i + 3] = step == 4 ? data[step * i + 3] : 255;
        }
    } else {
        TEX_decode_s3tc(r.desc, r.desc, data, rgba.data());
    }
    return rgba;
}

// ImageMagick both writes the files and decodes them again for comparison, so the reader is
// checked against an independent decoder. In these cases the file with a mipmap chain is given
// gamma 1.8 and the others 2.2.
TEST(DdsFromImageMagick, FormatFlagsAndPixels)
{
    const struct {
        const char* name;
        const char* make;
        unsigned format;
        int has_mips;
        float gamma;
    } cases[] = {
        {"DXT1", "gradient:#ff2000-#0040ff -define dds:compression=dxt1 -define dds:mipmaps=0",
         GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 2.2f},
        // ImageMagick writes mipmaps for sides that are powers of two only
        {"DXT5 with mipmaps", "-size 16x8 gradient:#ff200020-#0040ffe0 -define dds:compression=dxt5",
         GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 1, 1.8f},
        {"DXT5 without mipmaps", "gradient:#ff200020-#0040ffe0 -define dds:compression=dxt5 -define dds:mipmaps=0",
         GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 2.2f},
        {"uncompressed RGB", "gradient:#ff2000-#0040ff -define dds:compression=none -define dds:mipmaps=0", GL_BGR, 0,
         2.2f},
        {"uncompressed RGBA", "gradient:#ff200020-#0040ffe0 -define dds:compression=none -define dds:mipmaps=0",
         GL_BGRA, 0, 2.2f},
    };
    halden_test::temp_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "d.dds";
        // Cases that begin with -size bring their own 16 x 8; the others get 20 x 12, whose sides
        // are not powers of two. The expected sizes below depend on this same flag.
        const bool own_size = std::strncmp(c.make, "-size", 5) == 0;
        convert(std::string(own_size ? "" : "-size 20x12 ") + c.make + " " + path);
        const std::string file = halden_test::read_file(path);
        const dds_read r = read_dds(file);
        ASSERT_EQ(1, r.ok);
        EXPECT_EQ(c.format, r.desc.format);
        EXPECT_EQ(c.has_mips, r.desc.has_mips);
        EXPECT_EQ(own_size ? 16 : 20, r.desc.width);
        EXPECT_EQ(own_size ? 8 : 12, r.desc.height);
        EXPECT_EQ(0, r.desc.pad);
        EXPECT_EQ(c.gamma, r.gamma);
        // The pixels start after the 4 bytes of magic and the 124 of the header.
        EXPECT_EQ(128u, r.offset);

        const std::string want = convert(path + " -depth 8 rgba:-");
        const std::vector<uint8_t> ours = level0_rgba(file, r);
        ASSERT_EQ(want.size(), ours.size());
        int worst = 0;
        // want holds plain chars, which may be signed, so each goes through uint8_t before the
        // subtraction. Otherwise 200 could count as -56.
        for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(int(uint8_t(want[i])) - ours[i]));
        // Decoders may round the blended colours of a block differently, so a few steps of
        // difference are let through.
        EXPECT_LE(worst, 3);

        // every cut of the file is no image at all
        for (size_t n = 0; n < file.size(); ++n)
            if (read_dds(file.substr(0, n)).ok) ADD_FAILURE() << "a cut to " << n << " bytes reads";
    }
}

// A header of 8 x 8 with data enough for 8 x 8 BGRA or any chain of blocks.
std::string dds_header(uint32_t flags, uint32_t pf_flags, const char* fourcc, uint32_t caps1, uint32_t w = 8,
                       uint32_t h = 8, size_t data = 8 * 8 * 4)
{
    // Fields not set below stay 0, among them the pixel format's own size at 76 and its bit count
    // at 88. Cases built this way still read, so the reader goes by the flags and not by those
    // two.
    std::string s(128 + data, '\0');
    std::memcpy(&s[0], "DDS ", 4);
    put32(s, 4, 124);
    put32(s, 8, flags);
    put32(s, 12, h);
    put32(s, 16, w);
    put32(s, 80, pf_flags);
    // Copies exactly four characters, so a case without a FourCC still has to pass four, such as
    // blanks.
    std::memcpy(&s[84], fourcc, 4);
    put32(s, 108, caps1);
    return s;
}

// The short cases miss by one byte. DXT5 at 8 x 8 is 4 blocks of 16, so 63 is too little for 64.
// Its chain is 64 + 16 + 16 + 16 = 112, and 111 are given. BGR needs 8 * 8 * 3 = 192 and gets 191.
TEST(DdsHeader, FlagsFormatsAndSizes)
{
    const err_code_t damaged = make_own_err(own_image_damaged), too_large = make_own_err(own_image_too_large),
                     unsupported = make_own_err(own_image_unsupported);
    // The first two cases differ only in the caps field, so that field, not the header flags,
    // decides has_mips and the gamma. Pixel flags 0x45 include both 0x4 and 0x40, and the RGB bit
    // wins over the FourCC. The file 4097 high has data enough, so only its side can be what
    // refuses it; 4096 x 4 needs 1024 blocks of 8 bytes, exactly the 8192 given.
    const struct {
        const char* name;
        std::string file;
        err_code_t err;
        unsigned format;
        int has_mips;
        float gamma;
    } cases[] = {
        {"DXT5 with mipmaps", dds_header(0xA1007, 0x4, "DXT5", 0x401008), err_ok, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 1, 1.8f},
        {"texture caps only", dds_header(0xA1007, 0x4, "DXT5", 0x1000), err_ok, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 2.2f},
        {"DXT3", dds_header(0x1007, 0x4, "DXT3", 0x1000), err_ok, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 2.2f},
        {"FourCC and RGB with alpha", dds_header(0x1007, 0x45, "DXT1", 0x1000), err_ok, GL_BGRA, 0, 2.2f},
        {"RGB without alpha", dds_header(0x1007, 0x40, "    ", 0x1000), err_ok, GL_BGR, 0, 2.2f},
        {"unknown FourCC", dds_header(0x1007, 0x4, "ATI2", 0x1000), unsupported, 0, 0, 0},
        {"neither flag", dds_header(0x1007, 0x0, "DXT1", 0x1000), unsupported, 0, 0, 0},
        {"wrong magic", "DDS_" + dds_header(0x1007, 0x4, "DXT1", 0x1000).substr(4), damaged, 0, 0, 0},
        {"width 0", dds_header(0x1007, 0x4, "DXT1", 0x1000, 0, 8), damaged, 0, 0, 0},
        {"height above 4096", dds_header(0x1007, 0x4, "DXT1", 0x1000, 8, 4097, 1 << 20), too_large, 0, 0, 0},
        {"side of 4096", dds_header(0x1007, 0x4, "DXT1", 0x1000, 4096, 4, 8192), err_ok, GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
         0, 2.2f},
        {"level 0 short", dds_header(0x1007, 0x4, "DXT5", 0x1000, 8, 8, 63), damaged, 0, 0, 0},
        {"chain short", dds_header(0xA1007, 0x4, "DXT5", 0x401008, 8, 8, 64 + 16 + 16 + 15), damaged, 0, 0, 0},
        {"BGR level short", dds_header(0x1007, 0x40, "    ", 0x1000, 8, 8, 191), damaged, 0, 0, 0},
        {"width above 4096 (as a negative int)", dds_header(0x1007, 0x4, "DXT1", 0x1000, 0xFFFFFFF8, 8), too_large, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const dds_read r = read_dds(c.file);
        EXPECT_EQ(c.err, r.err);
        // Refused files end here; the zeros in their rows are fillers and are not compared.
        if (!r.ok) continue;
        EXPECT_EQ(c.format, r.desc.format);
        EXPECT_EQ(c.has_mips, r.desc.has_mips);
        EXPECT_EQ(c.gamma, r.gamma);
    }
}

// ---------------------------------------------------------------------------
// DDS writing

std::vector<uint8_t> smooth_rgba(int w, int h)   // bottom row first
{
    std::vector<uint8_t> v(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* t = &v[(size_t(y) * w + x) * 4];
            // The ramps divide by w - 1 and h - 1, so both sides must be at least 2.
            t[0] = uint8_t(x * 255 / (w - 1));
            t[1] = uint8_t(y * 255 / (h - 1));
            // Stays between 28 and 228, so the cast to a byte never wraps.
            t[2] = uint8_t(128 + 100 * std::sin(x * 0.05 + y * 0.1));
            // Falls from 255 to 128 across 256 texels, so the alpha blocks have a slope to code as
            // well.
            t[3] = uint8_t(255 - x / 2);
        }
    return v;
}

TEST(DdsWrite, ChainHeaderAndImageMagicksReading)
{
    halden_test::temp_dir dir;
    const int w = 256, h = 64;
    const std::vector<uint8_t> pic = smooth_rgba(w, h);
    ASSERT_TRUE(TEX_save_dds(dir / "ours.dds", pic.data(), TEX_image_desc{GL_RGBA, w, h, 0, 0}));
    const std::string file = halden_test::read_file(dir / "ours.dds");

    // The whole header is compared, so the bytes not set here are required to be 0.
    std::string header(128, '\0');
    std::memcpy(&header[0], "DDS ", 4);
    put32(header, 4, 124);
    put32(header, 8, 0xA1007);
    put32(header, 12, 64);
    put32(header, 16, 256);
    put32(header, 20, 64 * 16 * 16);   // top level: 64 x 16 blocks
    // Levels down to 1 x 1: 256, 128, 64, 32, 16, 8, 4, 2 and 1 along the longer side.
    put32(header, 28, 9);
    put32(header, 76, 32);
    put32(header, 80, 4);
    std::memcpy(&header[84], "DXT5", 4);
    put32(header, 108, 0x401008);
    EXPECT_EQ(header, file.substr(0, 128));

    size_t chain = 0;
    // The height reaches 1 at level 6 while the width is still 4, so max() holds it there for the
    // last two halvings.
    for (int lw = w, lh = h, i = 0; i < 9; ++i, lw = std::max(1, lw / 2), lh = std::max(1, lh / 2))
        chain += size_t(TEX_level_bytes(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, lw, lh));
    EXPECT_EQ(128 + chain, file.size());
    const dds_read r = read_dds(file);
    ASSERT_EQ(1, r.ok);
    EXPECT_EQ(1, r.desc.has_mips);

    // rows with padding after them make the same file
    std::vector<uint8_t> padded;
    for (int y = 0; y < h; ++y) {
        padded.insert(padded.end(), &pic[size_t(y) * w * 4], &pic[size_t(y + 1) * w * 4]);
        // 0x5A is unlike the picture's neighbouring texels, so a writer that took padding for
        // pixels would change the file.
        padded.insert(padded.end(), 12, 0x5A);
    }
    ASSERT_TRUE(TEX_save_dds(dir / "padded.dds", padded.data(), TEX_image_desc{GL_RGBA, w, h, 12, 0}));
    EXPECT_TRUE(file == halden_test::read_file(dir / "padded.dds"));

    // ImageMagick sees our picture upright
    std::vector<uint8_t> top_first(pic.size());
    // The writer takes the bottom row first, while a raw file for ImageMagick starts at the top,
    // so the rows are reversed for the reference.
    for (int y = 0; y < h; ++y) std::memcpy(&top_first[size_t(y) * w * 4], &pic[size_t(h - 1 - y) * w * 4], size_t(w) * 4);
    halden_test::write_file(dir / "ref.rgba", std::string(top_first.begin(), top_first.end()));
    // compare prints its figure on stderr and exits with an error status when the pictures differ
    // at all, as they do after lossy coding. Hence the redirection and the closing true.
    const std::string psnr = halden_test::run_command("compare -metric PSNR -size 256x64 -depth 8 rgba:" +
                                                      dir / "ref.rgba " + dir / "ours.dds null: 2>&1; true");
    EXPECT_GE(std::atof(psnr.c_str()), 30.0) << psnr;
}

// Level n's texels, decoded, top row first.
std::vector<uint8_t> decode_level(const std::string& file, unsigned format, int w, int h, int level)
{
    size_t at = 128;
    // Adds up the levels before the wanted one, and halves w and h on the way so that they end as
    // that level's own size. For level 2 of a 1 x 4 DXT1 chain: 128 + 8 + 8 = 144.
    for (int i = 0; i < level; ++i, w = std::max(1, w / 2), h = std::max(1, h / 2)) at += size_t(TEX_level_bytes(format, w, h));
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    const TEX_image_desc d{format, w, h, 0, 0};
    TEX_decode_s3tc(d, d, reinterpret_cast<const uint8_t*>(file.data()) + at, rgba.data());
    return rgba;
}

// With a width of 1 there is no horizontal neighbour, so a level may only average the texels above
// each other. Reading a second column would mix in the next row or run past the picture.
TEST(DdsWrite, OneTexelWideLevelsAverageVerticalPairs)
{
    halden_test::temp_dir dir;
    // grey RGB rows, bottom first: 100, 100, 200, 0 (top)
    const std::vector<uint8_t> pic = {100, 100, 100, 100, 100, 100, 200, 200, 200, 0, 0, 0};
    ASSERT_TRUE(TEX_save_dds(dir / "thin.dds", pic.data(), TEX_image_desc{GL_RGB, 1, 4, 0, 0}));
    const std::string file = halden_test::read_file(dir / "thin.dds");
    const dds_read r = read_dds(file);
    ASSERT_EQ(1, r.ok);
    // A source without alpha is written as DXT1, where the RGBA picture above became DXT5.
    EXPECT_EQ(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, r.desc.format);
    EXPECT_EQ(128u + 3 * 8, file.size());   // 1 x 4, 1 x 2, 1 x 1
    const std::vector<uint8_t> level1 = decode_level(file, r.desc.format, 1, 4, 1);   // top row first
    // Only red is looked at. The tolerance of 4 covers the 5-bit end points: 100 is kept as 12 of
    // 31, which decodes to 99.
    EXPECT_NEAR(100, level1[0], 4);   // (0 + 200) / 2
    EXPECT_NEAR(100, level1[4], 4);   // (100 + 100) / 2
    const std::vector<uint8_t> level2 = decode_level(file, r.desc.format, 1, 4, 2);
    EXPECT_NEAR(100, level2[0], 4);
}

// A plain function, so that it can be handed to with_file_size_limit. The top level alone is 32 x
// 32 blocks of 16 bytes, 16384 in all, well past the 4096 of the failing case; the whole file is
// about 22000 and fits in 1 << 20.
bool save_large_dds(const std::string& path)
{
    const std::vector<uint8_t> pic = smooth_rgba(128, 128);
    return TEX_save_dds(path, pic.data(), TEX_image_desc{GL_RGBA, 128, 128, 0, 0});
}

TEST(DdsWrite, FailedWriteLeavesNoFile)
{
    halden_test::temp_dir dir;
    // The limit is met in the middle of the data, after a file may have been created, so the
    // writer has to remove what it began.
    EXPECT_FALSE(image_test::with_file_size_limit(4096, save_large_dds, dir / "big.dds"));
    EXPECT_FALSE(std::filesystem::exists(dir / "big.dds"));
    EXPECT_FALSE(save_large_dds(dir / "no/such/folder/x.dds"));
    // Shows that the limiting helper does not itself make the save fail, which would leave the
    // first case proving nothing.
    EXPECT_TRUE(image_test::with_file_size_limit(1 << 20, save_large_dds, dir / "fits.dds"));
    EXPECT_TRUE(std::filesystem::exists(dir / "fits.dds"));
}

} // namespace
