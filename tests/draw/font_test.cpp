// Fonts without a display: the embedded faces through FreeType, the glyph
// cache and its atlas checked as bytes against FreeType's own rendering of
// the same face and size, the atlas limits, the metrics, the upload through
// the texture manager and the GL set-up on the recording GL table, and the
// fatal alerts of unusable face files (in children).
#include "display_fixture.h"

#include "gl_recorder.h"
#include "test_support.h"
#include "texture_table_guard.h"

#include "OGL_extensions.h"
#include "OGL_font.h"
#include "OGL_quad_stream.h"
#include "OGL_shader_conditional.h"
#include "OGL_state.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "UTL_resource.h"
#include "UTL_stat.h"
#include "colr.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

using namespace halden_test;

namespace {

// The tests hand this whole string, prefix included, to the font, while ft_reference passes it
// through UTL_path_is_resource before it looks up the bytes.
const char* const k_sans = "RESOURCE:DejaVuSans.ttf";
const char* const k_bold = "RESOURCE:DejaVuSansBold.ttf";
const char* const k_japanese = "RESOURCE:TT_NewRodin-B.TTF";

// FreeType's own rendering of a code point with the cache's load flags, on
// a face and library of its own.
class ft_reference {
public:
    // Sizes and bearings are in pixels. top counts upward from the baseline to the top row, so the
    // bottom edge sits at top - rows, which is negative for a glyph with a descender.
    struct glyph {
        int width = 0, rows = 0, left = 0, top = 0;
        float advance = 0;
        std::vector<unsigned char> top_first;   // rows from the top, tight
    };

    // At 72 dpi one point is one pixel, so the pixel size goes in as 26.6 fixed point: 10.5
    // becomes 672. FreeType reads a memory face in place and does not copy the bytes, so the
    // resource memory has to stay valid until the destructor has run.
    ft_reference(const char* resource, float pixels)
    {
        FT_Init_FreeType(&lib_);
        std::string name = resource;
        UTL_path_is_resource(name);
        int n = 0;
        const void* bytes = UTL_resource_get_memory(name, n);
        EXPECT_EQ(0, FT_New_Memory_Face(lib_, static_cast<const FT_Byte*>(bytes), n, 0, &face));
        FT_Set_Char_Size(face, 0, FT_F26Dot6(pixels * 64.0f), 72, 72);
    }
    // The face goes before its library. FT_Done_FreeType also destroys the faces that are still
    // open, so in the other order FT_Done_Face would be given a dangling pointer.
    ~ft_reference()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(lib_);
    }
    // A copy would hold the same two handles and release them a second time.
    ft_reference(const ft_reference&) = delete;
    ft_reference& operator=(const ft_reference&) = delete;

    // Loads and rasterizes one code point into the face's single glyph slot, which the next call
    // overwrites; the pixels are therefore copied out before returning. The load target matters
    // because hinting changes the bitmap's size and bytes, and the tests compare both exactly.
    glyph render(unsigned code)
    {
        glyph g;
        EXPECT_EQ(0, FT_Load_Char(face, code, FT_LOAD_TARGET_LIGHT)) << code;
        EXPECT_EQ(0, FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) << code;
        const FT_Bitmap& b = face->glyph->bitmap;
        g.width = int(b.width);
        g.rows = int(b.rows);
        g.left = face->glyph->bitmap_left;
        g.top = face->glyph->bitmap_top;
        g.advance = float(face->glyph->advance.x) / 64.0f;
        // Rows in the bitmap are pitch bytes apart, which may be more than the width, so each row
        // is copied separately and the padding is dropped.
        for (int t = 0; t < g.rows; ++t)
            g.top_first.insert(g.top_first.end(), b.buffer + t * b.pitch, b.buffer + t * b.pitch + g.width);
        return g;
    }

    // Public because tests also ask the reference face directly for glyph indices, kerning and
    // size metrics.
    FT_Face face = nullptr;

private:
    FT_Library lib_ = nullptr;
};

// Cell rectangles are half-open: tex_l is the first column and tex_r the one after the last, so
// the difference is the width without a + 1.
int cell_w(const OGL_char_info& c)
{
    return c.tex_r - c.tex_l;
}
// Rows count upward, with tex_b the glyph's bottom row and tex_t one past its top row.
int cell_h(const OGL_char_info& c)
{
    return c.tex_t - c.tex_b;
}

// Texels are stored row by row with their channels interleaved. In an atlas 1024 wide with 2 bytes
// per texel, channel 1 of texel (3, 1) is byte (1024 + 3) * 2 + 1 = 2055.
unsigned char atlas_byte(const OGL_font& f, int x, int y, int channel = 0)
{
    const int b = f.bytes_per_texel();
    return f.pixels.get()[(size_t(y) * f.tex_width + x) * b + channel];
}

// What every atlas promises: usable cells inside it, off column and row 0,
// at least one empty texel apart, and not one byte written outside them.
void expect_atlas_invariants(const OGL_font& f)
{
    // The checks go by tex_height, the rows in use, and not by texture_rows(), which can be
    // larger.
    const int W = f.tex_width, H = f.tex_height, B = f.bytes_per_texel();
    EXPECT_LE(int64_t(W) * H * B, 16 * 1024 * 1024);
    std::vector<const OGL_char_info*> cells;
    std::vector<unsigned char> covered(size_t(W) * H);
    // Entries with an error have no cell and are skipped. The remaining cells are checked against
    // the atlas bounds, then against each earlier cell, so each pair is compared once.
    for (const auto& [code, c] : f.chars) {
        if (c.error) continue;
        SCOPED_TRACE(code);
        EXPECT_GE(c.tex_l, 1);
        EXPECT_GE(c.tex_b, 1);
        EXPECT_LE(c.tex_r, W);
        EXPECT_LE(c.tex_t, H);
        // A glyph without ink, such as the space, has a cell of no area: it can neither overlap
        // another nor cover a texel.
        if (cell_w(c) == 0 || cell_h(c) == 0) continue;
        for (const OGL_char_info* o : cells) {
            // One side being clear is enough. The + 1 asks for an empty texel between half-open
            // rectangles: with tex_r = 9 the last used column is 8, so a neighbour may start at 10
            // and column 9 stays blank.
            const bool apart = c.tex_r + 1 <= o->tex_l || o->tex_r + 1 <= c.tex_l || c.tex_t + 1 <= o->tex_b ||
                               o->tex_t + 1 <= c.tex_b;
            EXPECT_TRUE(apart) << "cells at " << c.tex_l << "," << c.tex_b << " and " << o->tex_l << "," << o->tex_b;
        }
        cells.push_back(&c);
        // The bounds checks above do not stop the test when they fail, so the upper limits are
        // clamped here to keep the marking inside covered.
        for (int y = c.tex_b; y < std::min(c.tex_t, H); ++y)
            for (int x = c.tex_l; x < std::min(c.tex_r, W); ++x) covered[size_t(y) * W + x] = 1;
    }
    int stray = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (!covered[size_t(y) * W + x])
                for (int k = 0; k < B; ++k) stray += atlas_byte(f, x, y, k) != 0;
    EXPECT_EQ(0, stray) << "bytes written outside every cell";
}

