// OGL_font: faces, the glyph cache and its atlas, the atlas texture, the
// line metrics and the GL set-up of text quads.
// [SECTION] shared state
// [SECTION] faces
// [SECTION] the font's life
// [SECTION] the glyph cache
// [SECTION] metrics
// [SECTION] the atlas texture and GL set-up
// [SECTION] text ranges
#include "OGL_font.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_immediate.h"
#include "OGL_quad_stream.h"
#include "OGL_shader_conditional.h"
#include "OGL_state.h"
#include "OGL_utf8.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "UTL_memory.h"
#include "UTL_resource.h"
#include "UTL_stat.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "colr.h"
#include "tman.h"
#include "wins.h"
#include "xmap.h"

#include FT_GLYPH_H
#include FT_STROKER_H
#include FT_BITMAP_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------
// [SECTION] shared state

UTL_stat g_font_tex_mem("font/tex_mem", stat_type_total, 0.0f);

// Stays null until library_ready() succeeds. Every face, bitmap conversion and stroker in this
// code is made from this one handle.
FT_Library OGL_font::sLibrary = nullptr;
// Maps 8-bit coverage to the value stored in the atlas. It is filled by a static initialiser
// below, so it holds zeros until this file's statics have run.
unsigned char OGL_font::s_font_gamma[256];

