// Text through the glyph cache, two comparisons in one GL context (Xvfb with
// llvmpipe), best of several rounds each:
// - drawing: 1,000 lines of 60 characters a frame, DejaVu Sans at 10.5
//   points, from the cache (a hash lookup and one quad per glyph, the atlas
//   synced and bound per line as the range drawing does), against a renderer
//   without a cache, which renders each glyph of each line through FreeType
//   every frame (same load flags) into a line bitmap, uploads it and draws
//   it as one quad with the same program;
// - filling: 2,000 distinct Japanese code points made resident in a font
//   whose primary face lacks them (as every interface font meets them: from
//   the Japanese fallback), against a plain FreeType loop that loads and
//   renders the same glyphs with the same flags on the same face file.
// It also prints the atlas bytes uploaded per new glyph, as the GL calls
// carry them, against a budget of 4 KB.
// Needs an X display: scripts/run-bench runs it under scripts/with-display.
#include "lib/bench_time.h"

#include "OGL_compat.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_font.h"
#include "OGL_quad_stream.h"
#include "OGL_state.h"
#include "OGL_sub_vbo.h"
#include "OGL_transform.h"
#include "OGL_viewport.h"
#include "UTL_resource.h"
#include "reno.h"
#include "tman.h"
#include "window_mgr.h"
#include "wins.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int k_lines = 1000;
constexpr int k_line_chars = 60;
constexpr int k_japanese = 2000;
constexpr float k_size = 10.5f;
const char* const k_sans = "RESOURCE:DejaVuSans.ttf";
const char* const k_fallback = "RESOURCE:TT_NewRodin-B.TTF";

// Interface-like lines: words of mixed case, figures and punctuation.
std::vector<std::string> make_lines()
{
    static const char* const words[] = {"Install", "scenery", "region", "download", "checksum", "files", "update",
                                        "Halden",  "server",  "12.5",   "MB",       "(beta)", "folder", "ready:"};
    std::vector<std::string> lines;
    unsigned x = 12345;
    for (int i = 0; i < k_lines; ++i) {
        std::string s;
        while (s.size() < size_t(k_line_chars)) {
            x = x * 1103515245u + 12345u;
            s += words[(x >> 16) % (sizeof words / sizeof *words)];
            s += ' ';
        }
        s.resize(k_line_chars);
        lines.push_back(s);
    }
    return lines;
}

FT_Face open_face(FT_Library lib, const char* resource)
{
    std::string name = resource;
    UTL_path_is_resource(name);
    int n = 0;
    const void* bytes = UTL_resource_get_memory(name, n);
    FT_Face face = nullptr;
    if (!bytes || FT_New_Memory_Face(lib, static_cast<const FT_Byte*>(bytes), n, 0, &face) != 0) return nullptr;
    FT_Set_Char_Size(face, 0, FT_F26Dot6(k_size * 64.0f), 72, 72);
    return face;
}

void put_quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1)
{
    OGL_quad_stream& qs = *OGL_font::s_data();
    const float q[16] = {x0, y0, s0, t0, x0, y1, s0, t1, x1, y1, s1, t1, x1, y0, s1, t0};
    std::memcpy(qs.cur, q, sizeof q);
    qs.cur += 16;
    if (++qs.quad_count == OGL_quad_stream::k_max_quads) qs.flush();
}

// One frame from the cache: per line the atlas is synced and bound, then a
// quad per glyph at the pen.
void frame_cached(OGL_font& font, const std::vector<std::string>& lines)
{
    font.begin_multi_draw_range(69, 1.0f, 0);
    const float W = float(font.tex_width);
    for (size_t i = 0; i < lines.size(); ++i) {
        for (unsigned char c : lines[i]) font.require_char(c);
        font.sync_tex();
        font.tex->bind(0);
        const float H = float(font.tex_height);
        float pen = 4;
        const float base = float(4 + (i % 60) * 12);
        for (unsigned char c : lines[i]) {
            const OGL_char_info& g = font.chars.find(c)->second;
            if (g.tex_r > g.tex_l) {
                const float x = pen + g.off_x, y = base + g.off_y;
                put_quad(x, y, x + float(g.tex_r - g.tex_l), y + float(g.tex_t - g.tex_b), float(g.tex_l) / W,
                         float(g.tex_b) / H, float(g.tex_r) / W, float(g.tex_t) / H);
            }
            pen += g.advance;
        }
    }
    font.end_multi_draw_range();
    glExt.glFinish();
}

