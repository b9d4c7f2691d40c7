// UTL_analytics: hits, their queue and the one transfer in flight. Everything
// but request_complete runs on the main thread.
#include "UTL_analytics.h"

#include "FILE_errors.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_machine_id.h"
#include "UTL_string.h"
#include "UTL_translate.h"

#include <cstdio>

// ---------------------------------------------------------------------------
// [SECTION] settings

namespace {

// Turns app events into hit strings and posts them one at a time to the collect address. A log
// call builds its hit from the shared settings, appends it to m_queue and calls
// attempt_post_request_send, which starts a transfer if none is running. When the transfer ends,
// request_complete queues the client on the run loop, where do_runloop_work drops the front hit
// and starts the next. Set the collect address before the first hit, because hits queued without
// one are cleared.
std::string& collect_url()
{
    static std::string url;   // empty: nothing is sent
    return url;
}

std::string& tracking_id()
{
    // A function-local static is built on first use, so the setting is ready even for code that
    // runs during static initialisation.
    static std::string id = "UA-0000000-1";
    return id;
}

UTL_analytics_display& display()
{
    static UTL_analytics_display d = {nullptr, nullptr};
    return d;
}

std::string size_text(void (*source)(int*, int*))
{
    int w = 0, h = 0;
    // Without a source the text is "0x0"; a 1920 by 1080 source gives "1920x1080".
    if (source) source(&w, &h);
    return stl_printf("%dx%d", w, h);
}

} // namespace

void UTL_analytics_set_collect_url(const std::string& url) { collect_url() = url; }
const std::string& UTL_analytics_get_collect_url() { return collect_url(); }
void UTL_analytics_set_tracking_id(const std::string& id) { tracking_id() = id; }
const std::string& UTL_analytics_get_tracking_id() { return tracking_id(); }

void UTL_analytics_settings_from_cmdline(const UTL_cmdline& options)
{
    // An option that is absent leaves the current setting alone.
    if (options.has_option("--pref:analytics_collect_url"))
        UTL_analytics_set_collect_url(options.get_option("--pref:analytics_collect_url"));
    if (options.has_option("--pref:analytics_tracking_id"))
        UTL_analytics_set_tracking_id(options.get_option("--pref:analytics_tracking_id"));
}

// ---------------------------------------------------------------------------
// [SECTION] display facts

void UTL_analytics_set_display(const UTL_analytics_display& d) { display() = d; }

// ---------------------------------------------------------------------------
// [SECTION] the client

bool google_analytics_desktop::s_debug = false;

google_analytics_desktop::google_analytics_desktop(const std::string& tracking_id, bool debug)
    : m_tracking_id(tracking_id)
{
    // The flag is static, so the client built last decides for all of them.
    s_debug = debug;
}

google_analytics_desktop::~google_analytics_desktop()
{
    // Claim the completion first, so the ending transfer does not queue a
    // client that is about to disappear.
    int idle = 0;
    m_pending.compare_exchange_strong(idle, 1);
    // The transfer was handed the address of the front hit and of this client, so it is ended
    // while both still exist.
    m_transfer.reset();
}

const char* google_analytics_desktop::get_runloop_name()
{
    return "google_analytics_desktop";
}

void google_analytics_desktop::start_session(const std::string& app_name, const std::string& version,
                                             const ga_params& params)
{
    // Name and version are stored first because the session hit's boilerplate reads them.
    m_app_name = app_name;
    m_app_version = version;
    schedule_session_start_request(params);
}

void google_analytics_desktop::log_event(const std::string& name, const ga_params& params, bool /*timed*/)
{
    // A non-empty Screen parameter decides the hit type: Screen "Map" gives t=screenview, and
    // schedule_post_request adds cd=Map.
    const bool screen = !get_parameter_if_applicable(&params, "Screen").empty();
    schedule_post_request(screen ? "screenview" : "event", name, params, "", "", 0);
}

void google_analytics_desktop::view_screen(const ga_params& params)
{
    schedule_post_request("screenview", "Screen View", params, "", "", 0);
}

void google_analytics_desktop::end_timed_event(const std::string& name, const ga_params& params, int value)
{
    schedule_post_request("timing", name, params, "Timing", "", value);
}

void google_analytics_desktop::log_crash(const std::string& description, const ga_params& params)
{
    // The label slot carries the fatal flag here; "true" becomes exf=1.
    schedule_post_request("exception", description, params, "true", "", 0);
}

void google_analytics_desktop::log_runtime_exception(const std::string& name, const std::string& text,
                                                     const char* function, const char* file, int line,
                                                     bool fatal)
{
    std::string place = stl_printf("%s (%s:%d)", function ? function : "", file ? file : "", line);
    std::string description = text.empty() ? place : place + " --- " + text;
    schedule_post_request("exception", name + ": " + description, ga_params(), fatal ? "true" : "false", "",
                          0);
}

std::string google_analytics_desktop::get_parameter_if_applicable(const ga_params* params,
                                                                  const std::string& key) const
{
    if (!params) return std::string();
    auto it = params->find(key);
    return it == params->end() ? std::string() : it->second;
}