namespace {

// Made on first use, so they go at exit before the program registry they
// belong to.
std::unique_ptr<OGL_shader_conditional>& shader_slot()
{
    static std::unique_ptr<OGL_shader_conditional> font_shader;
    return font_shader;
}

std::unique_ptr<OGL_quad_stream>& stream_slot()
{
    static std::unique_ptr<OGL_quad_stream> s_data;
    return s_data;
}

// FreeType's "invalid character code": what a code point no face maps gets.
constexpr int k_err_missing = 17;
constexpr int k_lang_russian = 3;
// Texture options of the atlas by bytes a texel: alpha, red-green, RGBA;
// each with edge clamping, no mipmaps, linear filtering, full resolution
// and no complaint about sides that are not powers of two.
constexpr tex_filter_type k_flags_atlas = tex_res_full | tex_no_pow2_warning_a | tex_clamp | tex_prefer_png;
constexpr tex_filter_type k_flags_alpha = k_flags_atlas | tex_alpha;          // 0x220C03
constexpr tex_filter_type k_flags_rg = k_flags_atlas | tex_red_green;         // 0x220C0A
constexpr tex_filter_type k_flags_rgba = k_flags_atlas | tex_rgba;            // 0x220C02

// These values index k_uniforms, so both lists must keep the same order. setup_ogl passes them as
// uniform numbers.
enum font_uniform { u_mvp_matrix = 0, u_tex = 1 };
const char* const k_uniforms[] = {"u_mvp_matrix", "u_tex", nullptr};
// setup_ogl picks a variant by passing one value for the named entry: 1 when the font's effect has
// two channels, else 0.
const OGL_conditional_t k_flags[] = {{"BORDER", 2}, {nullptr, 0}};

// The 0.8 exponent lifts partial coverage and leaves the ends alone: 64 becomes 84, 128 becomes
// 146, while 0 stays 0 and 255 stays 255. Thin antialiased edges therefore come out heavier than
// FreeType renders them.
const struct font_gamma_init {
    font_gamma_init()
    {
        OGL_font::s_font_gamma[0] = 0;
        for (int i = 1; i < 256; ++i)
            OGL_font::s_font_gamma[i] = static_cast<unsigned char>(std::pow(float(i) / 255.0f, 0.8f) * 255.0f);
    }
} s_font_gamma_init;

// An empty third line skips the translator and is passed on as an empty string. The callers in
// load() put the face back to its empty state first, so the object is consistent whatever the
// alert does.
void fatal(const char* title, const std::string& path, const char* line3)
{
    ZAZOVO_ALERT(UTL_translate_string(title), path, line3[0] ? UTL_translate_string(line3) : std::string(), "",
                 ZAZOVO_alert_stop);
}

// The library on first use; a failure is fatal.
bool library_ready()
{
    if (OGL_font::sLibrary) return true;
    if (FT_Init_FreeType(&OGL_font::sLibrary) == 0) return true;
    // Put back to null so that a later call tries again instead of taking a failed handle for a
    // usable one.
    OGL_font::sLibrary = nullptr;
    ZAZOVO_ALERT(UTL_translate_string("Unable to initialize freetype."), "", "", "", ZAZOVO_alert_stop);
    return false;
}

// A glyph image released on every path.
struct glyph_holder {
    // FreeType calls that replace the image write the new handle here, so the destructor frees
    // whichever image is current.
    FT_Glyph glyph = nullptr;
    ~glyph_holder()
    {
        if (glyph) FT_Done_Glyph(glyph);
    }
};

// A rendered glyph image as 8-bit coverage, bottom row first, rows `width`
// bytes apart, through the coverage table: what the effects take.
struct flipped_bitmap {
    std::vector<unsigned char> bytes;
    FT_Bitmap bitmap{};
    int bounds[4] = {};   // x0, y0, x1, y1 from the pen, y up
};

// Row t from the top of a bitmap of either flow.
const unsigned char* top_row(const FT_Bitmap& b, int t)
{
    return b.pitch >= 0 ? b.buffer + size_t(t) * size_t(b.pitch)
                        : b.buffer + size_t(int(b.rows) - 1 - t) * size_t(-b.pitch);
}

// Bottom row first through the coverage table, into out (w x h bytes).
// Embedded strikes may be 1, 2 or 4 bits a pixel, or colour: those go
// through FreeType's conversion to 8 bits first.
bool flip_coverage(const FT_Bitmap& src, unsigned char* out)
{
    const int w = int(src.width), h = int(src.rows);
    // The plain antialiased case needs no conversion. Reading from h - 1 down to 0 while writing
    // upwards does the flip.
    if (src.pixel_mode == FT_PIXEL_MODE_GRAY && src.num_grays == 256) {
        for (int i = 0; i < h; ++i) {
            const unsigned char* row = top_row(src, h - 1 - i);
            for (int j = 0; j < w; ++j) out[size_t(i) * w + j] = OGL_font::s_font_gamma[row[j]];
        }
        return true;
    }
    FT_Bitmap conv;
    FT_Bitmap_Init(&conv);
    // The converted size is checked because the loops below index both images with w and h.
    const bool ok = FT_Bitmap_Convert(OGL_font::sLibrary, &src, &conv, 1) == 0 && int(conv.width) == w &&
                    int(conv.rows) == h;
    if (ok) {
        // Converted pixels run from 0 to grays - 1 and are stretched to 0..255 before the table
        // lookup. A 2-bit pixel of value 2 has 4 grays and gives 2 * 255 / 3 = 170; a set 1-bit
        // pixel gives 255. The lower bound of 2 keeps the divisor above zero.
        const int grays = src.pixel_mode == FT_PIXEL_MODE_BGRA ? 256 : std::max(2, int(conv.num_grays));
        for (int i = 0; i < h; ++i) {
            const unsigned char* row = top_row(conv, h - 1 - i);
            for (int j = 0; j < w; ++j)
                out[size_t(i) * w + j] = OGL_font::s_font_gamma[std::min(255, row[j] * 255 / (grays - 1))];
        }
    }
    // Reached on failure too, since a conversion that went wrong may still have left a buffer
    // behind.
    FT_Bitmap_Done(OGL_font::sLibrary, &conv);
    return ok;
}

// Keeps a rendered image flipped and mapped; left and top place its top-left
// texel from the pen.
FT_Error keep_flipped(const FT_Bitmap& bitmap, int left, int top, flipped_bitmap& out)
{
    const int w = int(bitmap.width), h = int(bitmap.rows);
    // An image without area, such as a space, is valid: the vector becomes empty, the flip is
    // skipped and the buffer pointer is null, but the bounds are still filled in.
    out.bytes.resize(size_t(w) * size_t(h));
    if (w > 0 && h > 0 && !flip_coverage(bitmap, out.bytes.data())) return FT_Err_Unimplemented_Feature;
    out.bitmap = FT_Bitmap{};
    out.bitmap.width = unsigned(w);
    out.bitmap.rows = unsigned(h);
    out.bitmap.pitch = w;
    // The bitmap borrows the vector's storage, so it is valid until the next glyph is kept in the
    // same flipped_bitmap.
    out.bitmap.buffer = out.bytes.empty() ? nullptr : out.bytes.data();
    out.bitmap.num_grays = 256;
    out.bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    out.bounds[0] = left;
    // FreeType's top is the distance from the baseline up to the first row, so the bottom edge is
    // top - h. A top of 10 with 12 rows gives -2: the glyph reaches two pixels below the baseline.
    out.bounds[1] = top - h;
    out.bounds[2] = left + w;
    out.bounds[3] = top;
    return 0;
}

// Renders the held glyph image in place and keeps it flipped and mapped.
FT_Error render_flipped(glyph_holder& g, flipped_bitmap& out)
{
    // The last argument lets FreeType destroy the source image and store the bitmap glyph in its
    // place. On an error the source stays in the holder, which still frees it.
    if (FT_Error e = FT_Glyph_To_Bitmap(&g.glyph, FT_RENDER_MODE_NORMAL, nullptr, 1)) return e;
    const auto* bg = reinterpret_cast<FT_BitmapGlyph>(g.glyph);
    return keep_flipped(bg->bitmap, bg->left, bg->top, out);
}

// Reused from glyph to glyph (fonts belong to one thread).
flipped_bitmap s_glyph_bits, s_stroke_bits;

// Looks at the first face alone, because the line metrics come from it; fallback faces supply
// glyphs but do not change line spacing.
bool face_loaded(const std::vector<std::unique_ptr<OGL_face_info>>& faces)
{
    return !faces.empty() && faces.front()->face;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] faces

OGL_face_info::OGL_face_info() = default;

OGL_face_info::~OGL_face_info()
{
    clear();
}

// Takes the font bytes from a resource or from a mapped file and opens a FreeType face on them.
// FreeType reads a memory face from those bytes for as long as it lives and makes no copy, so the
// mapping is kept in the member beside the face. Any failure leaves face null, which the glyph
// lookup skips.
void OGL_face_info::load(const std::string& path, float pixel_size, float slant)
{
    clear();   // the old face reads from the old mapping: both go together
    if (!library_ready()) return;
    const FT_Byte* bytes = nullptr;
    FT_Long size = 0;
    std::string name = path;
    if (UTL_path_is_resource(name)) {
        int n = 0;
        bytes = static_cast<const FT_Byte*>(UTL_resource_get_memory(name, n));
        size = n;
    } else {
        auto mapped = std::make_unique<xmap_class>(path);
        // A missing or empty file leaves bytes null here, and the temporary mapping goes at the
        // end of the block.
        if (mapped->begin && mapped->end > mapped->begin) {
            bytes = reinterpret_cast<const FT_Byte*>(mapped->begin);
            size = FT_Long(mapped->end - mapped->begin);
            file = std::move(mapped);
        }
    }
    if (!bytes) {
        fatal(UTL_TRANSLATABLE("Error: unable to make font from file"), path,
              UTL_TRANSLATABLE("(We could not open the file and read its contents.)"));
        return;
    }
    // No face exists on this path, so just the mapping has to go. The size failure below has a
    // live face and uses clear(), which releases both in the right order.
    if (FT_New_Memory_Face(OGL_font::sLibrary, bytes, size, 0, &face) != 0) {
        face = nullptr;
        file.reset();
        fatal(UTL_TRANSLATABLE("Error: unable to make font from file"), path,
              UTL_TRANSLATABLE("(Free-type could not process the .ttf file.)"));
        return;
    }
    // The size is in 26.6 fixed point and the resolution 72 dpi, where one point is one pixel:
    // 12.5 pixels are passed as 800.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(pixel_size * 64.0f), 72, 72) != 0) {
        clear();
        fatal(UTL_TRANSLATABLE("Error: unable to set char size for font"), path, "");
        return;
    }
    // A 16.16 matrix that FreeType applies to each glyph loaded from this face. 0xE666 is about
    // 0.9, so Russian text is narrowed to nine tenths of its width, advances included. The slant
    // shears x by height: 0.2 moves a point 10 pixels up by 2 pixels to the right.
    FT_Matrix m;
    m.xx = system_info->language == k_lang_russian ? 0xE666 : 0x10000;
    m.xy = FT_Fixed(slant * 65536.0f);
    m.yx = 0;
    m.yy = 0x10000;
    FT_Set_Transform(face, &m, nullptr);
    // The metrics are 26.6 pixels at the scaled size; the font's getters divide them by scale.
    // FreeType's descender is negative below the baseline, so the sign is turned to make descent a
    // positive distance.
    line_height = float(face->size->metrics.height) / 64.0f;
    descent = -float(face->size->metrics.descender) / 64.0f;
    ascent = float(face->size->metrics.ascender) / 64.0f;
}

