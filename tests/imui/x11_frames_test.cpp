// Frames on the real driver (Xvfb with llvmpipe): drawn at whole positions
// on black, a bar and a close box are the sheet's own texels, one pixel
// each, as ImageMagick sees a screenshot of the back buffer against the
// crops of "interface.png" flattened on black.
#include "pixel_window.h"

#include "test_support.h"

#include "BTN_focus.h"
#include "BTN_frames.h"
#include "TEX_png.h"
#include "ZAZOVO_startup.h"
#include "colr.h"
#include "tman.h"
#include "xmap.h"

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

using namespace halden_test;

namespace {

class X11Frames : public testing::Test {
protected:
    void SetUp() override
    {
        pixel_window_open(w, h);
        if (HasFatalFailure()) return;
        std::copy(&colr.rgb[0][0], &colr.rgb[0][0] + 3 * colr_class::slot_count, saved_rgb.begin());
        saved_panel = {wins.panel_x, wins.panel_y, wins.panel_w, wins.panel_h};
        wins.panel_x = wins.panel_y = 0;
        wins.panel_w = float(w);
        wins.panel_h = float(h);
        // the sheet alone: the fonts keep their atlases from test to test
        scratch_array = TEX_scratch_storage();
        ZAZOVO_load_interface_sheet();   // the real sheet, as start-up loads it
        ASSERT_NE(nullptr, tman.fetch_ref(451));
        glExt.glClearColor(0, 0, 0, 1);
        glExt.glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        tman.unload_texture(451);
        std::copy(saved_rgb.begin(), saved_rgb.end(), &colr.rgb[0][0]);
        wins.panel_x = saved_panel[0];
        wins.panel_y = saved_panel[1];
        wins.panel_w = saved_panel[2];
        wins.panel_h = saved_panel[3];
        pixel_window_close();
    }

    // The back buffer as a PNG file, top row first as any viewer shows it.
    void screenshot(const std::string& path)
    {
        std::vector<unsigned char> px(size_t(w) * size_t(h) * 3);
        glExt.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glExt.glReadBuffer(GL_BACK);
        glExt.glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        ASSERT_EQ(GLenum(GL_NO_ERROR), glExt.glGetError());
        ASSERT_TRUE(write_png_to_disk(path, w, h, 3, px.data()));
    }
    // The embedded sheet as a file ImageMagick can read.
    void sheet_file(const std::string& path)
    {
        xmap_class sheet("RESOURCE:interface.png");
        ASSERT_NE(nullptr, sheet.begin);
        write_file(path, std::string(sheet.begin, size_t(sheet.end - sheet.begin)));
    }
    // How many pixels differ between the screenshot's crop and the sheet's,
    // both given as left, top (rows from the image's top), width, height.
    std::string differing_pixels(const std::string& shot, std::array<int, 4> at, const std::string& sheet,
                                 std::array<int, 4> texels)
    {
        const std::string a = dir / "a.png", b = dir / "b.png";
        // ImageMagick keeps the flattened colours unrounded and its PNG writer
        // cuts the fraction off; half an 8-bit step first makes that the
        // nearest value, as the GL's blend gives
        auto crop = [](const std::string& in, std::array<int, 4> r, const std::string& out) {
            return "convert '" + in + "' -crop " + std::to_string(r[2]) + "x" + std::to_string(r[3]) + "+" +
                   std::to_string(r[0]) + "+" + std::to_string(r[1]) +
                   " +repage -background black -flatten -alpha off -evaluate add 128.5 '" + out + "'";
        };
        run_command(crop(shot, at, a));
        run_command(crop(sheet, texels, b));
        std::string out;
        FILE* p = popen(("compare -metric AE '" + a + "' '" + b + "' null: 2>&1").c_str(), "r");
        if (!p) return "compare did not run";
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
        return out;
    }

    int w = 0, h = 0;
    temp_dir dir;
    std::array<float, 3 * colr_class::slot_count> saved_rgb{};
    std::array<float, 4> saved_panel{};
};

} // namespace

TEST_F(X11Frames, BarAndCloseBoxAreTheSheetTexelForPixel)
{
    // a style-3 bar 52 wide: x 74 to 126, y 87 to 113
    BTN_frame1(3, 100, 100, 52, 69, 1);
    // the left close box: x 7 to 25, y h - 19 to h - 1
    BTN_zap_boxes(0);
    const std::string shot = dir / "shot.png", sheet = dir / "interface.png";
    screenshot(shot);
    sheet_file(sheet);
    if (HasFatalFailure()) return;

    // t counts from the sheet's bottom, rows of the files from their top
    EXPECT_EQ("0", differing_pixels(shot, {74, h - 113, 52, 26}, sheet, {304, 512 - 512, 52, 26}));
    EXPECT_EQ("0", differing_pixels(shot, {7, 1, 18, 18}, sheet, {120, 512 - 196, 18, 18}));
}
