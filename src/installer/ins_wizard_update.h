// ins_wizard_update: the update wizard, which brings an installation up to
// the newest release on the download servers (or the newest beta): welcome,
// the choice of installation (unless a path was given), the manifest fetch,
// the scan of the installed files, the disk-space check, the install and the
// last page with its result.
// Main thread only.
#pragma once
#include "wizard.h"

#include <string>

class ins_run_engine;

class net_update_wizard : public wizard_collection {
public:
    // install_path: the installation, ending in '/', or empty to let the user
    // pick one; demo: the web demo's update (the scan covers the simulator's
    // own files only). engine: null for the real install engine.
    net_update_wizard(std::string install_path, wizard_func* parent, int demo, ins_run_engine* engine = nullptr);

    std::string install_path;
};

// "Welcome": settles the destination and offers the beta box.
class net_start : public wizard_func {
public:
    explicit net_start(net_update_wizard* owner);
    wizard_target go(wizard_screen& screen) override;
};

// "Pick Destination": the known installations.
class net_pick_dest : public wizard_func {
public:
    explicit net_pick_dest(net_update_wizard* owner);
    wizard_target go(wizard_screen& screen) override;
};

// "Check Disk Space": keeps the installed scenery and sizes the update.
class net_check_disk : public wizard_func {
public:
    explicit net_check_disk(net_update_wizard* owner);
    wizard_func* open() override;
    wizard_target go(wizard_screen& screen) override;
};

// "Finish": the result, the support page after a failure, the launch.
class net_done : public wizard_func {
public:
    explicit net_done(net_update_wizard* owner);
    wizard_target go(wizard_screen& screen) override;
    void close() override;   // clears the wizard's error: a later pass starts clean
};
