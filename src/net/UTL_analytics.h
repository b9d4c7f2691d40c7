// UTL_analytics: the analytics client. It turns events into measurement-
// protocol hits (version 1: one parameter string per hit, POSTed as the body
// to the collect address), queues them and sends them one at a time; each
// transfer's end comes back to the main thread through the run loop, where
// the next hit goes out. Every hit is tried once and dropped.
// The client sends whatever it is asked to: the user's permission is checked
// by the recorders built on it (UTL_analytics_recorder.h).
// [SECTION] settings
// [SECTION] display facts
// [SECTION] the client
#pragma once
#include "UTL_http.h"
#include "UTL_runloop.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>

class UTL_cmdline;

// ---------------------------------------------------------------------------
// [SECTION] settings
// The full collect address ("http://host:port/collect") and the tracking id
// ("UA-<number>-<number>"). The address is empty by default, and while it is
// empty no hit is sent at all: hits are dropped. Main thread.
void UTL_analytics_set_collect_url(const std::string& url);
const std::string& UTL_analytics_get_collect_url();
void UTL_analytics_set_tracking_id(const std::string& id);
const std::string& UTL_analytics_get_tracking_id();
// Reads "--pref:analytics_collect_url=<url>" and
// "--pref:analytics_tracking_id=<id>" when they are given.
void UTL_analytics_settings_from_cmdline(const UTL_cmdline& options);

// ---------------------------------------------------------------------------
// [SECTION] display facts
// Where the window and monitor sizes that every hit carries come from. The
// platform installs its own at start-up; until then (and with null) both
// read 0 x 0.
struct UTL_analytics_display {
    void (*window_size)(int* width, int* height);    // the window in windowed mode
    void (*monitor_size)(int* width, int* height);   // monitor 0
};
void UTL_analytics_set_display(const UTL_analytics_display& display);

// ---------------------------------------------------------------------------
// [SECTION] the client

typedef std::map<std::string, std::string> ga_params;   // parameter name -> value

// One per program, on the main thread; it must outlive every completion it
// has queued on the run loop (the run loop neither owns nor deletes it).
class google_analytics_desktop : public UTL_runloop_task, public UTL_http_subscriber {
public:
    google_analytics_desktop(const std::string& tracking_id, bool debug);
    ~google_analytics_desktop() override;   // aborts the transfer in flight; queued hits are lost
    google_analytics_desktop(const google_analytics_desktop&) = delete;
    google_analytics_desktop& operator=(const google_analytics_desktop&) = delete;

    void do_runloop_work() override;        // a transfer ended: drop its hit, send the next
    const char* get_runloop_name() override;
    // Stores the name and version and sends the session-start hit, which
    // goes out even without a machine identifier.
    virtual void start_session(const std::string& app_name, const std::string& version,
                               const ga_params& params);
    void request_complete() override;       // transfer thread
    // Appends the numbered custom dimensions of the parameters to the hit.
    virtual void append_custom_dimensions_to_url(const ga_params& params, std::string& hit) const = 0;

    // Main thread. Without a machine identifier these hits are dropped.
    // A non-empty "Screen" parameter makes the event a screen view.
    void log_event(const std::string& name, const ga_params& params, bool timed);
    void view_screen(const ga_params& params);
    void end_timed_event(const std::string& name, const ga_params& params, int value);
    void log_crash(const std::string& description, const ga_params& params);
    void log_runtime_exception(const std::string& name, const std::string& text, const char* function,
                               const char* file, int line, bool fatal);

    std::string get_parameter_if_applicable(const ga_params* params, const std::string& key) const;
    // The key must be present.
    static std::string get_string_at(const ga_params* params, const std::string& key);
    static std::string get_monitor_res();   // "1920x1080"

    // Hits waiting, the one in flight included; 0 when the client is idle.
    size_t queued_hits() const { return m_queue.size(); }

    static bool s_debug;                    // print every hit and completion on standard output

protected:
    std::string get_payload_boilerplate() const;
    void schedule_post_request(const std::string& type, const std::string& category, const ga_params& params,
                               const std::string& label, const std::string& action, int value);
    void schedule_session_start_request(const ga_params& params);
    void attempt_post_request_send();

private:
    std::string m_tracking_id;
    std::string m_app_name;
    std::string m_app_version;
    std::atomic<int> m_pending{0};          // 1 from a transfer's end until the main thread took it
    std::list<std::string> m_queue;         // the front hit is the one in flight
    std::unique_ptr<UTL_http_get_file> m_transfer;   // the transfer in flight
};
