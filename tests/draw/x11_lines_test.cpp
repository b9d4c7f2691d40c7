// The anti-aliased line texture on the real driver (Xvfb with llvmpipe),
// read back level by level with glGetTexImage.
#include "texture_window.h"

#include "OGL_lines.h"

#include <vector>

using namespace halden_test;

namespace {

using X11LineTexture = texture_window_test;

// One byte a texel, rows stored one after another. The width has to be that of the level being
// read, since it halves from level to level.
int at(const std::vector<unsigned char>& level, int width, int x, int y)
{
    return level[size_t(y) * size_t(width) + size_t(x)];
}

TEST_F(X11LineTexture, DotAndSquareOnEveryLevel)
{
    tman.TEX_init();
    OGL_lines_sub_vbo::setup_texture(tman_ref_aa_lines);
    const TEX_obj* t = tman.fetch_ref(5);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ("aa-lines", t->name);
    EXPECT_EQ(unsigned(GL_ALPHA), t->mode);

    // The sizes halve from 256 x 128 and stop at 1, so level 7 is 2 x 1 and level 8 is 1 x 1.
    for (int level = 0; level <= 8; ++level) {
        SCOPED_TRACE(level);
        const tex_level_size s = tex_level(t->gl_name, level);
        EXPECT_EQ(std::max(1, 256 >> level), s.width);
        EXPECT_EQ(std::max(1, 128 >> level), s.height);
    }
    // A width of 0 means the level does not exist: the chain ends at 8.
    EXPECT_EQ(0, tex_level(t->gl_name, 9).width);

    const std::vector<unsigned char> l0 = tex_read_level(t->gl_name, 0, GL_ALPHA, 1);
    ASSERT_EQ(size_t(256 * 128), l0.size());
    EXPECT_EQ(0, at(l0, 256, 0, 0));         // outside the dot
    EXPECT_EQ(255, at(l0, 256, 31, 31));     // inside it
    EXPECT_EQ(255, at(l0, 256, 191, 63));    // the square's last texel
    EXPECT_EQ(0, at(l0, 256, 192, 0));
    EXPECT_EQ(0, at(l0, 256, 192, 63));
    // Level 6 is 4 x 2, with the dot in column 0 and the square in column 2 of the first row. The
    // 128 on the next level is no plain average, as 255 and three zeros would give about 64.
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 255, 0, 0, 0, 0, 0}), tex_read_level(t->gl_name, 6, GL_ALPHA, 1));
    EXPECT_EQ((std::vector<unsigned char>{128, 128}), tex_read_level(t->gl_name, 7, GL_ALPHA, 1));
    EXPECT_EQ((std::vector<unsigned char>{128}), tex_read_level(t->gl_name, 8, GL_ALPHA, 1));
}

TEST_F(X11LineTexture, AReferenceBeyondTheTableGrowsItAndARebuildKeepsTheTexture)
{
    ASSERT_EQ(0u, tman.texes.size());
    OGL_lines_sub_vbo::setup_texture(40);
    // Reference 40 needs the entries 0 to 40, hence 41.
    EXPECT_EQ(41u, tman.texes.size());
    TEX_obj* t = tman.fetch_ref(40);
    ASSERT_NE(nullptr, t);
    const unsigned name = t->gl_name;

    // Setting up the same reference again must reuse both the object and its GL name, so pointers
    // and names held elsewhere stay good.
    OGL_lines_sub_vbo::setup_texture(40);
    EXPECT_EQ(t, tman.fetch_ref(40));
    EXPECT_EQ(name, t->gl_name.load());
    // Index 31 x 256 + 31 is texel (31, 31), inside the dot.
    EXPECT_EQ(255, tex_read_level(name, 0, GL_ALPHA, 1)[31 * 256 + 31]);
    EXPECT_EQ((std::vector<unsigned char>{128}), tex_read_level(name, 8, GL_ALPHA, 1));
}

} // namespace
