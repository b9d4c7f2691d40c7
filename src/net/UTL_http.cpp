// UTL_http: transfers over libcurl's easy interface, one thread each.
// [SECTION] start-up, shut-down and the proxy
// [SECTION] URLs and error codes
// [SECTION] the shared libcurl set-up
// [SECTION] libcurl callbacks
// [SECTION] the transfer
#include "UTL_http.h"

#include "FILE_compress.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "LorqSocket.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "UTL_setting.h"
#include "UTL_translate.h"
#include "ZAZOVO_alert.h"
#include "xmap.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

namespace {

constexpr const char* k_user_agent_base = "Halden Installer 3.40r3";
constexpr long k_connect_timeout_s = 60;

// The layer's settings; every thread reads them, so each is safe to share.
struct http_state {
    UTL_string_setting proxy_host;   // empty: no proxy
    std::atomic<int> inited{0};
    std::atomic<bool> beta{false};   // the installer's settings say which; it tells us
    std::atomic<bool> trace{true};   // libcurl's transfer trace on standard error
    std::atomic<int64_t (*)()> clock{nullptr};
};
http_state s_http;

int64_t http_now_us()
{
    int64_t (*clock)() = s_http.clock.load();
    return clock ? clock() : UTL_monotonic_us();
}

struct curl_easy_deleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct curl_slist_deleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string user_agent()
{
    std::string agent = k_user_agent_base;
    agent += s_http.beta.load() ? "-beta-" : "-final-";
    if (system_info->platform_text[0]) {
        agent += system_info->platform_text;
    } else {
        // start-up has not filled the system record (tools, tests): say what it would
        char platform[32];
        snprintf(platform, sizeof platform, "LIN_%dbit", int(sizeof(void*) * 8));
        agent += platform;
    }
    return agent;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] start-up, shut-down and the proxy

void UTL_net_startup()
{
    if (!LorqSocket::StartupNetworking())
        ZAZOVO_ALERT(UTL_translate_string("I could not initialize network services."),
                     UTL_translate_string("You can still fly, but you will not be able to use "
                                          "multiplayer or other network features."),
                     "", "", ZAZOVO_alert_notice);
    curl_global_init(CURL_GLOBAL_ALL);
    UTL_http_init();
}

void UTL_net_shutdown()
{
    LorqSocket::ShutdownNetworking();
}

void UTL_http_init()
{
    s_http.inited.store(1);
}

bool UTL_http_is_inited()
{
    return s_http.inited.load() != 0;
}

void UTL_get_proxy_host(std::string& out) { out = s_http.proxy_host.get(); }
void UTL_set_proxy_host(const std::string& host) { s_http.proxy_host.set(host); }

void UTL_http_set_beta(bool beta)
{
    s_http.beta.store(beta);
}

bool UTL_http_beta()
{
    return s_http.beta.load();
}

void UTL_http_set_trace(bool on)
{
    s_http.trace.store(on);
}

void UTL_http_reset_state()
{
    s_http.proxy_host.set("");
    s_http.inited.store(0);
    s_http.beta.store(false);
    s_http.trace.store(true);
    s_http.clock.store(nullptr);
}

// ---------------------------------------------------------------------------
// [SECTION] URLs and error codes

void UTL_http_encode_url(std::string& url)
{
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    url.swap(out);
}

bool UTL_http_is_error_bad_net(err_code_t code)
{
    if (uint32_t(code) == 0x80000004u) return true;   // the download-URL service is unreachable
    if (err_domain_of(code) != err_domain_curl) return false;
    switch (err_value_of(code)) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return true;
    default:
        return false;
    }
}

bool UTL_http_is_error_peer_fault(err_code_t code)
{
    if (err_domain_of(code) != err_domain_curl) return false;
    switch (err_value_of(code)) {
    case CURLE_UNSUPPORTED_PROTOCOL: // a redirect elsewhere, or an HTTP/0.9 answer
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR:
    case 100: // "a value or data field grew larger than allowed", in later libcurl
        return true;
    default:
        return false;
    }
}

int UTL_http_whose_fault(int curl_result)
{
    if (curl_result != CURLE_OUT_OF_MEMORY) return curl_result;
    void* volatile probe = std::malloc(size_t(1) << 20);
    const bool there = probe != nullptr;
    std::free(probe);
    return there ? int(CURLE_WEIRD_SERVER_REPLY) : curl_result;
}

// ---------------------------------------------------------------------------
// [SECTION] the shared libcurl set-up