std::string google_analytics_desktop::get_string_at(const ga_params* params, const std::string& key)
{
    // Callers promise the key; a missing one still gives a text, not a crash.
    if (!params) return std::string();
    auto it = params->find(key);
    return it == params->end() ? std::string() : it->second;
}

std::string google_analytics_desktop::get_monitor_res()
{
    return size_text(display().monitor_size);
}

std::string google_analytics_desktop::get_payload_boilerplate() const
{
    // Values go in as they are: only the category, action, label and screen
    // of a hit are encoded.
    std::string out = "v=1";
    out += "&tid=" + m_tracking_id;
    out += "&an=" + m_app_name;
    out += "&av=" + m_app_version;
    out += "&vp=" + size_text(display().window_size);
    out += "&ul=" + UTL_get_iso_639_language_code(system_info->language);
    out += "&sr=" + get_monitor_res();
    std::string id;
    // Without a machine id the cid field is left out altogether.
    if (UTL_get_machine_id(id)) out += "&cid=" + id;
    return out;
}

void google_analytics_desktop::schedule_post_request(const std::string& type, const std::string& category,
                                                     const ga_params& params, const std::string& label,
                                                     const std::string& action, int value)
{
    // Encoding works in place, so copies are encoded and category keeps its raw text for the exd
    // field below.
    std::string c = category;
    UTL_http_encode_url(c);
    std::string a = action.empty() ? "app_action" : action;
    UTL_http_encode_url(a);
    // An empty label repeats the category, just as an empty action becomes "app_action".
    std::string l = label.empty() ? category : label;
    UTL_http_encode_url(l);

    std::string hit = get_payload_boilerplate();
    hit += "&t=" + type + "&ea=" + a + "&ec=" + c + "&el=" + l;

    std::string s = get_parameter_if_applicable(&params, "Screen");
    if (!s.empty()) {
        UTL_http_encode_url(s);
        hit += "&cd=" + s;
    }
    if (type == "exception") hit += "&exd=" + category + "&exf=" + (label == "true" ? "1" : "0");
    // value is an int, so this means 1 or more. A timed event "Load" with value 250 and no screen
    // adds utc=Load, utv empty, utl=Timing and utt=250.
    if (value > 0.1) hit += "&utc=" + c + "&utv=" + s + "&utl=" + l + stl_printf("&utt=%d", value);
    append_custom_dimensions_to_url(params, hit);

    std::string id;
    if (!UTL_get_machine_id(id)) return;   // only the session start goes out without a client id
    if (s_debug) {
        printf("Sending request with payload:\n%s\n\n", hit.c_str());
        printf("\n");
    }
    m_queue.push_back(hit);
    attempt_post_request_send();
}

void google_analytics_desktop::schedule_session_start_request(const ga_params& params)
{
    std::string hit = get_payload_boilerplate();
    hit += "&t=event&sc=start&ni=1&ec=Session_Control&ea=Start_Session";
    append_custom_dimensions_to_url(params, hit);
    m_queue.push_back(hit);
    attempt_post_request_send();
}

void google_analytics_desktop::attempt_post_request_send()
{
    // While a transfer runs, new hits just wait in the queue; do_runloop_work calls here again
    // when it ends.
    if (m_transfer || m_queue.empty()) return;
    const std::string& url = UTL_analytics_get_collect_url();
    if (url.empty()) {
        m_queue.clear();   // no collect address: nothing leaves the machine
        return;
    }
    // The hit stays at the front of the queue while it is sent, because the transfer gets its
    // address. Appending further hits does not move it.
    m_transfer = std::make_unique<UTL_http_get_file>(url, &m_queue.front(), std::string(), this);
}

void google_analytics_desktop::request_complete()
{
    int idle = 0;
    // Only the change from 0 to 1 queues the client, so repeated completions before
    // do_runloop_work put it on the run loop once. The destructor holds the value at 1 to block
    // this.
    if (m_pending.compare_exchange_strong(idle, 1)) UTL_runloop_queue(this);
}

void google_analytics_desktop::do_runloop_work()
{
    if (!m_transfer) {   // nothing in flight: a stray completion
        m_pending.store(0);
        return;
    }
    if (!m_transfer->is_ok() && s_debug) {
        err_code_t err = m_transfer->get_error();
        if (UTL_http_is_error_bad_net(err))
            printf("Bad network connection; try reconnecting your computer to the Internet.");
        else
            printf("Error sending network request: %s", error_str(err).c_str());
        printf("\n");
    }
    if (s_debug && !m_queue.empty()) {
        printf("Completed request with payload: %s\n", m_queue.front().c_str());
        printf("\n");
    }
    // The hit is dropped whether or not the transfer succeeded, so a failed one is not sent again.
    if (!m_queue.empty()) m_queue.pop_front();
    // This order matters. With the old transfer still set, attempt_post_request_send would return
    // at once. With m_pending still 1, a quick completion of the next transfer would be ignored
    // and the queue would stop.
    m_transfer.reset();
    m_pending.store(0);
    attempt_post_request_send();
}
