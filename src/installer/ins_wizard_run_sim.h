// ins_wizard_run_sim: the wizard that starts the simulator of an installation
// and ends the installer. With exactly one known installation it starts that
// one at once; otherwise the user picks one from the list of installations
// (or finds one) and CONTINUE starts it.
// Main thread only.
#pragma once
#include "wizard.h"

class pick_run_sim : public wizard_func {
public:
    // demo: the installations in question are copies of the web demo (wording only).
    pick_run_sim(wizard_collection* owner, int demo);

    // Launch at once with one known installation; else the list, and stay.
    wizard_target go(wizard_screen& screen) override;

    int demo;
};

// One step; GO BACK from it returns to parent, the step that opened it.
class run_sim_wizard : public wizard_collection {
public:
    run_sim_wizard(wizard_func* parent, int demo);
};
