// OGL_font: one rasterised font of the interface. An ordered list of
// FreeType faces (the primary face, then fallbacks), a glyph cache that
// renders each code point once into one atlas held in memory and uploaded
// as one texture, a glyph effect (OGL_font_fx) and the GL set-up its text
// quads are drawn with. Fonts are made once and live for the whole run.
//
// Units: a font rasterises at size x scale pixels (points at 72 dpi, so a
// point is a pixel at scale 1). Glyph records, advances and the atlas are in
// those pixels; metrics and paddings are in interface units (pixels / scale).
//
// The atlas is W texels wide (a power of two, 64 to 1024, from the size and
// the char range) and grows upward by the rows new glyphs need; cells are
// packed on shelves, at least one empty texel apart, never touching column
// or row 0, and never evicted before the next clear. B bytes per texel: 1
// for one-channel effects (coverage as alpha); 2 (red-green) or 4 (RGBA) for
// two-channel ones (coverage in red, the second channel in green).
// The atlas never outgrows the 16 MiB scratch image it is uploaded through
// (nor the driver's largest texture): a glyph that would need more rows, or
// whose cell is wider than W - 1, is cached as missing (error 17, as for a
// code point no face has); the first glyph refused for room writes one log
// line per atlas.
//
// Main thread only (the thread that owns the window's GL context); the
// shared statics are unguarded.
// Text ranges: measuring, fitting, counting wrapped lines and drawing runs
// of UTF-8 given as byte ranges [begin, end), in interface units, with the
// glyphs' own advances and no kerning. Drawing justifies each line from x
// and, when wrapping, breaks at the last space that fits; y is the baseline
// of the first line in the current panel.
// [SECTION] records
// [SECTION] the font
// [SECTION] text ranges
// [SECTION] shared state
#pragma once

#include "OGL_font_fx.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class OGL_quad_stream;
class OGL_shader_conditional;
class TEX_obj;
class UTL_stat;
class xmap_class;

typedef int just_t;   // horizontal justification; other values as left
enum : just_t { just_left = 0, just_center = 1, just_right = 2 };

// A wrap width turns wrapping on only strictly between these.
constexpr float k_wrap_off = 9999.0f;

// ---------------------------------------------------------------------------
// [SECTION] records

// One loaded face.
struct OGL_face_info {
    OGL_face_info();
    ~OGL_face_info();   // clear()
    OGL_face_info(const OGL_face_info&) = delete;
    OGL_face_info& operator=(const OGL_face_info&) = delete;

    // Opens "RESOURCE:" names from the embedded bytes, other paths through a
    // read-only mapping kept for the face's life; sets the size (pixel_size
    // as 26.6 at 72 dpi) and the transform (slant as shear; condensed to
    // 90 % under the Russian interface language, read now). A file that
    // cannot be read or parsed, or a size FreeType refuses, is a fatal alert.
    void load(const std::string& path, float pixel_size, float slant);
    void clear();   // the face, then the mapping it reads from

    float line_height = 0;   // pixels
    float descent = 0;       // pixels, positive below the baseline
    float ascent = 0;        // pixels
    FT_Face face = nullptr;
    std::unique_ptr<xmap_class> file;   // null for an embedded face
};

// One cached code point. Cells are in atlas texels, right and top
// exclusive; offsets and advance in pixels, y up.
struct OGL_char_info {
    uint32_t glyph_index = 0;
    FT_Face face = nullptr;   // null for a missing glyph
    int tex_l = 0, tex_b = 0, tex_r = 0, tex_t = 0;
    float off_x = 0, off_y = 0;   // the cell's lower-left corner from the pen on the baseline
    float advance = 0;
    int error = 0;   // 0 usable; else the FreeType error that made it missing
};

// ---------------------------------------------------------------------------
// [SECTION] the font
class OGL_font {
public:
    // 0 digits and punctuation, 1 printable ASCII, 2 the same in a wide atlas;
    // any other value a wide atlas and nothing rendered ahead.
    typedef int char_range_t;
    static constexpr char_range_t char_range_digits = 0;
    static constexpr char_range_t char_range_ascii = 1;
    static constexpr char_range_t char_range_full = 2;

    explicit OGL_font(char_range_t range);   // empty: no face, no GL call
    ~OGL_font();                             // tests only: fonts live for the run
    OGL_font(const OGL_font&) = delete;
    OGL_font& operator=(const OGL_font&) = delete;

    // Starts over: effect row fx configured for ratio and the pixel size,
    // a fresh atlas, the file as the only face, then the char range's ASCII
    // glyphs rendered ahead (before any fallback face exists).
    void clear(const std::string& file, font_fx_type effect, float ratio, float slant, float size, float scale);
    void clear(const std::string& file, float size, float scale);   // solid, upright
    // A fallback face at size x scale pixels with the font's slant.
    void add_face(const std::string& file, float size);

    // Makes the code point resident; its advance in pixels (0 for a tab,
    // which is never cached, and for a missing glyph, which is never looked
    // up again before the next clear).
    float require_char(unsigned code);
    // Adds the pair's kerning (pixels) to *x when both are cached from the
    // same face; loads nothing. False, *x unchanged, otherwise.
    bool get_kerning_pair(unsigned left, unsigned right, float* x) const;

