/*
 * Builds the three start menus as one-step wizards and fills their pages. Each constructor adds
 * its step first, since the child wizards take that step as their parent, and then keeps the
 * children in unique_ptr members. When go runs, the step hands its texts and choices to fill_menu,
 * which pairs each button with the first step of a child wizard, and then returns itself. The
 * targets come from plain pointers into the children, so the menu wizard has to outlive the
 * screen's use of them.
 */
#include "ins_menus.h"

#include "UTIL_disc.h"
#include "UTL_installer.h"
#include "UTL_translate.h"
#include "ins_globals.h"
#include "ins_wizard_demo.h"
#include "ins_wizard_full.h"
#include "ins_wizard_run_sim.h"
#include "ins_wizard_scenery.h"
#include "ins_wizard_update.h"
#include "mnw.h"

#include <initializer_list>

namespace {

// The wizard must be non-null and already hold a step, because fill_menu dereferences it and takes
// steps.front().
struct menu_choice {
    const char* label;   // English; translated when shown
    const wizard_collection* wizard;
};

// What every menu page shares: no way on but a choice, QUIT or OPTIONS.
void fill_menu(wizard_screen& screen, const char* title, const char* text, std::initializer_list<menu_choice> choices)
{
    // Translating on each call rather than in the constructor lets the page follow a language
    // chosen while the menu exists.
    screen.title = UTL_translate_string(title);
    screen.text = UTL_translate_string(text);
    screen.back = nullptr;
    screen.next = wizard_target();
    screen.show_prefs = 1;
    // Button i leads to button_targets[i], so the two lists grow together. Nothing is cleared
    // here, so the screen has to arrive with both empty.
    for (const menu_choice& c : choices) {
        screen.buttons.push_back(UTL_translate_string(c.label));
        screen.button_targets.push_back(c.wizard->steps.front().get());
    }
}

// The scenery-only disc offers neither an update nor a second copy.
constexpr int k_scenery_only_edition = 2;

} // namespace

// ---------------------------------------------------------------------------
// no installation yet

main_menu_brand_new_wizard::main_menu_brand_new_wizard() : wizard_collection(nullptr)
{
    wizard_func* step = add_step(std::make_unique<main_menu_brand_new>(this));
    full_install = std::make_unique<full_install_wizard>(step, 1);
    demo_install = std::make_unique<demo_install_wizard>(step);
}

// Defined here because destroying the unique_ptr members needs the complete child types, which the
// header only declares.
main_menu_brand_new_wizard::~main_menu_brand_new_wizard() = default;

main_menu_brand_new::main_menu_brand_new(main_menu_brand_new_wizard* menu_) : wizard_func(menu_, "Welcome"), menu(menu_)
{
}

wizard_target main_menu_brand_new::go(wizard_screen& screen)
{
    fill_menu(screen, UTL_TRANSLATABLE("Halden 10 Installer"),
              UTL_TRANSLATABLE("Welcome to Halden 10. This installer will guide you through the process of "
                               "installing Halden.\n\nWhat would you like to install?"),
              {{UTL_TRANSLATABLE("Install a Free Demo of Halden"), menu->demo_install.get()},
               {UTL_TRANSLATABLE("Install an Halden Product Purchase"), menu->full_install.get()}});
    return this;
}

// ---------------------------------------------------------------------------
// an installation on the machine

main_menu_existing_install_wizard::main_menu_existing_install_wizard() : wizard_collection(nullptr)
{
    wizard_func* step = add_step(std::make_unique<main_menu_existing_install>(this));
    update = std::make_unique<net_update_wizard>("", step, 0);
    run_sim = std::make_unique<run_sim_wizard>(step, 0);
    scenery = std::make_unique<add_remove_scenery_wizard>("", 0, step);
    full_install = std::make_unique<full_install_wizard>(step, 1);
}

main_menu_existing_install_wizard::~main_menu_existing_install_wizard() = default;

main_menu_existing_install::main_menu_existing_install(main_menu_existing_install_wizard* menu_)
    : wizard_func(menu_, "Welcome"), menu(menu_)
{
}

wizard_func* main_menu_existing_install::open()
{
    UTL_locate_all_haldens(all_corvanes);
    return this;
}

wizard_target main_menu_existing_install::go(wizard_screen& screen)
{
    // The flag is lowered before the scan so that one disc change is handled once, and the old
    // description is dropped so that its edition can't decide the choices below if the new scan
    // reads nothing.
    if (mnw.new_disc) {
        mnw.new_disc = 0;
        sim_info.clear();
        UTIL_scan_dvd();
    } else if (sim_info.data_source == ins_data_src_none) {
        UTIL_scan_dvd();   // until a description is read
    }

    const char* const title = UTL_TRANSLATABLE("Halden 10 Installer / Updater");
    const char* const text =
        UTL_TRANSLATABLE("You already have Halden 10 installed on this computer.  What would you like to do?");
    // Tested after the scan above, so that a disc read on this pass already counts. Edition 2
    // gives two buttons; another value, such as 1, gives all four.
    if (sim_info.product_edition == k_scenery_only_edition)
        fill_menu(screen, title, text,
                  {{UTL_TRANSLATABLE("Run Halden Now"), menu->run_sim.get()},
                   {UTL_TRANSLATABLE("Add Or Remove Scenery"), menu->scenery.get()}});
    else
        fill_menu(screen, title, text,
                  {{UTL_TRANSLATABLE("Run Halden Now"), menu->run_sim.get()},
                   {UTL_TRANSLATABLE("Add Or Remove Scenery"), menu->scenery.get()},
                   {UTL_TRANSLATABLE("Update Halden"), menu->update.get()},
                   {UTL_TRANSLATABLE("Install A Second Copy of Halden"), menu->full_install.get()}});
    return this;
}

// ---------------------------------------------------------------------------
// only the demo on the machine

main_menu_existing_demo_wizard::main_menu_existing_demo_wizard() : wizard_collection(nullptr)
{
    wizard_func* step = add_step(std::make_unique<main_menu_existing_demo>(this));
    update = std::make_unique<net_update_wizard>("", step, 1);
    run_sim = std::make_unique<run_sim_wizard>(step, 1);
    // The flag comes before the parent here but after it in the two lines above. The
    // existing-install menu passes 0 in the same places.
    scenery = std::make_unique<add_remove_scenery_wizard>("", 1, step);
}

main_menu_existing_demo_wizard::~main_menu_existing_demo_wizard() = default;

main_menu_existing_demo::main_menu_existing_demo(main_menu_existing_demo_wizard* menu_)
    : wizard_func(menu_, "Welcome"), menu(menu_)
{
}

wizard_target main_menu_existing_demo::go(wizard_screen& screen)
{
    // The purchase choice opens the scenery wizard, not a full install: this menu builds no
    // full_install_wizard.
    fill_menu(screen, UTL_TRANSLATABLE("Halden 10 Installer"),
              UTL_TRANSLATABLE("You already have the Halden 10 demo installed on this computer.  What would you "
                               "like to do?"),
              {{UTL_TRANSLATABLE("Run the Halden 10 Demo"), menu->run_sim.get()},
               {UTL_TRANSLATABLE("Update the Halden 10 Demo"), menu->update.get()},
               {UTL_TRANSLATABLE("Install an Halden Product Purchase"), menu->scenery.get()}});
    return this;
}
