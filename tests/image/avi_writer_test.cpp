// The AVI writer: files checked byte for byte against the header layout and
// structurally with the test's own AVI reader; the 2 GiB rule with the file
// position moved near the limit (a sparse file); failures of the file.
// The JPEG compressor: baseline images that decode close to their source,
// and failures that neither end the process nor write past the buffer.
#include "avi_reader.h"
#include "image_fixture.h"
#include "jpeg_check.h"
#include "test_support.h"

#include "WIN_avi_compressor.h"
#include "WIN_avi_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <vector>

using namespace halden_test;
using namespace image_test;

namespace {

// The 224 header bytes as the layout table gives them, with the fields that
// are patched at finish passed in.
struct header_fields {
    uint32_t riff_size, frames, buffer_size, movi_size;
};

std::string golden_header(int w, int h, bool compressed, uint32_t period, const header_fields& f)
{
    std::string out;
    auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    auto cc = [&](const char* c) { out.append(c, 4); };
    cc("RIFF"), u32(f.riff_size), cc("AVI ");
    cc("LIST"), u32(192), cc("hdrl");
    cc("avih"), u32(56);
    u32(period), u32(0), u32(0), u32(0x10), u32(f.frames), u32(0), u32(1), u32(0), u32(w), u32(h);
    u32(0), u32(0), u32(0), u32(0);
    cc("LIST"), u32(116), cc("strl");
    cc("strh"), u32(56);
    cc("vids"), cc(compressed ? "mjpg" : "DIB "), u32(0), u16(0), u16(0), u32(0);
    u32(period), u32(1000000), u32(0), u32(f.frames), u32(f.buffer_size), u32(0xFFFFFFFF), u32(0);
    u16(0), u16(0), u16(uint16_t(w)), u16(uint16_t(h));
    cc("strf"), u32(40);
    u32(40), u32(w), u32(h), u16(1), u16(24);
    if (compressed)
        cc("MJPG"), u32(uint32_t(w * h * 3));
    else
        u32(0), u32(0);
    u32(0), u32(0), u32(0), u32(0);
    cc("LIST"), u32(f.movi_size), cc("movi");
    return out;
}

class AviWriter : public testing::Test {
protected:
    // A finished file of the given frame lengths (bytes 'a', 'b' ...).
    std::string write_movie(const std::vector<uint32_t>& lengths, int w = 320, int h = 240, int compressed = 1,
                            float rate = 20.0f)
    {
        int error = 12345;
        WIN_avi_writer* writer = WIN_avi_writer_create(path, w, h, compressed, &error, rate);
        EXPECT_NE(nullptr, writer);
        if (!writer) return "";
        EXPECT_EQ(12345, error);   // untouched on success
        for (size_t i = 0; i < lengths.size(); ++i) {
            const std::string frame(lengths[i], char('a' + i % 26));
            EXPECT_EQ(0, WIN_avi_writer_add_frame(writer, frame.data(), lengths[i]));
        }
        EXPECT_EQ(0, WIN_avi_writer_finish_and_destroy(writer));
        return read_file(path);
    }

    temp_dir dir;
    std::string path = dir / "movie.avi";
};

} // namespace

TEST_F(AviWriter, EmptyMovieIsHeadersAndAnEmptyIndex)
{
    const std::string bytes = write_movie({});
    ASSERT_EQ(232u, bytes.size());
    EXPECT_EQ(golden_header(320, 240, true, 50000, {224, 0, 0, 4}), bytes.substr(0, 224));
    EXPECT_EQ(std::string("idx1\0\0\0\0", 8), bytes.substr(224));
    const avi_info avi = read_avi(bytes);
    EXPECT_EQ("", avi.problem);
    EXPECT_EQ(224u, avi.riff_size);
    EXPECT_EQ(0u, avi.total_frames);
    EXPECT_EQ(0u, avi.length);
}

TEST_F(AviWriter, HeaderBytesFollowTheLayoutForBothKinds)
{
    const std::string mjpg = write_movie({1001}, 320, 240, 1);
    EXPECT_EQ(golden_header(320, 240, true, 50000, {uint32_t(mjpg.size() - 8), 1, 1001, 1016}), mjpg.substr(0, 224));

    (void)std::remove(path.c_str());
    const std::string raw = write_movie({9216}, 64, 48, 0, 29.97f);
    EXPECT_EQ(golden_header(64, 48, false, 33367, {uint32_t(raw.size() - 8), 1, 9216, 4 + 8 + 9216}),
              raw.substr(0, 224));
    const avi_info avi = read_avi(raw);
    EXPECT_EQ("", avi.problem);
    ASSERT_EQ(1u, avi.frames.size());
    EXPECT_EQ("00db", avi.frames[0].code);
    EXPECT_EQ("00db", avi.index[0].code);
    EXPECT_EQ(std::string(4, '\0'), avi.compression);
    EXPECT_EQ(0u, avi.image_size);
}

