// Pages laid out in every language the installer carries, with the real
// font and the real tables: the engine's questions, and the world map under
// the scenery pages' texts. No two things overlap, no label is cut, and
// everything stays inside its panel.
#include "BTN_buttons.h"
#include "OGL_text.h"
#include "UTIL_world_map.h"
#include "UTL_translate.h"
#include "ins_frame.h"
#include "ins_questions.h"

#include "../install/modal_ui_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct language {
    const char* name;
    int index;
};
const language k_languages[] = {{"English", 0}, {"French", 1}, {"German", 2}, {"Russian", 3}, {"Spanish", 5}};

// The panels' sizes as the window switcher gives them.
constexpr float k_file_panel_w = 750, k_file_panel_h = 146;
constexpr float k_abort_panel_w = 700, k_abort_panel_h = 206;
// above a baseline the tallest letters reach about this far; the panel's title bar covers its top 20
constexpr float k_ascent = 10, k_title_bar = 20;

struct box {
    float left, bottom, right, top;
};
bool apart(const box& a, const box& b)
{
    return a.right <= b.left || b.right <= a.left || a.top <= b.bottom || b.top <= a.bottom;
}

class PageFit : public ::testing::Test {
protected:
    void TearDown() override { UTL_translate_clear(); }

    // A panel drawn with the toolkit's measures, closed after one whole pass.
    static void measure_like_the_toolkit(fake_modal_ui& ui, float width)
    {
        ui.width = width;
        ui.measure = [](const std::string& label) { return BTN_action_width(label); };
        ui.height = [](const std::string& text, float wrap) {
            OGL_font* font = OGL_get_font_obj();
            const auto* b = reinterpret_cast<const unsigned char*>(text.data());
            return float(font->get_line_count(b, b + text.size(), wrap)) * font->get_line_height();
        };
        ui.pass_of_click = 1;
        ui.clicks.push_back({-1, -1});
    }

    // The buttons' bars (26 high, soft outer rows), each checked whole and inside the panel.
    static std::vector<box> bars(const fake_modal_ui& ui)
    {
        std::vector<box> out;
        for (const auto& b : ui.buttons) {
            out.push_back({b.x - b.width / 2, b.y - 12.5f, b.x + b.width / 2, b.y + 12.5f});
            EXPECT_GE(b.width, BTN_action_width(b.label)) << b.label;
            EXPECT_GE(out.back().left, 0) << b.label;
            EXPECT_LE(out.back().right, ui.width) << b.label;
        }
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t j = i + 1; j < out.size(); ++j)
                EXPECT_TRUE(apart(out[i], out[j])) << ui.buttons[i].label << " and " << ui.buttons[j].label;
        return out;
    }
};

TEST_F(PageFit, TheFileQuestionReadsWholeInEveryLanguage)
{
    for (const language& lang : k_languages)
        for (int deleting : {0, 1}) {
            SCOPED_TRACE(std::string(lang.name) + (deleting ? ", deleting" : ", installing"));
            UTL_translate_load(lang.index);
            fake_modal_ui ui;
            measure_like_the_toolkit(ui, k_file_panel_w);
            scoped_modal_ui installed(&ui);
            select_alert("/home/user/Halden 10/Airfoils/README.txt", deleting);
            const std::vector<box> b = bars(ui);
            ASSERT_EQ(5u, b.size());
            float top = 0;
            for (const box& x : b) top = std::max(top, x.top);
            ASSERT_EQ(3u, ui.texts.size());
            // the question's last line ends above the buttons, the heading below the title bar
            EXPECT_GE(ui.texts.back().returned + 8, top) << ui.texts.back().text;
            EXPECT_LE(ui.texts.front().y + k_ascent, k_file_panel_h - k_title_bar) << ui.texts.front().text;
        }
}

