// ins_step_checksum: the scan of an existing installation, and the
// large-download question.
#include "ins_step_checksum.h"

#include "UTL_translate.h"
#include "ins_checksum.h"
#include "ins_disk_checks.h"
#include "ins_engine.h"
#include "ins_globals.h"
#include "ins_questions.h"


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

bool UTIL_question_huge_dls()
{
    if (sim_info.data_source != ins_data_src_url_service) return true;
    // 30 GiB counted in kilobytes; a size that is not a number counts as large
    if (stg.download_kb < 31457280.0f) return true;
    // Without a measured rate there is no time to give: the sentence then
    // names the disk space alone.
    std::string text;
    if (s_cdn_rate_bytes_sec > 0) {
        const std::string time = get_time_str_one_unit(stg.download_kb * 1000.0f / s_cdn_rate_bytes_sec);
        text = UTL_string_sub(UTL_translate_string("You have selected a very large amount of scenery to install."
                                                   "\n\nThis will take approximately %1:time% to complete, and "
                                                   "it will consume %2:disk space% on your hard drive."),
                              time, UTIL_size_str(stg.install_kb));
    } else {
        text = UTL_string_sub(UTL_translate_string("You have selected a very large amount of scenery to install."
                                                   "\n\nIt will consume %1:disk space% on your hard drive."),
                              UTIL_size_str(stg.install_kb));
    }
    const int answer = abort_alert(text, UTL_translate_string("Change Scenery"),
                                   UTL_translate_string("To select less scenery for a faster installation."),
                                   UTL_translate_string("Continue Install"),
                                   UTL_translate_string("To keep your current scenery selection (and "
                                                        "corresponding long installation time)."));
    return answer == 0;   // the second button
}
