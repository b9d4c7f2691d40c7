// ins_wizard_scenery: the add-or-remove-scenery wizard, which changes the
// scenery regions an existing installation holds: the release's manifest,
// the installation (unless one was given), a scan of the scenery it has, the
// world map to change that choice, the install that fetches the new regions
// and deletes the dropped ones, and a last page with the result. In its
// upgrade mode (a demo becoming a full installation) a success goes straight
// on into an update of the installation.
// Main thread only.
#pragma once
#include "wizard.h"

#include <memory>
#include <string>

class ins_run_engine;
class net_update_wizard;

class add_remove_scenery_wizard : public wizard_collection {
public:
    // install_path: the installation, ending in '/', or empty to let the user
    // pick one; update_after: the upgrade mode; parent: where Back from the
    // first step leads (null at the top). engine: null for the real one.
    add_remove_scenery_wizard(std::string install_path, int update_after, wizard_func* parent,
                              ins_run_engine* engine = nullptr);

    std::string install_path;
};

// "Welcome", only when the installation was given: settles the destination.
class add_remove_scenery_standalone_start : public wizard_func {
public:
    add_remove_scenery_standalone_start(add_remove_scenery_wizard* wizard, int update_after);
    wizard_target go(wizard_screen& screen) override;

    add_remove_scenery_wizard* wizard;
    int update_after;
};

// "Select Halden": the known installations; CONTINUE once one is chosen.
class dvd_pick_scenery : public wizard_func {
public:
    explicit dvd_pick_scenery(wizard_collection* owner);
    wizard_func* open() override;   // forgets the release names and download servers
    wizard_target go(wizard_screen& screen) override;
};

// "Select New Scenery": the world map, starting from what the installation holds.
class dvd_edit_scenery : public wizard_func {
public:
    explicit dvd_edit_scenery(wizard_collection* owner);
    wizard_func* open() override;
    wizard_target go(wizard_screen& screen) override;
    int check_can_close(ins_btn_type button) override;   // asks before a very large download
};

// "Finish" ("Upgrade Demo" in the upgrade mode): the result, and the update
// of the changed installation, offered or (upgrade mode) entered at once.
class dvd_done_scenery : public wizard_func {
public:
    dvd_done_scenery(wizard_collection* owner, int update_after);
    ~dvd_done_scenery() override;
    wizard_func* open() override;
    wizard_target go(wizard_screen& screen) override;
    void close() override;   // clears the wizard's error: a later pass starts clean

    std::unique_ptr<net_update_wizard> update_wizard;
    int update_after;
};