TEST_F(AviWriter, FramesArePaddedWithSpacesToFourBytesOutsideTheirLength)
{
    struct pad_case {
        uint32_t length, pad;
    };
    for (const pad_case c : {pad_case{1001, 3}, {1002, 2}, {1003, 1}, {1000, 0}}) {
        SCOPED_TRACE(c.length);
        (void)std::remove(path.c_str());
        const std::string bytes = write_movie({c.length});
        EXPECT_EQ("00dc", bytes.substr(224, 4));
        EXPECT_EQ(c.length, le32(bytes, 228));
        EXPECT_EQ(std::string(c.pad, ' '), bytes.substr(232 + c.length, c.pad));
        EXPECT_EQ(4 + 8 + c.length + c.pad, le32(bytes, 216));   // the movi list's size
        const avi_info avi = read_avi(bytes);
        ASSERT_EQ("", avi.problem);
        ASSERT_EQ(1u, avi.index.size());
        EXPECT_EQ("00dc", avi.index[0].code);
        EXPECT_EQ(0x10u, avi.index[0].flags);
        EXPECT_EQ(4u, avi.index[0].offset);
        EXPECT_EQ(c.length, avi.index[0].length);
        EXPECT_EQ(bytes.size(), 224 + 8 + c.length + c.pad + 8 + 16);
    }
}