namespace {

// libcurl's own sockets would pass to every program this one starts (the
// simulator, the browser) and keep a transfer's connection open in it.
curl_socket_t open_socket_not_inherited(void*, curlsocktype, curl_sockaddr* address)
{
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

} // namespace

CURLcode UTL_http_setup_easy(CURL* h, const UTL_http_easy_setup& s)
{
    CURLcode r = CURLE_OK;
    auto set = [&](CURLoption option, auto value) {
        if (r == CURLE_OK) r = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_URL, s.url);
    set(CURLOPT_FOLLOWLOCATION, 1L);
    // this libcurl follows redirects without end, so a loop would never
    // finish; and a redirect may lead to another mirror, never to a local
    // file or another protocol
    set(CURLOPT_MAXREDIRS, 10L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_WRITEFUNCTION, s.write);
    set(CURLOPT_WRITEDATA, s.object);
    set(CURLOPT_XFERINFOFUNCTION, s.progress);
    set(CURLOPT_XFERINFODATA, s.object);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_CONNECTTIMEOUT, s.connect_time_out_s);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_OPENSOCKETFUNCTION, &open_socket_not_inherited);
    std::string proxy;
    UTL_get_proxy_host(proxy);
    if (!proxy.empty()) set(CURLOPT_PROXY, proxy.c_str());
    return r;
}

void UTL_http_set_clock(int64_t (*clock)())
{
    s_http.clock.store(clock);
}

// ---------------------------------------------------------------------------
// [SECTION] libcurl callbacks

struct UTL_http_callbacks {
    static size_t write(char* ptr, size_t size, size_t count, void* object)
    {
        auto* me = static_cast<UTL_http_get_file*>(object);
        const size_t bytes = size * count;
        if (!me->m_body.take(bytes)) return 0; // past its cap: ended at once (result 23)
        if (me->m_part_fd >= 0) {
            // into the part file as it comes: memory stays flat whatever the size
            for (size_t done = 0; done < bytes;) {
                const ssize_t n = ::write(me->m_part_fd, ptr + done, bytes - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    me->m_part_error = n < 0 ? make_errno() : make_err(err_domain_errno, EIO);
                    return 0; // libcurl ends the transfer with a write error
                }
                done += size_t(n);
            }
            me->m_bytes += bytes;
            me->m_stall.restart();
            return bytes;
        }
        try {
            // grown by doubling, but never past the cap: a body at its cap
            // takes the cap, not half as much again
            std::vector<char>& data = me->m_data;
            if (data.size() + bytes > data.capacity())
                data.reserve(size_t(std::min<int64_t>(int64_t(std::max(2 * data.capacity(), data.size() + bytes)),
                                                      me->m_body.cap())));
            data.insert(data.end(), ptr, ptr + bytes);
        } catch (const std::bad_alloc&) {
            return 0;   // out of memory: libcurl ends the transfer with a write error
        }
        me->m_stall.restart();
        return bytes;
    }

