/*
 * Runs a modal question in its own loop: each round redraws the whole alert, tests both buttons,
 * then processes events, until a button or an outside change ends it. Both buttons switch to
 * window 0 before returning.
 */
#include "BTN_message.h"

#include "BTN_buttons.h"
#include "BTN_frames.h"
#include "OGL_2d.h"
#include "OGL_text.h"
#include "WIN_app.h"
#include "mnw.h"
#include "wins.h"

int msg_alert(const std::string& headline, const std::string& first_button, const std::string& first_line,
              const std::string& second_button, const std::string& second_line)
{
    wins.start_win(wins_alert_id);
    // the quit that ends the main loop ends its modal rounds too
    while (wins.cur_id == wins_alert_id && !WIN_is_app_done()) {
        const float w = wins.panel_w, h = wins.panel_h;
        OGL_plot_back_col();
        BTN_frame2(14, 0, 0, w, h, mnw.win_title, 1.0f);
        BTN_frame2(16, 10, 10, w - 20, h - 38, "", 1.0f);
        OGL_string(52, w / 2, 175, headline, w - 40, charset_std, just_center, 1.0f);
        OGL_string(52, 150, 125, first_line, w - 210, charset_std, just_left, 1.0f);
        OGL_string(52, 150, 100, second_line, w - 210, charset_std, just_left, 1.0f);
        if (BTN_action(96, 127, 100, 0, 1, first_button, "-")) {
            wins.start_win(0);
            return 1;
        }
        if (BTN_action(96, 103, 100, 0, 1, second_button, "-")) {
            wins.start_win(0);
            return 0;
        }
        ZAZOVO_event_proc_once();
    }
    // Reached when neither button was pressed. As 3 is non-zero too, a caller must compare with 1
    // to recognise the first button.
    return 3;
}
