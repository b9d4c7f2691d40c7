// ins_menus: the three main menus, met when the installer starts without a
// job: one for a machine without an installation, one for a machine with
// one, one for a machine with only the demo. Each is a wizard of one page of
// choices; each choice opens a wizard the menu built in advance with the
// menu's page as its parent, so GO BACK from that wizard's first step comes
// back here. CONTINUE and GO BACK stay grey; OPTIONS is live.
// Main thread only.
#pragma once
#include "wizard.h"

#include <memory>

class add_remove_scenery_wizard;
class demo_install_wizard;
class full_install_wizard;
class net_update_wizard;
class run_sim_wizard;

// ---------------------------------------------------------------------------
// no installation yet

class main_menu_brand_new_wizard : public wizard_collection {
public:
    main_menu_brand_new_wizard();
    ~main_menu_brand_new_wizard() override;

    std::unique_ptr<full_install_wizard> full_install;
    std::unique_ptr<demo_install_wizard> demo_install;
};

class main_menu_brand_new : public wizard_func {
public:
    explicit main_menu_brand_new(main_menu_brand_new_wizard* menu);
    wizard_target go(wizard_screen& screen) override;

    main_menu_brand_new_wizard* menu;
};

// ---------------------------------------------------------------------------
// an installation on the machine

class main_menu_existing_install_wizard : public wizard_collection {
public:
    main_menu_existing_install_wizard();
    ~main_menu_existing_install_wizard() override;

    std::unique_ptr<net_update_wizard> update;
    std::unique_ptr<run_sim_wizard> run_sim;
    std::unique_ptr<add_remove_scenery_wizard> scenery;
    std::unique_ptr<full_install_wizard> full_install;
};

class main_menu_existing_install : public wizard_func {
public:
    explicit main_menu_existing_install(main_menu_existing_install_wizard* menu);
    wizard_func* open() override;   // the known installations afresh
    // Rescans the disc when the platform saw the mount table change (or no
    // description is loaded); a scenery-only disc hides the update and the
    // second copy.
    wizard_target go(wizard_screen& screen) override;

    main_menu_existing_install_wizard* menu;
};

// ---------------------------------------------------------------------------
// only the demo on the machine

class main_menu_existing_demo_wizard : public wizard_collection {
public:
    main_menu_existing_demo_wizard();
    ~main_menu_existing_demo_wizard() override;

    std::unique_ptr<net_update_wizard> update;
    std::unique_ptr<run_sim_wizard> run_sim;
    std::unique_ptr<add_remove_scenery_wizard> scenery;   // in its upgrade mode
};

class main_menu_existing_demo : public wizard_func {
public:
    explicit main_menu_existing_demo(main_menu_existing_demo_wizard* menu);
    wizard_target go(wizard_screen& screen) override;

    main_menu_existing_demo_wizard* menu;
};