    // Called by libcurl at least about once a second, also while nothing arrives.
    static int progress(void* object, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
    {
        auto* me = static_cast<UTL_http_get_file*>(object);
        if (me->m_abort.load() == 1) return 1;
        if (double(now) > me->m_bytes_seen) {
            me->m_bytes_seen = double(now);
            me->m_stall.restart();
        } else if (me->m_stall.stalled()) {
            return 1;
        }
        if (total > 0 && me->m_part_fd < 0) {
            // One reservation ahead of the data saves copying a large body,
            // but only as far as the cap: past it the announced length is not
            // trusted and the buffer grows with what really arrives.
            const size_t want = size_t(
                std::min<int64_t>({total, UTL_http_get_file::reserve_cap, me->m_body.cap()}));
            if (me->m_data.capacity() < want) {
                try {
                    me->m_data.reserve(want);
                } catch (const std::bad_alloc&) {
                    // no room ahead of time; the buffer still grows as data comes
                }
            }
        }
        if (total > 0)
            me->m_progress.store(int(double(now) * 100.0 / double(total)),
                                 std::memory_order_relaxed);
        return 0;
    }
};

// ---------------------------------------------------------------------------
// [SECTION] the transfer

UTL_http_get_file::UTL_http_get_file(const std::string& url, const std::string* post_body,
                                     const std::string& ca_certificate,
                                     UTL_http_subscriber* subscriber, int64_t body_cap)
    : m_url(url), m_ca_certificate(ca_certificate), m_body(body_cap), m_stall(stall_limit_us, http_now_us),
      m_subscriber(subscriber)
{
    if (post_body) m_post_body = *post_body;
    start();
}

UTL_http_get_file::UTL_http_get_file(const std::string& url, const std::string& path, bool unzip,
                                     const std::string& ca_certificate,
                                     UTL_http_subscriber* subscriber, int64_t body_cap)
    : m_dest_path(path), m_url(url), m_ca_certificate(ca_certificate), m_unzip(unzip),
      m_body(body_cap > 0 ? body_cap : unzip ? UTL_cap_manifest_archive : UTL_cap_server_list),
      m_stall(stall_limit_us, http_now_us), m_subscriber(subscriber)
{
    set_path_to_full(m_dest_path);
    start();
}

void UTL_http_get_file::start()
{
    UTL_http_encode_url(m_url);
    UTL_thread_create(
        [](void* self) -> void* {
            static_cast<UTL_http_get_file*>(self)->thread_proc();
            return nullptr;
        },
        this, &m_thread, &m_thread_id, &m_thread_id);
}

UTL_http_get_file::~UTL_http_get_file()
{
    int running = 0;
    m_abort.compare_exchange_strong(running, 1);
    UTL_thread_join(&m_thread, &m_thread_id);
}

bool UTL_http_get_file::block_until_done(int ms)
{
    if (!UTL_semaphore_dec(m_done, ms)) return false;
    UTL_semaphore_inc(m_done);   // every later wait succeeds too
    return true;
}

void UTL_http_get_file::notify_subscriber_on_completion()
{
    if (m_subscriber) m_subscriber->request_complete();
}

void UTL_http_get_file::get_file_with_path(std::string& out, const std::string& path)
{
    if (path.empty()) {
        out.clear();
        return;
    }
    size_t from = path.size() - 1;
    if (path.size() >= 3 && path.back() == '/') --from;
    const size_t slash = path.rfind('/', from);
    out = slash == std::string::npos ? path : path.substr(slash + 1);
}

void UTL_http_get_file::thread_proc()
{
    m_stall.restart();
    err_code_t failure = err_ok;
    int curl_result = CURLE_OK;
    long status = 0;
    {
        std::unique_ptr<CURL, curl_easy_deleter> handle(curl_easy_init());
        std::unique_ptr<curl_slist, curl_slist_deleter> headers;
        CURL* h = handle.get();
        if (!h) {
            failure = UTL_http_curl_err(CURLE_OUT_OF_MEMORY);
        } else {
            // libcurl's trace on standard error unless the program turned it
            // off; a refused trace changes nothing else
            (void)curl_easy_setopt(h, CURLOPT_VERBOSE, s_http.trace.load() ? 1L : 0L);
            CURLcode refused = UTL_http_setup_easy(
                h, {m_url.c_str(), &UTL_http_callbacks::write, &UTL_http_callbacks::progress, this,
                    k_connect_timeout_s});

            const std::string agent = user_agent();
            if (refused == CURLE_OK) refused = curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
            // an announced length above the cap is refused before the body (result 63)
            if (refused == CURLE_OK)
                refused = curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_body.cap()));

            if (refused == CURLE_OK && !m_ca_certificate.empty()) {
                // Handed to libcurl from memory: no bundle file on disk that
                // another user could swap between writing and reading.
                xmap_class cert(m_ca_certificate);
                if (!cert.begin) {
                    failure = make_err(err_domain_errno, ENOENT);
                    halden_log_write(halden_log_error, "NET", "CA certificate %s cannot be read",
                                     m_ca_certificate.c_str());
                } else {
                    curl_blob blob;
                    blob.data = const_cast<char*>(cert.begin);
                    blob.len = size_t(cert.end - cert.begin);
                    blob.flags = CURL_BLOB_COPY;
                    refused = curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
                }
            }

            if (refused == CURLE_OK && !m_post_body.empty()) {
                headers.reset(curl_slist_append(nullptr, "Content-Type: application/json"));
                refused = curl_easy_setopt(h, CURLOPT_POSTFIELDS, m_post_body.c_str());
                if (refused == CURLE_OK)
                    refused = curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(m_post_body.size()));
                if (refused == CURLE_OK) refused = curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
            }
            if (refused != CURLE_OK && failure == err_ok) failure = UTL_http_curl_err(refused);

