// UTL_analytics_recorder: permission, generic parameters and dimensions.
#include "UTL_analytics_recorder.h"

#include "UTL_app_info.h"
#include "UTL_machine_id.h"
#include "UTL_string.h"

#include <cstdio>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the GL renderer text

namespace {
// A function-local static is built at first use, so the text exists even if another file's static
// initialiser sets it.
std::string& gl_renderer()
{
    static std::string text;
    return text;
}
} // namespace

void UTL_analytics_set_gl_renderer(const std::string& renderer) { gl_renderer() = renderer; }
const std::string& UTL_analytics_get_gl_renderer() { return gl_renderer(); }

// ---------------------------------------------------------------------------
// [SECTION] custom dimensions

const char* const ga_custom_dimension_name[ga_custom_dimension_count] = {
    "Unknown",       "File Count",   "Chunk Count",       "Total MB",          "DL Time",
    "DL Rate",       "DL Rate Deviation", "Retry Count",  "Product Type",      "DL Source",
    "Screen",        "DL Complete?", "Fatal Error Count", "Installation Type", "Platform",
    "CPU Class",     "GPU Class",    "RAM Class",
};
// Runs parallel to the name table, so both must change together. The numbers skip 14 and 15: row
// 14, "Platform", goes out as cd16.
const int ga_custom_dimension_id[ga_custom_dimension_count] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19,
};

void google_analytics_desktop_ins::append_custom_dimensions_to_url(const ga_params& params,
                                                                   std::string& hit) const
{
    for (int row = 1; row < ga_custom_dimension_count; ++row) {
        std::string value = get_parameter_if_applicable(&params, ga_custom_dimension_name[row]);
        if (value.empty()) continue;
        // Encodes the local copy in place, leaving the caller's parameters alone: a "Retry Count"
        // of "10 - 99" is appended as "&cd7=10%20-%2099".
        UTL_http_encode_url(value);
        hit += stl_printf("&cd%d=", ga_custom_dimension_id[row]) + value;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] the desktop recorder

desktop_analytics_recorder::desktop_analytics_recorder()
    : analytics_recorder<google_analytics_desktop_ins>(UTL_analytics_get_tracking_id(), false)
{
}

void desktop_analytics_recorder::start_session(const std::string& app_name, const std::string& version)
{
    // A refusal leaves both flags false, so the call can be repeated once permission is given.
    if (!user_allows_sending_analytics()) return;
    event_data data;
    set_generic_system_parameters(&data);
    // The qualified name picks the client's three-parameter version, which this class's own
    // start_session hides.
    google_analytics_desktop::start_session(app_name, version, data.to_map());
    m_session_started = true;
    m_sending_enabled = true;
}

bool desktop_analytics_recorder::can_send_analytics_now() const
{
    // The permission is asked again on each call, so withdrawing it stops later events without a
    // restart. Permission alone is not enough: start_session must have succeeded first.
    return m_sending_enabled && user_allows_sending_analytics();
}

void desktop_analytics_recorder::fire_generic_event(const std::string& name)
{
    if (!can_send_analytics_now()) return;
    event_data data;
    set_generic_system_parameters(&data);
    // Untimed, so no name or start time is kept and the returned -1 can be ignored.
    _fire_event(name, data, false);
}

void desktop_analytics_recorder::booted_after_crash(const std::string& description)
{
    if (!can_send_analytics_now()) return;
    event_data data;
    set_generic_system_parameters(&data);
    log_crash(description, data.to_map());
}

void desktop_analytics_recorder::set_generic_system_parameters(event_data* data) const
{
    data->set_cpu_name(system_info->cpu_text);
    data->set_gpu_name(UTL_analytics_get_gl_renderer());
    data->set_ram_class(system_info->ram_class);
    // Replaces the "Linux" default even when the platform text is empty, in which case the hit
    // carries no platform dimension.
    data->set_os_name(system_info->platform_text);
    std::vector<std::string> tests;
    // The map yields the tests sorted by name, whatever order they were logged in, as in "a, Group
    // 1" before "b, Group 0".
    for (const auto& [name, group] : m_ab_tests) tests.push_back(stl_printf("%s, Group %d", name.c_str(), group));
    data->set_ab_tests(join_strings(tests, ";"));
}

void desktop_analytics_recorder::log_user_in_ab_test(std::string name, int group)
{
    // Logging the same test again replaces its group, so a test is listed once.
    m_ab_tests[name] = group;
}

uint64_t desktop_analytics_recorder::mac_address_string_to_int(const std::string& text)
{
    unsigned int f[6] = {};
    // sscanf stores %n only after all six fields matched and does not count it in its result.
    // Comparing it with the length rejects trailing text.
    int used = -1;
    if (sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x%n", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &used) != 6 ||
        used != int(text.size()))
        return 0;
    // Each field is widened before its shift, since shifting a 32-bit value by 32 or 40 is
    // undefined. "00:00:00:00:01:02" gives 256 + 2 = 258.
    return (uint64_t(f[0]) << 40) + (uint64_t(f[1]) << 32) + (uint64_t(f[2]) << 24) + (uint64_t(f[3]) << 16) +
           (uint64_t(f[4]) << 8) + uint64_t(f[5]);
}

int desktop_analytics_recorder::get_group_for_ab_test(int groups)
{
    // Zero would divide by zero below, and a negative count would turn into a huge unsigned one.
    if (groups <= 0) return 0;   // no groups to choose from
    std::string id;
    if (!UTL_get_machine_id(id)) return 0;
    // The same identifier and group count always give the same group: 258 with 4 groups gives 2.
    // An identifier that does not parse counts as 0 and lands in group 0.
    return int(mac_address_string_to_int(id) % uint64_t(groups));
}
