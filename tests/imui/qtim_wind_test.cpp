// The movie settings window: the panel and controls it draws, in order and
// with the values they are bound to, the check box only with pixel buffers,
// its labels translated, a user's edits reaching the next recording, and a
// recording that is running when it opens finished before anything is drawn.
#include "avi_reader.h"
#include "movie_fixture.h"

#include "BTN_buttons.h"
#include "OGL_font_table.h"
#include "drawn_text.h"
#include "OGL_extensions.h"
#include "UTL_translate.h"
#include "async_avi_writer.h"
#include "help.h"
#include "mnw.h"
#include "qtim.h"
#include "qtim_wind.h"
#include "sheet_fixture.h"
#include "toolkit_state.h"
#include "wins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace halden_test;
using namespace image_test;

namespace {

const std::string k_quality = "|quality { This is the quality of the movie. Higher quality will go through lots "
                              "more disc space, and may even slow Halden down a bit!";
constexpr int k_german = 2;

class MovieSettings : public movie_fixture {
protected:
    void SetUp() override
    {
        movie_fixture::SetUp();
        sheets = std::make_unique<sheets_guard>();
        reset_toolkit();
        saved_pbo = glExt.pbo_avail;
        saved_mnw = mnw;
        pointer_at(0, 0);
        help.pending_tip.clear();
        saved_panel = {wins.panel_x, wins.panel_y, wins.panel_w, wins.panel_h};
        wins.panel_x = wins.panel_y = 0;
        wins.panel_w = 640;
        wins.panel_h = 480;
    }
    void TearDown() override
    {
        reset_toolkit();
        UTL_translate_clear();
        glExt.pbo_avail = saved_pbo;
        mnw = saved_mnw;
        help.pending_tip.clear();
        wins.panel_x = saved_panel[0];
        wins.panel_y = saved_panel[1];
        wins.panel_w = saved_panel[2];
        wins.panel_h = saved_panel[3];
        sheets.reset();
        movie_fixture::TearDown();
    }

    // One frame of the window, recorded afresh.
    void draw_window()
    {
        rec.gl.clear();
        qtim_wind(qtim);
    }
    // The window background of that frame covers the whole panel, its rim
    // reaching 9 units out at the sides, 14 below and 4 above.
    void expect_background() const
    {
        const std::vector<sheet_quad> q = sheet_quads(rec.gl, sheets->interface_name, 512, 512);
        ASSERT_FALSE(q.empty());
        float left = q[0].left, bottom = q[0].bottom, right = q[0].right, top = q[0].top;
        for (const sheet_quad& one : q) {
            left = std::min(left, one.left);
            bottom = std::min(bottom, one.bottom);
            right = std::max(right, one.right);
            top = std::max(top, one.top);
        }
        EXPECT_FLOAT_EQ(-9, left);
        EXPECT_FLOAT_EQ(-14, bottom);
        EXPECT_FLOAT_EQ(640 + 9, right);
        EXPECT_FLOAT_EQ(480 + 4, top);
    }
    // Whether the interface sheet's rows that span left to right make one
    // panel from bottom to top (a frame is drawn a row at a time).
    bool drew_panel(const std::array<float, 4>& want) const
    {
        float bottom = 1e9f, top = -1e9f;
        for (const std::vector<sheet_quad>& d : sheet_draws(rec.gl, sheets->interface_name, 512, 512)) {
            std::array<float, 4> box{1e9f, -1e9f, 1e9f, -1e9f};
            for (const sheet_quad& q : d)
                box = {std::min(box[0], q.left), std::max(box[1], q.right), std::min(box[2], q.bottom),
                       std::max(box[3], q.top)};
            if (box[0] != want[0] || box[1] != want[1]) continue;
            bottom = std::min(bottom, box[2]);
            top = std::max(top, box[3]);
        }
        return bottom == want[2] && top == want[3];
    }
    // This frame's pointer, with the main button going down in it or not.
    static void pointer_at(float x, float y, bool press = false)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.mouse_down_now[0] = press;
        mnw.mouse_held[0] = press;
        mnw.mouse_up_now[0] = 0;
    }
    // Whether a line of font 0 with this text was drawn.
    bool shows_text(const std::string& text) const
    {
        for (const drawn_line& l : drawn_text(rec.gl, *font_from_enum(0), wins.panel_x, wins.panel_y))
            if (l.text == text) return true;
        return false;
    }

    std::unique_ptr<sheets_guard> sheets;
    int saved_pbo = 0;
    struct mnw saved_mnw;
    std::array<float, 4> saved_panel{};
};

} // namespace

TEST_F(MovieSettings, DrawsItsPanelSubWindowAndDropDown)
{
    draw_window();
    expect_background();
    // the sub-window fills the panel: 10 in from the sides and the bottom, 18
    // below the title; its style reaches 9 left, 14 below and 18 wider and taller
    EXPECT_TRUE(drew_panel({1, 639, -4, 456}));
    // the drop-down shows its current row and its label's second part
    EXPECT_TRUE(shows_text("low"));
    EXPECT_TRUE(shows_text("quality"));
}

