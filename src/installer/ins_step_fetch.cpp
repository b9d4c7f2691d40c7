/*
 * Fetches the server list, then the manifest of the chosen release, and fills server_list and
 * sim_info from them. The job is a state machine: the wizard step creates it on the first go(),
 * shows its state and progress, and then calls do_work() once per frame until it ends. With cdn
 * set, an address request sits between the two transfers; otherwise the manifest address is built
 * from the mirror at stg.server_index. Both downloads land in temp_path, where the readers pick
 * them up. Failures are kept in the job until the step copies them to the owner for the last page.
 */
#include "ins_step_fetch.h"

#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "UTL_installer.h"
#include "UTL_memory.h"
#include "UTL_source_loc.h"
#include "UTL_translate.h"
#include "ins_analytics.h"
#include "ins_disk_checks.h"
#include "ins_engine.h"
#include "ins_failure_text.h"
#include "ins_globals.h"
#include "ins_url_service.h"

#include <algorithm>

// Call this before a fetch starts: the job reads the lookup host when it creates its first
// transfer, and a later change does not reach that transfer.
void ins_host_settings_from_cmdline(const UTL_cmdline& options)
{
    if (options.has_option("--pref:lookup_host")) UTL_set_lookup_host(options.get_option("--pref:lookup_host"));
    if (options.has_option("--pref:maker_web_address"))
        ins_set_web_site(options.get_option("--pref:maker_web_address"));
    if (options.has_option("--pref:support_email"))
        UTL_set_support_address(options.get_option("--pref:support_email"));
}

// ---------------------------------------------------------------------------
// the job

download_directory::download_directory(bool cdn, bool demo, bool beta) : demo(demo), cdn(cdn), beta(beta) {}

// Defined here because the header only declares the transfer and request types, and unique_ptr
// needs the complete types to delete them.
download_directory::~download_directory() = default;

// Reader failures pass no detail, so for them the words come from the error code.
std::string download_directory::get_error_text() const
{
    return error_detail.empty() ? error_str(error) : error_detail;
}

// A negative value from a transfer, or no transfer at all, counts as nothing done, and values over
// 100 are cut to 100. A server list at 40 gives 10; a manifest at 40 gives 25 + 30 = 55.
float download_directory::get_progress() const
{
    switch (state) {
    case server_list_running: {
        const float p = server_list_dl ? server_list_dl->get_progress() : -1;
        return p < 0 ? 0 : 0.25f * std::min(p, 100.0f);
    }
    case address_waiting: return 25;
    case manifest_running: {
        const float p = manifest_dl ? manifest_dl->get_progress() : -1;
        return p < 0 ? 25 : 25 + 0.75f * std::min(p, 100.0f);
    }
    default: return 0;
    }
}

void download_directory::fail(err_code_t code, std::string detail)
{
    error = code;
    error_detail = std::move(detail);
    state = failed;
}

// Call it only on a finished transfer. The error is read before the reset, and since the parameter
// is a reference, the job's own member is null afterwards.
bool download_directory::stopped_by(std::unique_ptr<UTL_http_get_file>& transfer)
{
    if (transfer->is_ok()) return false;
    const err_code_t e = transfer->get_error();
    transfer.reset();
    // the address it failed on, without a signed query, is what the user can check
    std::string words = ins_download_failure_text(e, transfer_url);
    if (words == error_str(e)) words += " (" + transfer_url.substr(0, transfer_url.find('?')) + ")";
    fail(e, words);
    return true;
}

// A newer format ends in too_new, not failed, and leaves error untouched, because the step handles
// it with its own alert and then quits.
bool download_directory::stopped_by_reader(int read, own_err_value unreadable)
{
    if (read == UTL_read_ok) return false;
    if (read == UTL_read_bad_header)
        state = too_new;
    else
        fail(make_own_err(unreadable));
    return true;
}

void download_directory::start_manifest(const std::string& url)
{
    // the unzip puts the archive's "directory.txt" beside this name
    transfer_url = url;
    manifest_dl = std::make_unique<UTL_http_get_file>(url, temp_path + "directory.txt", true, std::string(), nullptr);
    state = manifest_running;
}

void download_directory::server_list_arrived()
{
    const std::string path = temp_path + "server_list_10.txt";
    if (stopped_by_reader(UTL_read_server_list(path, server_list), own_server_list_unreadable)) return;
    // The old catalogue is dropped only after the new server list has been read, so a failed list
    // transfer does not clear it.
    sim_info.clear();
    sim_info.manifest_version = -1;
    sim_info.release_name = beta ? server_list.beta_name : demo ? server_list.demo_name : server_list.final_name;
    const std::string manifest_path = sim_info.release_name + "/directory.txt.zip";
    if (cdn) {
        address_request = std::make_unique<cdn_address_request>(std::vector<std::string>{manifest_path});
        state = address_waiting;
        return;
    }
    // The index comes from the settings and the list from this fetch, so they need not fit. With
    // three mirrors, 0 to 2 pass, while -1 and 3 stop the job.
    if (stg.server_index < 0 || size_t(stg.server_index) >= server_list.mirrors.size()) {
        fail(make_own_err(own_no_such_server));
        return;
    }
    const UTL_server_info& server = server_list.mirrors[size_t(stg.server_index)];
    std::string url = "http://" + server.host + server.path + manifest_path;
    UTL_http_encode_url(url);
    start_manifest(url);
}

void download_directory::manifest_arrived()
{
    const int read = UTL_read_directory(temp_path + "directory.txt", sim_info,
                                        cdn ? ins_data_src_url_service : ins_data_src_mirrors);
    if (stopped_by_reader(read, own_manifest_unreadable)) return;
    state = done;
    current_disk = -1;
    if (cdn) init_directory();
}

