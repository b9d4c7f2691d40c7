// ins_questions: the modal loops of the engine's questions.
#include "ins_questions.h"

#include "UTL_log.h"
#include "UTL_translate.h"
#include "WIN_services.h"

#include <algorithm>
#include <vector>

namespace {

ins_modal_ui* s_ui = nullptr;

// The toolkit's arguments for the engine's panels.
constexpr int k_font = 52;
constexpr int k_charset = 0;
constexpr int k_justify = 0;
constexpr float k_scale = 1.0f;

float draw_text(float x, float y, const std::string& text, float wrap)
{
    return s_ui->string(k_font, x, y, text, wrap, k_charset, k_justify, k_scale);
}

bool button(float x, float y, float width, const std::string& label)
{
    return s_ui->action(x, y, width, 0, 1, label, "-") != 0;
}

void paint_panel()
{
    s_ui->plot_back_col();
    s_ui->fillwin(1, 24);
}

// The buttons of the file question, in the order they are tested: each
// answer's place, and its width from its label, so that no language's words
// are cut or run into the next button. A push button's bar is 26 high: rows
// 28 apart and 8 between buttons keep each button whole.
struct select_button {
    float x, y, width;
    int answer;
};
constexpr int k_select_order[] = {ins_answer_act, ins_answer_keep, ins_answer_act_folder, ins_answer_keep_folder,
                                  ins_answer_cancel};
constexpr float k_margin = 10, k_gap = 8, k_row_step = 28, k_low_row = 20, k_bar_half = 13;

// Two aligned columns (this file, every file of the folder) and the cancel
// at the right of the lower row when they fit; else each row packed on its
// own, the cancel on whichever row has room; else the cancel on a row of its
// own under the other two.
std::vector<select_button> select_layout(const float (&need)[6], float panel_width)
{
    const float act = need[ins_answer_act], keep = need[ins_answer_keep], act_f = need[ins_answer_act_folder],
                keep_f = need[ins_answer_keep_folder], cancel = need[ins_answer_cancel];
    const float room = panel_width - 2 * k_margin;
    const float cancel_x = panel_width - k_margin - cancel / 2;
    const float upper = k_low_row + k_row_step;
    const float col1 = std::max(act, keep), col2 = std::max(act_f, keep_f);
    if (col1 + k_gap + col2 + k_gap + cancel <= room) {
        const float x1 = k_margin + col1 / 2, x2 = k_margin + col1 + k_gap + col2 / 2;
        return {{x1, upper, col1, ins_answer_act},
                {x1, k_low_row, col1, ins_answer_keep},
                {x2, upper, col2, ins_answer_act_folder},
                {x2, k_low_row, col2, ins_answer_keep_folder},
                {cancel_x, k_low_row, cancel, ins_answer_cancel}};
    }
    auto row = [](float y, float first, int a1, float second, int a2) {
        return std::vector<select_button>{{k_margin + first / 2, y, first, a1},
                                          {k_margin + first + k_gap + second / 2, y, second, a2}};
    };
    const float upper_w = act + k_gap + act_f, lower_w = keep + k_gap + keep_f;
    float act_y = upper, keep_y = k_low_row, cancel_y = k_low_row;
    if (lower_w + k_gap + cancel > room) {
        if (upper_w + k_gap + cancel <= room) {
            cancel_y = upper;
        } else {
            act_y = upper + k_row_step;
            keep_y = upper;
        }
    }
    std::vector<select_button> out = row(act_y, act, ins_answer_act, act_f, ins_answer_act_folder);
    const std::vector<select_button> lower = row(keep_y, keep, ins_answer_keep, keep_f, ins_answer_keep_folder);
    // tested in the order of the answers' table
    out.insert(out.begin() + 1, lower[0]);
    out.push_back(lower[1]);
    out.push_back({cancel_x, cancel_y, cancel, ins_answer_cancel});
    return out;
}

// English source text of each answer, by answer number, for one wording.
const char* answer_text(int answer, bool deleting)
{
    switch (answer) {
    case ins_answer_act:
        return deleting ? UTL_TRANSLATABLE("DELETE THE OLD FILE") : UTL_TRANSLATABLE("OVERWRITE THE OLD FILE");
    case ins_answer_keep: return UTL_TRANSLATABLE("KEEP THE OLD FILE");
    case ins_answer_act_folder:
        return deleting ? UTL_TRANSLATABLE("DELETE EVERY OLD FILE IN THIS DIRECTORY")
                        : UTL_TRANSLATABLE("OVERWRITE EVERY OLD FILE IN THIS DIRECTORY");
    case ins_answer_keep_folder: return UTL_TRANSLATABLE("KEEP EVERY OLD FILE IN THIS DIRECTORY");
    default: return UTL_TRANSLATABLE("CANCEL THE WHOLE INSTALLATION!");
    }
}

} // namespace