            if (failure == err_ok && !m_dest_path.empty() && !m_unzip) {
                failure = open_part_file();
                // larger pieces: fewer receive and write calls for a large body
                if (failure == err_ok) (void)curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 512L * 1024);
            }
            if (failure == err_ok) {
                const int64_t started = UTL_monotonic_us();
                curl_result = UTL_http_whose_fault(curl_easy_perform(h));
                const int64_t elapsed = UTL_monotonic_us() - started;
                const size_t got = m_part_fd >= 0 ? m_bytes : m_data.size();
                if (elapsed > 0) m_rate = float(1000000.0 * double(got) / double(elapsed));
                if (curl_result == CURLE_OK) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
            }
        }
    }   // the easy handle and the header list are released here

    if (failure == err_ok) {
        decide_outcome(curl_result, status);
    } else if (m_part_error) {
        m_error = failure; // logged as a disk error already
        int running = state_running;
        m_state.compare_exchange_strong(running, state_failed);
    } else {
        halden_log_write(halden_log_error, "NET", "Download failed with error: %s for URL %s",
                         error_str(failure).c_str(), m_url.c_str());
        m_error = failure;
        int running = state_running;
        m_state.compare_exchange_strong(running, state_failed);
    }
    UTL_semaphore_inc(m_done);
    notify_subscriber_on_completion();
}

void UTL_http_get_file::decide_outcome(int curl_result, long status)
{
    err_code_t error = err_ok;
    if (curl_result == CURLE_FILESIZE_EXCEEDED || (curl_result == CURLE_WRITE_ERROR && m_body.passed())) {
        halden_log_write(halden_log_error, "NET", "Download failed: the server sent or announced more than "
                         "%lld bytes for URL %s", (long long)m_body.cap(), m_url.c_str());
        error = UTL_err_too_long;
    } else if (curl_result == CURLE_ABORTED_BY_CALLBACK) {
        // an abort and a stall both read as a time-out
        halden_log_write(halden_log_error, "NET", "Download failed with error: %d for URL %s",
                         int(CURLE_OPERATION_TIMEDOUT), m_url.c_str());
        error = UTL_http_curl_err(CURLE_OPERATION_TIMEDOUT);
    } else if (curl_result != CURLE_OK) {
        halden_log_write(halden_log_error, "NET", "Download failed with error: %d for URL %s",
                         curl_result, m_url.c_str());
        error = UTL_http_curl_err(curl_result);
    } else if (status != 200) {
        halden_log_write(halden_log_error, "NET", "Download failed with http error: %ld for URL %s",
                         status, m_url.c_str());
        error = UTL_http_status_err(status);
    } else if (!m_dest_path.empty() && !m_unzip) {
        error = finish_part_file();
        if (error)
            halden_log_write(halden_log_error, "NET", "Disk error: %s for URL %s",
                             error_str(error).c_str(), m_url.c_str());
    } else if (!m_dest_path.empty()) {
        error = unzip_to_folder();
    }
    if (m_part_fd >= 0) { // a failed transfer: the old file stays as it was
        close(m_part_fd);
        m_part_fd = -1;
        (void)unlink(m_part_path.c_str());
    }
    if (curl_result == CURLE_WRITE_ERROR && m_part_error) error = m_part_error;
    m_error = error;
    int running = state_running;
    m_state.compare_exchange_strong(running, error ? state_failed : state_ok);
}

err_code_t UTL_http_get_file::open_part_file()
{
    std::string name;
    get_file_with_path(name, m_dest_path);
    m_part_path = m_dest_path.substr(0, m_dest_path.size() - name.size()) + FILE_part_file_name();
    m_part_fd = open(m_part_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (m_part_fd >= 0) return err_ok;
    m_part_error = make_errno();
    halden_log_write(halden_log_error, "NET", "Disk error: %s for URL %s",
                     error_str(m_part_error).c_str(), m_url.c_str());
    return m_part_error;
}

// The whole body is in the part file: it takes the destination's name, so a
// failed transfer never leaves a partial file there.
err_code_t UTL_http_get_file::finish_part_file()
{
    err_code_t error = close(m_part_fd) == 0 ? err_ok : make_errno();
    m_part_fd = -1;
    if (!error && rename(m_part_path.c_str(), m_dest_path.c_str()) != 0) error = make_errno();
    if (error) (void)unlink(m_part_path.c_str());
    return error;
}

err_code_t UTL_http_get_file::unzip_to_folder()
{
    std::string name;
    get_file_with_path(name, m_dest_path);
    const std::string folder = m_dest_path.substr(0, m_dest_path.size() - name.size());
    // Only the first entry, the one its reader takes, and only up to its cap:
    // other entries never reach the disk. The archive is not kept.
    err_code_t error = mem_first_entry_to_file(m_data.data(), (unsigned long)m_data.size(), folder,
                                               m_file_name, uint64_t(UTL_cap_manifest), UTL_err_too_long);
    if (error)
        halden_log_write(halden_log_error, "NET", "Decompression error: %s for URL %s",
                         error_str(error).c_str(), m_url.c_str());
    return error;
}
