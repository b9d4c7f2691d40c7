// ins_step_checksum: the step that scans an existing installation, so that
// the update and scenery wizards know what is already on disk, and the
// question asked before a very large download.
// The scan runs on the install engine's threads; the step polls it once a
// frame and moves on by itself when every result is in.
// Main thread only.
#pragma once
#include "wizard.h"

#include <string>

// What the scan covers; each wizard passes its own.
struct any_checksum_config {
    int want_sim = 1;              // the simulator's own files
    int want_scenery = 1;          // scenery files
    int want_edition_scenery = 1;  // scenery files marked regional or global too
    int existence_only = 0;        // a present file counts as up to date; nothing is read
};

// The wizard's wording, in English; translated when shown.
struct any_checksum_msgs {
    std::string scan_title;
    std::string scan_text;   // %1 is the folder being scanned
};

class any_checksum : public wizard_func {
public:
    any_checksum(wizard_collection* owner, const any_checksum_config& config, const any_checksum_msgs& msgs);

    wizard_target go(wizard_screen& screen) override;
    wizard_func* open() override;    // a new scan from the first entry
    void close() override;           // stops a scan still running
    int skip_back() override { return 1; }

    int files_started = 0;      // entries the scan has taken up; the scan advances it
    bool scan_running = false;  // a scan started here has not yet reported its end
    any_checksum_config config;
    any_checksum_msgs msgs;
};

// Before a very large download from the download-URL service: true to go on,
// false to go back to the scenery choice. Asks only when the download is
// 30 GiB of kilobytes or more (or its size is not a number).
bool UTIL_question_huge_dls();
