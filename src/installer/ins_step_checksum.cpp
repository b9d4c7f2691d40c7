// ins_step_checksum: the scan of an existing installation, and the
// large-download question.
#include "ins_step_checksum.h"

#include "UTL_translate.h"
#include "ins_checksum.h"
#include "ins_engine.h"
#include "ins_globals.h"

any_checksum::any_checksum(wizard_collection* owner, const any_checksum_config& config,
                           const any_checksum_msgs& msgs)
    : wizard_func(owner, "Scan Existing Files"), config(config), msgs(msgs)
{
}

wizard_func* any_checksum::open()
{
    files_started = 0;
    scan_running = false;
    set_install_filter(config.want_sim, config.want_scenery, config.want_edition_scenery);
    return this;
}

void any_checksum::close()
{
    // Leaving throws the partial results away, so the scan need not finish
    // the files it already has in hand.
    if (scan_running) checksum_directory_stop();
    scan_running = false;
}

wizard_target any_checksum::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string(msgs.scan_title);
    screen.text = UTL_string_sub(UTL_translate_string(msgs.scan_text), dest_dir_path);
    screen.back = owner->prev_for_step(this);
    screen.next = wizard_target();

    scan_running = true;
    float progress = 0;
    const int result = checksum_directory(files_started, config.existence_only, progress);
    if (result == 1) {
        scan_running = false;   // the engine has already taken its stages down
        return owner->next_for_step(this);
    }
    if (result == 2) {
        scan_running = false;
        std::string text;
        owner->error_code = checksum_get_error(text);
        owner->error_text = text;
        checksum_directory_stop();
        return owner->steps.back().get();
    }
    screen.progress_text = UTL_string_sub(UTL_translate_string("Scanning %1:number% of %2:total% files."),
                                          std::to_string(files_started),
                                          std::to_string(sim_info.histories.size()));
    screen.progress = progress;
    return this;
}