TEST_F(MovieSettings, TheBackgroundCheckBoxIsOfferedOnlyWithPixelBuffers)
{
    struct pbo_case {
        const char* name;
        int pbo_avail;
        int value_after;   // the user presses where the check box would be
    };
    for (const pbo_case c : {pbo_case{"pixel buffers", 1, 1}, pbo_case{"none", 0, 0}}) {
        SCOPED_TRACE(c.name);
        glExt.pbo_avail = c.pbo_avail;
        qtim.capture_in_background = 0;
        help.pending_tip.clear();
        pointer_at(500, 369, true);
        draw_window();
        EXPECT_EQ(c.value_after, qtim.capture_in_background);
        EXPECT_EQ(c.pbo_avail ? "This lets you run at a higher framerate when capturing videos, but results in an "
                                "upside-down movie on some computers."
                              : "",
                  help.pending_tip);
    }
}

TEST_F(MovieSettings, NumberFieldsAreBoundToTheSettingsWithTheirRanges)
{
    // a press on the arrow above (or below) a digit cell steps that digit
    struct field_case {
        const char* name;
        float press_x, press_y;
        int before, after;
        bool rate;   // the frame rate, else x_res or the multiplier as named
        int* bound;
    };
    int unused = 0;
    const field_case cases[] = {
        {"rate: tens up", 225, 430, 20, 30, true, &unused},
        {"rate: clamped to 99", 225, 430, 90, 99, true, &unused},
        {"rate: clamped to 10", 235, 405, 10, 10, true, &unused},
        {"width: ones up", 235, 380, 320, 321, false, &qtim.x_res},
        {"width: clamped to 1920", 235, 380, 1920, 1920, false, &qtim.x_res},
        {"width: clamped to 32", 235, 355, 32, 32, false, &qtim.x_res},
        {"multiplier: ones up", 515, 430, 1, 2, false, &qtim.time_multiplier},
        {"multiplier: clamped to 1", 515, 405, 1, 1, false, &qtim.time_multiplier},
    };
    for (const field_case& c : cases) {
        SCOPED_TRACE(c.name);
        qtim.frame_rate = 20;
        qtim.x_res = 320;
        qtim.time_multiplier = 1;
        if (c.rate)
            qtim.frame_rate = float(c.before);
        else
            *c.bound = c.before;
        pointer_at(c.press_x, c.press_y, true);
        draw_window();
        EXPECT_EQ(c.after, c.rate ? int(qtim.frame_rate) : *c.bound);
    }
}

TEST_F(MovieSettings, LabelsAndQualityRowsAreTranslated)
{
    glExt.pbo_avail = 1;
    UTL_translate_load(k_german);
    pointer_at(205, 366);   // over the width field's digits
    draw_window();
    EXPECT_EQ(0u, help.pending_tip.find("Die Y-Auflösung wird automatisch passend")) << help.pending_tip;
    EXPECT_TRUE(shows_text("niedrig"));
    EXPECT_TRUE(shows_text("Qualität"));
    pointer_at(500, 369);   // over the check box
    draw_window();
    EXPECT_EQ(0u, help.pending_tip.find("Damit erreichen Sie beim Aufnehmen eine höhere Bildrate")) << help.pending_tip;
}

TEST_F(MovieSettings, EditsReachTheNextRecording)
{
    struct edit_case {
        const char* name;
        int quality;
        int jpeg_quality;
    };
    glExt.pbo_avail = 0;
    for (const edit_case c : {edit_case{"low", 0, 10}, edit_case{"medium", 1, 55}, edit_case{"high", 2, 100}}) {
        SCOPED_TRACE(c.name);
        qtim.x_res = 320;
        qtim.quality = c.quality;   // as a pick in the drop-down leaves it
        pointer_at(235, 380, true);   // the arrow above the width's last digit
        draw_window();
        EXPECT_EQ(321, qtim.x_res);
        qtim.mov_startrecord();
        async_avi_writer* w = qtim_avi_writer();
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(322, qtim.x_res);
        EXPECT_EQ(322, w->width);
        EXPECT_EQ(242, w->height);   // 480 x 322 / 640 = 241, made even
        EXPECT_EQ(c.jpeg_quality, w->tasks[0]->compressor->quality);
        qtim.mov_stop_thread();
    }
}

TEST_F(MovieSettings, OpeningDuringARecordingFinishesTheFileFirst)
{
    struct open_case {
        const char* name;
        bool stop_asked;   // the recording was already stopping
        const char* file;
    };
    glExt.pbo_avail = 0;
    for (const open_case c : {open_case{"recording", false, "_1.avi"}, open_case{"stopping", true, "_2.avi"}}) {
        SCOPED_TRACE(c.name);
        qtim.mov_startrecord();
        capture_frames(3);
        if (c.stop_asked) qtim.mov_stoprecord();
        draw_window();
        EXPECT_EQ(0, qtim.record_state);
        EXPECT_EQ(nullptr, qtim_avi_writer());
        const avi_info avi = read_avi(read_file(output(c.file)));
        EXPECT_EQ("", avi.problem);
        EXPECT_EQ(3u, avi.frames.size());
        EXPECT_EQ(3u, avi.index.size());
        // and the window is drawn in the same frame
        expect_background();
        EXPECT_TRUE(shows_text("low")) << "the window is drawn in the same frame";
    }
}
