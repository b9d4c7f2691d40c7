// UTL_analytics_data: the parameters of one analytics event, as text. Counts,
// sizes, rates and times are reported as coarse ranges ("10 - 99",
// "30 - 59"), never as exact numbers. event_data holds what every desktop
// application reports (platform, CPU, GPU, memory class, A/B tests);
// event_data_ins adds the installer's download statistics.
// [SECTION] kinds
// [SECTION] buckets
// [SECTION] event data
#pragma once

#include <map>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] kinds

// Where the files of an installation come from; the install engine records it
// and the analytics report it.
enum ins_data_src {
    ins_data_src_none = 0,
    ins_data_src_mirrors = 1,   // the download servers of the server list
    ins_data_src_disc = 2,
    ins_data_src_url_service = 3
};

enum ins_install_type : int {
    ins_install_new = 0,
    ins_install_update = 1,
    ins_install_add_remove_scenery = 2
};

// The product edition; any value outside 1 to 7 stands for the demo.
enum ins_product_type : int {
    ins_product_demo = 0,
    ins_product_global = 1,
    ins_product_global_upgraded = 2,
    ins_product_regional_north_america = 3,
    ins_product_regional_south_america = 4,
    ins_product_regional_asia = 5,
    ins_product_regional_australia = 6,
    ins_product_regional_europe = 7
};

// ---------------------------------------------------------------------------
// [SECTION] buckets
// Range labels are "lower - upper".

std::string bucket_10(int n);          // "0", "1 - 9" (also below 0), then steps of 10
std::string bucket_half_hours(int n);  // steps of 30 from 0 either way: "-30 - -1", "0 - 29"
std::string bucket_log_10(int n);      // "0" (also below 0), "1 - 9", "10 - 99", ...

// ---------------------------------------------------------------------------
// [SECTION] event data

class event_data {
public:
    event_data();                         // holds "Platform" = "Linux"

    bool is_empty() const;                // the "Platform" entry alone counts as empty
    std::map<std::string, std::string> to_map() const;
    void dump() const;                    // every entry on standard output

    void set_os_name(const std::string& name);              // "Platform"
    void set_cpu_name(const std::string& name);             // "CPU Class"
    void set_gpu_name(const std::string& name);             // "GPU Class"
    void set_ram_class(int ram_class);                      // "RAM Class"
    void set_ab_tests(const std::string& tests);            // "Active A/B Tests"
    void set_rendering_settings(const std::string& text);   // "Rendering Settings"

protected:
    void set(const std::string& key, const std::string& value) { m_data[key] = value; }

private:
    std::map<std::string, std::string> m_data;
};

class event_data_ins : public event_data {
public:
    void set_file_count(int count);                         // "File Count"
    void set_file_chunk_count(int count);                   // "Chunk Count"
    void set_total_download_size_kb(float kb);              // "Total MB"
    void set_download_time_secs(float secs);                // "DL Time", in whole minutes
    void set_download_rate_kbps(float rate);                // "DL Rate"
    void set_download_rate_deviation_kbps(float deviation); // "DL Rate Deviation"
    void set_retry_count(int count);                        // "Retry Count"
    void set_fatal_error_count(int count);                  // "Fatal Error Count"
    void set_download_complete(bool complete);              // "DL Complete?"
    void set_install_type(ins_install_type type);           // "Installation Type"; unknown: ""
    void set_data_source(ins_data_src source);              // "DL Source"; unknown: ""
    void set_product_type(ins_product_type type);           // "Product Type"; unknown: "Demo"
};
