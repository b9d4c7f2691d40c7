// UTL_analytics_recorder: the layers between an application and the
// analytics client. They decide whether anything may be sent (the user's
// permission, asked of the application), gather the parameters every hit
// carries (platform, CPU, GPU, memory class, A/B test groups) and map
// parameters onto the service's numbered custom dimensions.
// Main thread only; nothing here has a lock.
// [SECTION] the GL renderer text
// [SECTION] custom dimensions
// [SECTION] timed events
// [SECTION] the desktop recorder
#pragma once
#include "UTL_analytics.h"
#include "UTL_analytics_data.h"

#include <ctime>
#include <cstdint>
#include <map>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] the GL renderer text
// The OpenGL layer hands over its renderer string when it has probed the
// capabilities; until then "GPU Class" is empty and left out of hits.
void UTL_analytics_set_gl_renderer(const std::string& renderer);
const std::string& UTL_analytics_get_gl_renderer();

// ---------------------------------------------------------------------------
// [SECTION] custom dimensions
// Rows 1 to 17 are sent, in row order; row 0 is unused. "Active A/B Tests"
// and "Rendering Settings" have no row and never leave the program.
constexpr int ga_custom_dimension_count = 18;
extern const char* const ga_custom_dimension_name[ga_custom_dimension_count];
extern const int ga_custom_dimension_id[ga_custom_dimension_count];

class google_analytics_desktop_ins : public google_analytics_desktop {
public:
    google_analytics_desktop_ins(const std::string& tracking_id, bool debug)
        : google_analytics_desktop(tracking_id, debug)
    {
    }
    // "&cd<number>=<value>" for every row whose value is not empty, spaces as "%20".
    void append_custom_dimensions_to_url(const ga_params& params, std::string& hit) const override;
};

// ---------------------------------------------------------------------------
// [SECTION] timed events

template <class client_t>
class analytics_recorder : public client_t {
public:
    analytics_recorder(const std::string& tracking_id, bool debug) : client_t(tracking_id, debug) {}

    // Sends the event; a timed one also gets an id (returned) under which
    // its name and start time are kept. Untimed: -1.
    long _fire_event(const std::string& name, const event_data& data, bool timed)
    {
        this->log_event(name, data.to_map(), timed);
        if (!timed) return -1;
        unsigned long id = m_next_timed_id++;
        m_timed_names[id] = name;
        m_timed_starts[id] = long(clock());
        return long(id);
    }

private:
    std::map<unsigned long, std::string> m_timed_names;
    std::map<unsigned long, long> m_timed_starts;   // clock() ticks
    unsigned long m_next_timed_id = 0;
};

// ---------------------------------------------------------------------------
// [SECTION] the desktop recorder

class send_analytics_exception_helper;

// The client is a private base: users go through the recorder, which checks
// the permission, and cannot send around it.
class desktop_analytics_recorder : private analytics_recorder<google_analytics_desktop_ins> {
public:
    desktop_analytics_recorder();   // the tracking id of the settings, debug off

    virtual void viewed_screen(int screen) = 0;
    virtual bool user_allows_sending_analytics() const = 0;

    // Without the permission does nothing; else sends the session start with
    // the generic parameters and enables sending.
    void start_session(const std::string& app_name, const std::string& version);
    bool can_send_analytics_now() const;
    void fire_generic_event(const std::string& name);
    void booted_after_crash(const std::string& description);
    void set_generic_system_parameters(event_data* data) const;
    void log_user_in_ab_test(std::string name, int group);

    // The machine identifier as a 48-bit number modulo groups; 0 without one.
    static int get_group_for_ab_test(int groups);
    // "%x:%x:%x:%x:%x:%x" using up the whole text, else 0.
    static uint64_t mac_address_string_to_int(const std::string& text);

    bool session_started() const { return m_session_started; }
    using google_analytics_desktop::queued_hits;

protected:
    // For the installer's own events; the caller has checked the permission.
    long fire_event(const std::string& name, const event_data& data, bool timed)
    {
        return _fire_event(name, data, timed);
    }

private:
    using analytics_recorder<google_analytics_desktop_ins>::start_session;   // the client's, with parameters
    friend class send_analytics_exception_helper;   // worker reports reach the client through it

    bool m_session_started = false;
    bool m_sending_enabled = false;
    std::map<std::string, int> m_ab_tests;   // test name -> group
};