// The face goes before the mapping because it still points into those bytes. It can be called
// again on an empty object.
void OGL_face_info::clear()
{
    if (face) FT_Done_Face(face);
    face = nullptr;
    if (file) file->close();
    file.reset();
}

// ---------------------------------------------------------------------------
// [SECTION] the font's life

OGL_font::OGL_font(char_range_t range) : char_range(range)
{
    chars.reserve(100);
}

OGL_font::~OGL_font()
{
    // The statistic adds up atlas rows over the fonts, not bytes, so each font takes back exactly
    // the rows it had added.
    g_font_tex_mem.value -= float(tex_height);
    if (tex) tex->release_kill();
}

// Guesses a width from the glyph size and the number of characters expected, then rounds up to a
// power of two between 64 and 1024. Size 12 at scale 1 gives 120 for digits and so 128, but 768
// for ASCII and so 1024.
int OGL_font::atlas_width(float size, float scale, char_range_t range)
{
    const float factor = range == char_range_digits ? 10.0f : range == char_range_ascii ? 64.0f : 200.0f;
    const int n = int(size * scale * factor);
    if (n <= 1) return 64;
    int w = 2;
    while (w < n && w < 1024) w *= 2;
    return std::clamp(w, 64, 1024);
}

// The atlas must fit the scratch image it is uploaded through as well as the driver's texture
// limit. While that limit is still 0, the scratch size alone decides.
int OGL_font::atlas_max_rows(int width, int bytes_per_texel)
{
    int rows = scratch_array_bytes / (width * bytes_per_texel);
    if (glExt.max_texture_size > 0) rows = std::min(rows, glExt.max_texture_size);
    return rows;
}

// Starts the font over with a new face, effect and size. All cached glyphs, pixels and fallback
// faces go, so add_face has to be called again afterwards. The old texture object stays until
// sync_tex replaces it.
void OGL_font::clear(const std::string& file, font_fx_type effect, float ratio, float slant_, float size_,
                     float scale_)
{
    size = size_;
    scale = scale_;
    if (!rel_assert(effect >= 0 && effect < fx_count)) effect = fx_solid;
    // The font works on its own copy of the effect, which is then configured for this size, so the
    // shared table entry is not changed by it.
    fx = g_font_fx[effect];
    fx.configure_for_ratio(&fx, ratio, int(size * scale));
    slant = slant_;
    library_ready();
    // Must come before tex_height is zeroed, or the old rows would stay in the statistic.
    g_font_tex_mem.value -= float(tex_height);

    tex_width = atlas_width(size, scale, char_range);
    tex_height = 0;
    tex_dirty = 0;
    tex_changed = {};
    // Forces the next upload to make a new texture, even if the new atlas happens to have the old
    // one's size.
    tex_changed.whole = true;
    // Cached entries point at faces, so they are dropped together with them.
    chars.clear();
    pixels.reset();
    pixel_rows = 0;
    faces.clear();
    // Packing starts at 1, which leaves an empty column on the left and an empty row below, so
    // that linear filtering at a cell's edge finds blank texels.
    pack_x = pack_y = 1;
    pack_row_height = 0;
    // Two-channel effects need two bytes a texel where red-green textures exist and fall back to
    // four elsewhere. This is fixed before any glyph is placed, because row limits and addresses
    // depend on it.
    tex_bytes = fx.two_channel ? (glExt.texture_rg ? 2 : 4) : 1;
    full_logged = false;

    faces.push_back(std::make_unique<OGL_face_info>());
    faces.back()->load(file, size * scale, slant);

    // Ahead of use, in one upload: the fallback faces come later and take
    // no part in this.
    if (char_range < char_range_digits || char_range > char_range_full) return;
    // The digits range takes digits and punctuation but neither letters nor the space; the other
    // ranges take each printable character up to 126. Anything else is rasterised when first asked
    // for.
    for (int c = 0; c <= 126; ++c) {
        const bool wanted = char_range == char_range_digits ? (std::isdigit(c) || std::ispunct(c)) : std::isprint(c);
        if (wanted) require_char(unsigned(c));
    }
}

