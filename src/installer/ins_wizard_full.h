// ins_wizard_full: the full installation wizard, which installs the
// simulator into a new folder from a disc set or from the net (through the
// download-URL service), with the scenery the user paints on the world map:
// welcome (which also looks for discs), the manifest fetch (passed by when a
// disc's manifest was read), the destination, the agreement, the scenery
// page, the install and the last page, which offers an update of the new
// folder after a disc install and the simulator's start.
// Main thread only.
#pragma once
#include "ins_step_fetch.h"
#include "wizard.h"

#include <memory>

class ins_run_engine;
class net_update_wizard;

// The wording of the server check, in English (the step translates it when
// shown); the scenery wizard's server check says the same.
any_get_install_info_net_msgs ins_full_install_net_msgs();

class full_install_wizard : public wizard_collection {
public:
    // parent: where Back from the first step leads (the menu step; null at
    // the top). skip_welcome non-zero leaves the welcome page out. engine:
    // null for the real install engine; the offered update uses it too.
    full_install_wizard(wizard_func* parent, int skip_welcome, ins_run_engine* engine = nullptr);

    ins_run_engine* engine;
};

// "Welcome": the disc in the drive and what it holds.
class dvd_start : public wizard_func {
public:
    explicit dvd_start(wizard_collection* owner);
    wizard_func* open() override;   // forgets the destination, re-reads the known installations
    // A new disc (or, while no manifest is read, any disc) is read each frame.
    wizard_target go(wizard_screen& screen) override;
};

// "Select Scenery": the world map and the disk-space box.
class dvd_scenery_install : public wizard_func {
public:
    explicit dvd_scenery_install(wizard_collection* owner);
    // What the destination holds already, then the sizes; a scan that fails
    // leads to the last page with its error.
    wizard_func* open() override;
    wizard_target go(wizard_screen& screen) override;
    int check_can_close(ins_btn_type button) override;   // CONTINUE asks before a huge download
};

// "Finish": the result; after a success the simulator's start, and after a
// disc install an update of the new folder; after a failure the support page.
class dvd_done_install : public wizard_func {
public:
    explicit dvd_done_install(full_install_wizard* owner);
    ~dvd_done_install() override;
    wizard_func* open() override;   // after a success, a fresh update wizard for the new folder
    wizard_target go(wizard_screen& screen) override;
    void close() override;          // clears the wizard's error: a later pass starts clean

    std::unique_ptr<net_update_wizard> update_wizard;
};
