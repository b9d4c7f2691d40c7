// Run-length packing: the records the packer writes, the refusals, the
// three unpackers' rules, and a property test that packs random images with
// runs and unpacks random rectangles of them (chunk-aligned or not) into
// buffers with a guard band, against a plain per-texel reference.
#include "TEX_rle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The bytes are copied in memory order red, green, blue, alpha, so the word's numeric value
// depends on the machine but its bytes do not.
uint32_t texel(int r, int g, int b, int a)
{
    const unsigned char c[4] = {(unsigned char)r, (unsigned char)g, (unsigned char)b, (unsigned char)a};
    uint32_t t;
    std::memcpy(&t, c, 4);
    return t;
}

// The inverse of texel: k runs from 0 for red to 3 for alpha.
int channel(uint32_t t, int k)
{
    unsigned char c[4];
    std::memcpy(c, &t, 4);
    return c[k];
}

// A record header as it stands in the stream. A positive n is followed by n literal texels, a
// negative one by a single texel to repeat -n times, and 0 ends the stream. count(-3) is
// 0xFFFFFFFD.
uint32_t count(int n)
{
    return uint32_t(n);
}

// The packer's stream, owned.
struct stream {
    // Filled in by the packer and released with free. Copying is disabled because two owners would
    // free the same block twice.
    uint32_t* words = nullptr;
    stream() = default;
    stream(const stream&) = delete;
    stream& operator=(const stream&) = delete;
    ~stream() { std::free(words); }
};

// Packs w x h texels into a packed size of pw x ph. Source rows are laid out with pad extra bytes
// behind each, so the packer has to step over them. The result replaces out.words without freeing
// what was there, so pass a fresh stream.
bool pack(const std::vector<uint32_t>& img, int w, int h, int pw, int ph, int chunk, stream& out, int pad = 0)
{
    std::vector<unsigned char> bytes;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(&img[size_t(y) * w]);
        bytes.insert(bytes.end(), row, row + size_t(w) * 4);
        bytes.insert(bytes.end(), size_t(pad), 0x5A);   // padding is never packed
    }
    return TEX_pack_image_rle(TEX_image_desc{GL_RGBA, w, h, pad, 0}, bytes.data(), pw, ph, chunk, out.words);
}

// Texel buffers with a guard band after them: a write past the end shows.
class output {
public:
    static constexpr size_t guard = 64;
    // The whole buffer starts as guard bytes and the texel part is then overwritten with fill. The
    // default 0xCD makes an untouched texel differ from a written zero.
    explicit output(size_t texels, unsigned char fill = 0xCD) : n_(texels * 4), bytes_(n_ + guard, 0xA5)
    {
        std::fill(bytes_.begin(), bytes_.begin() + long(n_), fill);
    }
    unsigned char* data() { return bytes_.data(); }
    // Copies the bytes out instead of casting the pointer, since the storage is an array of bytes.
    uint32_t at(size_t i) const
    {
        uint32_t t;
        std::memcpy(&t, &bytes_[i * 4], 4);
        return t;
    }
    void set(size_t i, uint32_t t) { std::memcpy(&bytes_[i * 4], &t, 4); }
    bool guard_intact() const
    {
        return std::all_of(bytes_.begin() + long(n_), bytes_.end(), [](unsigned char b) { return b == 0xA5; });
    }

private:
    // Must stay declared before bytes_, whose initialiser reads it; members are initialised in the
    // order of declaration.
    size_t n_;
    std::vector<unsigned char> bytes_;
};

// A weight row that adds nothing to the factors, for the mix bytes a test does not use.
const TEX_mix_row k_zero = {0, 0, 0, 0};

// Five distinct texels. C has alpha 0 but colour in it, so a packer that turned transparent texels
// into plain zeros would be caught.
const uint32_t A = texel(10, 20, 30, 255), B = texel(1, 2, 3, 4), C = texel(9, 9, 9, 0), D = texel(7, 0, 0, 7),
               E = texel(0, 0, 0, 1);