void OGL_font::clear(const std::string& file, float size_, float scale_)
{
    clear(file, fx_solid, 0.0f, 0.0f, size_, scale_);
}

// Faces are asked in the order they were added. Codes already cached keep their entries, missing
// ones included, so a fallback face should be added before its characters are measured or drawn.
void OGL_font::add_face(const std::string& file, float size_)
{
    faces.push_back(std::make_unique<OGL_face_info>());
    faces.back()->load(file, size_ * scale, slant);
}

// ---------------------------------------------------------------------------
// [SECTION] the glyph cache

float OGL_font::cache_missing(unsigned code, int error)
{
    OGL_char_info& c = chars[code];
    c = OGL_char_info{};
    c.error = error;
    return 0.0f;
}

// Packs cells on shelves from left to right. The new position is worked out in locals and stored
// once it is known to fit, so a refused glyph leaves the shelf as it was and a smaller one may
// still get in. The caller moves pack_x on after writing the cell.
bool OGL_font::place_cell(int w, int h, int& x, int& y)
{
    const int width = tex_width;
    if (w > width - 1) return false;   // no shelf can hold it
    int px = pack_x, py = pack_y, row = pack_row_height;
    // A cell may end exactly at the right edge. With width 128 and pack_x 100, a cell 28 wide
    // stays; one 29 wide starts a new shelf, one blank row above the tallest cell of this one.
    if (px + w > width) {
        px = 1;
        py += row + 1;
        row = 0;
    }
    row = std::max(row, h);
    const int rows = atlas_max_rows(width, tex_bytes);
    if (int64_t(py) + row > rows) {
        // Logged once per clear(), because each further glyph that does not fit would come through
        // here again.
        if (!full_logged) {
            full_logged = true;
            halden_log_write(halden_log_warn, "TXT",
                             "font atlas full: %d x %d texels of %d bytes each reach the %d-row limit; "
                             "further glyphs of this %.1f-point font are not drawn",
                             width, tex_height, tex_bytes, rows, double(size));
        }
        return false;
    }
    pack_x = px;
    pack_y = py;
    pack_row_height = row;
    if (py + row > tex_height) grow_rows(py + row);
    x = px;
    y = py;
    return true;
}

// Keeps two heights: tex_height counts the rows in use and pixel_rows the rows allocated. With 20
// allocated and 23 needed, 40 are allocated, or fewer if the limit is lower. The pixels may move,
// so no pointer into them may be held across this call.
void OGL_font::grow_rows(int rows)
{
    const size_t row_bytes = size_t(tex_width) * size_t(tex_bytes);
    const size_t old_bytes = row_bytes * size_t(tex_height);
    if (rows > pixel_rows) {
        // A shelf grows the atlas a row or two at a time: room for twice the
        // rows saves copying the whole atlas into fresh memory each time.
        const int room = std::max(rows, std::min(2 * pixel_rows, atlas_max_rows(tex_width, tex_bytes)));
        auto* grown = static_cast<unsigned char*>(malloc_retry(row_bytes * size_t(room)));
        if (pixels) std::memcpy(grown, pixels.get(), old_bytes);
        // the texture holds every row of the room, blank ones included
        std::memset(grown + old_bytes, 0, row_bytes * size_t(room) - old_bytes);
        pixels.reset(grown);
        pixel_rows = room;
    }
    std::memset(pixels.get() + old_bytes, 0, row_bytes * size_t(rows) - old_bytes);
    g_font_tex_mem.value += float(rows - tex_height);
    tex_height = rows;
}