// The final states fall to the default and do nothing, so an extra call after the end is harmless.
void download_directory::do_work()
{
    switch (state) {
    case not_started:
        transfer_url = "http://" + UTL_get_lookup_host() +
                       (cdn ? "/_lookup_10_/server_list_cdn.txt" : "/_lookup_10_/server_list_10.txt");
        server_list_dl = std::make_unique<UTL_http_get_file>(transfer_url, temp_path + "server_list_10.txt", false,
                                                             std::string(), nullptr);
        state = server_list_running;
        break;
    case server_list_running:
        // The order in the condition matters: stopped_by() may judge and delete the transfer only
        // once is_done() is true.
        if (!server_list_dl->is_done() || stopped_by(server_list_dl)) break;
        server_list_dl.reset();   // its file is complete once the transfer says so
        server_list_arrived();
        break;
    case address_waiting:
        switch (address_request->poll()) {
        case cdn_address_request::pending: break;
        case cdn_address_request::done: {
            // Copied, so that the address outlives the request deleted on the next line. One path
            // was asked for, so the first address is the one wanted.
            const std::string url = address_request->urls().front();
            address_request.reset();
            start_manifest(url);
            current_disk = -1;
            break;
        }
        case cdn_address_request::service_failed:
            // the service itself let us down: reported when the user allows it
            thread_safe_send_analytics_exception(url_service_report_category, address_request->message(),
                                                   __func__, UTL_SOURCE_HERE);
            [[fallthrough]];
        case cdn_address_request::failed:
            // Code and words are handed over before the request that holds them is deleted.
            fail(address_request->error(), address_request->message());
            address_request.reset();
            break;
        }
        break;
    case manifest_running:
        if (!manifest_dl->is_done() || stopped_by(manifest_dl)) break;
        // The rate must be read before the transfer is deleted. UTIL_question_huge_dls() later
        // divides by it: 31457280 kilobytes at 10000000 bytes per second come to about 3146
        // seconds.
        if (cdn) s_cdn_rate_bytes_sec = manifest_dl->get_dl_rate();
        manifest_dl.reset();
        manifest_arrived();
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// the step

any_get_install_info_net::any_get_install_info_net(wizard_collection* owner, bool cdn, bool demo,
                                                   bool beta_allowed, any_get_install_info_net_msgs msgs)
    : wizard_func(owner, "Check Servers"), cdn(cdn), demo(demo), beta_allowed(beta_allowed), msgs(std::move(msgs))
{
}

any_get_install_info_net::~any_get_install_info_net() = default;

// Returning another step opens that one in place of this. If the next target is not a step, this
// one opens after all.
wizard_func* any_get_install_info_net::open()
{
    if (cdn && sim_info.data_source == ins_data_src_disc) {
        const wizard_target next = owner->next_for_step(this);
        if (next.is_step()) return next.step();
    }
    return this;
}

// Deleting the job also ends its transfers. Coming back creates a new job, which starts again from
// the server list.
void any_get_install_info_net::close()
{
    job.reset();
}

std::string any_get_install_info_net::server_name() const
{
    // through the service the manifest comes from it, not from a mirror
    if (cdn) return UTL_get_url_service_name();
    // An index outside the list gives an empty name instead of a read past the mirrors.
    if (stg.server_index < 0 || size_t(stg.server_index) >= server_list.mirrors.size()) return std::string();
    return server_list.mirrors[size_t(stg.server_index)].name;
}

wizard_target any_get_install_info_net::go(wizard_screen& screen)
{
    screen.title = UTL_translate_string(msgs.step_title);
    screen.back = owner->prev_for_step(this);
    screen.next = wizard_target();   // greyed: the step leaves by itself
    // A beta needs both the wizard's permission and the user's setting. The choice is fixed when
    // the job is created, so a later change of stg.beta has no effect on a running fetch.
    if (!job) job = std::make_unique<download_directory>(cdn, demo, beta_allowed && stg.beta);

    switch (job->get_state()) {
    case download_directory::not_started:
    case download_directory::server_list_running:
    case download_directory::address_waiting:
        screen.text = UTL_translate_string(msgs.contact_text);
        if (!msgs.contact_host.empty())
            screen.text += " " + msgs.contact_host + UTL_translate_string(msgs.contact_end);
        // Progress is taken before do_work(), so text and bar describe the same state; a state
        // reached by that call is shown, or acted on, in the next frame.
        screen.progress = job->get_progress() / 100.0f;
        job->do_work();
        break;
    case download_directory::manifest_running: {
        // read once: the transfer moves on between two reads, and the text
        // would then disagree with the bar
        const float progress = job->get_progress();
        screen.progress_text = UTL_string_sub(UTL_translate_string(msgs.percent_text), std::to_string(int(progress)));
        screen.progress = progress / 100.0f;
        screen.text = UTL_string_sub(UTL_translate_string(msgs.server_text), server_name());
        job->do_work();
        break;
    }
    case download_directory::done:
        job.reset();
        return owner->next_for_step(this);
    case download_directory::failed:
        // The owner gets its copies before the job is deleted; the last step in the list is the
        // one that shows them.
        owner->error_code = job->get_error();
        owner->error_text = job->get_error_text();
        job.reset();
        return owner->steps.back().get();
    case download_directory::too_new:
        job.reset();
        new_format(demo);   // tells the user, opens the newer installer's page, asks to quit
        return wizard_target::quit();
    }
    return this;
}
