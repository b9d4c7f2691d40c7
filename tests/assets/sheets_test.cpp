// The painted sheets, read back from the resource table, against the
// description they are painted from and the coordinates the drawing code
// cuts; and the faces the text code opens.
#include "UTL_resource.h"
#include "sheet_description.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A picture unpacked for the tests. Texel (s, t) starts at byte (t * width + s) * channels, with t
// counted upward; decode_png turns the rows over to make this hold. The accessors check no bounds,
// so callers keep s below width and t below height.
struct decoded {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> texels; // bottom row first, as the sheets are addressed
    std::vector<std::string> chunks;
    uint32_t gamma = 0;

    const uint8_t* at(int s, int t) const { return &texels[(size_t(t) * width + s) * channels]; }
    int alpha(int s, int t) const { return channels == 4 ? at(s, t)[3] : 255; }
    bool same(int s0, int t0, int s1, int t1) const { return std::memcmp(at(s0, t0), at(s1, t1), channels) == 0; }
};

struct memory_reader {
    const uint8_t* bytes;
    size_t size, pos;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<memory_reader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps back to the setjmp in decode_png, so a short file ends
    // there as a failed decode and the copy below is not reached.
    if (r->pos + n > r->size) png_error(png, "truncated");
    std::memcpy(out, r->bytes + r->pos, n);
    r->pos += n;
}