// Returns the advance in atlas pixels, which callers divide by scale. A new character is looked
// up, rendered, stroked if the effect asks for it, placed and composited; the upload waits for
// sync_tex. A tab has no width and gets no entry.
float OGL_font::require_char(unsigned code)
{
    if (code == 9) return 0.0f;
    if (auto it = chars.find(code); it != chars.end()) return it->second.advance;

    FT_Face from = nullptr;
    FT_UInt index = 0;
    int last_error = 0;
    for (const auto& f : faces) {
        if (!f->face) continue;
        index = FT_Get_Char_Index(f->face, code);
        if (index == 0) continue;
        if (const FT_Error e = FT_Load_Glyph(f->face, index, FT_LOAD_TARGET_LIGHT)) {
            // Kept so that a glyph which exists but cannot be loaded is recorded with FreeType's
            // own error, not as a missing one.
            last_error = e;
            continue;
        }
        from = f->face;
        break;
    }
    if (!from) return cache_missing(code, last_error ? last_error : k_err_missing);

    const FT_GlyphSlot slot = from->glyph;
    const float advance = float(slot->advance.x) / 64.0f;
    // The stroke needs the outline, which rendering the slot replaces.
    glyph_holder outline;
    const bool has_outline = fx.stroke_ratio > 0 && FT_Get_Glyph(slot, &outline.glyph) == 0;
    // Rendered in the slot: no copy of the outline, no second bitmap.
    if (const FT_Error e = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) return cache_missing(code, e);
    flipped_bitmap& glyph = s_glyph_bits;
    if (const FT_Error e = keep_flipped(slot->bitmap, slot->bitmap_left, slot->bitmap_top, glyph))
        return cache_missing(code, e);

    // A glyph whose outline cannot be stroked is still drawn, without it.
    flipped_bitmap& stroke = s_stroke_bits;
    bool stroked = false;
    if (has_outline) {
        FT_Stroker stroker = nullptr;
        // The radius is in 26.6 fixed point: 20 pixels with a ratio of 0.05 give 64, a stroke
        // reaching one pixel out from the outline. Stroking replaces the held outline, which is
        // then rendered like any glyph.
        if (FT_Stroker_New(sLibrary, &stroker) == 0) {
            FT_Stroker_Set(stroker, FT_Fixed(size * scale * 64.0f * fx.stroke_ratio), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            stroked = FT_Glyph_Stroke(&outline.glyph, stroker, 1) == 0 && render_flipped(outline, stroke) == 0;
            FT_Stroker_Done(stroker);
        }
    }

    int cell[4];
    // The cell is the box the effect asks for around glyph and stroke, measured from the pen. It
    // can be larger than the glyph, so the compositor below is given each image's offset within
    // it.
    fx.compute_bounds(&fx, glyph.bounds, stroked ? stroke.bounds : nullptr, cell);
    const int w = cell[2] - cell[0], h = cell[3] - cell[1];
    int x = 0, y = 0;
    // A glyph refused for lack of room is cached as missing and not tried again until the font is
    // cleared.
    if (w < 0 || h < 0 || !place_cell(w, h, x, y)) return cache_missing(code, k_err_missing);

    OGL_char_info& c = chars[code];
    c.glyph_index = index;
    c.face = from;
    c.tex_l = x;
    c.tex_b = y;
    c.tex_r = x + w;
    c.tex_t = y + h;
    // The distance from the pen to the cell's lower left corner, effect padding included;
    // draw_char adds it to the pen position.
    c.off_x = float(cell[0]);
    c.off_y = float(cell[1]);
    c.advance = advance;
    c.error = 0;

    const int b = tex_bytes;
    // Taken after place_cell, which may have moved the pixels. With 2 bytes a texel and width 128,
    // cell (3, 5) starts at byte 6 + 1280 = 1286.
    unsigned char* dst = pixels.get() + size_t(b) * size_t(x) + size_t(b) * size_t(tex_width) * size_t(y);
    fx.composite_bitmap(&fx, &glyph.bitmap, glyph.bounds[0] - cell[0], glyph.bounds[1] - cell[1],
                        stroked ? &stroke.bitmap : nullptr, stroked ? stroke.bounds[0] - cell[0] : 0,
                        stroked ? stroke.bounds[1] - cell[1] : 0, dst, b, b * tex_width, w, h);
    tex_dirty = 1;
    tex_changed.add(x, y, w, h);
    // The extra texel keeps neighbours apart, so that linear filtering does not pick up the next
    // glyph's edge.
    pack_x += w + 1;
    return advance;
}

// Adds the kerning to *x in atlas pixels and leaves it alone when it returns false. Both
// characters must already be cached and come from the same face, since glyph indices mean nothing
// across faces.
bool OGL_font::get_kerning_pair(unsigned left, unsigned right, float* x) const
{
    const auto l = chars.find(left), r = chars.find(right);
    if (l == chars.end() || r == chars.end() || !l->second.face || l->second.face != r->second.face) return false;
    FT_Vector k;
    if (FT_Get_Kerning(l->second.face, l->second.glyph_index, r->second.glyph_index, FT_KERNING_DEFAULT, &k) != 0)
        return false;
    *x += float(k.x) / 64.0f;
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] metrics

float OGL_font::get_line_height() const
{
    return face_loaded(faces) ? faces.front()->line_height / scale : -1.0f;
}

float OGL_font::get_line_ascent() const
{
    return face_loaded(faces) ? faces.front()->ascent / scale : -1.0f;
}

float OGL_font::get_line_descent() const
{
    return face_loaded(faces) ? faces.front()->descent / scale : -1.0f;
}

float OGL_font::get_fx_padding_h() const
{
    // Slanted glyphs lean out sideways by slant times their height, so the larger of ascent and
    // descent sets the extra room beside the effect's own padding.
    const float reach = face_loaded(faces) ? std::max(get_line_ascent(), get_line_descent()) : -1.0f;
    return reach * slant + float(fx.pad_h) / scale;
}

float OGL_font::get_fx_padding_v() const
{
    return float(fx.pad_v) / scale;
}

// Centres the ascent in the box and rounds the baseline up to a whole atlas pixel. A box from 10
// to 30 with ascent 9 gives 15.5, which stays at scale 2 but becomes 16 at scale 1.
float OGL_font::aligned_y_for_box(float y1, float y2) const
{
    const float m = (y1 + y2) * 0.5f;
    if (!face_loaded(faces)) return std::ceil(m);
    const float p = 1.0f / scale;
    return std::ceil((m - 0.5f * get_line_ascent()) / p) * p;
}

float OGL_font::get_minimum_height_for_aligned_text() const
{
    if (!face_loaded(faces)) return 0.0f;
    // The descent is counted a second time to leave room for the baseline's rounding and
    // placement: ascent 9.4 and descent 2.3 give 12 + 3 = 15.
    return std::ceil(get_line_ascent() + get_line_descent()) + std::ceil(get_line_descent());
}

// ---------------------------------------------------------------------------
// [SECTION] the atlas texture and GL set-up

void OGL_font::dirty_rect::add(int x, int y, int w, int h)
{
    // An empty rectangle is replaced, not joined, or its unused corner would stretch the union.
    // The right and top edges are exclusive.
    if (x1 <= x0 || y1 <= y0) {
        x0 = x;
        y0 = y;
        x1 = x + w;
        y1 = y + h;
        return;
    }
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x + w);
    y1 = std::max(y1, y + h);
}

