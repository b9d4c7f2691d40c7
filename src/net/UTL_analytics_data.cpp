// UTL_analytics_data: event parameters and their range labels.
#include "UTL_analytics_data.h"

#include "UTL_string.h"
#include "UTL_whole_int.h"

#include <cmath>
#include <cstdio>

// ---------------------------------------------------------------------------
// [SECTION] buckets

std::string bucket_10(int n)
{
    if (n == 0) return "0";
    if (n <= 9) return "1 - 9";
    // The cast drops the fraction: 37 gives 3.7, so k is 3 and the label is "30 - 39". Negative n
    // never gets here, as the test above takes it.
    int k = int(float(n) / 10.0f);
    return stl_printf("%d - %d", 10 * k, 10 * k + 9);
}

std::string bucket_half_hours(int n)
{
    // The label comes from the truncated quotient: 95 / 30 is 3.17, so k is 3 and the range is "90
    // - 119".
    int k = int(float(n) / 30.0f);
    return stl_printf("%d - %d", 30 * k, 30 * k + 29);
}

std::string bucket_log_10(int n)
{
    // Zero and negative counts have no usable logarithm, so they leave before log10 is called.
    if (n <= 0) return "0";
    // p is the number of digits less one: for 250 the logarithm is 2.39, p becomes 2 and the label
    // "100 - 999".
    int p = int(float(std::log10(double(n))));
    // Just below a power of ten the float rounds up (9999999 gives 7.0): step
    // back so that the range holds n.
    if (p > 0 && std::pow(10.0, double(p)) > double(n)) --p;
    long long lower = (long long)std::pow(10.0, double(p));
    long long upper = (long long)std::pow(10.0, double(p + 1)) - 1;   // 10^10 - 1 needs 64 bits
    return stl_printf("%lld - %lld", lower, upper);
}

// ---------------------------------------------------------------------------
// [SECTION] event data

event_data::event_data()
{
    // is_empty() counts on this entry being there from construction on.
    m_data["Platform"] = "Linux";
}

bool event_data::is_empty() const
{
    // No setter removes an entry, so the size is at least 1, and one other key, even with an empty
    // value, makes the data non-empty.
    return m_data.size() < 2;
}

std::map<std::string, std::string> event_data::to_map() const
{
    return m_data;
}

void event_data::dump() const
{
    printf("\nDumping event data map:\n");
    for (const auto& [key, value] : m_data) printf("%s: %s\n", key.c_str(), value.c_str());
    printf("\n");
}

// This replaces the constructor's entry rather than adding one, so is_empty() is unaffected. The
// keys here must match ga_custom_dimension_name letter for letter, or the value gets no custom
// dimension.
void event_data::set_os_name(const std::string& name) { set("Platform", name); }
void event_data::set_cpu_name(const std::string& name) { set("CPU Class", name); }
void event_data::set_gpu_name(const std::string& name) { set("GPU Class", name); }
void event_data::set_ram_class(int ram_class) { set("RAM Class", stl_printf("%d", ram_class)); }
void event_data::set_ab_tests(const std::string& tests) { set("Active A/B Tests", tests); }
void event_data::set_rendering_settings(const std::string& text) { set("Rendering Settings", text); }

void event_data_ins::set_file_count(int count) { set("File Count", bucket_log_10(count)); }
void event_data_ins::set_file_chunk_count(int count) { set("Chunk Count", bucket_log_10(count)); }

void event_data_ins::set_total_download_size_kb(float kb)
{
    set("Total MB", bucket_log_10(UTL_whole_int(kb * (1.0f / 1024.0f))));
}

// The range is in minutes: 5400 seconds are 90 minutes, reported as "90 - 119".
void event_data_ins::set_download_time_secs(float secs)
{
    set("DL Time", bucket_half_hours(UTL_whole_int(secs / 60.0f)));
}

void event_data_ins::set_download_rate_kbps(float rate)
{
    set("DL Rate", bucket_log_10(UTL_whole_int(rate)));
}

void event_data_ins::set_download_rate_deviation_kbps(float deviation)
{
    set("DL Rate Deviation", bucket_log_10(UTL_whole_int(deviation)));
}

void event_data_ins::set_retry_count(int count) { set("Retry Count", bucket_log_10(count)); }
// Steps of ten, unlike the powers of ten used for retries: 25 errors read "20 - 29", where 25
// retries read "10 - 99".
void event_data_ins::set_fatal_error_count(int count) { set("Fatal Error Count", bucket_10(count)); }

void event_data_ins::set_download_complete(bool complete)
{
    set("DL Complete?", complete ? "Complete" : "Incomplete");
}

void event_data_ins::set_install_type(ins_install_type type)
{
    // Switching on the int lets a value outside the enumerators reach the empty text below, which
    // append_custom_dimensions_to_url leaves out of the hit.
    switch (int(type)) {
    case ins_install_new: set("Installation Type", "New Install"); return;
    case ins_install_update: set("Installation Type", "Update"); return;
    case ins_install_add_remove_scenery: set("Installation Type", "Add/Remove Scenery"); return;
    }
    set("Installation Type", "");
}

void event_data_ins::set_data_source(ins_data_src source)
{
    // A source of none is sent as the word "None", while an unknown value becomes empty text and
    // is not sent.
    switch (int(source)) {
    case ins_data_src_none: set("DL Source", "None"); return;
    case ins_data_src_mirrors: set("DL Source", "Net"); return;
    case ins_data_src_disc: set("DL Source", "DVD"); return;
    case ins_data_src_url_service: set("DL Source", "CDN"); return;
    }
    set("DL Source", "");
}

void event_data_ins::set_product_type(ins_product_type type)
{
    // The order follows ins_product_type from 1 upward, so a new edition needs its name at the
    // matching place and a wider range check below.
    static const char* const names[] = {
        "Global", "Global (Upgraded)", "Regional (North America)", "Regional (South America)",
        "Regional (Asia)", "Regional (Australia)", "Regional (Europe)",
    };
    // The range test comes before the lookup and keeps the index within 0 to 6: edition 3 reads
    // names[2], "Regional (North America)".
    int t = int(type);
    set("Product Type", t >= 1 && t <= 7 ? names[t - 1] : "Demo");
}