// A renderer without a cache: every glyph through FreeType, every frame.
struct uncached_renderer {
    FT_Face face = nullptr;
    GLuint name = 0;
    int width = 1024, height = 16;
    std::vector<unsigned char> line;

    void frame(OGL_font& font, const std::vector<std::string>& lines)
    {
        font.begin_multi_draw_range(69, 1.0f, 0);
        const int ascent = int(face->size->metrics.ascender >> 6);
        for (size_t i = 0; i < lines.size(); ++i) {
            std::fill(line.begin(), line.end(), 0);
            int pen = 0;
            for (unsigned char c : lines[i]) {
                if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
                const FT_GlyphSlot g = face->glyph;
                const FT_Bitmap& b = g->bitmap;
                // bottom row first, as GL takes it
                for (int r = 0; r < int(b.rows); ++r) {
                    const int y = height - 1 - (ascent - g->bitmap_top + r);
                    if (y < 0 || y >= height) continue;
                    for (int j = 0; j < int(b.width); ++j) {
                        const int x = pen + g->bitmap_left + j;
                        if (x >= 0 && x < width) line[size_t(y) * width + x] |= b.buffer[r * b.pitch + j];
                    }
                }
                pen += int(g->advance.x >> 6);
            }
            glExt.glBindTexture(GL_TEXTURE_2D, name);
            glExt.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_ALPHA, GL_UNSIGNED_BYTE, line.data());
            const float base = float(4 + (i % 60) * 12) - float(height - ascent);
            put_quad(4, base, 4 + float(pen), base + float(height), 0, 0, float(pen) / float(width), 1);
            OGL_font::s_data()->flush();   // the next line reuses the texture
        }
        font.end_multi_draw_range();
        glExt.glFinish();
    }
};

// Bytes of texels handed to glTexImage2D and glTexSubImage2D while installed.
struct upload_counter {
    static inline long long bytes = 0;
    static inline int texel_bytes = 1;

    static void install(int bytes_per_texel)
    {
        bytes = 0;
        texel_bytes = bytes_per_texel;
        real_image = glExt.glTexImage2D;
        real_sub = glExt.glTexSubImage2D;
        glExt.glTexImage2D = image;
        glExt.glTexSubImage2D = sub;
    }
    static void restore()
    {
        glExt.glTexImage2D = real_image;
        glExt.glTexSubImage2D = real_sub;
    }

private:
    static inline decltype(glExt.glTexImage2D) real_image = nullptr;
    static inline decltype(glExt.glTexSubImage2D) real_sub = nullptr;
    static void image(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border, GLenum format,
                      GLenum type, const void* pixels)
    {
        if (pixels) bytes += (long long)w * h * texel_bytes;
        real_image(target, level, internal, w, h, border, format, type, pixels);
    }
    static void sub(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,
                    const void* pixels)
    {
        bytes += (long long)w * h * texel_bytes;
        real_sub(target, level, x, y, w, h, format, type, pixels);
    }
};

// The most a new glyph at these sizes should cost to upload.
constexpr double k_upload_budget = 4096;

void record(const char* name, double ours, double theirs)
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* f = std::fopen(results, "a")) {
            std::fprintf(f, "%s\t%.6f\t%.6f\t%.3f\t%.0f\n", name, ours, theirs, theirs / ours,
                         double(use.ru_maxrss) / 1024.0);
            std::fclose(f);
        }
}