// Brings the texture up to date with the pixels and costs nothing when no glyph was added. It may
// replace the texture object, so callers bind after it, not before.
void OGL_font::sync_tex()
{
    if (!tex_dirty) return;
    tex_dirty = 0;
    const dirty_rect changed = tex_changed;
    tex_changed = {};
    // Cells never move, so while the texture holds an atlas of this size only
    // the new cells need to go up: a glyph costs its cell, not the atlas. The
    // texture has the rows the pixels have room for, which double, so a new
    // shelf seldom makes a new texture.
    if (!changed.whole && tex && tex->loaded.load() == 1 && tex->vram.load() > 0 && tex->gl_name.load() != 0 &&
        tex->dx_tot.load() == tex_width && tex->dy_tot.load() == pixel_rows && glExt.subtex_avail) {
        // Cells without area, such as a plain space, mark the atlas dirty but leave nothing to
        // send.
        if (changed.x1 <= changed.x0 || changed.y1 <= changed.y0) return;
        TEX_obj::bind_cached(GL_TEXTURE_2D, 0, tex->gl_name.load());
        // The changed rectangle lies inside rows of tex_width texels, so GL must be told the
        // stride. It is put back to 0 afterwards, because other uploads would otherwise read their
        // rows at this font's width.
        glExt.glPixelStorei(GL_UNPACK_ROW_LENGTH, tex_width);
        glExt.glTexSubImage2D(GL_TEXTURE_2D, 0, changed.x0, changed.y0, changed.x1 - changed.x0,
                              changed.y1 - changed.y0, tex->mode.load(), GL_UNSIGNED_BYTE,
                              pixels.get() + size_t(tex_bytes) * (size_t(changed.y0) * size_t(tex_width) +
                                                                  size_t(changed.x0)));
        glExt.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    if (!scratch_array) scratch_array = TEX_scratch_storage();
    // place_cell keeps W x H x B within the scratch image
    std::memcpy(scratch_array, pixels.get(), size_t(tex_width) * size_t(pixel_rows) * size_t(tex_bytes));
    // The full path goes through the shared scratch image and overwrites what it held, so its
    // recorded size is updated too.
    scratch_dx = tex_width;
    scratch_dy = pixel_rows;
    if (tex) tex->release_kill();
    const unsigned flags = tex_bytes == 1 ? k_flags_alpha : tex_bytes == 2 ? k_flags_rg : k_flags_rgba;
    tex = tman.load_texture_mem_obj(flags, scratch_array, tex_width, pixel_rows, 1, "fontmgr");
}

// Null until the first setup_ogl and again after forget_gl_objects; the same goes for the quad
// stream.
OGL_shader_conditional* OGL_font::font_shader()
{
    return shader_slot().get();
}

OGL_quad_stream* OGL_font::s_data()
{
    return stream_slot().get();
}

// Both objects are shared by the fonts, and setup_ogl makes them again on demand. It must not be
// called between a font's set-up and its clean-up.
void OGL_font::forget_gl_objects()
{
    stream_slot().reset();
    shader_slot().reset();
}

// Sets program, transforms, blending, depth, colours and the open quad stream for one run of text.
// clean_ogl must follow, to draw what the stream still holds and to put the blend function back.
void OGL_font::setup_ogl(int col, int col2, float alpha, int depth_test)
{
    auto& shader = shader_slot();
    if (!shader)
        shader = std::make_unique<OGL_shader_conditional>("font.glsl", nullptr, "font.glsl", k_uniforms, nullptr,
                                                          k_std_attr_names, k_flags, nullptr);
    const int border = fx.two_channel ? 1 : 0;
    const unsigned long long variant = shader->id_from_flags(&border);
    shader->bind(variant);
    // Set after the bind, since a uniform goes to the program in use.
    if (OGL_shader* program = shader->cache_from_id(variant)) program->set_uniform_1i(u_tex, 0);
    OGL_set_shader_transforms(shader.get(), variant, u_mvp_matrix, -1, -1, -1);

    OGL_context* ctx = OGL_current_ctx();
    OGL_set_cached_cap(ctx->blend_enabled, true, GL_BLEND);
    OGL_set_cached_cap(ctx->depth_test_enabled, depth_test != 0, GL_DEPTH_TEST);
    OGL_set_depth_write(false);

    float c[3];
    col_resolve(col, c);
    // Nearly opaque text is made fully opaque: 0.995 becomes 1, while 0.99 and below are kept.
    OGL_Color4f(c[0], c[1], c[2], double(alpha) > 0.99 ? 1.0f : alpha);
    // Attribute 9 carries the second colour as a constant for the whole run. It is set to zeros
    // when there is none, because GL would otherwise keep the value from an earlier run.
    if (col2 != col && fx.two_channel) {
        float c2[3];
        col_resolve(col2, c2);
        glExt.glVertexAttrib4f(9, c2[0], c2[1], c2[2], alpha);
    } else {
        glExt.glVertexAttrib4f(9, 0, 0, 0, 0);
    }

    auto& stream = stream_slot();
    if (!stream) stream = std::make_unique<OGL_quad_stream>();
    stream->begin();
    // the BORDER program writes premultiplied colour
    if (fx.two_channel) OGL_blend_premultiplied();
}

// Brackets several draws under one set-up and may be nested. The outermost call decides colour,
// alpha and depth test; the colours given to inner brackets and to draw_range inside them have no
// effect.
void OGL_font::begin_multi_draw_range(int col, int col2, float alpha, int depth_test)
{
    if (multi_depth++ == 0) setup_ogl(col, col2, alpha, depth_test);
}

void OGL_font::begin_multi_draw_range(int col, float alpha, int depth_test)
{
    begin_multi_draw_range(col, col, alpha, depth_test);
}

void OGL_font::end_multi_draw_range()
{
    // another end would leave the depth below 0 and the next bracket unset
    if (!rel_assert(multi_depth > 0)) return;
    if (--multi_depth == 0) clean_ogl();
}

// The stream is ended before the blend function is restored, so quads still waiting are drawn with
// the blending they were written for.
void OGL_font::clean_ogl()
{
    if (OGL_quad_stream* stream = s_data(); stream && stream->cur) stream->end();
    if (fx.two_channel) OGL_restore_blend_func();
}

// ---------------------------------------------------------------------------
// [SECTION] text ranges

float OGL_font::draw_char(unsigned code, float x, float y, OGL_quad_stream* stream)
{
    if (code == 9) return 0.0f;
    const auto it = chars.find(code);
    if (it == chars.end() || it->second.error) return 0.0f;
    const OGL_char_info& g = it->second;
    if (!stream || !stream->cur) return g.advance;   // no open stream: nothing can be written
    const float s = scale, W = float(tex_width), H = float(pixel_rows);   // the texture's rows
    // Offsets and cell sizes are atlas pixels and the pen is in caller units. At scale 2, an
    // offset of 3 moves the quad by 1.5 and a cell 20 wide covers 10.
    const float x0 = x + g.off_x / s, y0 = y + g.off_y / s;
    const float x1 = x0 + float(g.tex_r - g.tex_l) / s, y1 = y0 + float(g.tex_t - g.tex_b) / s;
    // The heights divide by the allocated rows, as the texture has that many; dividing by the rows
    // in use would stretch the glyphs.
    const float s0 = float(g.tex_l) / W, s1 = float(g.tex_r) / W, t0 = float(g.tex_b) / H, t1 = float(g.tex_t) / H;
    const float quad[16] = {x0, y0, s0, t0, x0, y1, s0, t1, x1, y1, s1, t1, x1, y0, s1, t0};
    std::memcpy(stream->cur, quad, sizeof quad);
    stream->cur += 16;
    if (++stream->quad_count == OGL_quad_stream::k_max_quads) stream->flush();
    return g.advance;
}

// Draws the text line by line: measure up to a break, sync the atlas, place the line, write its
// quads. Input and result are relative to the panel origin, which is added on entry and taken off
// the returned y. When wrapping, that y is the baseline for a following line.
float OGL_font::draw_range(int col, int col2, float x, float y, const unsigned char* begin, const unsigned char* end,
                           float fixed_advance, float wrap, just_t just, float alpha)
{
    using namespace OGL_utf8;
    if (begin == end) return y;
    if (!end) {
        if (!*begin) return y;
        end = begin + std::strlen(reinterpret_cast<const char*>(begin));
    }
    const float origin_y = wins.panel_y;
    const float X = x + wins.panel_x;
    float Y = y + origin_y;
    // Inside a multi-draw bracket the set-up is already done, and the bracket's end cleans up.
    const bool own_setup = multi_depth == 0;
    if (own_setup) setup_ogl(col, col2, alpha, 0);
    // A width of zero or less, or one of k_wrap_off and above, means no wrapping.
    const bool wrapping = wrap > 0 && wrap < k_wrap_off;
    const float p_px = 1.0f / scale;

    const unsigned char* s = begin;
    while (s < end) {
        // measure: stop at CR/LF, the end, or (wrapping) the first character that overflows
        float t = 0, u = 0;
        // q is the last space seen and u the width before it, which is where the line falls back
        // to on overflow. With 10-unit characters and wrap 45, "ab cd" overflows at d, so the line
        // is cut at the space with width 20 and "cd" comes next.
        const unsigned char* q = s;
        const unsigned char* p = s;
        bool overflow = false;
        while (p < end) {
            const unsigned c = decode(p, end);
            if (c == 13 || c == 10) break;
            if (c == 32) {
                q = p;
                u = t;
            }
            const float a = fixed_advance != 0 ? fixed_advance : require_char(c) / scale;
            if (wrapping && t + a > wrap) {
                overflow = true;
                break;
            }
            t += a;
            p = next(p, begin, end);
        }
        const unsigned char* e = p;
        float w = t;
        // A space at the very start is no use as a break, as the line would be empty; the cut then
        // falls before the character that overflowed.
        if (overflow && q != s) {
            e = q;
            w = u;
        }
        // Taking one character here guarantees progress; without it the loop would stay at the
        // same place for ever.
        if (e == s) {   // a CR/LF at the start, or a first character already too wide
            e = next(s, begin, end);
            w = 0;
        }

        // Measuring may just have added glyphs, so the upload has to come between measuring and
        // drawing. The bind follows because the texture may be a new one.
        sync_tex();
        if (tex) tex->bind(0);
        const float xs = just == just_center ? X - w / 2 : just == just_right ? X - w : X;
        // Pen and baseline are rounded down to whole atlas pixels, so the glyphs are not blurred
        // by filtering. At scale 2 the step is 0.5 and 10.7 becomes 10.5.
        float pen = std::floor(xs / p_px) * p_px;
        Y = std::floor(Y / p_px) * p_px;
        for (const unsigned char* c = s; c < e; c = next(c, begin, end)) {
            const float a = draw_char(decode(c, end), pen, Y, s_data()) / scale;
            pen += fixed_advance != 0 ? fixed_advance : a;
        }

        // Y grows upwards, so the next line lies lower. Without wrapping the baseline stays, and
        // text after a CR or LF starts again at the same x.
        if (wrapping) Y -= get_line_height();
        if (e >= end) break;
        if (*e == 13 || *e == 10) {
            s = next(e, begin, end);
        } else if (*e == 32) {
            // The spaces at a wrap are swallowed, so the next line does not start indented.
            s = e;
            while (s < end && *s == 32) ++s;
        } else {
            s = e;
        }
    }
    if (own_setup) clean_ogl();
    return Y - origin_y;
}

float OGL_font::draw_range(int col, float x, float y, const unsigned char* begin, const unsigned char* end,
                           float fixed_advance, float wrap, just_t just, float alpha)
{
    return draw_range(col, col, x, y, begin, end, fixed_advance, wrap, just, alpha);
}

// Returns the widest line in caller units. Sums are kept in atlas pixels and cut to whole ones per
// line: lines of 10.7 and 10.2 at scale 2 both count 10, giving 5. Just LF starts a new line here.
// Characters not seen before are rasterised on the way.
float OGL_font::measure_range(const unsigned char* begin, const unsigned char* end)
{
    using namespace OGL_utf8;
    if (!begin || !end || begin >= end) return 0.0f;
    // lines compare on whole pixels
    float widest = 0, line = 0;
    for (const unsigned char* p = begin; p < end; p = next(p, begin, end)) {
        const unsigned c = decode(p, end);
        if (c == 10) {
            widest = std::max(widest, std::trunc(line));
            line = 0;
        } else {
            line += require_char(c);
        }
    }
    return std::max(widest, std::trunc(line)) / scale;
}

float OGL_font::measure_string(const std::string& text)
{
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    return measure_range(b, b + text.size());
}

// Returns the end of the longest start of the text that fits the width, or end when all of it
// does. A width met exactly still fits. If the first character is already too wide the result is
// begin, so a looping caller must step on by itself.
const unsigned char* OGL_font::fit_forward(const unsigned char* begin, const unsigned char* end, float width,
                                           bool word_break)
{
    using namespace OGL_utf8;
    if (!begin || !end || begin >= end) return begin;
    const float limit = width * scale;
    float t = 0;
    const unsigned char* last_space = nullptr;
    const unsigned char* p = begin;
    for (;;) {
        const unsigned c = decode(p, end);
        if (c == 32) last_space = p;
        t += require_char(c);
        if (t > limit) break;
        p = next(p, begin, end);
        if (p >= end) return end;
    }
    // The break comes after the space, which stays with the first piece. With 10-pixel characters,
    // width 45 and scale 1, "ab cd" overflows at d and the result points at c.
    if (word_break && last_space) return last_space + 1;
    return p;
}

// Walks back from the end and returns where the longest fitting tail starts. With 10-pixel
// characters, width 25 and scale 1, "abcde" gives the position of d. The result is end when not
// even the last character fits.
const unsigned char* OGL_font::fit_reverse(const unsigned char* begin, const unsigned char* end, float width)
{
    using namespace OGL_utf8;
    if (!begin || !end || begin >= end) return begin;
    const float limit = width * scale;
    float t = 0;
    const unsigned char* p = end;
    while (p > begin) {
        const unsigned char* before = prev(p, begin);
        t += require_char(decode(before, end));
        if (t > limit) break;
        p = before;
    }
    return p;
}

// Counts how often fit_forward has to start again. It does not look for line breaks itself;
// get_line_count splits the text at those first. An empty text counts as one line.
int OGL_font::count_wrapped_lines(const unsigned char* begin, const unsigned char* end, float width)
{
    if (!begin || !end) return 0;
    if (begin == end) return 1;
    int lines = 1;
    const unsigned char* s = begin;
    for (;;) {
        const unsigned char* b = fit_forward(s, end, width, true);
        if (b >= end) return lines;
        ++lines;
        s = b == s ? s + 1 : b;   // nothing fitted: one byte on
        if (s >= end) return lines;
    }
}

// Splits at each CR or LF and adds up the wrapped lines of the pieces. Testing single bytes is
// enough, because these values do not occur inside a longer UTF-8 sequence.
int OGL_font::get_line_count(const unsigned char* begin, const unsigned char* end, float width)
{
    if (!begin || !end) return 0;
    if (begin == end) return 1;
    int lines = 0;
    const unsigned char* s = begin;
    for (const unsigned char* p = begin; p < end; ++p) {
        if (*p != 13 && *p != 10) continue;
        lines += count_wrapped_lines(s, p, width);   // an empty piece counts 1
        s = p + 1;
    }
    // A break at the very end adds no empty line: "a" with a trailing LF counts 1, while "a", two
    // LFs and "b" count 3.
    if (s < end) lines += count_wrapped_lines(s, end, width);
    return lines;
}