// Decodes an 8-bit RGB or RGBA PNG without any gamma handling, so the bytes
// are those the file holds; also lists its chunk types.
bool decode_png(const uint8_t* bytes, size_t size, decoded& out)
{
    // This walk is separate from libpng's own and starts after the eight-byte signature. A chunk
    // is a big-endian length, a four-letter type, the data and a four-byte checksum, hence the
    // step of 12 plus the length: a 13-byte IHDR at 8 puts the next chunk at 33.
    for (size_t i = 8; i + 8 <= size;) {
        uint32_t n = (uint32_t(bytes[i]) << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3];
        std::string type(reinterpret_cast<const char*>(bytes + i + 4), 4);
        out.chunks.push_back(type);
        if (type == "gAMA" && i + 12 <= size)
            out.gamma = (uint32_t(bytes[i + 8]) << 24) | (bytes[i + 9] << 16) | (bytes[i + 10] << 8) | bytes[i + 11];
        i += 12 + size_t(n);
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    memory_reader reader{bytes, size, 0};
    bool ok = false;
    // An error raised by libpng while reading comes back here with a non-zero value and goes on to
    // the clean-up. ok is set after the pixels are read, so it is still false then.
    if (!setjmp(png_jmpbuf(png))) {
        png_set_read_fn(png, &reader, read_from_memory);
        png_read_info(png, info);
        out.width = int(png_get_image_width(png, info));
        out.height = int(png_get_image_height(png, info));
        out.channels = png_get_channels(png, info);
        // No conversions are asked for, so a palette, grey or 16-bit picture is refused here
        // instead of being expanded into bytes that the file does not hold.
        if (png_get_bit_depth(png, info) == 8 && (out.channels == 3 || out.channels == 4)) {
            out.texels.resize(size_t(out.width) * out.height * out.channels);
            // libpng writes each file row through its pointer in this table, so the pointers alone
            // turn the picture over: with a height of 4, file row 0 lands in row 3.
            std::vector<png_bytep> rows(out.height);
            for (int y = 0; y < out.height; ++y) // the file's first row is the top one
                rows[y] = &out.texels[size_t(out.height - 1 - y) * out.width * out.channels];
            png_read_image(png, rows.data());
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool decode_resource(const std::string& name, decoded& out)
{
    int size = 0;
    const void* bytes = UTL_resource_get_memory(name, size);
    return bytes && decode_png(static_cast<const uint8_t*>(bytes), size_t(size), out);
}

bool decode_file(const std::string& path, decoded& out)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !bytes.empty() && decode_png(bytes.data(), bytes.size(), out);
}

// A sprite that reaches past the top edge also covers the wrapped rows at
// the bottom of the sheet.
bool covers(const sheet_item& item, int height, int s, int t)
{
    // In a sheet 512 rows high, a sprite with t from 500 to 520 also takes rows 0 to 7, which the
    // second test sees as 512 to 519.
    return item.contains(s, t) || item.contains(s, t + height);
}

// The tests share one parsed description, filled once before the first of them runs and then just
// read, so none depends on what another did to it.
class Sheets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string error;
        ASSERT_TRUE(sheet_read_file(std::string(HALDEN_SOURCE_DIR) + "/resources/art/sheets.txt", book_, error))
            << error;
    }
    static const sheet_desc& sheet(const std::string& file)
    {
        const sheet_desc* found = book_.find(file);
        // An unknown name fails the test without ending it: the caller gets an empty sheet, so its
        // loops over the items do nothing.
        if (!found) ADD_FAILURE() << file << " is not described";
        static const sheet_desc none;
        return found ? *found : none;
    }
    static sheet_book book_;
};
sheet_book Sheets::book_;

TEST_F(Sheets, EveryPictureHasItsSizeAndGammaAndNoColourProfile)
{
    struct expected {
        std::string file;
        int width, height, channels;
    };
    std::vector<expected> want = {{"interface.png", 512, 512, 4},
                                  {"background.png", 1024, 1024, 3},
                                  {"map.png", 504, 756, 4},
                                  {"Resources/bitmaps/black.png", 4, 4, 4},
                                  {"Resources/bitmaps/white.png", 4, 4, 4}};
    for (const char* lang : {"English", "French", "German", "Russian", "Italian", "Spanish"})
        want.push_back({std::string("elements_") + lang + ".png", 1024, 128, 4});

    for (const expected& e : want) {
        SCOPED_TRACE(e.file);
        decoded png;
        // A name with a folder in it is a staged file, read from the build directory; a bare name
        // is looked up in the resource table.
        bool staged = e.file.find('/') != std::string::npos;
        ASSERT_TRUE(staged ? decode_file(std::string(HALDEN_BINARY_DIR) + "/" + e.file, png)
                           : decode_resource(e.file, png));
        EXPECT_EQ(e.width, png.width);
        EXPECT_EQ(e.height, png.height);
        EXPECT_EQ(e.channels, png.channels);
        EXPECT_EQ(45455u, png.gamma); // 1/2.2; without it the reader assumes 1/1.8
        // Under the PNG standard an sRGB or iCCP chunk takes precedence over gAMA, so its presence
        // could make a colour-managed reader ignore the value just checked.
        for (const char* banned : {"sRGB", "iCCP"})
            EXPECT_EQ(png.chunks.end(), std::find(png.chunks.begin(), png.chunks.end(), banned)) << banned;
    }

    decoded black, white;
    ASSERT_TRUE(decode_file(std::string(HALDEN_BINARY_DIR) + "/Resources/bitmaps/black.png", black));
    ASSERT_TRUE(decode_file(std::string(HALDEN_BINARY_DIR) + "/Resources/bitmaps/white.png", white));
    for (int t = 0; t < 4; ++t)
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(0, std::memcmp(black.at(s, t), "\x00\x00\x00\xff", 4));
            EXPECT_EQ(0, std::memcmp(white.at(s, t), "\xff\xff\xff\xff", 4));
        }
}

TEST_F(Sheets, ThemeTexelsCarryTheShippedColoursOutsideEverySprite)
{
    struct texel {
        int slot, s, t, r, g, b;
    };
    const texel theme[] = {{43, 319, 155, 68, 85, 105},   {44, 319, 147, 97, 97, 92},    {45, 319, 139, 23, 40, 60},
                           {46, 319, 131, 142, 143, 139}, {47, 319, 123, 255, 255, 255}, {49, 319, 115, 241, 241, 241},
                           {50, 319, 107, 23, 40, 60},    {51, 319, 99, 112, 118, 128},  {52, 319, 91, 49, 57, 71},
                           {54, 319, 83, 55, 60, 69},     {55, 319, 75, 51, 59, 71},     {56, 319, 67, 144, 226, 187},
                           {53, 395, 115, 226, 226, 226}};
    decoded png;
    ASSERT_TRUE(decode_resource("interface.png", png));
    const sheet_desc& desc = sheet("interface.png");
    for (const texel& x : theme) {
        SCOPED_TRACE("slot " + std::to_string(x.slot));
        const uint8_t* p = png.at(x.s, x.t);
        EXPECT_EQ(x.r, p[0]);
        EXPECT_EQ(x.g, p[1]);
        EXPECT_EQ(x.b, p[2]);
        EXPECT_EQ(255, p[3]);
        for (const sheet_item& item : desc.items)
            if (sheet_desc::is_sprite(item)) {
                // covers also looks at the wrapped rows, so a tall sprite that comes round to the
                // bottom of the sheet cannot take over a theme colour unnoticed.
                EXPECT_FALSE(covers(item, png.height, x.s, x.t)) << item.name;
            }
    }
}