    // Interface units, from the primary face; -1 without one.
    float get_line_height() const;
    float get_line_ascent() const;
    float get_line_descent() const;
    // Room the effect and the slant need around text, interface units.
    float get_fx_padding_h() const;
    float get_fx_padding_v() const;
    // The baseline centring a line between y1 and y2, on the pixel grid.
    float aligned_y_for_box(float y1, float y2) const;
    float get_minimum_height_for_aligned_text() const;

    // Brings the texture up to date when the atlas changed: only the
    // rectangle of new cells while the texture has the atlas's size, else
    // the whole atlas to a new texture (the old one released).
    void sync_tex();
    // Binds the font program (BORDER for two-channel effects), sets colour
    // col (alpha above 0.99 as 1) and the second colour col2 (two-channel
    // only, else transparent), blending on, depth test as asked, depth
    // writes off, and opens the shared quad stream; two-channel effects
    // blend premultiplied until the stream closes.
    void setup_ogl(int col, int col2, float alpha, int depth_test);
    // A bracket in which many ranges share one set-up: the first begin sets
    // up, the last end closes; later begins' arguments are ignored.
    void begin_multi_draw_range(int col, int col2, float alpha, int depth_test);
    void begin_multi_draw_range(int col, float alpha, int depth_test);
    void end_multi_draw_range();   // an end without a begin is a caller's error
    // Closes the stream and restores the blend function, whatever the depth.
    void clean_ogl();

    int bytes_per_texel() const { return tex_bytes; }
    // The texture's rows: the room the pixels have, H or more, doubling as
    // shelves are added, so that a new shelf seldom makes a new texture.
    int texture_rows() const { return pixel_rows; }

    // -----------------------------------------------------------------------
    // [SECTION] text ranges
    // The quad of a cached glyph with its pen at (x, y) into stream; its
    // advance in pixels. Loads nothing: tabs, glyphs not cached and missing
    // ones draw nothing and give 0.
    float draw_char(unsigned code, float x, float y, OGL_quad_stream* stream);
    // The y below the text: one line height below the last line when
    // wrapping, else y; either way snapped down to the pixel grid. A null
    // end ends the range at the first NUL byte. An empty range draws
    // nothing. A fixed advance other than 0 replaces every glyph's advance.
    // Inside a drawing bracket the bracket's colours and alpha are used.
    float draw_range(int col, int col2, float x, float y, const unsigned char* begin, const unsigned char* end,
                     float fixed_advance, float wrap, just_t just, float alpha);
    float draw_range(int col, float x, float y, const unsigned char* begin, const unsigned char* end,
                     float fixed_advance, float wrap, just_t just, float alpha);
    // The widest of the LF-separated lines.
    float measure_range(const unsigned char* begin, const unsigned char* end);
    float measure_string(const std::string& s);
    // End of the longest head that fits width; with word break, one past
    // the last space before the overflow when there was one.
    const unsigned char* fit_forward(const unsigned char* begin, const unsigned char* end, float width,
                                     bool word_break);
    // Start of the longest tail that fits width.
    const unsigned char* fit_reverse(const unsigned char* begin, const unsigned char* end, float width);
    // Lines the range word-wraps into at width, CR and LF taken as glyphs;
    // 1 for an empty range, 0 for a null one.
    int count_wrapped_lines(const unsigned char* begin, const unsigned char* end, float width);
    // The same with CR and LF ending lines.
    int get_line_count(const unsigned char* begin, const unsigned char* end, float width);

    TEX_obj* tex = nullptr;
    int multi_depth = 0;
    int tex_width = 1024;   // W
    int tex_height = 0;     // H, rows
    int tex_dirty = 0;
    // The texels changed since the last upload: x0 <= x < x1, y0 <= y < y1;
    // whole after a clear, when the texture's other texels are stale too.
    struct dirty_rect {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool whole = false;
        void add(int x, int y, int w, int h);
    } tex_changed;
    int pack_x = 1, pack_y = 1, pack_row_height = 0;
    std::vector<std::unique_ptr<OGL_face_info>> faces;
    std::unordered_map<uint32_t, OGL_char_info> chars;
    struct free_deleter {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, free_deleter> pixels;   // W x H x B in use, row 0 at the bottom
    float scale = 1.0f;
    float size = 0;
    OGL_font_fx fx{};
    float slant = 0;
    char_range_t char_range;

    // -----------------------------------------------------------------------
    // [SECTION] shared state
    static FT_Library sLibrary;   // made by the first clear
    // Made by the first setup_ogl (null before).
    static OGL_shader_conditional* font_shader();
    static OGL_quad_stream* s_data();
    // Coverage through the power 0.8, truncated: lightens mid-tones.
    static unsigned char s_font_gamma[256];
    // Tests and a lost context: drops the shared program and quad stream
    // (their GL names through the current table); the next setup_ogl makes
    // them again.
    static void forget_gl_objects();

    // The atlas width for a size, scale and range.
    static int atlas_width(float size, float scale, char_range_t range);
    // Rows an atlas of width W with B bytes a texel may have: the scratch
    // image's 16 MiB, and the driver's largest texture once it is known.
    static int atlas_max_rows(int width, int bytes_per_texel);

private:
    float cache_missing(unsigned code, int error);
    bool place_cell(int w, int h, int& x, int& y);   // false: no room (cache as missing)
    void grow_rows(int rows);

    int tex_bytes = 1;          // B
    int pixel_rows = 0;         // rows pixels has room for, H or more: the texture's height
    bool full_logged = false;   // the atlas-full line of this atlas is written
};

// "font/tex_mem": the atlas rows of every font, counted.
extern UTL_stat g_font_tex_mem;
