// A scrolling edit field (mode 2, in a 600 x 400 scroller) holding 1 MB of
// word-wrapping text in DejaVu Sans at 10.5 pixels: the time of one frame
// (the field lays its text out and draws what shows) and of one character
// typed at the end (the engine edits, lays out again and scrolls to the
// caret), against Pango laying out the same text at the same width in the
// same face and size, and laying it out again after each appended
// character. Pango is loaded at run time, as the program loads its other
// desktop libraries; without it only our times are printed. Best of a few
// rounds, wall clock, glFinish included. Needs an X display for the GL
// context: scripts/run-bench runs it under scripts/with-display.
#include "lib/bench_time.h"
#include "lib/bench_window.h"

#include "OGL_draw_context.h"
#include "OGL_extensions.h"
#include "OGL_font_table.h"
#include "OGL_viewport.h"
#include "ZAZOVO_startup.h"
#include "gui_edit_text.h"
#include "gui_scroller.h"
#include "gui_widget_tree.h"
#include "keys.h"
#include "tman.h"
#include "window_mgr.h"

#include <dlfcn.h>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The text: words of 1 to 10 letters from a fixed sequence, a paragraph
// break about every 400 bytes.
std::string make_text(size_t bytes)
{
    std::string t;
    t.reserve(bytes + 16);
    unsigned seed = 12345;
    size_t since_break = 0;
    while (t.size() < bytes) {
        seed = seed * 1103515245u + 12345u;
        const int len = 1 + int((seed >> 16) % 10);
        for (int i = 0; i < len; ++i) t += char('a' + (seed >> (i + 3)) % 26);
        since_break += size_t(len) + 1;
        if (since_break > 400) {
            t += '\n';
            since_break = 0;
        } else {
            t += ' ';
        }
    }
    return t;
}

class one_text : public gui_text_provider {
public:
    void get_text(int, std::string& out) override { out = text; }
    bool set_text(int, std::string const& t) override
    {
        text = t;
        return true;
    }
    bool can_edit(int) override { return true; }
    void text_subscribe(int, UTL_listener*, long, long) override {}
    std::string text;
};

// The few Pango calls, found at run time.
struct pango_api {
    void* (*font_map_new)();
    void (*set_resolution)(void*, double, double);
    void* (*create_context)(void*);
    void* (*layout_new)(void*);
    void* (*description_from_string)(const char*);
    void (*set_font_description)(void*, const void*);
    void (*set_width)(void*, int);
    void (*set_wrap)(void*, int);
    void (*set_text)(void*, const char*, int);
    int (*line_count)(void*);
    void (*unref)(void*);

    bool load()
    {
        void* pango = dlopen("libpango-1.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        void* ft2 = dlopen("libpangoft2-1.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        void* gobject = dlopen("libgobject-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (!pango || !ft2 || !gobject) return false;
        bool ok = true;
        const auto find = [&ok](void* lib, const char* name, auto& fn) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            ok = ok && fn;
        };
        find(ft2, "pango_ft2_font_map_new", font_map_new);
        find(ft2, "pango_ft2_font_map_set_resolution", set_resolution);
        find(pango, "pango_font_map_create_context", create_context);
        find(pango, "pango_layout_new", layout_new);
        find(pango, "pango_font_description_from_string", description_from_string);
        find(pango, "pango_layout_set_font_description", set_font_description);
        find(pango, "pango_layout_set_width", set_width);
        find(pango, "pango_layout_set_wrap", set_wrap);
        find(pango, "pango_layout_set_text", set_text);
        find(pango, "pango_layout_get_line_count", line_count);
        find(gobject, "g_object_unref", unref);
        return ok;
    }
};

} // namespace

int main()
{
    if (!bench_open_window("edit_text")) return 1;
    ZAZOVO_init_drawing();
    OGL_pix_specs(0);
    const std::string text = make_text(bench_pick<size_t>(1 << 20, 1 << 12));
    const int frames = bench_pick(10, 1), chars = bench_pick(10, 1), rounds = bench_pick(3, 1), width = 600;
    const int view[4] = {0, 0, width, 400};

    one_text provider;
    provider.text = text;
    gui_scroller scroller("", bkgnd_h_caps, 0, 1, 0, nullptr);
    auto* field = new gui_edit_text(0, &provider, font_from_enum(font_std), &scroller, 0, gui_edit_in_scroller,
                                    width - 6, false);   // the scroller owns it
    const auto frame = [&] {
        gui_repack_recursive(&scroller, view);
        int b[4], v[4];
        field->get_bounds(b);
        field->get_visible_bounds(v);
        g_draw_context.start_using_ctx();
        field->draw(&g_draw_context, b, v);
        g_draw_context.stop_using_ctx();
        glExt.glFinish();
    };
    frame();
    frame();
    const double ours_frame = bench_best_of(rounds, [&] {
                                  for (int i = 0; i < frames; ++i) frame();
                              }) /
                              frames;
    field->take_focus();
    frame();
    field->handle_key('W', TOLK_VK_END, tolk_DownFlag);
    const double ours_char = bench_best_of(rounds, [&] {
                                 for (int i = 0; i < chars; ++i) field->handle_key('a', 'A', tolk_DownFlag);
                             }) /
                             chars;
    std::printf("edit field, 1 MB wrapping at %d points: frame %.2f ms, character typed at the end %.2f ms\n",
                width - 6, ours_frame * 1e3, ours_char * 1e3);

    pango_api pg{};
    if (!pg.load()) {
        std::printf("edit_text: Pango not found, no comparison\n");
    } else {
        void* map = pg.font_map_new();
        pg.set_resolution(map, 72, 72);   // points are pixels, as ours
        void* context = pg.create_context(map);
        void* layout = pg.layout_new(context);
        void* desc = pg.description_from_string("DejaVu Sans 10.5");
        pg.set_font_description(layout, desc);
        pg.set_width(layout, (width - 6) * 1024);
        pg.set_wrap(layout, 0);   // at words
        std::string growing = text;
        const int pango_reps = bench_pick(2, 1);   // seconds a layout: fewer repeats
        const double theirs_frame = bench_best_of(pango_reps, [&] {
                                        for (int i = 0; i < pango_reps; ++i) {
                                            pg.set_text(layout, text.data(), int(text.size()));
                                            pg.line_count(layout);
                                        }
                                    }) /
                                    pango_reps;
        const double theirs_char = bench_best_of(pango_reps, [&] {
                                       for (int i = 0; i < pango_reps; ++i) {
                                           growing += 'a';
                                           pg.set_text(layout, growing.data(), int(growing.size()));
                                           pg.line_count(layout);
                                       }
                                   }) /
                                   pango_reps;
        std::printf("Pango layout: frame %.2f ms ratio %.3f, character %.2f ms ratio %.3f\n", theirs_frame * 1e3,
                    theirs_frame / ours_frame, theirs_char * 1e3, theirs_char / ours_char);
        bench_result_row("edit_field_frame", ours_frame, theirs_frame);
        bench_result_row("edit_field_character", ours_char, theirs_char);
        pg.unref(layout);
        pg.unref(context);
        pg.unref(map);
    }
    std::fflush(stdout);
    ZAZOVO_setres(0);
    return 0;
}
