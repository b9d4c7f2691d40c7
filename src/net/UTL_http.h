// UTL_http: one HTTP or HTTPS transfer per object, run with libcurl's easy
// interface on a thread of its own. The body is collected in memory and, on
// success, left there, written to a file, or unpacked (zip) into a folder.
// The owner polls the object or passes a subscriber that is told once, on
// the transfer thread, when the transfer has ended.
// Also the HTTP conventions the pipeline's downloads share: the process-wide
// proxy, the space encoding of URLs, the packing of libcurl results, HTTP
// statuses and errno values into err_code_t, which codes mean "the network
// is unusable", and the one set-up of a libcurl handle with its stall watch.
// [SECTION] start-up, shut-down and the proxy
// [SECTION] URLs and error codes
// [SECTION] the shared libcurl set-up
// [SECTION] the transfer
#pragma once
#include "FILE_errors.h"
#include "UTL_peer_limits.h"
#include "UTL_thread.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] start-up, shut-down and the proxy

// The start-up step for networking, main thread, once, before any transfer:
// ignores SIGPIPE process-wide (an alert says so when that fails, and start-up
// goes on), then initialises libcurl and the HTTP layer unconditionally.
void UTL_net_startup();
// The shut-down step, main thread, after every transfer has been destroyed.
void UTL_net_shutdown();

// Marks the layer ready; start-up calls it once, after curl_global_init.
// Nothing here calls curl_global_init itself.
void UTL_http_init();
bool UTL_http_is_inited();

// Any thread. Empty: no proxy. A transfer reads it once when it starts.
void UTL_get_proxy_host(std::string& out);
void UTL_set_proxy_host(const std::string& host);

// Any thread. Whether the user agent says "-beta-" or "-final-"; the
// installer's settings own the choice and pass it on (ins_set_beta).
void UTL_http_set_beta(bool beta);
bool UTL_http_beta();

// Any thread. Whether transfers started later print libcurl's trace on
// standard error (on by default); a tool turns it off unless asked for.
void UTL_http_set_trace(bool on);

// Back to the state before start-up (no proxy, not inited, final, trace on,
// the real clock), for test fixtures; no transfer may be running.
void UTL_http_reset_state();

// ---------------------------------------------------------------------------
// [SECTION] URLs and error codes

// Every space becomes "%20"; nothing else changes: the rest of a request path
// reaches the mirror as the manifest spells it.
void UTL_http_encode_url(std::string& url);

inline err_code_t UTL_http_curl_err(int curl_result) { return make_err(err_domain_curl, curl_result); }
inline err_code_t UTL_http_status_err(long status) { return make_err(err_domain_http, int32_t(status)); }

// True for the libcurl results that mean the network or server could not be
// used (5, 6, 7, 18, 28, 52, 55, 56) and for the download-URL service's own
// "unreachable" code; false for success, HTTP statuses and everything else.
bool UTL_http_is_error_bad_net(err_code_t code);

// True for the libcurl results that mean the peer broke the protocol: a
// reply that is no HTTP, too many redirects or one to a protocol we refuse,
// framing or an encoding that cannot be decoded, a value too large. Like a
// network failure it is the server's fault, not ours nor the file's, so the
// download is asked again; the user's connection may well be fine.
bool UTL_http_is_error_peer_fault(err_code_t code);

// A transfer's libcurl result as this system tells it. This libcurl answers
// "out of memory" for a part of an answer too large to take (a header line
// of megabytes), with no word more: when memory is there to be had now, it
// was the peer's answer, a weird server reply, not a lack of memory here.
int UTL_http_whose_fault(int curl_result);

// ---------------------------------------------------------------------------
// [SECTION] the shared libcurl set-up

// What every transfer of the system asks of its handle: the URL, redirects
// (at most 10, and only ever to http or https: never a local file or another
// protocol), the body and progress callbacks, the connect time-out, no
// signals, and the proxy setting (an empty one leaves the handle's proxy as it
// was). Returns the first option libcurl refused; the handle must then not
// transfer, since a refused limit would go unenforced.
struct UTL_http_easy_setup {
    const char* url;
    curl_write_callback write;
    curl_xferinfo_callback progress;
    void* object;                  // handed to both callbacks
    long connect_time_out_s;
};
CURLcode UTL_http_setup_easy(CURL* handle, const UTL_http_easy_setup& setup);

// Microseconds of a monotonic clock; empty means the real one.
using UTL_http_clock = std::function<int64_t()>;

// Ends a transfer that receives no data for longer than its limit. One
// transfer thread uses it: restart() when the transfer starts and whenever
// data comes, stalled() from the progress callback.
class UTL_http_stall_watch {
public:
    UTL_http_stall_watch(int64_t limit_us, UTL_http_clock clock = {})
        : m_limit_us(limit_us), m_clock(std::move(clock))
    {
    }
    void restart() { m_last_us = now(); }
    bool stalled() const { return now() - m_last_us > m_limit_us; }

private:
    int64_t now() const { return m_clock ? m_clock() : UTL_monotonic_us(); }