TEST(RlePack, Records)
{
    struct row {
        const char* name;
        int w, h, pw, ph, chunk;
        std::vector<uint32_t> img;
        std::vector<uint32_t> words;
    };
    // Three equal texels make a repeat record, two stay literal. Records end at chunk borders: six
    // A, then B and C with chunk 4 give a repeat of 4 and a literal of A, A, B, C, because just
    // two A are left in the second chunk. With seven A, three are left and repeat again. Columns
    // past the image become a repeat of 0, even for two texels, and a height below the packed one
    // ends in a 0 header.
    const row rows[] = {
        {"run then one", 4, 1, 4, 1, 4, {A, A, A, B}, {count(-3), A, count(1), B}},
        {"pairs stay literal", 4, 1, 4, 1, 4, {A, A, B, B}, {count(4), A, A, B, B}},
        {"short row", 2, 1, 4, 1, 4, {A, B}, {count(2), A, B, count(-2), 0}},
        {"empty second chunk", 2, 1, 8, 1, 4, {A, B}, {count(2), A, B, count(-2), 0, count(-4), 0}},
        {"below packed height", 2, 1, 4, 2, 4, {A, B}, {count(2), A, B, count(-2), 0, 0}},
        {"run split, literal rest", 8, 1, 8, 1, 4, {A, A, A, A, A, A, B, C}, {count(-4), A, count(4), A, A, B, C}},
        {"run split, repeat rest", 8, 1, 8, 1, 4, {A, A, A, A, A, A, A, B}, {count(-4), A, count(-3), A, count(1), B}},
        {"run inside", 5, 1, 8, 1, 8, {B, A, A, A, C}, {count(1), B, count(-3), A, count(1), C, count(-3), 0}},
        {"literal run literal", 8, 1, 8, 1, 8, {A, B, C, C, C, C, D, E},
         {count(2), A, B, count(-4), C, count(2), D, E}},
        {"rows never share a record", 2, 2, 4, 2, 2, {A, A, A, A},
         {count(2), A, A, count(-2), 0, count(2), A, A, count(-2), 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Padding in the source must not change a single word of the stream.
        for (int pad : {0, 8}) {
            stream s;
            ASSERT_TRUE(pack(r.img, r.w, r.h, r.pw, r.ph, r.chunk, s, pad));
            // The stream does not tell its length, so as many words are compared as the row
            // expects.
            EXPECT_EQ(r.words, std::vector<uint32_t>(s.words, s.words + r.words.size())) << "pad " << pad;
        }
    }
}

TEST(RlePack, Refusals)
{
    const std::vector<uint32_t> img = {A, B, C, D, E};
    // The image is 5 texels wide, so a packed width of 4 cannot hold it. The other rows have room
    // or a valid chunk, and fail on the one value their name gives.
    struct row {
        const char* name;
        int pw, chunk;
    } rows[] = {{"wider than the packed width", 4, 4}, {"chunk 0", 8, 0}, {"negative chunk", 8, -4},
                {"negative packed width", -8, 4}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        stream s;
        // The stream starts with a pointer that is not null, to show that a refusal overwrites it
        // with null.
        s.words = static_cast<uint32_t*>(std::malloc(4));
        // Kept because the refusal clears s.words without freeing it; the block is released
        // through this copy below, and the stream's destructor then has nothing to free.
        uint32_t* given = s.words;
        EXPECT_FALSE(pack(img, 5, 1, r.pw, 1, r.chunk, s));
        EXPECT_EQ(nullptr, s.words);
        std::free(given);
    }
    // a refused stream unpacks as transparent black
    output out(4);
    // The result is the length of an output row in bytes, here 4 texels of 4 bytes. The buffer
    // started as 0xCD, so the zeros checked next were really written.
    EXPECT_EQ(16, TEX_unpack_image_rle(nullptr, 0, 0, 4, 1, out.data()));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(0u, out.at(i));
}

TEST(RlePack, InterleavesChannels)
{
    const unsigned char r[2] = {1, 5}, g[2] = {2, 6}, b[2] = {3, 7}, a[2] = {4, 8};
    output all(2), no_alpha(2), none(1);
    TEX_pack_rgba(r, g, b, a, 2, all.data());
    EXPECT_EQ(texel(1, 2, 3, 4), all.at(0));
    EXPECT_EQ(texel(5, 6, 7, 8), all.at(1));
    // A null channel is filled with 0, and that goes for alpha too: the texels come out
    // transparent, not opaque.
    TEX_pack_rgba(r, nullptr, b, nullptr, 2, no_alpha.data());
    EXPECT_EQ(texel(1, 0, 3, 0), no_alpha.at(0));
    EXPECT_EQ(texel(5, 0, 7, 0), no_alpha.at(1));
    // A count of 0 writes nothing, so the fill of 0xCD stays.
    TEX_pack_rgba(r, g, b, a, 0, none.data());
    EXPECT_EQ(texel(0xCD, 0xCD, 0xCD, 0xCD), none.at(0));
    EXPECT_TRUE(all.guard_intact() && no_alpha.guard_intact() && none.guard_intact());
}

TEST(RleUnpack, RowsAfterTheEndMarkerAreTransparent)
{
    stream s;
    // One image row in a packed height of 3: the stream holds a single row and then the end
    // marker.
    ASSERT_TRUE(pack({A, A, A, B}, 4, 1, 4, 3, 4, s));
    output out(12);
    // Three rows are asked for, yet the result is 16 and not 48: it counts one row.
    EXPECT_EQ(16, TEX_unpack_image_rle(s.words, 0, 0, 4, 3, out.data()));
    // The entries not listed are 0, which is what the two rows behind the marker must become.
    const uint32_t want[12] = {A, A, A, B};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(want[i], out.at(i)) << i;
    EXPECT_TRUE(out.guard_intact());

    // a first skip that reaches the marker leaves nothing but zeros
    output late(4);
    // Skipping 8 texels runs past the 4 that were packed, so the marker turns up during the skip,
    // before any texel is written.
    TEX_unpack_image_rle(s.words, 8, 0, 4, 1, late.data());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(0u, late.at(i));
}

TEST(RleUnpack, MisalignedRectangleStaysInsideItsRow)
{
    // chunk 4, packed width 8: the rectangles cut through literal and repeat
    // records on either side
    const std::vector<uint32_t> img = {A, B, C, D, E, A, B, C,   //
                                       A, A, A, A, A, A, B, B,   //
                                       E, D, D, D, D, D, D, D};
    // In the second row the first chunk is a repeat of A and the second a literal of A, A, B, B.
    // The third row starts with a literal E, followed by a repeat of three D and another of four.
    stream s;
    ASSERT_TRUE(pack(img, 8, 3, 8, 3, 4, s));
    struct rect {
        int x0, y0, w, h;
    } rects[] = {{1, 1, 5, 2}, {1, 1, 2, 1}, {5, 0, 2, 3}, {2, 2, 1, 1}, {3, 0, 3, 1}};
    for (const rect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.w << " x " << r.h << " at " << r.x0 << "," << r.y0);
        output out(size_t(r.w) * r.h);
        // The call is given the texels before the rectangle and those between its rows. For 5 x 2
        // at 1,1 these are 9 and 3: the skip takes the last two texels of one row and the first of
        // the next, so it starts and ends inside records.
        TEX_unpack_image_rle(s.words, r.y0 * 8 + r.x0, 8 - r.w, r.w, r.h, out.data());
        for (int y = 0; y < r.h; ++y)
            for (int x = 0; x < r.w; ++x)
                EXPECT_EQ(img[size_t(r.y0 + y) * 8 + r.x0 + x], out.at(size_t(y) * r.w + x)) << x << "," << y;
        EXPECT_TRUE(out.guard_intact());
    }
}

// The source weight is opacity * (alpha + 1) >> 8. Alpha 127 at opacity 256 gives 128, so 200 over
// 0 becomes 100. The alphas are added and limited: 127 + 200 ends at 255. Opacity does not scale
// the added alpha, as the row with opacity 128 shows.
TEST(RleComposite, Blending)
{
    struct row {
        const char* name;
        uint32_t src, dst;
        int opacity;
        uint32_t want;
    } rows[] = {
        {"alpha 0 leaves the destination", texel(200, 200, 200, 0), texel(1, 2, 3, 4), 256, texel(1, 2, 3, 4)},
        {"opacity 0 touches nothing", texel(200, 200, 200, 255), texel(1, 2, 3, 4), 0, texel(1, 2, 3, 4)},
        {"opaque replaces exactly", texel(200, 100, 7, 255), texel(1, 2, 3, 40), 256, texel(200, 100, 7, 255)},
        {"half alpha halves", texel(200, 100, 0, 127), texel(0, 100, 200, 200), 256, texel(100, 100, 100, 255)},
        {"half opacity halves", texel(200, 100, 0, 255), texel(0, 100, 200, 0), 128, texel(100, 100, 100, 255)},
        {"alpha adds up", texel(0, 0, 0, 10), texel(0, 0, 0, 20), 256, texel(0, 0, 0, 30)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        stream s;
        // Three equal texels form a repeat record. B in the fourth column lies outside the
        // rectangle and must not be drawn.
        ASSERT_TRUE(pack({r.src, r.src, r.src, B}, 4, 1, 4, 1, 4, s));
        output out(4);
        for (size_t i = 0; i < 3; ++i) out.set(i, r.dst);
        out.set(3, texel(5, 5, 5, 5));
        TEX_unpack_composite_rle(s.words, 0, 0, 3, 1, out.data(), r.opacity);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r.want, out.at(i)) << i;
        EXPECT_EQ(texel(5, 5, 5, 5), out.at(3));   // outside the rectangle's width
    }
}

TEST(RleComposite, EndMarkerEndsTheCall)
{
    stream s;
    ASSERT_TRUE(pack({A, A, A, A}, 4, 1, 4, 3, 4, s));
    // Unlike the plain unpacker, which writes zeros, compositing must leave the rows behind the
    // marker alone, so they keep the fill of 0x33.
    output out(12, 0x33);
    TEX_unpack_composite_rle(s.words, 0, 0, 4, 3, out.data(), 256);
    // Alpha 255 at opacity 256 gives the full weight of 256, so the texel replaces the destination
    // exactly.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(texel(10, 20, 30, 255), out.at(i));
    for (size_t i = 4; i < 12; ++i) EXPECT_EQ(texel(0x33, 0x33, 0x33, 0x33), out.at(i)) << i;
    EXPECT_TRUE(out.guard_intact());
}

// Each output channel is the colour times a factor, shifted right by 8. The factor is the constant
// from k plus, for each of the four mix bytes, that byte times its weight >> 8, limited to 0 ..
// 256. A weight row belongs to one mix byte and its entries to the output channels.
TEST(RleMix, Factors)
{
    const uint32_t col = texel(255, 101, 7, 200);
    struct row {
        const char* name;
        uint32_t mix;
        TEX_mix_row w0, w1, k;
        // Examples: 101 * 128 >> 8 is 50. A red mix byte of 255 with weight 512 adds 510 to 300,
        // which is limited to 256 and leaves the colour at 255. A weight of 256 on a byte of 255
        // gives just 255, so 255 becomes 254.
        uint32_t want;
    } rows[] = {
        {"identity", texel(9, 9, 9, 9), k_zero, k_zero, {256, 256, 256, 256}, col},
        {"halves, floor", texel(9, 9, 9, 9), k_zero, k_zero, {128, 128, 128, 128}, texel(127, 50, 3, 100)},
        // (1 x -1) >> 8 is -1, not 0: the shift floors
        {"negative product floors", texel(1, 0, 0, 0), {-1, 0, 0, 0}, k_zero, {200, 0, 0, 0},
         texel(255 * 199 >> 8, 0, 0, 0)},
        // each product is shifted on its own: 0 + 0, not 256 >> 8
        {"products shift apart", texel(128, 128, 0, 0), {1, 0, 0, 0}, {1, 0, 0, 0}, {100, 0, 0, 0},
         texel(255 * 100 >> 8, 0, 0, 0)},
        {"limited to 0 .. 256", texel(255, 0, 0, 0), {512, -512, 0, 0}, k_zero, {300, 0, 0, 0},
         texel(255, 0, 0, 0)},
        {"weights from the mix bytes", texel(0, 255, 0, 0), k_zero, {256, 0, 0, 0}, k_zero, texel(254, 0, 0, 0)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        stream cs, ms;
        // a repeat record against a literal one and the other way round
        ASSERT_TRUE(pack({col, col, col, col, col, B, col, B}, 8, 1, 8, 1, 8, cs));
        ASSERT_TRUE(pack({r.mix, E, r.mix, r.mix, r.mix, r.mix, r.mix, D}, 8, 1, 8, 1, 8, ms));
        output out(8);
        TEX_unpack_multi_mix_rle(cs.words, ms.words, 0, 0, 8, 1, out.data(), r.w0, r.w1, k_zero, k_zero, r.k);
        // These are the positions where the colour is col and the mix is r.mix. Position 0 pairs a
        // repeat with a literal, 2 to 4 two repeats, and 6 a literal with a repeat.
        for (size_t i : {0, 2, 3, 4, 6}) EXPECT_EQ(r.want, out.at(i)) << i;
        EXPECT_TRUE(out.guard_intact());
    }
}

TEST(RleMix, EndsOfEitherStream)
{
    stream cs, ms;
    // Two colour rows but one mix row in a packed height of 3, so the three output rows see both
    // streams, the colour alone, and neither.
    ASSERT_TRUE(pack({A, B, C, D, E, A, A, A}, 4, 2, 4, 3, 4, cs));
    ASSERT_TRUE(pack({E, E, E, E}, 4, 1, 4, 3, 4, ms));
    output out(12);
    const TEX_mix_row half = {128, 128, 128, 128};
    TEX_unpack_multi_mix_rle(cs.words, ms.words, 0, 0, 4, 3, out.data(), k_zero, k_zero, k_zero, k_zero, half);
    // Half of A: 255 * 128 >> 8 is 127, rounded down.
    EXPECT_EQ(texel(5, 10, 15, 127), out.at(0));
    const uint32_t want[8] = {E, A, A, A, 0, 0, 0, 0};   // colour as it is, then nothing
    for (size_t i = 4; i < 12; ++i) EXPECT_EQ(want[i - 4], out.at(i)) << i;
    EXPECT_TRUE(out.guard_intact());
}

// ---------------------------------------------------------------------------
// property: pack, then unpack any rectangle

std::vector<uint32_t> image_with_runs(std::mt19937& rng, int w, int h)
{
    // Zero is in the palette because it equals the padding on the right, so image texels and
    // padding can look alike at the border.
    const uint32_t palette[] = {A, B, C, D, 0};
    std::vector<uint32_t> img;
    img.reserve(size_t(w) * h);
    while (img.size() < size_t(w) * h) {
        // One draw in four takes any 32-bit value; the others come from the palette, so equal
        // neighbours also arise from separate runs.
        const uint32_t t = rng() % 4 ? palette[rng() % 5] : uint32_t(rng());
        // Two runs in three are 1 to 3 long, around the limit between literal and repeat; the rest
        // go up to 20, longer than either chunk size. Runs may continue from one row into the
        // next, where the packer has to split them.
        const int run = rng() % 3 ? 1 + int(rng() % 3) : 1 + int(rng() % 20);
        for (int i = 0; i < run && img.size() < size_t(w) * h; ++i) img.push_back(t);
    }
    return img;
}

struct packed_image {
    int w, h;
    std::vector<uint32_t> img;
    // the texel at (x, y) of the packed image; -1 when past the end marker
    int64_t at(int x, int y) const
    {
        if (y >= h) return -1;
        return x < w ? img[size_t(y) * w + x] : 0;
    }
};

// The expected composite, one texel at a time. Using alpha + 1 lets alpha 255 at opacity 256 reach
// a weight of exactly 256, which leaves 0 for the destination. The two weights add up to 256, so
// no colour channel can pass 255.
uint32_t blend_ref(uint32_t s, uint32_t d, int opacity)
{
    if (opacity == 0 || channel(s, 3) == 0) return d;
    const int w = (opacity * (channel(s, 3) + 1)) >> 8, m = 256 - w;
    return texel((channel(s, 0) * w + channel(d, 0) * m) >> 8, (channel(s, 1) * w + channel(d, 1) * m) >> 8,
                 (channel(s, 2) * w + channel(d, 2) * m) >> 8, std::min(255, channel(s, 3) + channel(d, 3)));
}

uint32_t mix_ref(uint32_t c, uint32_t m, const TEX_mix_row* w, const TEX_mix_row& k)
{
    int out[4];
    for (int ch = 0; ch < 4; ++ch) {
        int f = k[ch];
        // Divides and floors where the unpacker is expected to shift, as an independent way to the
        // same result: -1 / 256 floors to -1. Each product is floored before it is added.
        for (int i = 0; i < 4; ++i) f += int(std::floor(channel(m, i) * w[i][ch] / 256.0));
        out[ch] = (channel(c, ch) * std::clamp(f, 0, 256)) >> 8;
    }
    return texel(out[0], out[1], out[2], out[3]);
}

TEST(RleProperty, PackThenUnpackAnyRectangle)
{
    // A fixed seed makes the same images and rectangles in each run, so the round number in a
    // failure message is enough to find the case again. Adding or moving a draw changes all that
    // follows.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        const int chunk = round % 2 ? 16 : 4;
        const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 8);
        // The width is rounded up to whole chunks, then up to two more are added: w = 5 with chunk
        // 4 gives 8, 12 or 16. The extra ones are chunks of pure padding.
        const int pw = (w + chunk - 1) / chunk * chunk + chunk * int(rng() % 3);
        const int ph = h + int(rng() % 3);
        // The mix image is at most as high as the colour image, so its stream may end earlier but
        // not later.
        const int mix_h = 1 + int(rng() % h);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << " x " << h << " in " << pw << " x "
                                        << ph << ", chunk " << chunk);
        const packed_image col{w, h, image_with_runs(rng, w, h)}, mix{w, mix_h, image_with_runs(rng, w, mix_h)};
        stream cs, ms;
        ASSERT_TRUE(pack(col.img, w, h, pw, ph, chunk, cs));
        ASSERT_TRUE(pack(mix.img, w, mix_h, pw, ph, chunk, ms));

        // the whole packed image first, then a rectangle: chunk-aligned on even rounds
        int x0 = 0, y0 = 0, rw = pw, rh = ph;
        // In each eight rounds, 0, 1, 4 and 5 unpack the whole image, 2 and 3 a rectangle on chunk
        // borders, and 6 and 7 one at any column. Both chunk sizes meet all three kinds.
        if (round % 4 >= 2) {
            const bool aligned = round % 8 < 4;
            const int step = aligned ? chunk : 1;
            // The step divides pw, so x0 stays below pw and at least one step is left for the
            // width. The rectangle therefore never leaves the packed row, and its height is
            // bounded likewise.
            x0 = int(rng() % (pw / step)) * step;
            rw = step * (1 + int(rng() % ((pw - x0) / step)));
            y0 = int(rng() % ph);
            rh = 1 + int(rng() % (ph - y0));
        }
        // Texels to pass over before the rectangle, and between the end of one of its rows and the
        // start of the next.
        const int first = y0 * pw + x0, skip = pw - rw;
        const size_t n = size_t(rw) * rh;

        output plain(n);
        EXPECT_EQ(long(rw) * 4, TEX_unpack_image_rle(cs.words, first, skip, rw, rh, plain.data()));
        EXPECT_TRUE(plain.guard_intact());

        output comp(n);
        std::vector<uint32_t> under(n);
        // The same random word goes into the buffer and into under, which keeps the destination
        // for the reference after the call has overwritten it.
        for (size_t i = 0; i < n; ++i) comp.set(i, under[i] = uint32_t(rng()));
        // Modulo 257 includes both ends, 0 for nothing drawn and 256 for full opacity.
        const int opacity = int(rng() % 257);
        TEX_unpack_composite_rle(cs.words, first, skip, rw, rh, comp.data(), opacity);
        EXPECT_TRUE(comp.guard_intact());

        // The weights include negative ones and one above 256, so sums fall below 0 and above 256
        // and the limiting is exercised.
        const TEX_mix_row wm[4] = {{int(rng() % 512) - 256, 40, 0, -3}, {10, -200, 300, 0}, {0, 0, 128, 0},
                                   {1, 2, 3, 4}};
        const TEX_mix_row k = {int(rng() % 300), 256, 100, -20};
        output mixed(n);
        TEX_unpack_multi_mix_rle(cs.words, ms.words, first, skip, rw, rh, mixed.data(), wm[0], wm[1], wm[2], wm[3],
                                 k);
        EXPECT_TRUE(mixed.guard_intact());

        // Counts bad texels to stop the comparison at five; one wrong record would otherwise
        // report the rest of the image.
        int wrong = 0;
        for (int y = 0; y < rh && wrong < 5; ++y)
            for (int x = 0; x < rw && wrong < 5; ++x) {
                const size_t i = size_t(y) * rw + x;
                const int64_t c = col.at(x0 + x, y0 + y), m = mix.at(x0 + x, y0 + y);
                // Behind the colour stream's marker the three calls differ: plain and mixed give
                // 0, compositing keeps the destination. Where just the mix stream has ended, the
                // colour passes through unchanged.
                const uint32_t want_plain = c < 0 ? 0 : uint32_t(c);
                const uint32_t want_comp = c < 0 ? under[i] : blend_ref(uint32_t(c), under[i], opacity);
                const uint32_t want_mix = c < 0 ? 0 : m < 0 ? uint32_t(c) : mix_ref(uint32_t(c), uint32_t(m), wm, k);
                if (plain.at(i) != want_plain || comp.at(i) != want_comp || mixed.at(i) != want_mix) {
                    ++wrong;
                    ADD_FAILURE() << "texel " << x << "," << y << " of the rectangle at " << x0 << "," << y0 << " ("
                                  << rw << " x " << rh << "): plain " << plain.at(i) << " want " << want_plain
                                  << ", composite " << comp.at(i) << " want " << want_comp << ", mix "
                                  << mixed.at(i) << " want " << want_mix;
                }
            }
        // Ends after the first failing round, so the messages describe a single image.
        if (HasFailure()) return;
    }
}

} // namespace