TEST_F(PageFit, TheTwoAnswerQuestionsReadWholeInEveryLanguage)
{
    struct question {
        const char* name;
        const char *title, *label1, *text1, *label2, *text2;
    };
    const question questions[] = {
        {"stop a new installation",
         "Are you sure you want to cancel the installation?  This will delete the partially installed copy of "
         "Halden 10.",
         "Cancel", "the installation and delete partial installation.", "Continue", "the installation process."},
        {"stop an update",
         "Are you sure you want to stop the update? Halden 10 will not be usable until the update is finished.  You "
         "can resume the update later.",
         "Stop", "the update.", "Continue", "the update process."},
        {"a very large download",
         "You have selected a very large amount of scenery to install.\n\nIt will consume %1:disk space% on your "
         "hard drive.",
         "Change Scenery", "To select less scenery for a faster installation.", "Continue Install",
         "To keep your current scenery selection (and corresponding long installation time)."},
    };
    for (const language& lang : k_languages)
        for (const question& q : questions) {
            SCOPED_TRACE(std::string(lang.name) + ", " + q.name);
            UTL_translate_load(lang.index);
            fake_modal_ui ui;
            measure_like_the_toolkit(ui, k_abort_panel_w);
            scoped_modal_ui installed(&ui);
            auto tr = [](const char* s) { return UTL_translate_string(s); };
            abort_alert(tr(q.title), tr(q.label1), tr(q.text1), tr(q.label2), tr(q.text2));
            const std::vector<box> b = bars(ui);
            ASSERT_EQ(2u, b.size());
            ASSERT_EQ(3u, ui.texts.size());
            const auto &title = ui.texts[0], &note1 = ui.texts[1], &note2 = ui.texts[2];
            // the explanations start right of the buttons and keep apart
            EXPECT_GE(note1.x, std::max(b[0].right, b[1].right));
            EXPECT_GE(note1.returned + 8, note2.y + k_ascent) << note1.text;
            EXPECT_GE(note2.returned + 8, 0) << note2.text;
            // the question ends above the upper button and its explanation
            EXPECT_GE(title.returned + 8, std::max(b[0].top, note1.y + k_ascent)) << title.text;
            EXPECT_LE(title.y + k_ascent, k_abort_panel_h - k_title_bar);
        }
}

// Both scenery pages: the map starts below the page's text, and its
// buttons (their words from the language's sheet) stay at the right of the
// disk-space figures that share their rows.
TEST_F(PageFit, TheMapStartsBelowThePageTextAndItsButtonsClearTheFigures)
{
    const char* texts[] = {
        "Please pick the scenery you would like to install now.  You can use this installer to add more scenery or "
        "remove scenery later.  If you fly into an area with no scenery installed, you will see only ocean.\n\n"
        "Click on the world map to pick select regions to install.",
        "Click on the world map to select what scenery you would like to install.  Scenery that you deselect will "
        "be removed; scenery that you select will be installed.  If you fly into an area with no scenery installed, "
        "you will see only ocean.",
    };
    // the figures' first lines, with wide sizes, as the disk-space box draws them at (220, 130), 12 apart
    const char* figures =
        "Disk size: %1:total disk space%\nFree disk space: %2:free disk space%\nDisk space needed to install: "
        "%3:required disk space%\nDownload size: %4:download size% (%5:download time%)\n\n%6:status message%";
    for (const language& lang : k_languages)
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(lang.name) + ", " + std::string(text).substr(0, 20));
            UTL_translate_load(lang.index);
            const float text_bottom = ins_frame_text_bottom(UTL_translate_string(text));
            const world_map_place at = world_map_below(text_bottom);
            EXPECT_LE(at.bottom + world_map_rows * world_map_cell, text_bottom);
            EXPECT_LE(at.buttons_bottom + 24, at.bottom);

            // the sheet's words: SELECT NONE right-aligned at 770, SELECT ALL beside it, each framed 10 wider a side
            const int column = lang.index;
            const float none_w = btn_cuts[ir_select_none + 1][column] - btn_cuts[ir_select_none][column];
            const float all_w = btn_cuts[ir_select_all + 1][column] - btn_cuts[ir_select_all][column];
            const float all_left = world_map_select_none_right - (none_w + 20) - world_map_select_all_gap - all_w - 10;
            const box buttons{all_left, at.buttons_bottom - 2, world_map_select_none_right + 10,
                              at.buttons_bottom + 24};
            const std::string lines =
                UTL_string_sub(UTL_translate_string(figures), "1999.9 GB", "999.9 GB", "999.9 GB", "999 MB",
                               "59 minutes", "");
            float baseline = 130;
            size_t from = 0;
            for (int i = 0; i < 4; ++i, baseline -= 12) {
                const size_t to = lines.find('\n', from);
                const std::string line = lines.substr(from, to - from);
                from = to + 1;
                const box figure{220, baseline - 3, 220 + OGL_measure_string(line), baseline + k_ascent};
                EXPECT_TRUE(apart(figure, buttons)) << line;
            }
        }
}

} // namespace
