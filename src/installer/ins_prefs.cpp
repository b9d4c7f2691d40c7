#include "ins_prefs.h"

#include "BTN_buttons.h"
#include "BTN_fields.h"
#include "BTN_frames.h"
#include "BTN_lists.h"
#include "OGL_2d.h"
#include "UTL_app_info.h"
#include "UTL_http.h"
#include "UTL_translate.h"
#include "WIN_app.h"
#include "WIN_services.h"
#include "ins_globals.h"
#include "wins.h"

#include <string>
#include <vector>

void ins_prefs_pass()
{
    OGL_plot_back_col();
    BTN_fillwin(1, 24);
    float right = 0, top = 0;
    BTN_subwin(0, 16, -1, -1, -1, -1, UTL_translate_string("General Preferences"), &right, &top);

    // Rows 0 to 2 are systems 1 to 3. Every system (0, only from the command
    // line) names no row: the list then leads with an empty row, shown as
    // chosen, so no system looks chosen, and each row's index is its system.
    // The list only stores what the user picks.
    const int first = stg.target_os == 0 ? 0 : 1;
    int row = stg.target_os - first;
    const std::string systems = UTL_translate_string("Macintosh-Windows-Linux");
    if (BTN_textlist(250, 300, &row, first == 0 ? "-" + systems : systems,
                     UTL_translate_string("Operating System to download Halden for:|(Install and copy the entire "
                                          "Halden folder to another computer if you like)"),
                     '-'))
        stg.target_os = row + first;

    std::vector<int> languages;
    UTL_lang_get_languages(languages);
    for (size_t i = 0; i < languages.size(); ++i) {
        const float x = 50 + 100 * float(i / 3), y = 250 - 20 * float(i % 3);
        // the panel's own texts change on the next pass
        if (BTN_is_int(x, y, &system_info_writable.language, languages[i], UTL_lang_get_button(languages[i])))
            UTL_translate_setup_for_lang();
    }

    std::string proxy;
    UTL_get_proxy_host(proxy);
    if (BTN_enterstring(85, 40, &proxy, 255, UTL_translate_string("-proxy host"), 455, 1)) UTL_set_proxy_host(proxy);
}

void handle_prefs()
{
    wins.start_win(ins_prefs_win);
    // closed through the platform: its close box, Return or Escape
    while (wins.cur_id == ins_prefs_win && !WIN_is_app_done()) {
        ins_prefs_pass();
        ZAZOVO_event_proc_once();
    }
}
