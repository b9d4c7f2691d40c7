// ins_questions: the modal loops of the engine's questions.
#include "ins_questions.h"

#include "UTL_log.h"
#include "UTL_translate.h"
#include "WIN_services.h"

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

// The buttons of the file question in the order they are tested. A push
// button's bar is 26 high: rows 28 apart and columns 8 apart keep each
// button whole.
struct select_button {
    float x, y, width;
    int answer;
};
constexpr select_button k_select_buttons[] = {
    {90, 48, 160, ins_answer_act},         {90, 20, 160, ins_answer_keep},
    {318, 48, 280, ins_answer_act_folder}, {318, 20, 280, ins_answer_keep_folder},
    {590, 20, 220, ins_answer_cancel},
};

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
        paint_panel();
        draw_text(20, 160, title, width - 40);
        draw_text(150, 53, text1, width - 210);
        draw_text(150, 28, text2, width - 210);
        if (button(96, 56, 100, label1)) {
            s_ui->start_win(0);
            return 1;
        }
        if (button(96, 31, 100, label2)) {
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
        paint_panel();
        float y = draw_text(20, 110, heading, width - 40);
        y = draw_text(20, y - 10, path, width - 40);
        draw_text(20, y - 10, question, width - 40);
        for (const select_button& b : k_select_buttons) {
            if (button(b.x, b.y, b.width, UTL_translate_string(answer_text(b.answer, del)))) {
                s_ui->start_win(0);
                return b.answer;
            }
        }
        s_ui->event_proc_once();
    }
    return ins_answer_cancel;
}
