// ins_url_service: the one exchange with the download-URL service, which hands
// out the download address of each file of a release (docs/download-url-service.md).
// A batch of 1 to 200 release paths goes out as one JSON POST; the answer is
// one address per path in the same order, or a failure with a code of domain 8
// and a message. The pipeline's download-URL stage and the wizards' manifest
// fetch both use cdn_address_request; the service's address is a setting.
// [SECTION] failure codes
// [SECTION] the setting
// [SECTION] the wire format
// [SECTION] one request
#pragma once
#include "FILE_errors.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class UTL_cmdline;
class UTL_http_get_file;

// ---------------------------------------------------------------------------
// [SECTION] failure codes

constexpr uint32_t err_domain_url_service = 8;

enum url_service_err_value : int32_t {
    url_service_no_address = 1,    // the setting is empty: nothing was sent
    url_service_failed = 2,        // the service refused the batch (a status other than 200) or failed
    url_service_bad_answer = 3,    // the answer is not a list of one address per path
    url_service_unreachable = 4,   // no answer: connection, time-out, 502/503/504
    url_service_local_failure = 5, // the request could not be made here (bad batch, no memory)
};

constexpr err_code_t make_url_service_err(url_service_err_value v)
{
    return make_err(err_domain_url_service, v);
}

// 0x80000004: the installation run asks again for it, as for a network failure.
constexpr err_code_t url_service_unreachable_err = make_url_service_err(url_service_unreachable);

// True for the failures of the service itself (failed, bad answer,
// unreachable), which are reported to analytics; false for ours and for 0.
bool url_service_is_service_failure(err_code_t code);

// Category of the analytics report of a service failure.
constexpr const char* url_service_report_category = "AUTH_SERVER_FAIL";

constexpr size_t url_service_batch_limit = 200;

// ---------------------------------------------------------------------------
// [SECTION] the setting

// The service's address, a full http:// or https:// URL. Empty by default:
// then nothing is sent and every request fails with url_service_no_address.
// Any thread; a request reads it once when it starts.
void UTL_set_url_service_address(const std::string& address);
std::string UTL_get_url_service_address();
// The service's name where the installer lists its download servers.
void UTL_set_url_service_name(const std::string& name);
std::string UTL_get_url_service_name();   // "Download service" by default
// "--pref:url_service_address=<URL>" and "--pref:url_service_name=<text>" set
// them; absent, nothing changes.
void UTL_url_service_settings_from_cmdline(const UTL_cmdline& options);

// ---------------------------------------------------------------------------
// [SECTION] the wire format

// {"files":["<path>",...]}: every path as a JSON string, in order.
std::string url_service_request_body(const std::vector<std::string>& paths);

struct url_service_answer {
    err_code_t code = err_ok;       // 0, a domain-8 code, or 0x4000007D (cancelled)
    std::string message;            // the failure's text; empty on success
    std::vector<std::string> urls;  // on success: one per path, in order
};

// Reads the service's answer to a batch of path_count paths: transfer_error is
// the HTTP transfer's outcome (0, a libcurl or an HTTP-status code), body the
// bytes that came back. Never throws on any input.
url_service_answer url_service_read_answer(size_t path_count, err_code_t transfer_error,
                                           std::string_view body);

// ---------------------------------------------------------------------------
// [SECTION] one request

// One exchange, started at construction on a transfer thread of its own; the
// owner polls it (the wizards, once a frame) or waits for it (the stage).
// Destroying it abandons an exchange still running.
class cdn_address_request {
public:
    enum state_t {
        pending = 0,        // no answer yet
        done = 1,           // urls() holds one address per path
        service_failed = 2, // the service could not be reached or answered badly
        failed = 3,         // another failure (no address set, bad batch)
    };

    // paths: 1 to 200 release paths. address: the service; empty takes the setting.
    explicit cdn_address_request(const std::vector<std::string>& paths,
                                 const std::string& address = "");
    ~cdn_address_request();
    cdn_address_request(const cdn_address_request&) = delete;
    cdn_address_request& operator=(const cdn_address_request&) = delete;

    // Never blocks.
    state_t poll();
    // Waits up to ms (-1: without limit) for the answer; pending on time-out.
    state_t wait(int ms);

    // After the answer: the addresses (done), or the code and message.
    const std::vector<std::string>& urls() const { return m_answer.urls; }
    err_code_t error() const { return m_answer.code; }
    const std::string& message() const { return m_answer.message; }
    // Hands the answer over (the request keeps an empty one).
    url_service_answer take_answer();

private:
    state_t finish();

    size_t m_path_count = 0;
    std::unique_ptr<UTL_http_get_file> m_transfer;
    url_service_answer m_answer;
    state_t m_state = pending;
};

// The stage's exchange: waits for one request, checking cancel every tenth of
// a second; when cancel becomes non-zero the request is abandoned and the
// answer is 0x4000007D.
url_service_answer url_service_exchange(const std::vector<std::string>& paths,
                                        const std::atomic<int32_t>& cancel);