TEST_F(Sheets, SpritesAreOpaqueInsideAndApart)
{
    for (const sheet_desc& desc : book_.sheets) {
        if (!desc.stage_folder.empty() || desc.file == "map.png" || desc.file == "background.png") continue;
        decoded png;
        ASSERT_TRUE(decode_resource(desc.file, png)) << desc.file;
        for (size_t i = 0; i < desc.items.size(); ++i) {
            const sheet_item& item = desc.items[i];
            if (!sheet_desc::is_sprite(item)) continue;
            SCOPED_TRACE(desc.file + " " + item.name);
            int opaque = 0;
            // A sprite may reach past the top of the sheet. Clipping at the height keeps alpha
            // within the decoded rows; the next test looks at the wrapped rest.
            for (int t = item.t0; t < std::min(item.t1, png.height); ++t)
                for (int s = item.s0; s < item.s1; ++s) opaque += png.alpha(s, t) == 255;
            EXPECT_GT(opaque, 0);
            if (item.has("fill")) { // art with a body is solid at its centre
                // The centre is that of the visible part: for t from 500 to 520 in 512 rows it is
                // row 506, not 510.
                EXPECT_EQ(255, png.alpha((item.s0 + item.s1) / 2, (item.t0 + std::min(item.t1, png.height)) / 2));
            }
            for (size_t j = i + 1; j < desc.items.size(); ++j) {
                const sheet_item& other = desc.items[j];
                if (!sheet_desc::is_sprite(other)) continue;
                // Upper bounds are exclusive, so sprites that share an edge are apart: one ending
                // at s1 = 10 does not overlap one starting at s0 = 10. A gap on either axis is
                // enough.
                bool apart = item.s1 <= other.s0 || other.s1 <= item.s0 || item.t1 <= other.t0 || other.t1 <= item.t0;
                EXPECT_TRUE(apart) << "overlaps " << other.name;
            }
        }
    }
}

TEST_F(Sheets, BarsReachingPastTheTopRepeatTheirTopRowInTheWrappedStrip)
{
    decoded png;
    ASSERT_TRUE(decode_resource("interface.png", png));
    // Counted because the loop would pass without checking anything if no sprite in the
    // description reached past the top.
    int wrapped = 0;
    for (const sheet_item& item : sheet("interface.png").items) {
        // With a height of 512 and a t1 of 520, rows 0 to 7 must equal row 511, so that a cut
        // running past the edge meets the same art when the coordinates wrap.
        if (item.t1 <= png.height) continue;
        SCOPED_TRACE(item.name);
        ++wrapped;
        for (int t = 0; t < item.t1 - png.height; ++t)
            for (int s = item.s0; s < item.s1; ++s) ASSERT_TRUE(png.same(s, t, s, png.height - 1)) << s << "," << t;
        EXPECT_GT(png.alpha((item.s0 + item.s1) / 2, 0), 0); // painted, not left empty
    }
    EXPECT_EQ(2, wrapped); // the menu bar and the window's inner bar, s 1 to 202
}