void ins_set_modal_ui(ins_modal_ui* ui)
{
    s_ui = ui;
}

ins_modal_ui* ins_get_modal_ui()
{
    return s_ui;
}

int abort_alert(std::string title, std::string label1, std::string text1, std::string label2,
                std::string text2)
{
    if (!s_ui) {
        halden_log_write(halden_log_warn, "INS", "No window to ask \"%s\": answered \"%s\".",
                         title.c_str(), label2.c_str());
        return 0;
    }
    s_ui->start_win(ins_abort_alert_win);
    // the program's end (a stop signal, the desktop's close) ends the question too
    while (s_ui->current_win() == ins_abort_alert_win && !WIN_is_app_done()) {
        const float width = s_ui->panel_width();
        // both buttons as wide as the wider label needs, 100 at least; the
        // explanations start beside them
        const float bar = std::max({100.0f, s_ui->button_width(label1), s_ui->button_width(label2)});
        const float bar_x = 46 + bar / 2, text_x = 46 + bar + 4;
        paint_panel();
        draw_text(20, 160, title, width - 40);
        draw_text(text_x, 53, text1, width - text_x - 60);
        draw_text(text_x, 28, text2, width - text_x - 60);
        if (button(bar_x, 56, bar, label1)) {
            s_ui->start_win(0);
            return 1;
        }
        if (button(bar_x, 31, bar, label2)) {
            s_ui->start_win(0);
            return 0;
        }
        s_ui->event_proc_once();
    }
    return 3;
}

int select_alert(std::string path, int deleting)
{
    const bool del = deleting != 0;
    if (!s_ui) {
        halden_log_write(halden_log_warn, "INS", "No window to ask about %s: kept it.",
                         path.c_str());
        return ins_answer_keep;
    }
    s_ui->start_win(ins_select_alert_win);
    while (s_ui->current_win() == ins_select_alert_win && !WIN_is_app_done()) {
        // translated in every pass: the language may change while the panel is up
        const std::string heading = UTL_translate_string(del ? UTL_TRANSLATABLE("I am about to DELETE:")
                                                             : UTL_TRANSLATABLE("I am about to install:"));
        const std::string question = UTL_translate_string(
            del ? UTL_TRANSLATABLE("because we no longer use this file, but it appears you have modified it. "
                                   "What to do?")
                : UTL_TRANSLATABLE("but it appears you have modified this file. What to do?"));
        const float width = s_ui->panel_width();
        std::string labels[6];
        float need[6] = {};
        for (int answer : k_select_order) {
            labels[answer] = UTL_translate_string(answer_text(answer, del));
            need[answer] = s_ui->button_width(labels[answer]);
        }
        const std::vector<select_button> buttons = select_layout(need, width);
        float top_row = 0;
        for (const select_button& b : buttons) top_row = std::max(top_row, b.y);
        // the texts rise when they (a long path, a longer language) would
        // reach the buttons; their last line's foot lies about 8 above where
        // the drawing ends
        const float wrap = width - 40;
        const float texts = s_ui->text_height(heading, wrap) + 10 + s_ui->text_height(path, wrap) + 10 +
                            s_ui->text_height(question, wrap);
        const float heading_y = std::max(110.0f, top_row + k_bar_half - 8 + texts);
        paint_panel();
        float y = draw_text(20, heading_y, heading, wrap);
        y = draw_text(20, y - 10, path, wrap);
        draw_text(20, y - 10, question, wrap);
        for (const select_button& b : buttons) {
            if (button(b.x, b.y, b.width, labels[b.answer])) {
                s_ui->start_win(0);
                return b.answer;
            }
        }
        s_ui->event_proc_once();
    }
    return ins_answer_cancel;
}