    int64_t m_limit_us;
    UTL_http_clock m_clock;
    int64_t m_last_us = 0;
};

// The clock of the stall watch of every later UTL_http_get_file (null: the
// real monotonic clock). For tests, before the transfers they start.
void UTL_http_set_clock(int64_t (*clock)());

// ---------------------------------------------------------------------------
// [SECTION] the transfer

// Told once when a transfer ends, on the transfer thread, with the transfer
// still alive: hand the event to another thread and never delete the
// transfer from inside request_complete(). Never owned by the transfer.
class UTL_http_subscriber {
public:
    virtual void request_complete() = 0;

protected:
    ~UTL_http_subscriber() = default;   // never deleted through this interface
};

class UTL_http_get_file {
public:
    // Into memory: a null or empty body makes a GET, else a JSON POST.
    // ca_certificate: empty, or a path or "RESOURCE:" name of a CA bundle.
    // A body longer than body_cap, or announced so, fails with
    // UTL_err_too_long the moment it passes the cap.
    UTL_http_get_file(const std::string& url, const std::string* post_body,
                      const std::string& ca_certificate, UTL_http_subscriber* subscriber,
                      int64_t body_cap = UTL_cap_answer);
    // Into the file path (the server list), or with unzip the archive's first
    // entry (the manifest's catalogue, at most UTL_cap_manifest bytes) into
    // the folder of path; the archive itself is not written. The body is
    // bounded as above.
    UTL_http_get_file(const std::string& url, const std::string& path, bool unzip,
                      const std::string& ca_certificate, UTL_http_subscriber* subscriber,
                      int64_t body_cap = 0);
    // Aborts a running transfer (it stops within about a second) and joins its
    // thread; the subscriber has been told before this returns. Never call it
    // on the transfer thread.
    ~UTL_http_get_file();
    UTL_http_get_file(const UTL_http_get_file&) = delete;
    UTL_http_get_file& operator=(const UTL_http_get_file&) = delete;

    bool is_done() const { return m_state.load() != state_running; }
    bool is_ok() const { return m_state.load() == state_ok; }
    // Always false: callers still ask, and tell network failures apart by
    // UTL_http_is_error_bad_net(get_error()) instead.
    bool is_net_fail() const { return false; }
    err_code_t get_error() const { return m_error; }          // after is_done()
    float get_progress() const { return float(m_progress.load(std::memory_order_relaxed)); }
    float get_dl_rate() const { return m_rate; }               // after is_done()
    std::string get_file() const { return m_file_name; }       // after is_done()
    // Hands the body over in constant time; after is_done().
    void swap_data(std::vector<char>& v) { m_data.swap(v); }

    // True once the transfer has ended, waiting up to ms (0 polls, -1 without
    // limit); stays true for every later call.
    bool block_until_done(int ms);

    // The last component of a '/'-separated path; "a/b/" gives "b/".
    static void get_file_with_path(std::string& out, const std::string& path);

    // The body buffer is reserved from the announced length only up to this
    // (and the body's cap); past it, it grows as data arrives. A lying
    // Content-Length thus claims at most this much address space.
    static constexpr int64_t reserve_cap = int64_t(1) << 30;

    // No new data for longer than this ends a transfer as a time-out (28).
    static constexpr int64_t stall_limit_us = 30000000;

private:
    enum { state_running = 0, state_ok = 1, state_failed = 2 };

    friend struct UTL_http_callbacks;     // libcurl's callbacks, in the source file

    void start();
    void notify_subscriber_on_completion();
    void thread_proc();
    void decide_outcome(int curl_result, long status);
    err_code_t unzip_to_folder();
    err_code_t open_part_file();
    err_code_t finish_part_file();

    std::atomic<int> m_progress{-1};      // percent of the announced length; -1 unknown
    std::atomic<int> m_state{state_running};
    std::atomic<int> m_abort{0};
    err_code_t m_error = err_ok;
    unsigned long m_thread = 0;
    unsigned long m_thread_id = 0;
    UTL_owned_semaphore m_done{0};        // posted once when the transfer has ended
    std::vector<char> m_data;
    std::string m_dest_path;              // empty: into memory
    std::string m_part_path;              // into a file: the body arrives here first
    int m_part_fd = -1;                   // open while the body is written to it
    err_code_t m_part_error = err_ok;     // a failed write of the part file
    size_t m_bytes = 0;                   // written to the part file
    std::string m_file_name;              // after an unzip: the archive's first entry
    std::string m_url;
    std::string m_ca_certificate;
    bool m_unzip = false;
    std::string m_post_body;
    UTL_peer_count m_body;                // the body so far against its cap
    double m_bytes_seen = 0;
    UTL_http_stall_watch m_stall;         // stall_limit_us on the clock of UTL_http_set_clock
    float m_rate = 0;                     // bytes per second, set at the end
    UTL_http_subscriber* m_subscriber = nullptr;
};
