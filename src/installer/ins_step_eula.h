// ins_step_eula: the step of a new installation in which the user accepts the
// end-user agreement and decides about usage analytics. CONTINUE stays
// greyed until the agreement box is ticked.
// Consent is never assumed: the consent box shows ticked, but nothing reaches
// the settings block (and so the analytics client) until the user ticks it or
// moves on from the page with it ticked. Every agreement page shows the one
// setting: once the user chose on any of them, all show that choice.
// Main thread only.
#pragma once
#include "wizard.h"

class see_eula : public wizard_func {
public:
    explicit see_eula(wizard_collection* owner);

    wizard_target go(wizard_screen& screen) override;
    // Moving on with the consent box ticked is the user's consent.
    int check_can_close(ins_btn_type how) override;

    int agreed = 0;   // the agreement box; kept while the user goes back and returns
};

// What every consent box shows: ticked until the user decided, then the decision.
int see_eula_consent_shown();