// Sums what require_char returns, which also renders and caches each code point on its first
// request. A repeated code point counts each time it occurs.
float advance_of(OGL_font& f, const std::vector<unsigned>& codes)
{
    float sum = 0;
    for (unsigned c : codes) sum += f.require_char(c);
    return sum;
}

// Language, GL flags and the font program are the process's: put back.
class GlyphCache : public testing::Test {
protected:
    // The old values are saved before being overwritten. A maximum texture size of 0 sets no
    // driver limit, which leaves the 16 MiB bound on the atlas. The red-green flag is saved but
    // not changed here, as single tests set it.
    void SetUp() override
    {
        saved_lang_ = system_info_writable.language;
        saved_rg_ = glExt.texture_rg;
        saved_max_ = glExt.max_texture_size;
        system_info_writable.language = 0;
        glExt.max_texture_size = 0;
    }
    void TearDown() override
    {
        system_info_writable.language = saved_lang_;
        glExt.texture_rg = saved_rg_;
        glExt.max_texture_size = saved_max_;
    }

private:
    int saved_lang_ = 0, saved_rg_ = 0, saved_max_ = 0;
};

// The recording GL table and an empty texture table; the font program and
// quad stream made on it go before it does. Fonts die first (they release
// their textures).
class GlyphCacheGl : public GlyphCache {
protected:
    void TearDown() override
    {
        // Runs while rc still exists, since the fixture's members are destroyed after TearDown
        // returns. Fonts that are locals of a test body are gone by then.
        OGL_font::forget_gl_objects();
        GlyphCache::TearDown();
    }
    gl_recorded_context rc;
    // Declared after rc and so destroyed before it: the texture table is put back while the
    // recording GL table is still in place.
    texture_table_guard table;
};

} // namespace

// ---------------------------------------------------------------------------
// the atlas

TEST_F(GlyphCache, FirstGlyphsShareTheFirstShelfAndTheAtlasGrowsByTheRowsNeeded)
{
    OGL_font f(3);   // nothing rendered ahead: the test picks the order
    f.clear(k_sans, 10.5f, 1.0f);
    // 10.5 points times 200 gives 2100, which is held to the maximum width of 1024. The height
    // stays 0 until a glyph needs rows.
    EXPECT_EQ(1024, f.tex_width);
    EXPECT_EQ(0, f.tex_height);
    EXPECT_TRUE(f.chars.empty());
    EXPECT_EQ(1, f.bytes_per_texel());

    f.require_char('H');
    // A copy, so that the checks below compare with the cell as it was before further glyphs
    // joined the shelf.
    const OGL_char_info h = f.chars.at('H');
    // Packing starts at (1, 1), which leaves column 0 and row 0 blank.
    EXPECT_EQ(1, h.tex_l);
    EXPECT_EQ(1, h.tex_b);
    // The blank row 0 plus the rows of the tallest cell so far, with no spare rows above.
    EXPECT_EQ(1 + cell_h(h), f.tex_height);
    EXPECT_EQ(1u, f.tex_dirty);

    f.require_char('I');
    const OGL_char_info i = f.chars.at('I');
    // tex_r is already one past H's last column, so starting at tex_r + 1 leaves exactly one empty
    // column between the two.
    EXPECT_EQ(h.tex_r + 1, i.tex_l);
    EXPECT_EQ(1, i.tex_b);

    f.require_char('(');   // taller than the capitals: H rises by the difference
    const OGL_char_info p = f.chars.at('(');
    // The checks that follow show growth only if the bracket really is taller than H, so the test
    // stops here if the face says otherwise.
    ASSERT_GT(cell_h(p), cell_h(h));
    EXPECT_EQ(1, p.tex_b);
    EXPECT_EQ(1 + cell_h(p), f.tex_height);
    expect_atlas_invariants(f);
}

// Places the packing position by hand so that one cell ends exactly at the right edge and the next
// would pass it by a single texel. The glyph widths come from the reference face, because they are
// needed before the cache has rendered the glyphs.
TEST_F(GlyphCache, ACellEndingAtTheEdgeStaysOnItsShelfAndOneTexelMoreStartsTheNext)
{
    ft_reference ref(k_sans, 10.5f);
    const int wide_h = ref.render('H').width, wide_e = ref.render('E').width;
    OGL_font f(3);
    f.clear(k_sans, 10.5f, 1.0f);
    const int W = f.tex_width;
    f.require_char('I');
    // pack_x is the left column of the next cell, so this makes tex_r equal W. As tex_r is
    // exclusive, the last column used is W - 1 and the glyph still fits.
    f.pack_x = W - wide_h;
    f.require_char('H');
    const OGL_char_info h = f.chars.at('H');
    EXPECT_EQ(W, h.tex_r);
    EXPECT_EQ(1, h.tex_b);
    // A shelf is as high as its tallest cell, and the next shelf starts above that.
    const int shelf = std::max(cell_h(h), cell_h(f.chars.at('I')));

    // One texel further right, the last column of E would be W, which does not exist.
    f.pack_x = W - wide_e + 1;
    f.require_char('E');
    const OGL_char_info e = f.chars.at('E');
    EXPECT_EQ(1, e.tex_l);
    // Row 0, then the first shelf, then one blank row. With a shelf of 8 rows, rows 1 to 8 are
    // taken, row 9 stays empty and the new cell starts at 10.
    EXPECT_EQ(1 + shelf + 1, e.tex_b);
    EXPECT_EQ(e.tex_t, f.tex_height);
    expect_atlas_invariants(f);
}

