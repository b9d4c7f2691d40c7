// ins_step_fetch: the manifest fetch. download_directory fetches the server
// list from the lookup server, picks the release and fetches its compressed
// manifest from a download server or through the download-URL service, and
// hands both to the catalogue readers; any_get_install_info_net is the wizard
// step that runs it, shows its progress and moves on by itself.
// Main thread only; the transfers run on their own threads and are only
// started, polled and deleted here.
#pragma once
#include "FILE_errors.h"
#include "wizard.h"

#include <memory>
#include <string>

class UTL_cmdline;
class UTL_http_get_file;
class cdn_address_request;

// The hosts the installer may contact besides the download servers:
// "--pref:lookup_host=" (the lookup server), "--pref:maker_web_address="
// (the maker's web site the too-old alert names) and "--pref:support_email="
// (offered when the mount table cannot be read). Absent: nothing changes.
void ins_host_settings_from_cmdline(const UTL_cmdline& options);

class download_directory {
public:
    enum state_t {
        not_started = 0,
        server_list_running = 1,
        address_waiting = 2,   // through the download-URL service
        manifest_running = 3,
        done = 4,              // server_list and sim_info hold the new release
        failed = 5,            // get_error() tells why
        too_new = 6,           // a header this installer cannot read
    };

    // cdn: through the download-URL service instead of the mirrors;
    // beta and demo choose the release (beta first).
    download_directory(bool cdn, bool demo, bool beta);
    ~download_directory();   // aborts and joins whatever still runs
    download_directory(const download_directory&) = delete;
    download_directory& operator=(const download_directory&) = delete;

    // Advances by at most one state; once a frame.
    void do_work();
    int get_state() const { return state; }
    err_code_t get_error() const { return error; }
    // What went wrong in words, for the technical line of the last page.
    std::string get_error_text() const;
    // 0 to 100: the server list the first quarter, the manifest the rest.
    float get_progress() const;

private:
    void fail(err_code_t code, std::string detail = {});
    // A finished transfer that failed: deleted, and the job stops with its code.
    bool stopped_by(std::unique_ptr<UTL_http_get_file>& transfer);
    // A catalogue reader's result other than success: a header we cannot read
    // means a newer format; anything else stops the job with the code given.
    bool stopped_by_reader(int read, own_err_value unreadable);
    void start_manifest(const std::string& url);
    void server_list_arrived();
    void manifest_arrived();

    std::unique_ptr<UTL_http_get_file> server_list_dl;
    std::unique_ptr<UTL_http_get_file> manifest_dl;
    std::unique_ptr<cdn_address_request> address_request;
    int state = not_started;
    err_code_t error = err_ok;
    bool demo;
    bool cdn;
    bool beta;
    std::string error_detail;   // the service's own words for a failed address request
    std::string transfer_url;   // of the transfer under way, for its failure's words
};

// The wizard's wording of the step, in English; translated when shown.
struct any_get_install_info_net_msgs {
    std::string step_title;
    std::string contact_text;   // while the server list is fetched
    std::string server_text;    // while the manifest is fetched; %1 the server's name
    std::string percent_text;   // progress line then; %1 the percentage
    // A host named inside the contact text: shown as the translated
    // contact_text, a blank, the host and the translated contact_end.
    std::string contact_host = {};
    std::string contact_end = {};
};

class any_get_install_info_net : public wizard_func {
public:
    any_get_install_info_net(wizard_collection* owner, bool cdn, bool demo, bool beta_allowed,
                             any_get_install_info_net_msgs msgs);
    ~any_get_install_info_net() override;

    wizard_target go(wizard_screen& screen) override;
    wizard_func* open() override;    // a disc install through the service needs no fetch
    void close() override;           // stops the fetch
    int skip_back() override { return 1; }

    bool has_job() const { return job != nullptr; }

private:
    std::string server_name() const;

    std::unique_ptr<download_directory> job;
    bool cdn;
    bool demo;
    bool beta_allowed;
    any_get_install_info_net_msgs msgs;
};
