// The alpha mask on the real driver (Xvfb with llvmpipe): memory textures of
// the manager masked in place and read back with glGetTexImage; the scratch
// image pointed at a buffer of the test's own, so what the mask did to it,
// and beyond it, shows.
#include "texture_window.h"

#include "TEX_alpha_mask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace halden_test;

namespace {

struct rgba {
    unsigned char r, g, b, a;
};

class X11AlphaMask : public texture_window_test {
protected:
    void SetUp() override
    {
        texture_window_test::SetUp();
        if (HasFatalFailure()) return;
        tman.TEX_init();
        saved_scratch = scratch_array;   // the placeholder keeps pointing there
    }
    void TearDown() override
    {
        scratch_array = saved_scratch;
        texture_window_test::TearDown();
    }

    // A width x height RGBA memory texture in slot ref, texels by position.
    void make(int ref, int width, int height, const std::function<rgba(int x, int y)>& texel)
    {
        auto* px = static_cast<unsigned char*>(std::malloc(size_t(width) * size_t(height) * 4));
        ASSERT_NE(nullptr, px);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const rgba t = texel(x, y);
                std::memcpy(px + (size_t(y) * size_t(width) + size_t(x)) * 4, &t, 4);
            }
        ASSERT_EQ(ref, tman.load_texture_mem_idx(ref, 0x2, px, width, height, 1, "mask test"));
    }
    std::vector<unsigned char> read(int ref)
    {
        return tex_read_level(tman.fetch_ref(ref)->gl_name, 0, GL_RGBA, 4);
    }
    // The scratch image in a buffer of the test's own, with as much again
    // after it, all of it 0x5A until something writes there.
    unsigned char* own_scratch()
    {
        scratch_bytes.assign(size_t(scratch_array_bytes) * 2, 0x5A);
        scratch_array = scratch_bytes.data();
        return scratch_array;
    }
    static bool untouched(const unsigned char* from, const unsigned char* to)
    {
        return std::all_of(from, to, [](unsigned char b) { return b == 0x5A; });
    }

    unsigned char* saved_scratch = nullptr;
    std::vector<unsigned char> scratch_bytes;
};

TEST_F(X11AlphaMask, AlphaIsTheComplementOfRedOnBlack)
{
    struct mask_case {
        const char* name;
        std::function<rgba(int, int)> texel;
    };
    const mask_case cases[] = {
        {"red 255 everywhere: transparent", [](int, int) { return rgba{255, 255, 255, 255}; }},
        {"red 0 everywhere: opaque", [](int, int) { return rgba{0, 40, 80, 0}; }},
        {"every red", [](int x, int y) { return rgba{(unsigned char)(y * 16 + x), 7, 9, 11}; }},
    };
    int ref = 300;
    for (const mask_case& c : cases) {
        SCOPED_TRACE(c.name);
        make(ref, 16, 16, c.texel);
        TEX_make_alpha_mask(ref, 0);
        EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        const std::vector<unsigned char> px = read(ref);
        ASSERT_EQ(size_t(16 * 16 * 4), px.size());
        for (int i = 0; i < 16 * 16; ++i) {
            const rgba before = c.texel(i % 16, i / 16);
            ASSERT_EQ((std::vector<int>{0, 0, 0, 255 - before.r}),
                      std::vector<int>(px.begin() + i * 4, px.begin() + i * 4 + 4))
                << "texel " << i;
        }
        ++ref;
    }
}

TEST_F(X11AlphaMask, SmoothingRunsInPlaceInsideTheBorder)
{
    // alphas 90 at (0, 0) and (1, 1), else 0
    make(300, 4, 4, [](int x, int y) {
        return rgba{(unsigned char)(x == y && x < 2 ? 165 : 255), 0, 0, 255};
    });
    TEX_make_alpha_mask(300, 1);
    const std::vector<unsigned char> px = read(300);
    ASSERT_EQ(size_t(4 * 4 * 4), px.size());
    std::vector<int> alpha;
    for (size_t i = 3; i < px.size(); i += 4) alpha.push_back(px[i]);
    // (1, 1): 180 / 9; (2, 1) sees the smoothed 20 beside it, and row 2 the
    // smoothed row below; the border keeps its own alphas
    EXPECT_EQ((std::vector<int>{90, 0, 0, 0,
                                0, 20, 2, 0,
                                0, 2, 2, 0,
                                0, 0, 0, 0}),
              alpha);
}

TEST_F(X11AlphaMask, LargerThanTheScratchImageReadsThroughItsOwnBuffer)
{
    unsigned char* scratch = own_scratch();
    const auto red = [](int x, int y) { return (unsigned char)((x + 3 * y) & 255); };
    // exactly the scratch image's size goes through it
    make(300, 2048, 2048, [&](int x, int y) { return rgba{red(x, y), 1, 2, 3}; });
    TEX_make_alpha_mask(300, 0);
    EXPECT_EQ(2048, scratch_dx);
    EXPECT_EQ(2048, scratch_dy);
    EXPECT_EQ(255 - red(5, 7), scratch[(7 * 2048 + 5) * 4 + 3]);
    EXPECT_TRUE(untouched(scratch + scratch_array_bytes, scratch + scratch_bytes.size()));

    // twice that leaves the scratch image, and what lies past it, alone
    scratch = own_scratch();
    make(301, 4096, 2048, [&](int x, int y) { return rgba{red(x, y), 1, 2, 3}; });
    TEX_make_alpha_mask(301, 1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
    EXPECT_TRUE(untouched(scratch, scratch + scratch_bytes.size()));
    const std::vector<unsigned char> px = read(301);
    ASSERT_EQ(size_t(4096) * 2048 * 4, px.size());
    for (int y : {0, 2047}) {   // border rows: unsmoothed, the top one far past 16 MiB
        for (int x : {0, 1000, 4095}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const size_t at = (size_t(y) * 4096 + size_t(x)) * 4;
            EXPECT_EQ(0, px[at]);
            EXPECT_EQ(255 - red(x, y), px[at + 3]);
        }
    }
}

TEST_F(X11AlphaMask, ATextureWithoutAnImageLeavesThePlaceholderAlone)
{
    EXPECT_EQ(0, tman.load_texture(0, 300, 0x2, 2, "/nonexistent/none.png"));
    ASSERT_TRUE(tman.tex_err(300));
    const std::vector<unsigned char> before = tex_read_level(g_blank_gray, 0, GL_RGBA, 4);
    TEX_make_alpha_mask(300, 1);
    EXPECT_EQ(before, tex_read_level(g_blank_gray, 0, GL_RGBA, 4));
    EXPECT_EQ(130, before[0]);
}

} // namespace