// The width is the product of size, scale and a factor for the range (10, 64 or 200 for ranges 0,
// 1 and 2), taken up to a power of two and held between 64 and 1024. For example 13 x 2 x 10 = 260
// gives 512, and 1.5 x 64 = 96 gives 128.
TEST_F(GlyphCache, AtlasWidthFollowsSizeScaleAndRange)
{
    struct width_case {
        float size, scale;
        int range, width;
    };
    const width_case cases[] = {
        {10.5f, 1, 2, 1024},   // n = 2100
        {13, 1, 0, 256},       // n = 130
        {13, 2, 0, 512},
        {1, 1, 1, 64},         // exactly 64
        {1.5f, 1, 1, 128},     // 96
        {0.2f, 1, 0, 64},      // n = 2 gives 2, raised
        {0.005f, 1, 2, 64},    // n <= 1
        {100, 1, 0, 1024},     // lowered
        {1, 1, 3, 256},        // other ranges count as 200
        {1, 1, -1, 256},
    };
    for (const width_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " pt x " << c.scale << " range " << c.range);
        EXPECT_EQ(c.width, OGL_font::atlas_width(c.size, c.scale, c.range));
    }
}

// The range decides both which ASCII characters clear renders at once and how wide the atlas is.
// At 13 points the widths come from 130, 832 and 2600. Ranges outside 0 to 2 render nothing ahead
// but still get the widest atlas.
TEST_F(GlyphCache, CharRangeChoosesWhatIsRenderedAhead)
{
    struct range_case {
        int range;
        size_t count;
        int width;
    };
    // at 13 points: 10 digits and 32 punctuation marks; 95 printable
    const range_case cases[] = {{0, 42, 256}, {1, 95, 1024}, {2, 95, 1024}, {3, 0, 1024}, {7, 0, 1024}};
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.range);
        OGL_font f(c.range);
        f.clear(k_sans, 13, 1);
        EXPECT_EQ(c.width, f.tex_width);
        EXPECT_EQ(c.count, f.chars.size());
        for (const auto& [code, info] : f.chars) {
            EXPECT_LT(code, 127u);
            // The space is printable but not punctuation, so range 0 leaves it out while ranges 1
            // and 2 contain it.
            EXPECT_TRUE(c.range == 0 ? (std::isdigit(int(code)) || std::ispunct(int(code))) : std::isprint(int(code)))
                << code;
        }
        expect_atlas_invariants(f);
    }
}

// The ends of the table stay put, so blank texels remain blank and full coverage remains full,
// while values between are mostly raised: 64 becomes 84 and 128 becomes 146.
TEST_F(GlyphCache, CoverageTableLightensMidTones)
{
    const std::pair<int, int> entries[] = {{0, 0}, {1, 3}, {64, 84}, {128, 146}, {192, 203}, {254, 254}, {255, 255}};
    for (auto [in, out] : entries) EXPECT_EQ(out, OGL_font::s_font_gamma[in]) << in;
}

// Compares each cached glyph with an independent rendering: advance, face, glyph index, cell size,
// offsets and finally each byte. The reference is opened at size times scale, so 8 points at scale
// 2 is compared with 16 pixels.
TEST_F(GlyphCache, GlyphsAgreeWithFreeTypesOwnRendering)
{
    struct face_case {
        const char* file;
        float size, scale;
        std::vector<unsigned> codes;
    };
    std::vector<unsigned> ascii;
    for (unsigned c = 32; c < 127; ++c) ascii.push_back(c);
    const face_case cases[] = {
        {k_sans, 10.5f, 1, ascii},
        {k_bold, 10.5f, 1, ascii},
        {k_sans, 8, 2, {'A', 'g', 0xE9, 0x416}},   // 16 pixels; e acute, Cyrillic Zhe
        {k_japanese, 10.5f, 1, {0x65E5, 0x672C, 0x8A9E, 0x3042}},
    };
    for (const face_case& fc : cases) {
        SCOPED_TRACE(testing::Message() << fc.file << " " << fc.size << " x " << fc.scale);
        ft_reference ref(fc.file, fc.size * fc.scale);
        OGL_font f(3);
        f.clear(fc.file, fc.size, fc.scale);
        for (unsigned code : fc.codes) {
            SCOPED_TRACE(code);
            const ft_reference::glyph g = ref.render(code);
            // The advance is in pixels of the scaled face and is not divided by the scale, unlike
            // the line metrics.
            EXPECT_EQ(g.advance, f.require_char(code));
            const OGL_char_info& c = f.chars.at(code);
            EXPECT_EQ(0, c.error);
            EXPECT_EQ(f.faces[0]->face, c.face);
            EXPECT_EQ(FT_Get_Char_Index(ref.face, code), c.glyph_index);
            // These two checks stop the test on failure, because the loops below index the
            // reference rows with the same width and height.
            ASSERT_EQ(g.width, cell_w(c));
            ASSERT_EQ(g.rows, cell_h(c));
            EXPECT_EQ(float(g.left), c.off_x);
            // The offset is that of the bottom edge from the baseline: a glyph with top 6 and 8
            // rows has off_y -2.
            EXPECT_EQ(float(g.top - g.rows), c.off_y);
            // bottom row first, through the coverage table
            int wrong = 0;
            // The atlas is stored bottom row first and the reference top row first, so with 8 rows
            // the atlas row y = 0 is compared with reference row 7.
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x)
                    wrong += atlas_byte(f, c.tex_l + x, c.tex_b + y) !=
                             OGL_font::s_font_gamma[g.top_first[size_t(g.rows - 1 - y) * g.width + x]];
            EXPECT_EQ(0, wrong);
        }
        expect_atlas_invariants(f);
    }
}