TEST_F(AviWriter, ManyFramesAreIndexedInOrderWithTheLargestAsBufferSize)
{
    const std::vector<uint32_t> lengths = {5, 700, 3, 0, 1999, 64};
    const avi_info avi = read_avi(write_movie(lengths));
    ASSERT_EQ("", avi.problem);
    ASSERT_EQ(lengths.size(), avi.frames.size());
    for (size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(std::string(lengths[i], char('a' + i)), avi.frames[i].data);
    EXPECT_EQ(lengths.size(), avi.total_frames);
    EXPECT_EQ(lengths.size(), avi.length);
    EXPECT_EQ(1999u, avi.buffer_size);
    EXPECT_EQ("mjpg", avi.handler);
    EXPECT_EQ("MJPG", avi.compression);
}

TEST(AviPeriod, IsMicrosecondsPerFrameRoundedHalfAwayFromZero)
{
    EXPECT_EQ(50000u, WIN_avi_period(20.0f));
    EXPECT_EQ(33367u, WIN_avi_period(29.97f));
    EXPECT_EQ(41667u, WIN_avi_period(24.0f));
    EXPECT_EQ(16667u, WIN_avi_period(60.0f));
}

TEST_F(AviWriter, FileThatCannotBeCreatedGivesNullAndItsErrno)
{
    int error = 0;
    EXPECT_EQ(nullptr, WIN_avi_writer_create(dir / "missing/movie.avi", 320, 240, 1, &error, 20.0f));
    EXPECT_EQ(ENOENT, error);

    // a name that was taken meanwhile is never written over
    write_file(path, "someone else's");
    error = 0;
    EXPECT_EQ(nullptr, WIN_avi_writer_create(path, 320, 240, 1, &error, 20.0f));
    EXPECT_EQ(EEXIST, error);
    EXPECT_EQ("someone else's", read_file(path));
}

TEST_F(AviWriter, FileIsFullOnceItAndItsIndexLeaveLessThanEightBytesAPixelBelowTwoGiB)
{
    // 640 x 480: full once length plus index passes 2^31 - 2,457,600. One
    // 100-byte frame written at position X ends at X + 108, and with its index
    // chunk (8 + 16) the total is X + 132.
    const uint32_t limit = 0x80000000u - 2457600u;
    const std::string frame(100, 'f');
    for (const uint32_t total : {limit - 1000, limit, limit + 1, limit + 2457600 + 100}) {
        SCOPED_TRACE(total);
        (void)std::remove(path.c_str());
        int error = 0;
        WIN_avi_writer* writer = WIN_avi_writer_create(path, 640, 480, 1, &error, 20.0f);
        ASSERT_NE(nullptr, writer);
        writer->file.set_position(total - 132);   // a sparse gap stands in for earlier frames
        EXPECT_EQ(total > limit ? -1 : 0, WIN_avi_writer_add_frame(writer, frame.data(), 100));
        EXPECT_EQ(0, writer->file.error);
        delete writer;   // no index: the sparse file is only for the rule
    }
    (void)std::remove(path.c_str());
}

namespace {

bool fill_a_small_disk(const std::string& path)
{
    int error = 0;
    WIN_avi_writer* writer = WIN_avi_writer_create(path, 64, 48, 1, &error, 20.0f);
    if (!writer) return false;
    const std::string frame(3000, 'x');
    int result = 0;
    for (int i = 0; i < 10 && result == 0; ++i) result = WIN_avi_writer_add_frame(writer, frame.data(), 3000);
    EXPECT_EQ(EFBIG, result);
    // later calls write nothing and keep the first error
    EXPECT_EQ(EFBIG, WIN_avi_writer_add_frame(writer, frame.data(), 3000));
    EXPECT_EQ(EFBIG, WIN_avi_writer_finish_and_destroy(writer));
    return true;
}

} // namespace

TEST_F(AviWriter, FailedWriteKeepsTheFirstErrorAndThePartialFile)
{
    EXPECT_TRUE(with_file_size_limit(10000, fill_a_small_disk, path));
    // the frames that fitted stay on disk, up to the limit
    std::ifstream kept(path, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(kept.good());
    EXPECT_GT(long(kept.tellg()), 3000L);
    EXPECT_LE(long(kept.tellg()), 10000L);
}

TEST_F(AviWriter, HeadersThatCannotBeWrittenLeaveNoFile)
{
    auto too_small = [](const std::string& p) {
        int error = 0;
        const bool made = WIN_avi_writer_create(p, 64, 48, 1, &error, 20.0f) != nullptr;
        EXPECT_EQ(EFBIG, error);
        return made;
    };
    EXPECT_FALSE(with_file_size_limit(100, +too_small, path));
    EXPECT_FALSE(std::ifstream(path).good());
}

// ---------------------------------------------------------------------------
// the compressor

namespace {

// A smooth picture with a hard-edged block: top row first, RGB.
std::vector<unsigned char> test_picture(int w, int h)
{
    std::vector<unsigned char> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[(size_t(y) * w + x) * 3];
            const bool block = x > w / 4 && x < w / 2 && y > h / 4 && y < h / 2;
            p[0] = block ? 230 : uint8_t(x * 255 / w);
            p[1] = block ? 40 : uint8_t(y * 255 / h);
            p[2] = block ? 30 : 128;
        }
    return px;
}

} // namespace

TEST(AviCompressor, MakesBaselineJpegThatDecodesCloseToTheSource)
{
    const int w = 96, h = 64;
    const std::vector<unsigned char> src = test_picture(w, h);
    for (const int quality : {10, 55, 100}) {
        SCOPED_TRACE(quality);
        const WIN_avi_compressor_owner c(WIN_avi_compressor_create(w, h, quality, 0));
        std::vector<unsigned char> out(size_t(w) * h * 3);
        const int64_t n = WIN_avi_compressor_compress(c.get(), src.data(), out.data());
        ASSERT_GT(n, 0);
        const decoded_jpeg d = decode_jpeg(out.data(), size_t(n));
        ASSERT_TRUE(d.ok);
        EXPECT_TRUE(d.baseline);
        EXPECT_EQ(w, d.width);
        EXPECT_EQ(h, d.height);
        EXPECT_GT(psnr(src, d.rgb), quality == 10 ? 24.0 : 30.0);
    }
}

TEST(AviCompressor, FrameThatDoesNotFitFailsWithoutWritingPastTheBuffer)
{
    // 8 x 8 of noise at quality 100: the tables alone outgrow 192 bytes
    const int w = 8, h = 8;
    std::vector<unsigned char> src(size_t(w) * h * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 97 + 13);
    const WIN_avi_compressor c(w, h, 100, 0);
    std::vector<unsigned char> out(size_t(w) * h * 3 + 64, 0xA5);
    EXPECT_EQ(-1, c.compress(src.data(), out.data()));
    for (size_t i = size_t(w) * h * 3; i < out.size(); ++i) ASSERT_EQ(0xA5, out[i]) << i;
}

TEST(AviCompressor, LibraryErrorFailsTheFrameInsteadOfEndingTheProcess)
{
    const WIN_avi_compressor empty(0, 0, 55, 1);   // libjpeg refuses an empty image
    unsigned char pixel[3] = {0, 0, 0}, out[16];
    EXPECT_EQ(-1, empty.compress(pixel, out));
    // and the next frame of a sound compressor is unaffected
    const WIN_avi_compressor fine(16, 16, 55, 1);
    std::vector<unsigned char> src(16 * 16 * 3, 128), dst(16 * 16 * 3);
    EXPECT_GT(fine.compress(src.data(), dst.data()), 0);
}

// A recording runs for minutes: its file must not pass to a program started
// meanwhile (the simulator, the browser).
TEST_F(AviWriter, TheOpenMovieIsClosedInStartedPrograms)
{
    int error = 0;
    WIN_avi_writer* writer = WIN_avi_writer_create(path, 64, 48, 1, &error, 20.0f);
    ASSERT_NE(nullptr, writer);
    int descriptors = 0, inherited = 0;
    for (int fd = 3; fd < 1024; ++fd) {
        char link[64], target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        if (n <= 0 || std::string(target, size_t(n)) != path) continue;
        ++descriptors;
        if (!(fcntl(fd, F_GETFD) & FD_CLOEXEC)) ++inherited;
    }
    EXPECT_EQ(1, descriptors);
    EXPECT_EQ(0, inherited);
    EXPECT_EQ(0, WIN_avi_writer_finish_and_destroy(writer));
}