// Under linear filtering a slice edge is sampled from the texel it falls in and one neighbour. At
// 24.8 that is columns 24 and 25, whose centres are 24.5 and 25.5; at 24.2 it would be 23 and 24.
// Requiring all three columns to match covers both sides, so the blend gives the plain colour.
TEST_F(Sheets, FractionalSliceEdgesFallOnUniformArt)
{
    struct cut {
        const char* file;
        const char* sprite;
        double s0, s1, t0, t1; // inner slice edges
    };
    const cut cuts[] = {
        {"interface.png", "listbox", 24.8, 45.2, 309.4, 336.6},
        {"interface.png", "panel21", 127.7, 140.3, 327.6, 344.4},
        {"interface.png", "panel22", 455.4, 468.6, 25.2, 42.8},
        {"elements_English.png", "side_panel", 996.35, 1008.65, 14.3, 30.7},
    };
    for (const cut& c : cuts) {
        SCOPED_TRACE(c.sprite);
        decoded png;
        ASSERT_TRUE(decode_resource(c.file, png));
        const sheet_item* item = sheet(c.file).find(c.sprite);
        ASSERT_NE(nullptr, item);
        for (double edge : {c.s0, c.s1}) {
            int s = int(std::floor(edge));
            // t runs to t1 without clipping, so a sprite added to the table must end within the
            // sheet.
            for (int t = item->t0; t < item->t1; ++t)
                EXPECT_TRUE(png.same(s - 1, t, s, t) && png.same(s, t, s + 1, t)) << "s " << edge << " t " << t;
        }
        for (double edge : {c.t0, c.t1}) {
            int t = int(std::floor(edge));
            for (int s = item->s0; s < item->s1; ++s)
                EXPECT_TRUE(png.same(s, t - 1, s, t) && png.same(s, t, s, t + 1)) << "t " << edge << " s " << s;
        }
    }
}

// Left columns of the bottom-bar words per language (kinds 0 to 6, and the
// end of kind 6), as the installer's frame cuts them.
TEST_F(Sheets, EveryLabelLiesWithinItsColumnsInEveryBand)
{
    const char* languages[] = {"English", "French", "German", "Russian", "Italian", "Spanish"};
    // Indexed by kind, then by language in the order above. The eighth row is needed because a
    // kind ends where the next begins: English quit takes columns 0 to 55, go_back 56 to 144.
    const int cuts[8][6] = {{0, 0, 0, 0, 0, 0},
                            {56, 91, 96, 75, 54, 60},
                            {145, 172, 181, 144, 212, 156},
                            {246, 284, 256, 211, 312, 269},
                            {357, 430, 422, 346, 480, 421},
                            {489, 530, 512, 422, 673, 606},
                            {605, 874, 762, 501, 840, 789},
                            {691, 958, 859, 616, 921, 892}};
    // Kind 5 has columns but no label. The null entry keeps the numbering in step with the cuts,
    // and the loop then checks that no label strays into those columns.
    const char* kinds[] = {"quit", "go_back", "continue", "select_all", "select_none", nullptr, "options"};
    // The upper bounds are exclusive, so rows 22, 45 and 68 belong to no band.
    const int bands[3][2] = {{0, 22}, {23, 45}, {46, 68}}; // under the pointer, pressed, normal

    for (int lang = 0; lang < 6; ++lang) {
        std::string file = std::string("elements_") + languages[lang] + ".png";
        SCOPED_TRACE(file);
        const sheet_desc& desc = sheet(file);
        decoded png;
        ASSERT_TRUE(decode_resource(file, png));
        for (int kind = 0; kind < 7; ++kind) {
            int left = cuts[kind][lang], right = cuts[kind + 1][lang];
            if (!kinds[kind]) {
                for (const sheet_item& item : desc.items) {
                    bool apart = item.kind != "label" || item.s1 <= left || item.s0 >= right;
                    EXPECT_TRUE(apart) << item.name;
                }
                continue;
            }
            const sheet_item* label = desc.find(kinds[kind]);
            ASSERT_NE(nullptr, label) << kinds[kind];
            EXPECT_EQ(left, label->s0) << kinds[kind];
            EXPECT_EQ(right, label->s1) << kinds[kind];
            for (const auto& band : bands) {
                int ink = 0;
                for (int t = band[0]; t < band[1]; ++t)
                    for (int s = left; s < right; ++s) ink += png.alpha(s, t) == 255;
                EXPECT_GT(ink, 0) << kinds[kind] << " in rows " << band[0];
            }
        }
        // no ink in the bands outside the labels' columns, none between the bands
        const sheet_item* panel = desc.find("side_panel");
        ASSERT_NE(nullptr, panel);
        // Takes in rows 0 to 68, so also the three that belong to no band. Here even the faintest
        // alpha counts as ink, which catches soft edges spilling out of a label; the side panel's
        // rectangle is excused.
        for (int t = 0; t < 69; ++t)
            for (int s = 0; s < png.width; ++s) {
                if (png.alpha(s, t) == 0 || panel->contains(s, t)) continue;
                bool in_band = false, in_label = false;
                for (const auto& band : bands) in_band |= t >= band[0] && t < band[1];
                for (const sheet_item& item : desc.items)
                    in_label |= item.kind == "label" && s >= item.s0 && s < item.s1;
                ASSERT_TRUE(in_band && in_label) << "ink at " << s << "," << t;
            }
    }
}