// One letter is rendered under each effect and its cell is compared with the plain glyph of the
// same size. Solid and blur keep one byte per texel; shiny and outline need a second channel,
// which takes 2 bytes with red-green textures and 4 without.
TEST_F(GlyphCache, EffectsShapeTheCellsAndTheBytesPerTexel)
{
    ft_reference ref(k_sans, 12);
    const ft_reference::glyph g = ref.render('H');
    struct fx_case {
        font_fx_type fx;
        float ratio;
        int texture_rg, bytes, grow;   // grow: texels added on each side (-1: more than 0)
    };
    const fx_case cases[] = {
        {fx_solid, 0, 1, 1, 0}, {fx_shiny, 0.2f, 1, 2, 0},   {fx_shiny, 0.2f, 0, 4, 0},
        {fx_blur, 0.1f, 1, 1, 3}, {fx_outline, 0.1f, 1, 2, -1}, {fx_outline, 0.1f, 0, 4, -1},
    };
    for (const fx_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.fx << " red-green " << c.texture_rg);
        // Set before the font is built and cleared, since the bytes per texel depend on it.
        glExt.texture_rg = c.texture_rg;
        OGL_font f(3);
        f.clear(k_sans, c.fx, c.ratio, 0, 12, 1);
        EXPECT_EQ(c.bytes, f.bytes_per_texel());
        f.require_char('H');
        const OGL_char_info& h = f.chars.at('H');
        if (c.grow >= 0) {
            // The effect adds the same margin on both sides, so a grow of 3 makes the cell 6
            // texels wider and moves its left edge 3 to the left.
            EXPECT_EQ(g.width + 2 * c.grow, cell_w(h));
            EXPECT_EQ(g.rows + 2 * c.grow, cell_h(h));
            EXPECT_EQ(float(g.left - c.grow), h.off_x);
        } else {   // the stroke reaches past the glyph on every side
            // More than one extra texel in each direction, since a stroke that reaches past both
            // sides adds at least two.
            EXPECT_GT(cell_w(h), g.width + 1);
            EXPECT_GT(cell_h(h), g.rows + 1);
            EXPECT_LT(h.off_x, float(g.left));
            int outline = 0;
            for (int y = h.tex_b; y < h.tex_t; ++y)
                for (int x = h.tex_l; x < h.tex_r; ++x) outline += atlas_byte(f, x, y, 1) != 0;
            // Some second-channel bytes must be set; a cell that was merely enlarged would pass
            // the size checks above.
            EXPECT_GT(outline, 0);
        }
        // Slant is 0 and scale is 1 here, so the padding comes down to pad_h alone.
        EXPECT_EQ(float(f.fx.pad_h), f.get_fx_padding_h());
        expect_atlas_invariants(f);
    }
}

// ---------------------------------------------------------------------------
// the cache

TEST_F(GlyphCache, TabIsNotCachedAndAMissingCodePointIsNotRetriedAfterAFallback)
{
    OGL_font f(2);
    f.clear(k_sans, 10.5f, 1.0f);
    const size_t ahead = f.chars.size();
    EXPECT_EQ(95u, ahead);
    // The tab returns no advance and leaves no entry, which the unchanged size of the map
    // confirms.
    EXPECT_EQ(0.0f, f.require_char(9));
    EXPECT_EQ(ahead, f.chars.size());

    // DejaVu has no kana
    EXPECT_EQ(0.0f, f.require_char(0x3042));
    const OGL_char_info missing = f.chars.at(0x3042);
    // A missing code point does get an entry, with error 17, no face and an empty cell. That entry
    // answers later requests without another search through the faces.
    EXPECT_EQ(17, missing.error);
    EXPECT_EQ(nullptr, missing.face);
    EXPECT_EQ(0, missing.tex_r);

    f.add_face(k_japanese, 10.5f);
    ASSERT_EQ(2u, f.faces.size());
    // Adding a face does not drop the entries already made, so a fallback has to be added before
    // the first request for the characters it is meant to supply.
    EXPECT_EQ(0.0f, f.require_char(0x3042));
    EXPECT_EQ(17, f.chars.at(0x3042).error);

    // a code point first asked for now comes from the fallback
    EXPECT_GT(f.require_char(0x65E5), 0.0f);
    const OGL_char_info sun = f.chars.at(0x65E5);
    EXPECT_EQ(0, sun.error);
    EXPECT_EQ(f.faces[1]->face, sun.face);
    EXPECT_GT(cell_w(sun), 5);
    // ASCII was rendered before the fallback existed
    for (unsigned c = 32; c < 127; ++c) EXPECT_EQ(f.faces[0]->face, f.chars.at(c).face) << c;
    expect_atlas_invariants(f);
}

// Without a call to clear the font has no face to search. The request still returns 0 and leaves
// an entry, and does not fail.
TEST_F(GlyphCache, NoFaceAtAllCachesEverythingAsMissing)
{
    OGL_font f(3);
    EXPECT_EQ(0.0f, f.require_char('A'));
    EXPECT_EQ(17, f.chars.at('A').error);
}

// get_kerning_pair needs both glyphs in the cache with the same face. On success it adds the
// kerning to *x; otherwise it returns false and leaves *x as it was, which is why x starts at 3
// and not 0.
TEST_F(GlyphCache, KerningOnlyBetweenCachedGlyphsOfOneFace)
{
    OGL_font f(3);
    f.clear(k_sans, 20, 1);
    f.add_face(k_japanese, 20);
    float x = 3;
    EXPECT_FALSE(f.get_kerning_pair('A', 'V', &x)) << "nothing is loaded to kern";
    EXPECT_EQ(3.0f, x);
    f.require_char('A');
    f.require_char('V');
    ft_reference ref(k_sans, 20);
    FT_Vector k{};
    // FreeType gives the kerning in 26.6 fixed point, hence the division by 64 below.
    FT_Get_Kerning(ref.face, FT_Get_Char_Index(ref.face, 'A'), FT_Get_Char_Index(ref.face, 'V'), FT_KERNING_DEFAULT,
                   &k);
    EXPECT_TRUE(f.get_kerning_pair('A', 'V', &x));
    EXPECT_EQ(3.0f + float(k.x) / 64.0f, x);

    f.require_char(0x65E5);   // from the other face
    x = 3;
    EXPECT_FALSE(f.get_kerning_pair('A', 0x65E5, &x));
    // This is 0x13042, which neither face has, so its entry has no face to compare with that of
    // 'A'.
    f.require_char(0x3042 + 0x10000);   // missing everywhere
    EXPECT_FALSE(f.get_kerning_pair('A', 0x13042, &x));
    EXPECT_EQ(3.0f, x);
}

