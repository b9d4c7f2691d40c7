// ins_step_pick: the two places where the user chooses a folder.
// - any_pick_install, the step of a new installation: the parent folder and
//   the name of the installation folder, checked at most once per change by
//   creating and removing a test folder, with the disk-space box.
// - UTIL_pick_install, drawn inside another step's page: the installations
//   on the machine as one radio group, and "Find It" to find another one
//   with the folder chooser.
// Both work on dest_dir_path, which ends in '/' once a choice is made.
// Main thread only.
// [SECTION] outside services
// [SECTION] the new installation's folder
// [SECTION] the installations on the machine
#pragma once
#include "FILE_errors.h"
#include "wizard.h"

#include <string>

// ---------------------------------------------------------------------------
// [SECTION] outside services
// The folder chooser, the folder creation and the scan the steps use; tests
// put stand-ins in and reset() puts the real ones back.
struct ins_pick_services_t {
    // the chosen folder (malloc'd) or null when cancelled
    char* (*pick_folder)(const char* title, const char* label, const char* accept_text,
                         const char* default_path);
    err_code_t (*make_folder)(const std::string& path);
    int (*scan)(int& next, int existence_only, float& progress);   // as checksum_directory

    ins_pick_services_t();
    void reset() { *this = ins_pick_services_t(); }
};
extern ins_pick_services_t ins_pick_services;

// ---------------------------------------------------------------------------
// [SECTION] the new installation's folder

// The wizard's wording, in English; translated when shown.
struct any_pick_install_msgs {
    std::string default_name;      // the first install name
    std::string no_name_text;      // the page text while the name is empty
    std::string chooser_prompt;    // the message line of "Change Destination"'s chooser
    std::string space_ok_text;     // the disk-space box's status lines
    std::string space_short_text;
};

// Results of the location check.
enum ins_location_state : int {
    ins_location_ok = 0,           // the folder can be made here; the plan is prepared
    ins_location_bad_name = 1,     // the name holds '/', '\' or ':'
    ins_location_denied = 2,       // no permission in the parent folder
    ins_location_read_only = 3,    // the parent folder is on a read-only medium
    ins_location_exists = 4,       // a folder of that name is there already
    ins_location_failed = 5,       // any other failure (logged)
};

class any_pick_install : public wizard_func {
public:
    // space_blocks_next: too little space greys CONTINUE; sim_only: the plan
    // leaves scenery out.
    any_pick_install(wizard_collection* owner, int space_blocks_next, int sim_only, const any_pick_install_msgs& msgs);

    wizard_target go(wizard_screen& screen) override;   // always stays: the buttons move on
    wizard_func* open() override;                       // checks the location again

    // The location check alone: the name test on name, the rest on path (a
    // folder path ending in '/'). Creates and removes a test folder; no plan.
    int analyze_install_location(const std::string& name, const std::string& path);

    std::string desktop_folder;   // the home folder, read once
    std::string parent_folder;    // where the installation folder is made, ending in '/'
    std::string install_name;
    bool needs_check = true;      // name or parent changed, or the step opened, since the last check
    int sim_only;
    any_pick_install_msgs msgs;
    int space_blocks_next;
    int location_state = ins_location_failed;

private:
    int check_and_plan();
};

// ---------------------------------------------------------------------------
// [SECTION] the installations on the machine

// Draws the list of known installations and "Find It" and handles their
// clicks; called once a frame from another step's go.
void UTIL_pick_install();
// True when dest_dir_path holds sub-folders naming "Airfoils",
// "Instructions", "Output" and "Resources" (a name containing each).
bool path_is_to_a_sim();
// The same test on folder (ending in '/').
bool path_is_to_a_sim(const std::string& folder);
