/*
 * Draws modal panels in the program's own window: the alert, the save-first question and, through
 * an adapter object, the install engine's questions. The alert and the save question each make a
 * pseudo-window current, then draw the whole panel and run one main-loop round per pass. They go
 * on until wins.cur_id changes, the main loop is told to end, or an answer returns. A button is
 * drawn and tested by the same call, so its answer is handled in the pass that drew it. The
 * install function has to run before alerts and engine questions are routed here.
 */
#include "ZAZOVO_alert_window.h"

#include "OGL_2d.h"
#include "OGL_context.h"
#include "OGL_extensions.h"
#include "OGL_state.h"
#include "UTL_app_info.h"
#include "UTL_translate.h"
#include "WIN_app.h"
#include "ZAZOVO_frame.h"
#include "BTN_buttons.h"
#include "BTN_frames.h"
#include "ins_questions.h"
#include "mnw.h"
#include "OGL_text.h"
#include "wins.h"

#include <GL/glext.h>

#include <vector>

namespace {

constexpr int k_save_win = 995;

// "[ Retry ]" labels the button; "[ X ]" is text.
bool is_button_label(const std::string& s)
{
    // The brackets and their blanks take four characters, so a label needs at least two of its
    // own: "[ OK ]" has 6 and passes, "[ X ]" has 5 and does not.
    return s.size() > 5 && s.compare(0, 2, "[ ") == 0 && s.compare(s.size() - 2, 2, " ]") == 0;
}

bool is_web_address(const std::string& s)
{
    return s.size() > 7 && s.compare(0, 7, "http://") == 0;
}

// Whatever drawing was under way when the alert came, the panel draws from a
// known state: pending errors dropped, normal blending, the window as target,
// no scissor, filled polygons.
void known_gl_state()
{
    // Each call takes one pending error off; the fixed count of 30 keeps a context that goes on
    // reporting errors from hanging the alert.
    for (int i = 0; i < 30; ++i) glExt.glGetError();
    OGL_context* ctx = OGL_current_ctx();
    if (ctx->nrml_colors_fn) ctx->nrml_colors_fn();
    if (ctx->bound_framebuffer) {
        glExt.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        ctx->bound_framebuffer = 0;
    }
    OGL_reset_blend_func(ogl_blend_normal);   // the cache keeps the mode GL now has
    glExt.glDisable(GL_SCISSOR_TEST);
    ctx->scissor_enabled = 0;   // the cache follows what GL now has
    glExt.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void draw_language_chooser(float w)
{
    std::vector<int> languages;
    UTL_lang_get_languages(languages);
    // Rows step 20 down from 180, so the third language stands at 140. Each button gets the
    // address of the language setting and the value of its own row; nothing else here stores the
    // choice.
    for (size_t i = 0; i < languages.size(); ++i)
        BTN_is_int(w * 0.5f - 25, 180 - 20 * float(i), &system_info_writable.language, languages[i],
                   UTL_lang_get_button(languages[i]));
    mnw.win_title = "Language/";
}

void draw_lines(float w, const std::string* lines, bool fourth_is_text, ZAZOVO_alert_mode_t mode,
                const char* source_file, int line)
{
    const float wrap = 0.9f * w;
    // Returns the height at which the next text starts, so a line that wraps pushes down those
    // after it.
    auto text = [&](float y, const std::string& s) { return OGL_string(52, 20, y, s, wrap, 0, 0, 1); };
    float y = 215;
    for (int i = 0; i < 3; ++i) {
        y = text(y, lines[i]);
        y = text(y, " ");
    }
    if (fourth_is_text) y = text(y, lines[3]);
    y = text(y, " ");
    if (mode == ZAZOVO_alert_assert) text(y, ZAZOVO_alert_location(source_file, line));
}

// The install engine's questions drawn with the toolkit in the window.
class drawn_questions : public ins_modal_ui {
public:
    void start_win(int id) override { wins.start_win(id); }
    int current_win() override { return wins.cur_id; }
    float panel_width() override { return wins.panel_w; }
    void plot_back_col() override { OGL_plot_back_col(); }
    void fillwin(int look, int inner_style) override { BTN_fillwin(look, inner_style); }
    float string(int colour, float x, float y, const std::string& text, float wrap, int charset, int just,
                 float alpha) override
    {
        return OGL_string(colour, x, y, text, wrap, charset, just, alpha);
    }
    int action(float x, float y, float width, int on_state, int look, const std::string& label,
               const std::string& side_note) override
    {
        return BTN_action(x, y, width, on_state, look, label, side_note);
    }
    void event_proc_once() override { ZAZOVO_event_proc_once(); }
    float button_width(const std::string& label) override { return BTN_action_width(label); }
    float text_height(const std::string& text, float wrap) override
    {
        // The wrapped line count times the line height: text that wraps to 3 lines in a font 12
        // high gives 36.
        OGL_font* font = OGL_get_font_obj();
        const auto* b = reinterpret_cast<const unsigned char*>(text.data());
        return float(font->get_line_count(b, b + text.size(), wrap)) * font->get_line_height();
    }
};

// Lives as long as the program, because the engine is handed its address rather than a temporary
// object.
drawn_questions g_questions;

} // namespace

void ZAZOVO_alert_window_install()
{
    ZAZOVO_set_alert_presenter(ZAZOVO_alert_window);
    ins_set_modal_ui(&g_questions);
}

void ZAZOVO_alert_window(const std::string& line1, const std::string& line2, const std::string& line3,
                         const std::string& line4, ZAZOVO_alert_mode_t mode, const char* source_file,
                         int line)
{
    // Read before start_win makes the alert the current screen; afterwards the screen to go back
    // to could no longer be told.
    const int noted = wins.cur_id;
    known_gl_state();
    const float saved_x = mnw.mouse_x, saved_y = mnw.mouse_y;
    wins.start_win(wins_alert_id);

    const std::string lines[4] = {line1, line2, line3, line4};
    const bool label = is_button_label(line4);
    const bool address = is_web_address(line4);
    // the quit that ends the main loop ends these modal rounds too
    while (wins.cur_id == wins_alert_id && !WIN_is_app_done()) {
        OGL_plot_back_col();
        BTN_fillwin(1, 24);
        float wx = 0, wy = 0;   // the panel's right and top edges; the lines place themselves
        // the panel's border art reaches 14 below its bottom: at 48 it ends
        // above the buttons (centred at 18, 13 high each way) instead of crossing them
        BTN_subwin(0, 16, -1, 48, -1, -1, "", &wx, &wy);
        const float w = wins.panel_w;

        std::string button;
        if (mode == ZAZOVO_alert_show) {
            draw_language_chooser(w);
            button = "Accept";
        } else {
            draw_lines(w, lines, !label && !address, mode, source_file, line);
            // Cuts two characters off each end: "[ Retry ]" has 9, so 5 are taken from position 2,
            // giving "Retry". The caller's label is shown as given, and only the default text is
            // translated.
            button = label ? line4.substr(2, line4.size() - 4) : UTL_translate_string("Understood");
        }

        bool clicked;
        if (address) {
            if (BTN_action(w / 3, 18, 0, 0, 1, UTL_translate_string("Learn More"), "-")) {
                // Acts as if Return had been pressed, so the check below closes the alert in this
                // same pass once the address has been handed over.
                mnw.return_pressed = 1;
                WIN_open_url(line4);
            }
            clicked = BTN_action(float(int(w * 2 / 3)), 18, 0, 0, 1, button, "-");
        } else {
            clicked = BTN_action(float(int(w * 0.5f)), 18, 0, 0, 1, button, "-");
        }

        // The chooser ignores Escape and is left by its button or Return.
        if (clicked || mnw.return_pressed || (mode != ZAZOVO_alert_show && mnw.escape_pressed)) {
            // Cleared so that the key press that closed the alert does not also act on the screen
            // that comes back.
            mnw.return_pressed = 0;
            mnw.escape_pressed = 0;
            // These two modes return with the alert still the current window and the pointer not
            // restored, because the caller's stop follows.
            if (mode == ZAZOVO_alert_stop || mode == ZAZOVO_alert_assert) return;
            wins.start_win(noted);
            mnw.mouse_x = saved_x;
            mnw.mouse_y = saved_y;
        }
        // Once the noted screen is current again, no further round runs here and the loop ends.
        if (wins.cur_id == wins_alert_id) ZAZOVO_event_proc_once();
    }
}

int ZAZOVO_nuke_alert(std::string name, int can_cancel)
{
    wins.start_win(k_save_win);
    while (wins.cur_id == k_save_win && !WIN_is_app_done()) {
        const std::string text =
            UTL_translate_string("Save changes to ") + name + " " + UTL_translate_string("first?");
        const std::string save = UTL_translate_string("Save");
        const std::string dont_save = UTL_translate_string("Don't Save");
        const std::string cancel = UTL_translate_string("Cancel");
        const float w = wins.panel_w;
        OGL_plot_back_col();
        BTN_fillwin(1, 24);
        OGL_string(52, 20, wins.panel_h - 40, text, w - 40, 0, 0, 1);

        auto answer = [](int a) {
            // Every answer goes to screen 0, not to the screen that was up before; leaving the
            // question's pseudo-window must come before the return.
            wins.start_win(0);
            return a;
        };
        // The position is the button's centre, so half the label's width plus 20 lines up the left
        // edges: a label 60 wide is centred at 50 and starts at 20.
        if (BTN_action(OGL_measure_string(save) / 2 + 20, 60, 0, 0, 1, save, "-")) return answer(1);
        if (BTN_action(OGL_measure_string(dont_save) / 2 + 20, 25, 0, 0, 1, dont_save, "-"))
            return answer(2);
        // Without can_cancel the button is not even drawn, and Escape is not taken as an answer.
        if (can_cancel && (BTN_action(w - OGL_measure_string(cancel) / 2 - 20, 25, 0, 0, 1, cancel, "-") ||
                           mnw.escape_pressed))
            return answer(3);
        ZAZOVO_event_proc_once();
    }
    // Reached when the loop ended without an answer; it counts as Cancel even if can_cancel is 0,
    // so a caller must handle 3 either way.
    return 3;
}