// ---------------------------------------------------------------------------
// metrics and languages

TEST_F(GlyphCache, MetricsWithoutAFace)
{
    OGL_font f(2);
    // -1 stands for "no face" in all three line metrics.
    EXPECT_EQ(-1.0f, f.get_line_height());
    EXPECT_EQ(-1.0f, f.get_line_ascent());
    EXPECT_EQ(-1.0f, f.get_line_descent());
    // Without a face the result is the middle of the box rounded up, so 5 stays 5 and 5.5 becomes
    // 6. The -1 ascent does not enter into it.
    EXPECT_EQ(5.0f, f.aligned_y_for_box(0, 10));
    EXPECT_EQ(6.0f, f.aligned_y_for_box(0, 11));
    EXPECT_EQ(0.0f, f.get_minimum_height_for_aligned_text());
    f.slant = 0.25f;
    // The slant does multiply the -1 metrics: -1 * 0.25 with no effect padding gives -0.25.
    EXPECT_EQ(-0.25f, f.get_fx_padding_h());
}

// Metrics come from the face opened at size times scale and are divided by the scale again, so
// callers work in interface units. The second face is added to show that a fallback does not
// change them.
TEST_F(GlyphCache, MetricsAreThePrimaryFacesInInterfaceUnits)
{
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        ft_reference ref(k_sans, 10.5f * scale);
        const FT_Size_Metrics& m = ref.face->size->metrics;
        OGL_font f(3);
        f.clear(k_sans, fx_outline, 0.1f, 0.2f, 10.5f, scale);
        f.add_face(k_japanese, 10.5f);
        // FreeType's values are 26.6 fixed point, and its descender is negative below the
        // baseline; the font reports the descent as a positive distance.
        const float ascent = float(m.ascender) / 64.0f / scale, descent = -float(m.descender) / 64.0f / scale;
        EXPECT_EQ(float(m.height) / 64.0f / scale, f.get_line_height());
        EXPECT_EQ(ascent, f.get_line_ascent());
        EXPECT_EQ(descent, f.get_line_descent());
        EXPECT_EQ(std::ceil(ascent + descent) + std::ceil(descent), f.get_minimum_height_for_aligned_text());
        // Slanted text leans by the larger of ascent and descent times the slant, and the effect's
        // own padding is converted from pixels to interface units.
        EXPECT_FLOAT_EQ(std::max(ascent, descent) * 0.2f + float(f.fx.pad_h) / scale, f.get_fx_padding_h());
        EXPECT_EQ(float(f.fx.pad_v) / scale, f.get_fx_padding_v());
        // the baseline lands on the pixel grid within a pixel of the centred one
        for (float top : {10.0f, 13.0f, 20.5f}) {
            // The result is the centred baseline rounded up to a whole device pixel. With an
            // ascent of 10 and a top of 13 the centre gives 1.5, which becomes 2 at scale 1 but
            // stays 1.5 at scale 2, where half units are whole pixels.
            const float y = f.aligned_y_for_box(0, top), centred = top / 2 - ascent / 2;
            EXPECT_GE(y, centred);
            EXPECT_LT(y, centred + 1 / scale);
            EXPECT_EQ(y * scale, std::round(y * scale));
        }
    }
}

// Two fonts of the same face and size differ only in the language set when they were cleared. The
// Russian one must come out roughly a tenth narrower over Cyrillic and Latin letters together,
// with unchanged line metrics, so that layouts keep their heights.
TEST_F(GlyphCache, RussianCondensesGlyphsButKeepsTheMetrics)
{
    // "Установка Halden"
    const std::vector<unsigned> text = {0x423, 0x441, 0x442, 0x430, 0x43D, 0x43E, 0x432, 0x43A, 0x430,
                                        ' ',   'H',   'a',   'l',   'd',   'e',   'n'};
    OGL_font english(3), russian(3);
    english.clear(k_sans, 10.5f, 1.0f);
    system_info_writable.language = 3;
    russian.clear(k_sans, 10.5f, 1.0f);
    // Set back before any glyph is rendered, as range 3 renders nothing ahead. The narrower
    // advances below therefore show that clear fixes the condensing for the font, and a later
    // language change does not undo it.
    system_info_writable.language = 0;
    const float ratio = advance_of(russian, text) / advance_of(english, text);
    EXPECT_GT(ratio, 0.85f);
    EXPECT_LT(ratio, 0.95f);
    EXPECT_EQ(english.get_line_height(), russian.get_line_height());
    EXPECT_EQ(english.get_line_ascent(), russian.get_line_ascent());
    EXPECT_EQ(english.get_line_descent(), russian.get_line_descent());
}

// ---------------------------------------------------------------------------
// bookkeeping and limits

TEST_F(GlyphCache, TexMemCountsTheAtlasRowsOfEveryFont)
{
    // The counter is shared by the fonts of the whole process, so the test measures differences
    // from its value at the start. It counts atlas rows, not bytes.
    const float before = g_font_tex_mem.value;
    {
        OGL_font f(2);
        f.clear(k_sans, 10.5f, 1.0f);
        // With no rows at all, the equalities below would hold without showing anything.
        ASSERT_GT(f.tex_height, 0);
        EXPECT_EQ(before + float(f.tex_height), g_font_tex_mem.value);
        f.require_char(0x416);   // may add rows
        EXPECT_EQ(before + float(f.tex_height), g_font_tex_mem.value);
        // If the rows of the previous atlas were not taken off first, the counter would end up too
        // high by the old tex_height.
        f.clear(k_bold, 30, 1.0f);   // the old rows go, the new ones come
        EXPECT_EQ(before + float(f.tex_height), g_font_tex_mem.value);
        f.clear(k_sans, fx_solid, 0, 0, 30, 1.0f);
        EXPECT_EQ(before + float(f.tex_height), g_font_tex_mem.value);
    }
    // The font was destroyed at the end of the block, and its rows left the counter with it.
    EXPECT_EQ(before, g_font_tex_mem.value);
    EXPECT_STREQ("font/tex_mem", g_font_tex_mem.name);
    EXPECT_EQ(stat_type_total, g_font_tex_mem.kind);
}

