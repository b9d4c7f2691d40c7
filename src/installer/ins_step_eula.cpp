// ins_step_eula: the agreement and analytics consent page.
#include "ins_step_eula.h"

#include "BTN_buttons.h"
#include "OGL_text.h"
#include "UTL_app_info.h"
#include "UTL_memory.h"
#include "UTL_translate.h"
#include "WIN_services.h"
#include "ins_analytics.h"
#include "ins_globals.h"

namespace {

// Both ways of giving consent, ticking the box and moving on with it ticked, start the session
// here. Without an analytics client the call does nothing, though the choice is still kept in the
// settings.
void start_analytics_session()
{
    if (g_analytics) g_analytics->start_session(app_info::instance()->app_name, "Halden Installer 3.40r3");
}

} // namespace

int see_eula_consent_shown()
{
    // Undecided gives 1 whatever analytics_allowed holds; after a refusal, decided 1 and allowed 0
    // give 0.
    return stg.analytics_decided ? stg.analytics_allowed : 1;
}

see_eula::see_eula(wizard_collection* owner) : wizard_func(owner, "License")
{
}

wizard_target see_eula::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string("End User License Agreement");
    screen.text = UTL_translate_string("You agree to use Halden only for NON-COMMERCIAL use.\n\n") +
                  UTL_translate_string("You agree to not make copies of Halden.\n\n") +
                  UTL_translate_string("You agree to not distribute the artwork from Halden, OR ANY DERIVATIVE OF "
                                       "THAT ARTWORK, without permission from Tessaly Research.");
    screen.back = owner->prev_for_step(this);
    // taken before the box is drawn: a tick counts from the next frame
    screen.next = agreed ? owner->next_for_step(this) : wizard_target();

    BTN_bool(250, 325, &agreed, UTL_translate_string("|-I agree to the terms of the EULA."), 0);

    // The box works on a local copy, so drawing it ticked for an undecided user writes nothing.
    // Only a difference from was_ticked, meaning a click in this frame, reaches the settings
    // below.
    const int was_ticked = see_eula_consent_shown();
    int consent_box = was_ticked;
    OGL_string(52, 230, 230,
               UTL_translate_string("Help make Halden better by allowing Halden to send us information about how "
                                    "you use it. We do not collect personally identifying information."),
               540, charset_std, just_left, 1);
    BTN_bool(250, 185, &consent_box,
             UTL_translate_string("|Send diagnostic and usage data to Tessaly Research. { If you check this, Halden "
                                  "will send usage data to Tessaly Research so we can learn how you use Halden and "
                                  "make it better."),
             0);
    if (BTN_action(710, 185, 100, 0, 1,
                   UTL_translate_string("Learn More { Click to learn more about how Tessaly Research collects "
                                        "diagnostic information"),
                   ""))
        WIN_open_url(UTL_lookup_page_url("/_lookup_10_/installer_about_analytics.html"));

    if (consent_box != was_ticked) {
        stg.analytics_decided = 1;
        stg.analytics_allowed = consent_box;
        if (consent_box) start_analytics_session();
    }
    return this;
}

// Only CONTINUE counts as consent; leaving any other way keeps an undecided user undecided. The
// result is 1 in every case, so this never holds the user on the page.
int see_eula::check_can_close(ins_btn_type how)
{
    if (how == ins_btn_continue && see_eula_consent_shown()) {
        stg.analytics_decided = 1;
        stg.analytics_allowed = 1;
        // A tick on the page may have started the session already, and this check keeps it from
        // being started a second time.
        if (g_analytics && !g_analytics->session_started()) start_analytics_session();
    }
    return 1;
}