// The three bands of the world map against the committed land mask, north
// at the top: the background in its two flat colours, the offered band gold
// land and blue sea, well apart from the background's, and the selected band
// blue sea and tinted land, both with a dark frame round every 14-texel cell
// (the top row's too), so that every cell shows whole against any land.
TEST_F(Sheets, WorldMapBandsFollowTheLandMask)
{
    std::ifstream in(std::string(HALDEN_SOURCE_DIR) + "/resources/art/land_mask.txt");
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '%') rows.push_back(line);
    ASSERT_EQ(252u, rows.size());
    decoded png;
    ASSERT_TRUE(decode_resource("map.png", png));
    auto rgb = [](const uint8_t* p) { return (p[0] << 16) | (p[1] << 8) | p[2]; };
    int land = 0;
    for (int y = 0; y < 252; ++y)
        for (int s = 0; s < 504; ++s) {
            ASSERT_EQ(504u, rows[251 - y].size());
            const bool is_land = rows[251 - y][s] == '#';
            // Each cell has its own border, so neighbours put two dark columns side by side: 13
            // closes the first cell and 14 opens the second. Row 251 leaves 13 on division by 14,
            // which frames the top row.
            const bool frame = s % 14 == 0 || s % 14 == 13 || y % 14 == 0 || y % 14 == 13;
            land += is_land;
            SCOPED_TRACE(std::to_string(s) + "," + std::to_string(y) + (is_land ? " land" : " sea"));
            ASSERT_EQ(is_land ? 0xe4e7eb : 0x868d96, rgb(png.at(s, y)));
            if (frame) {
                ASSERT_EQ(0x17325c, rgb(png.at(s, 252 + y)));
                ASSERT_EQ(0x17325c, rgb(png.at(s, 504 + y)));
                continue;
            }
            ASSERT_EQ(is_land ? 0xffeaa6 : 0xa9c1dc, rgb(png.at(s, 252 + y)));
            // an offered cell stands apart from the map around it
            const uint8_t *offered = png.at(s, 252 + y), *background = png.at(s, y);
            // Sums the differences of the three channels. For land, ffeaa6 against e4e7eb gives 27
            // + 3 + 69 = 99; for sea, a9c1dc against 868d96 gives 35 + 52 + 70 = 157. Both clear
            // the limit of 60.
            int apart = 0;
            for (int c = 0; c < 3; ++c) apart += std::abs(int(offered[c]) - int(background[c]));
            ASSERT_GE(apart, 60);
            // The selected band's land has several tints, so the relation between channels is
            // tested instead of an exact colour.
            const uint8_t* top = png.at(s, 504 + y);
            if (is_land) ASSERT_LE(top[2], top[1]);   // green, tan or ice, never sea blue
            else ASSERT_GT(top[2], top[0] + 40);
        }
    // about three tenths of the earth is land
    EXPECT_NEAR(0.3, land / (504.0 * 252.0), 0.06);
}