// A size so large that wide glyphs pass W - 1 texels and a few shelves fill
// the atlas: both are refused as missing glyphs and nothing is written
// outside it (run under AddressSanitizer too).
TEST_F(GlyphCache, OverWideGlyphsAndAFullAtlasAreRefusedAsMissing)
{
    struct limit_case {
        int max_texture_size, rows;
    };
    // the scratch image's 16 MiB, then a driver with smaller textures
    const limit_case cases[] = {{0, 16384}, {4096, 4096}};
    for (const limit_case& lc : cases) {
        SCOPED_TRACE(lc.max_texture_size);
        // Set before the font is made, so the row limit applies to its atlas from the start. With
        // 0 the limit is 16 MiB / (1024 x 1 byte) = 16384 rows; with 4096 the driver's limit is
        // the smaller one.
        glExt.max_texture_size = lc.max_texture_size;
        // Without a fresh log the second case would also count the line written by the first.
        halden_log_stop();   // a fresh ring
        halden_log_start();
        OGL_font f(3);
        f.clear(k_sans, 1300, 1.0f);
        ASSERT_EQ(1024, f.tex_width);
        EXPECT_EQ(lc.rows, OGL_font::atlas_max_rows(1024, 1));

        // Even an empty shelf has only 1023 usable columns, since column 0 stays blank, so no
        // amount of height would make this glyph fit.
        EXPECT_EQ(0.0f, f.require_char('W'));   // about 1,200 texels wide
        EXPECT_EQ(17, f.chars.at('W').error);
        EXPECT_EQ(0, f.tex_height) << "a refused glyph takes no room";

        int refused_for_room = 0;
        // The widest letters M, W, m and w are left out, so that the refusals counted below are
        // about room and not about width.
        const std::string letters = "ABCDEFGHIJKLNOPQRSTUVXYZabcdefghijklnopqrstuvxyz0123456789";
        for (char ch : letters) {
            const int rows_before = f.tex_height;
            // A refusal must leave the packing position as it was. If it moved on, smaller glyphs
            // that still fit would lose their place.
            const auto shelf_before = std::make_tuple(f.pack_x, f.pack_y, f.pack_row_height);
            f.require_char(unsigned(ch));
            const OGL_char_info& c = f.chars.at(unsigned(ch));
            if (c.error) {
                EXPECT_EQ(17, c.error);
                EXPECT_EQ(rows_before, f.tex_height);
                EXPECT_EQ(shelf_before, std::make_tuple(f.pack_x, f.pack_y, f.pack_row_height));
                ++refused_for_room;
            }
        }
        EXPECT_GT(refused_for_room, 0) << "the atlas never filled";
        EXPECT_LE(f.tex_height, lc.rows);
        expect_atlas_invariants(f);
        // Several glyphs may be refused for room, but the message is written for the first of them
        // alone.
        EXPECT_EQ(1, log_lines_with("font atlas full")) << "once per atlas";
    }
}

// ---------------------------------------------------------------------------
// the texture and GL

TEST_F(GlyphCacheGl, AtlasGoesUpWholeWhenItsSizeChangesAndOnlyTheNewCellsOtherwise)
{
    struct upload_case {
        font_fx_type fx;
        int texture_rg;
        // Kept as decimal text because it is compared with the recorder's call strings. The same
        // value appears twice in the expected call, as the internal format and as the pixel
        // format.
        const char* format;   // as glTexImage2D is given it
    };
    const upload_case cases[] = {{fx_solid, 1, "6406"}, {fx_outline, 1, "33319"}, {fx_shiny, 0, "6408"}};
    for (const upload_case& uc : cases) {
        SCOPED_TRACE(uc.format);
        rc.gl.clear();
        glExt.texture_rg = uc.texture_rg;
        OGL_font f(2);
        f.clear(k_sans, uc.fx, 0.1f, 0, 10.5f, 1.0f);
        EXPECT_EQ(0, rc.gl.count("glTexImage2D")) << "the pixels lead, the texture lags";
        f.sync_tex();
        // H is the number of rows the atlas uses and R the number the texture has. R may be
        // larger, so that new shelves can be added without making another texture.
        const int W = f.tex_width, H = f.tex_height, B = f.bytes_per_texel(), R = f.texture_rows();
        ASSERT_GE(R, H);
        ASSERT_EQ(1, rc.gl.count("glTexImage2D"));
        const std::string want = "glTexImage2D(3553, 0, " + std::string(uc.format) + ", " + std::to_string(W) + ", " +
                                 std::to_string(R) + ", 0, " + uc.format + ", 5121, ptr)";
        EXPECT_EQ(want, rc.gl.calls_to("glTexImage2D").back());
        ASSERT_NE(nullptr, f.tex);
        EXPECT_EQ("fontmgr", f.tex->name);
        EXPECT_EQ(0, std::memcmp(scratch_array, f.pixels.get(), size_t(W) * R * B));
        for (size_t i = size_t(W) * H * B; i < size_t(W) * R * B; ++i)
            ASSERT_EQ(0, scratch_array[i]) << "the rows of the room beyond the atlas go up blank";
        EXPECT_EQ(f.tex, tman.fetch_ref(f.tex->ref));
        // Counts the occupied slots of the texture table, so a texture left behind when the font
        // makes a new one would show up as a second.
        auto live = [] { return std::count_if(tman.texes.begin(), tman.texes.end(), [](TEX_obj* t) { return t; }); };
        EXPECT_EQ(1, live());

        // Neither a second sync nor a request for a character rendered ahead leaves anything to
        // upload.
        f.sync_tex();
        f.require_char('A');   // cached: nothing changes
        f.sync_tex();
        EXPECT_EQ(1, rc.gl.count("glTexImage2D"));
        EXPECT_EQ(0, rc.gl.count("glTexSubImage2D"));

        // a new glyph on the rows the texture has: its cell alone, read
        // from inside the atlas's rows
        TEX_obj* const first = f.tex;
        f.require_char(0x416);
        // The partial upload below can be exact only if the glyph added no rows, so the test stops
        // here if it did.
        ASSERT_EQ(H, f.tex_height) << "the glyph was meant to fit the first shelf";
        const OGL_char_info& zhe = f.chars.at(0x416);
        f.sync_tex();
        EXPECT_EQ(1, rc.gl.count("glTexImage2D"));
        // The same texture object is kept, since only part of its contents changed.
        EXPECT_EQ(first, f.tex);
        EXPECT_EQ((std::vector<std::string>{"glTexSubImage2D(3553, 0, " + std::to_string(zhe.tex_l) + ", " +
                                            std::to_string(zhe.tex_b) + ", " + std::to_string(zhe.tex_r - zhe.tex_l) +
                                            ", " + std::to_string(zhe.tex_t - zhe.tex_b) + ", " + uc.format +
                                            ", 5121, ptr)"}),
                  rc.gl.calls_to("glTexSubImage2D"));
        EXPECT_EQ((std::vector<std::string>{gl_call("glPixelStorei", GL_UNPACK_ROW_LENGTH, W),
                                            gl_call("glPixelStorei", GL_UNPACK_ROW_LENGTH, 0)}),
                  rc.gl.calls_to("glPixelStorei"))
            << "rows W texels apart, and the default back for every other upload";

        // glyphs that need more rows than the room has: a new texture of the new room
        unsigned c = 0x100;
        // Keeps asking for new code points until the room grows. The limit on c ends the loop if
        // that never happens, and the check after it then reports the failure. Code points the
        // face lacks take no space.
        for (; f.texture_rows() == R && c < 0x2000; ++c) f.require_char(c);
        ASSERT_NE(R, f.texture_rows());
        f.sync_tex();
        EXPECT_EQ(2, rc.gl.count("glTexImage2D"));
        EXPECT_EQ(1, live()) << "the old texture is released";
        EXPECT_EQ(f.tex, tman.fetch_ref(f.tex->ref));
        EXPECT_EQ(f.texture_rows(), f.tex->dy_tot);

        // a new shelf inside the room: its cells alone
        const int rows = f.tex_height, room = f.texture_rows();
        // Stops at the first glyph that opens another shelf, so the cells to upload can lie on two
        // shelves.
        for (; f.tex_height == rows && c < 0x2000; ++c) f.require_char(c);
        ASSERT_NE(rows, f.tex_height);
        ASSERT_EQ(room, f.texture_rows()) << "the room doubled: the next shelf fits it";
        rc.gl.clear();
        f.sync_tex();
        EXPECT_EQ(0, rc.gl.count("glTexImage2D"));
        // One call covers the cells added since the last sync, however many glyphs the loop
        // needed.
        EXPECT_EQ(1, rc.gl.count("glTexSubImage2D"));
        rc.gl.clear();

        // after a clear the texture's other texels are stale even at the same
        // size: the whole atlas goes up again
        f.clear(k_sans, uc.fx, 0.1f, 0, 10.5f, 1.0f);
        f.sync_tex();
        ASSERT_EQ(1, rc.gl.count("glTexImage2D"));
        EXPECT_EQ(0, std::memcmp(scratch_array, f.pixels.get(), size_t(W) * R * B));
        EXPECT_EQ(0, rc.gl.count("glTexSubImage2D"));
    }
}

