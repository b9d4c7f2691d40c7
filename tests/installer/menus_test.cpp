// The three main menus: each page's words and choices, each choice leading
// to the first step of a wizard whose GO BACK comes back to the menu, and
// no way on but a choice, QUIT or OPTIONS.
#include "ins_globals.h"
#include "ins_menus.h"
#include "ins_step_checksum.h"
#include "ins_wizard_demo.h"
#include "ins_wizard_full.h"
#include "ins_wizard_run_sim.h"
#include "ins_wizard_scenery.h"
#include "ins_wizard_update.h"

#include "engine_globals_guard.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace halden_test;

namespace {

// One row per menu. The row owns the menu, and wizards borrows pointers from inside it, so they
// hold as long as the row does. Moving a row moves the unique_ptr and leaves the wizards where
// they are in memory.
struct menu_case {
    const char* name;
    std::unique_ptr<wizard_collection> menu;
    const char* title;
    const char* text;
    std::vector<std::string> labels;
    std::vector<const wizard_collection*> wizards;   // what each choice opens
};

std::vector<menu_case> all_menus()
{
    std::vector<menu_case> cases;
    auto brand_new = std::make_unique<main_menu_brand_new_wizard>();
    // Taken before the move: a braced list is evaluated left to right, so by the time its last
    // entry is read, brand_new has given its menu away and is null. The two cases below do the
    // same.
    auto* b = brand_new.get();
    cases.push_back({"brand new", std::move(brand_new), "Halden 10 Installer",
                     "Welcome to Halden 10. This installer will guide you through the process of installing "
                     "Halden.\n\nWhat would you like to install?",
                     {"Install a Free Demo of Halden", "Install an Halden Product Purchase"},
                     {b->demo_install.get(), b->full_install.get()}});
    auto existing = std::make_unique<main_menu_existing_install_wizard>();
    auto* e = existing.get();
    cases.push_back({"existing installation", std::move(existing), "Halden 10 Installer / Updater",
                     "You already have Halden 10 installed on this computer.  What would you like to do?",
                     {"Run Halden Now", "Add Or Remove Scenery", "Update Halden", "Install A Second Copy of Halden"},
                     {e->run_sim.get(), e->scenery.get(), e->update.get(), e->full_install.get()}});
    auto demo = std::make_unique<main_menu_existing_demo_wizard>();
    auto* d = demo.get();
    // Here the purchase choice opens the scenery wizard, not full_install as in the brand new
    // menu. EachSubWizardIsBuiltForItsMenu checks that this wizard ends in "Upgrade Demo".
    cases.push_back({"existing demo", std::move(demo), "Halden 10 Installer",
                     "You already have the Halden 10 demo installed on this computer.  What would you like to do?",
                     {"Run the Halden 10 Demo", "Update the Halden 10 Demo", "Install an Halden Product Purchase"},
                     {d->run_sim.get(), d->update.get(), d->scenery.get()}});
    return cases;
}

} // namespace

TEST(MainMenus, EachPageOffersItsChoicesAndOnlyThem)
{
    engine_globals_guard globals;
    sim_info.data_source = ins_data_src_mirrors;   // a description is loaded: no disc scan here
    for (const menu_case& c : all_menus()) {
        SCOPED_TRACE(c.name);
        // Asserted, not expected: front() on an empty list is undefined.
        ASSERT_EQ(1u, c.menu->steps.size());
        wizard_func* step = c.menu->steps.front().get();
        EXPECT_EQ("Welcome", step->name);
        EXPECT_EQ(nullptr, c.menu->parent);
        EXPECT_EQ(step, wizard_open(step));
        wizard_screen s;
        EXPECT_EQ(wizard_target(step), step->go(s));
        EXPECT_EQ(c.title, s.title);
        EXPECT_EQ(c.text, s.text);
        EXPECT_EQ(c.labels, s.buttons);
        // The loop below uses one index for both lists, so a difference in length has to end the
        // test here.
        ASSERT_EQ(c.wizards.size(), s.button_targets.size());
        for (size_t i = 0; i < c.wizards.size(); ++i) {
            SCOPED_TRACE(c.labels[i]);
            EXPECT_EQ(wizard_target(c.wizards[i]->steps.front().get()), s.button_targets[i]);
            // Asked for the step before its own first one, the sub-wizard has to answer with the
            // menu's page; that is what leads back out of it.
            EXPECT_EQ(step, c.wizards[i]->prev_for_step(c.wizards[i]->steps.front().get()));
        }
        EXPECT_EQ(nullptr, s.back);
        EXPECT_TRUE(s.next.is_none());   // Return and CONTINUE do nothing
        EXPECT_EQ(1, s.show_prefs);
    }
    // The vector from all_menus() lived as long as the loop, so the steps opened above are gone
    // and the global must not keep pointing at one of them.
    g_wizard = nullptr;
}

// The two menus hold the same kinds of wizard built with different settings, so the rows compare
// what the settings change: the last scenery step, and whether the update's checksum step wants
// scenery.
TEST(MainMenus, EachSubWizardIsBuiltForItsMenu)
{
    engine_globals_guard globals;
    main_menu_existing_install_wizard existing;
    main_menu_existing_demo_wizard demo;
    struct row {
        const char* name;
        const add_remove_scenery_wizard* scenery;
        const char* last_step;
        const net_update_wizard* update;
        int update_scans_scenery;   // the demo's update leaves scenery alone
    };
    const row rows[] = {
        {"existing installation", existing.scenery.get(), "Finish", existing.update.get(), 1},
        {"existing demo", demo.scenery.get(), "Upgrade Demo", demo.update.get(), 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ("", r.scenery->install_path);
        EXPECT_EQ("Check Servers", r.scenery->steps.front()->name);
        EXPECT_EQ(r.last_step, r.scenery->steps.back()->name);
        EXPECT_EQ("", r.update->install_path);
        // Finds the first checksum step wherever it stands among the update's steps. With none,
        // scan stays null and the assertion ends the test before it is followed.
        const any_checksum* scan = nullptr;
        for (const auto& step : r.update->steps)
            if (!scan) scan = dynamic_cast<const any_checksum*>(step.get());
        ASSERT_NE(nullptr, scan);
        EXPECT_EQ(r.update_scans_scenery, scan->config.want_scenery);
    }
    // The cast is unchecked, so it relies on pick_run_sim being the first step of both run
    // wizards.
    EXPECT_EQ(0, static_cast<const pick_run_sim*>(existing.run_sim->steps.front().get())->demo);
    EXPECT_EQ(1, static_cast<const pick_run_sim*>(demo.run_sim->steps.front().get())->demo);
}
