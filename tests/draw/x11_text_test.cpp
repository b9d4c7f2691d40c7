// Text on the real driver (Xvfb with llvmpipe): the loading screen's line
// as the X server shows it, and the translated texts in both interface
// faces without a missing glyph.
#include "pixel_window.h"
#include "sheet_fixture.h"
#include "test_support.h"

#include "OGL_font.h"
#include "OGL_font_table.h"
#include "OGL_text.h"
#include "UTL_app_info.h"
#include "UTL_translate.h"
#include "WIN_ogl_window.h"
#include "ZAZOVO_loading.h"
#include "colr.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

constexpr int k_lang_german = 2, k_lang_russian = 3;

class X11Text : public testing::Test {
protected:
    void SetUp() override
    {
        pixel_window_open(w, h);
        if (HasFatalFailure()) return;
        saved_lights = plot_init_lights;
        saved_screen = {float(wins.cur_id), wins.panel_x, wins.panel_y};
        std::copy(&colr.rgb[0][0], &colr.rgb[0][0] + 3 * colr_class::slot_count, saved_rgb.begin());
        // a grey back, a light band and dark text, whatever start-up would set
        const float back[3] = {0.5f, 0.5f, 0.5f}, band[3] = {0.9f, 0.9f, 0.9f}, ink[3] = {0.1f, 0.1f, 0.1f};
        colr.col_assign(43, back[0], back[1], back[2]);
        colr.col_assign(69, band[0], band[1], band[2]);
        colr.col_assign(87, ink[0], ink[1], ink[2]);
        lookup_fill();
        sheets = std::make_unique<sheets_guard>();   // the loading screen's bar is cut from the sheet
    }
    void TearDown() override
    {
        sheets.reset();
        plot_init_lights = saved_lights;
        wins.cur_id = int(saved_screen[0]);
        wins.panel_x = saved_screen[1];
        wins.panel_y = saved_screen[2];
        for (int slot : {43, 69, 87})
            colr.col_assign(slot, saved_rgb[slot * 3], saved_rgb[slot * 3 + 1], saved_rgb[slot * 3 + 2]);
        ZAZOVO_reset_show_init_count();
        OGL_font::forget_gl_objects();
        pixel_window_close();
    }

    // The window as the X server shows it, RGB rows from the top.
    std::string screen()
    {
        WIN_ogl_window* win = ZAZOVO_get_main_win();
        int x = 0, y = 0;
        Window child = 0;
        EXPECT_TRUE(XTranslateCoordinates(WIN_x11.dpy, win->window, DefaultRootWindow(WIN_x11.dpy), 0, 0, &x, &y, &child));
        const std::string file = dir / "shot.rgb";
        run_command("import -window root -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                    std::to_string(x) + "+" + std::to_string(y) + " -depth 8 rgb:" + file);
        return read_file(file);
    }

    std::string loading_screen(const std::string& text)
    {
        XRaiseWindow(WIN_x11.dpy, ZAZOVO_get_main_win()->window);
        XSync(WIN_x11.dpy, False);
        const float progress = 0.5f;
        ZAZOVO_show_init(text, &progress);   // swapped onto the screen
        glExt.glFinish();
        XSync(WIN_x11.dpy, False);
        return screen();
    }

    int w = 0, h = 0, saved_lights = 0;
    std::unique_ptr<sheets_guard> sheets;
    std::array<float, 3> saved_screen{};
    std::array<float, 3 * colr_class::slot_count> saved_rgb{};
    temp_dir dir;
};

// Every text the code marks for translation, as the scanner lists them
// ("STRING <text>====<text>", a line break written as \\n).
std::vector<std::string> translatable_texts()
{
    std::vector<std::string> out;
    std::istringstream in(run_command(HALDEN_BINARY_DIR "/translation_check '" HALDEN_SOURCE_DIR "/src'"));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("STRING ", 0) != 0) continue;
        std::string text = line.substr(7, (line.size() - 7 - 4) / 2);
        for (size_t at; (at = text.find("\\n")) != std::string::npos;) text.replace(at, 2, "\n");
        out.push_back(text);
    }
    return out;
}

} // namespace

TEST_F(X11Text, LoadingScreenTextChangesOnlyItsBandAndOnlyToDarker)
{
    wins.cur_id = -1;   // the band at the window's corner
    wins.panel_x = wins.panel_y = 0;
    plot_init_lights = 1;
    // The display is shared with other tests' windows, which may cover ours
    // for a moment: a comparison spoilt that way is made again.
    bool clean = false;
    int darker = 0;
    std::string why;
    // A swap that has not reached the screen yet shows no change at all: that
    // comparison is made again as well.
    for (int attempt = 1; attempt <= 10 && !clean; ++attempt) {
        const std::string empty = loading_screen("");
        const std::string text = loading_screen("Will init plugins.");
        ASSERT_EQ(size_t(w) * h * 3, empty.size());
        ASSERT_EQ(empty.size(), text.size());
        clean = true;
        darker = 0;
        // the band covers window rows 25 to 45 from the bottom
        for (int row = 0; row < h && clean; ++row) {
            for (int col = 0; col < w; ++col) {
                const size_t at = (size_t(row) * w + col) * 3;
                const int after = uint8_t(text[at]) + uint8_t(text[at + 1]) + uint8_t(text[at + 2]);
                const int was = uint8_t(empty[at]) + uint8_t(empty[at + 1]) + uint8_t(empty[at + 2]);
                if (text.compare(at, 3, empty, at, 3) == 0) continue;
                const int from_bottom = h - 1 - row;
                if (from_bottom < 25 || from_bottom >= 45 || after > was) {
                    clean = false;
                    why = "pixel " + std::to_string(col) + "," + std::to_string(from_bottom) + " from the bottom";
                    break;
                }
                ++darker;
            }
        }
        if (clean && darker == 0) {
            clean = false;
            why = "nothing changed on the screen";
        }
    }
    EXPECT_TRUE(clean) << why;
    EXPECT_GT(darker, 100) << "the text shows";
}

TEST_F(X11Text, GermanAndRussianTextsHaveEveryGlyph)
{
    const std::vector<std::string> texts = translatable_texts();
    ASSERT_GT(texts.size(), 100u);
    for (int lang : {k_lang_german, k_lang_russian}) {
        SCOPED_TRACE(lang);
        // fonts are made once a run, under the language of the moment
        const child_result r = run_in_child([&] {
            int fw = 0, fh = 0;
            pixel_window_open(fw, fh);
            system_info_writable.language = lang;
            UTL_translate_load(lang);
            int translated = 0;
            for (const std::string& t : texts) {
                const std::string shown = UTL_translate_string(t);
                translated += shown != t;
                OGL_string(52, 10, 300, shown, 600, charset_std, just_left, 1);
                OGL_string(52, 10, 100, shown, 600, charset_bold, just_left, 1);
            }
            std::printf("translated %d\n", translated);
            for (gui_font_type type : {font_std, font_bold})
                for (const auto& [code, c] : font_from_enum(type)->chars)
                    if (c.error && code != '\n') std::printf("missing U+%04X in font %d\n", code, type);
            OGL_font::forget_gl_objects();
            pixel_window_close();
        });
        EXPECT_EQ(0, r.status) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("translated ")) << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("translated 0\n")) << r.out;
        EXPECT_EQ(std::string::npos, r.out.find("missing")) << r.out;
    }
}