TEST_F(GlyphCacheGl, SetUpDrawsWithTheFontProgramAndBracketsShareIt)
{
    OGL_font solid(2), outlined(2);
    solid.clear(k_sans, 10.5f, 1.0f);
    outlined.clear(k_sans, fx_outline, 0.1f, 0, 10.5f, 1.0f);
    // Both depth flags start on, so that the zeros expected below show that the set-up turned them
    // off.
    rc.ctx.ctx.depth_write_enabled = 1;
    rc.ctx.ctx.depth_test_enabled = 1;

    // The two colours are 74 and 75, followed by the alpha. The last argument is 0 here, which
    // turns the depth test off; the bracket further down passes 1 and the test stays on.
    solid.setup_ogl(74, 75, 0.99f, 0);
    ASSERT_NE(nullptr, OGL_font::s_data());
    EXPECT_NE(nullptr, OGL_font::s_data()->cur) << "the stream is open";
    EXPECT_EQ(1, rc.ctx.ctx.blend_enabled);
    EXPECT_EQ(0, rc.ctx.ctx.depth_test_enabled);
    EXPECT_EQ(0, rc.ctx.ctx.depth_write_enabled);
    // The alpha of 0.99 arrives as 1, while the 0.5 given further down is kept as it is.
    EXPECT_EQ((std::vector<float>{1, 0.5f, 0, 1}), std::vector<float>(rc.ctx.ctx.cur_color, rc.ctx.ctx.cur_color + 4));
    EXPECT_EQ(gl_call("glVertexAttrib4f", 9, 0.0f, 0.0f, 0.0f, 0.0f), rc.gl.calls_to("glVertexAttrib4f").back())
        << "one channel: no second colour";
    EXPECT_EQ(0, rc.gl.count("glBlendFunc"));
    // one glyph quad, as the range drawing writes them
    solid.sync_tex();
    // The texture has to be bound before the stream closes, because the draw itself is issued from
    // clean_ogl.
    solid.tex->bind(0);
    float* q = OGL_font::s_data()->cur;
    // Four corners of four floats each: position x, y and then texture coordinates u, v. The write
    // position and quad_count have to be advanced together, by 16 floats for one quad.
    const float quad[16] = {0, 0, 0, 0, 0, 10, 0, 1, 10, 10, 1, 1, 10, 0, 1, 0};
    std::copy(quad, quad + 16, q);
    OGL_font::s_data()->cur += 16;
    OGL_font::s_data()->quad_count = 1;
    solid.clean_ogl();
    EXPECT_EQ(nullptr, OGL_font::s_data()->cur);
    ASSERT_EQ(1u, rc.gl.draws().size());
    const gl_draw& d = rc.gl.draws().back();
    // One quad is drawn as two triangles, hence six indices.
    EXPECT_EQ(6u, d.indices.size());
    EXPECT_EQ(OGL_font::font_shader()->get_gl_id(0), d.program) << "BORDER 0";
    EXPECT_EQ(solid.tex->gl_name.load(), d.textures_2d[0]);
    EXPECT_TRUE(d.blend);

    // two channels: the second colour keeps the caller's alpha; blending
    // is premultiplied until the stream closes
    rc.gl.clear();
    outlined.begin_multi_draw_range(74, 75, 0.5f, 1);
    // An inner begin raises multi_depth but changes no state: the colour, alpha and depth test
    // checked below are still those of the outer call.
    outlined.begin_multi_draw_range(12, 12, 1.0f, 0);   // ignored inside the bracket
    EXPECT_EQ(2, outlined.multi_depth);
    EXPECT_EQ(1, rc.ctx.ctx.depth_test_enabled);
    float c75[3];
    col_resolve(75, c75);
    // The colour is that of 75, but its alpha is the 0.5 passed to the bracket and not one of its
    // own.
    EXPECT_EQ(gl_call("glVertexAttrib4f", 9, c75[0], c75[1], c75[2], 0.5f), rc.gl.calls_to("glVertexAttrib4f").back());
    EXPECT_EQ((std::vector<std::string>{gl_call("glBlendFunc", GL_ONE, GL_ONE_MINUS_SRC_ALPHA)}),
              rc.gl.calls_to("glBlendFunc"));
    EXPECT_EQ(0.5f, rc.ctx.ctx.cur_color[3]);
    EXPECT_NE(0u, OGL_font::font_shader()->get_gl_id(1)) << "BORDER 1 bound";
    outlined.end_multi_draw_range();
    EXPECT_NE(nullptr, OGL_font::s_data()->cur) << "still open after one end of two";
    // The inner end must not touch the blending, since text may still follow in the outer bracket.
    EXPECT_EQ(1u, rc.gl.calls_to("glBlendFunc").size());
    outlined.end_multi_draw_range();
    EXPECT_EQ(nullptr, OGL_font::s_data()->cur);
    EXPECT_EQ(gl_call("glBlendFunc", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), rc.gl.calls_to("glBlendFunc").back());
    EXPECT_EQ(0, outlined.multi_depth);

    // the single-colour bracket: the second colour is the first, so none
    outlined.begin_multi_draw_range(74, 1.0f, 0);
    EXPECT_EQ(gl_call("glVertexAttrib4f", 9, 0.0f, 0.0f, 0.0f, 0.0f), rc.gl.calls_to("glVertexAttrib4f").back());
    outlined.end_multi_draw_range();
}