TEST(Faces, EmbeddedFacesOpenWithFreeTypeAndTheFallbackHasJapanese)
{
    FT_Library ft = nullptr;
    ASSERT_EQ(0, FT_Init_FreeType(&ft));
    struct face_case {
        const char* resource;
        // A null family marks the fallback face: its name is not checked, and it must have a
        // Japanese glyph instead.
        const char* family;
        bool bold;
    };
    const face_case faces[] = {
        {"DejaVuSans.ttf", "DejaVu Sans", false},
        {"DejaVuSansBold.ttf", "DejaVu Sans", true},
        {"TT_NewRodin-B.TTF", nullptr, false},
    };
    for (const face_case& f : faces) {
        SCOPED_TRACE(f.resource);
        int size = 0;
        const void* bytes = UTL_resource_get_memory(f.resource, size);
        ASSERT_NE(nullptr, bytes);
        FT_Face face = nullptr;
        // FreeType does not copy the block given to FT_New_Memory_Face, so the bytes must outlive
        // the face.
        ASSERT_EQ(0, FT_New_Memory_Face(ft, static_cast<const FT_Byte*>(bytes), size, 0, &face));
        if (f.family) {
            EXPECT_STREQ(f.family, face->family_name);
        }
        EXPECT_EQ(f.bold, (face->style_flags & FT_STYLE_FLAG_BOLD) != 0);
        EXPECT_NE(0u, FT_Get_Char_Index(face, 'A'));
        if (!f.family) {
            EXPECT_NE(0u, FT_Get_Char_Index(face, 0x65E5)); // 日
        }
        FT_Done_Face(face);
    }

    // the named on-disk fonts of the font table, next to the executable
    for (const char* name :
         {"tahomabd.ttf", "Oswald-Regular.otf", "Oswald-Light.otf", "Oswald-Bold.otf", "Roboto-Regular.ttf",
          "RobotoCondensed-Regular.ttf", "Roboto-Light.ttf", "Roboto-Bold.ttf", "Candal.ttf", "SM.ttf"}) {
        SCOPED_TRACE(name);
        std::string path = std::string(HALDEN_BINARY_DIR) + "/Resources/fonts/" + name;
        FT_Face face = nullptr;
        ASSERT_EQ(0, FT_New_Face(ft, path.c_str(), 0, &face));
        EXPECT_NE(0u, FT_Get_Char_Index(face, 'A'));
        FT_Done_Face(face);
    }
    FT_Done_FreeType(ft);
}

TEST(SheetDescription, FaultsNameTheirLine)
{
    const std::string head = "colour ink #313947\nsheet a.png 64 32 rgba\n";
    struct bad {
        const char* text;
        const char* says;
    };
    const bad cases[] = {
        {"bar b 0 0 65 10 fill=@ink", "line 3: the rectangle of 'b'"},
        {"bar b 10 0 5 10 fill=@ink", "line 3: the rectangle of 'b'"},
        {"bar b 0 0 8 8 fill=@paper", "line 3: the colour fill=@paper"},
        {"bar b 0 0 8 8 fill=#12345", "line 3: the colour fill=#12345"},
        {"bar b 0 0 8 8\nbar b 8 0 16 8", "line 4: the name 'b' is used twice"},
        {"bar b 0 0 8 x", "line 3: the texel bounds of 'b'"},
        {"bar b 0 0 8 8 text=\"open", "line 3: a quote is not closed"},
        {"use missing", "line 3: a use line names a group"},
        {"group g\nbar b 0 0 8 8", "the group 'g' has no end line"},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.text);
        sheet_book book;
        std::string error;
        EXPECT_FALSE(sheet_parse(head + c.text + "\n", book, error));
        // The text may stand anywhere in the message, so the wording around it can change. The
        // unclosed group is the one case that expects no line number.
        EXPECT_NE(std::string::npos, error.find(c.says)) << error;
    }

    // a group is copied where it is used; '#' followed by a blank is a comment
    sheet_book book;
    std::string error;
    // The group is defined inside the first sheet and used in both. One item in the first sheet
    // shows that the definition adds none itself; its t1 of 36 shows that the top, unlike the
    // right edge, may pass the sheet's bounds.
    ASSERT_TRUE(sheet_parse(head + "group g\nbar b 0 30 8 36 fill=@ink:#ffffff  # wraps\nend\nuse g\n"
                                   "sheet c.png 64 64 rgb to=Resources/bitmaps\nuse g\n",
                            book, error))
        << error;
    ASSERT_EQ(2u, book.sheets.size());
    EXPECT_EQ("Resources/bitmaps", book.sheets[1].stage_folder);
    ASSERT_EQ(1u, book.sheets[0].items.size());
    // The # of the colour is followed by a hex digit, not a blank, so it stays in the value while
    // the comment after it is dropped.
    EXPECT_EQ("@ink:#ffffff", book.sheets[0].items[0].get("fill"));
    EXPECT_EQ(36, book.sheets[0].items[0].t1);
}

} // namespace