int run()
{
    reno.tex_res_level = 5;
    reno.reno_init();
    scratch_array = TEX_scratch_storage();
    tman.TEX_init();
    const int w = wins.window_w, h = wins.window_h;
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    glExt.glDisable(GL_CULL_FACE);
    OGL_Viewport(0, 0, w, h);
    glProjOrthof(0, float(w), 0, float(h), -1, 1);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();

    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);

    // ---- drawing 1,000 cached lines against rendering them every frame
    const std::vector<std::string> lines = make_lines();
    OGL_font font(OGL_font::char_range_full);
    font.clear(k_sans, k_size, 1.0f);
    font.add_face(k_fallback, k_size);
    uncached_renderer theirs;
    theirs.face = open_face(lib, k_sans);
    theirs.line.resize(size_t(theirs.width) * theirs.height);
    glExt.glGenTextures(1, &theirs.name);
    glExt.glBindTexture(GL_TEXTURE_2D, theirs.name);
    glExt.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glExt.glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, theirs.width, theirs.height, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                       theirs.line.data());
    if (!theirs.face) {
        std::printf("font: cannot open the embedded face\n");
        return 1;
    }
    frame_cached(font, lines);   // warm both paths
    theirs.frame(font, lines);
    OGL_invalidate_tex_bindings();
    double ours_draw = 1e30, theirs_draw = 1e30;
    for (int round = 0, rounds = bench_pick(5, 1); round < rounds; ++round) {
        ours_draw = std::min(ours_draw, bench_best_of(1, [&] { frame_cached(font, lines); }));
        theirs_draw = std::min(theirs_draw, bench_best_of(1, [&] { theirs.frame(font, lines); }));
        OGL_invalidate_tex_bindings();
    }
    std::printf("font drawing, %d lines of %d characters a frame: glyph cache %.2f ms, "
                "FreeType render of every glyph each frame %.2f ms ratio %.3f\n",
                k_lines, k_line_chars, ours_draw * 1e3, theirs_draw * 1e3, theirs_draw / ours_draw);
    record("font_draw_1000_lines", ours_draw, theirs_draw);

    // ---- filling the cache with 2,000 Japanese code points against FreeType
    FT_Face japanese = open_face(lib, k_fallback);
    std::vector<unsigned> codes;
    for (unsigned c = 0x4E00; codes.size() < size_t(k_japanese) && c < 0xA000; ++c)
        if (FT_Get_Char_Index(japanese, c)) codes.push_back(c);
    auto fresh_font = [&] {
        font.clear(k_sans, k_size, 1.0f);
        font.add_face(k_fallback, k_size);
    };
    double ours_fill = 1e30, theirs_fill = 1e30;
    unsigned sink = 0;
    for (int round = 0, rounds = bench_pick(5, 1); round < rounds; ++round) {
        fresh_font();
        double t0 = bench_now();
        for (unsigned c : codes) font.require_char(c);
        ours_fill = std::min(ours_fill, bench_now() - t0);
        t0 = bench_now();
        for (unsigned c : codes) {
            if (FT_Load_Char(japanese, c, FT_LOAD_TARGET_LIGHT) == 0 &&
                FT_Render_Glyph(japanese->glyph, FT_RENDER_MODE_NORMAL) == 0)
                sink += japanese->glyph->bitmap.rows;
        }
        theirs_fill = std::min(theirs_fill, bench_now() - t0);
    }
    int missing = 0;
    double cell_bytes = 0;
    for (unsigned c : codes) {
        const OGL_char_info& g = font.chars.at(c);
        missing += g.error != 0;
        cell_bytes += double(g.tex_r - g.tex_l) * double(g.tex_t - g.tex_b) * font.bytes_per_texel();
    }
    std::printf("font cache fill, %d Japanese glyphs at %.1f points (%d missing, atlas %d x %d): glyph cache "
                "%.2f ms, FreeType load and render %.2f ms ratio %.3f\n",
                k_japanese, double(k_size), missing, font.tex_width, font.tex_height, ours_fill * 1e3,
                theirs_fill * 1e3, theirs_fill / ours_fill);
    record("font_fill_2000_japanese", ours_fill, theirs_fill);

    // ---- atlas bytes uploaded per new glyph, as the GL calls carry them
    fresh_font();
    font.sync_tex();
    upload_counter::install(font.bytes_per_texel());
    for (unsigned c : codes) {
        font.require_char(c);
        font.sync_tex();
    }
    const double each_frame = double(upload_counter::bytes);
    fresh_font();
    font.sync_tex();
    upload_counter::bytes = 0;
    for (unsigned c : codes) font.require_char(c);
    font.sync_tex();
    const double one_frame = double(upload_counter::bytes);
    upload_counter::restore();
    const double per_glyph = each_frame / double(codes.size());
    std::printf("font atlas bytes uploaded per new glyph: %.0f when each appears in a frame of its own, %.0f when "
                "all %d arrive in one frame; a glyph's own cell is %.0f bytes; against a budget of %.0f bytes "
                "ratio %.3f\n",
                per_glyph, one_frame / double(codes.size()), k_japanese, cell_bytes / double(codes.size()),
                k_upload_budget, k_upload_budget / per_glyph);
    // bytes, not seconds, in this row: ours against the budget
    record("font_upload_bytes_per_glyph", per_glyph, k_upload_budget);

    std::fflush(stdout);
    (void)sink;
    return 0;
}

} // namespace

int main()
{
    ZAZOVO_setres(1);
    if (!OGL_current_ctx()) {
        std::printf("font: no GL window\n");
        return 1;
    }
    const int status = run();   // its fonts release their textures while the window stands
    OGL_font::forget_gl_objects();
    ZAZOVO_setres(0);
    return status;
}