// Outlined text blends premultiplied for its own draws only: the blend mode
// set before it is what GL has after it, so setting that mode again, which
// the cache skips, leaves blending right.
TEST_F(GlyphCacheGl, OutlinedTextLeavesTheBlendModeThatWasSet)
{
    struct mode_case {
        const char* name;
        ogl_blend_func mode;
        bool glow;
        // In the order source, destination, source alpha, destination alpha, so that a mode with
        // separate alpha factors is compared in full.
        std::array<GLenum, 4> want;   // source, destination, source alpha, destination alpha
    };
    const mode_case cases[] = {
        {"normal", ogl_blend_normal, false, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {"alpha", ogl_blend_alpha, false, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
        {"alpha glow", ogl_blend_alpha, true, {GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE}},
    };
    OGL_font outlined(2);
    outlined.clear(k_sans, fx_outline, 0.1f, 0, 10.5f, 1.0f);
    const auto* text = reinterpret_cast<const unsigned char*>("Halden");
    for (const mode_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Another mode is set first, so that the call on the next line is a real change and
        // reaches GL.
        OGL_set_blend_func(c.mode == ogl_blend_normal ? ogl_blend_alpha : ogl_blend_normal);
        OGL_set_blend_func(c.mode);
        // Glow changes the GL factors without going through OGL_set_blend_func, so the text has to
        // put back these factors and not those that belong to the mode.
        if (c.glow) rc.ctx.ctx.glow_colors_fn();
        outlined.begin_multi_draw_range(74, 75, 1.0f, 0);
        // The range is given by two pointers, the second one past the end: text + 6 covers the six
        // letters.
        outlined.draw_range(74, 75, 10, 10, text, text + 6, 0, 9999, just_left, 1.0f);
        outlined.end_multi_draw_range();
        // This asks for the mode that is already set and is skipped, so it would not repair
        // factors the text had left behind.
        OGL_set_blend_func(c.mode);
        const gl_fake_state& st = rc.gl.state;
        EXPECT_EQ(c.want, (std::array<GLenum, 4>{st.blend_src, st.blend_dst, st.blend_src_alpha, st.blend_dst_alpha}));
        ASSERT_FALSE(rc.gl.draws().empty());
        // The draw recorded its own blend state, which shows that the factors were switched for
        // the glyphs and not just left alone throughout.
        EXPECT_EQ(GLenum(GL_ONE), rc.gl.draws().back().blend_src) << "the glyphs themselves draw premultiplied";
    }
}

// ---------------------------------------------------------------------------
// unusable face files

TEST_F(GlyphCache, UnusableFaceFilesStopTheProgramWithTheirAlert)
{
    temp_dir dir;
    // Long enough to be read without trouble, but not a font, so it gets past the file check and
    // fails in FreeType. The empty file already counts as one that could not be read.
    write_file(dir / "garbage.ttf", std::string(4096, 'x'));
    write_file(dir / "empty.ttf", "");
    struct alert_case {
        std::string path;
        const char* line;
    };
    const alert_case cases[] = {
        {dir / "none.ttf", "(We could not open the file and read its contents.)"},
        {dir / "empty.ttf", "(We could not open the file and read its contents.)"},
        {"RESOURCE:no_such_face.ttf", "(We could not open the file and read its contents.)"},
        {dir / "garbage.ttf", "(Free-type could not process the .ttf file.)"},
    };
    for (const alert_case& c : cases) {
        SCOPED_TRACE(c.path);
        // The alert ends the process, so each case runs in a child, and the test reads its exit
        // status and output.
        const child_result r = run_in_child([&] {
            OGL_font f(2);
            f.clear(c.path, 10.5f, 1.0f);
            // Reached only if clear returns, so the absence of this text below shows that the
            // program stopped inside it.
            std::printf("went on\n");
        });
        EXPECT_EQ(1, r.status) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("Error: unable to make font from file")) << r.out;
        // The alert must name the path as the caller gave it, including the RESOURCE: prefix.
        EXPECT_NE(std::string::npos, r.out.find(c.path)) << r.out;
        EXPECT_NE(std::string::npos, r.out.find(c.line)) << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("went on")) << r.out;
    }
}
