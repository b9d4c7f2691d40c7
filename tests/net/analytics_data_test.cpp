// Event parameters: range labels and the setters that fill them.
#include "UTL_analytics_data.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the text labels that stand in for numbers in event parameters, and the setters that store
// them. The range functions are called directly from a table of inputs and expected labels. The
// two event data types are then filled through their setters and read back through to_map(), which
// is where parameter names and values can be seen. No network, run loop or machine state is
// needed, and each case builds its own object, so the order of cases does not matter.
struct bucket_case {
    const char* name;
    std::string (*fn)(int);
    int n;
    const char* label;
};

// The rows sit on the edges where rounding decides the label. Division truncates toward zero: -29
// / 30 is 0 and gives "0 - 29", while -30 / 30 is -1 and gives the range from -30 to -1. The first
// ten of bucket_10 is split, so 0 has a label of its own and 3 falls in "1 - 9"; -4 lands there
// too. For bucket_log_10 the top range ends above the largest int, so its upper bound has to be
// worked out in a wider type.
const bucket_case k_buckets[] = {
    {"tens zero", bucket_10, 0, "0"},
    {"tens small", bucket_10, 3, "1 - 9"},
    {"tens negative", bucket_10, -4, "1 - 9"},
    {"tens ten", bucket_10, 10, "10 - 19"},
    {"tens 127", bucket_10, 127, "120 - 129"},
    {"half hours zero", bucket_half_hours, 0, "0 - 29"},
    {"half hours 29", bucket_half_hours, 29, "0 - 29"},
    {"half hours 30", bucket_half_hours, 30, "30 - 59"},
    {"half hours 95", bucket_half_hours, 95, "90 - 119"},
    {"half hours -30", bucket_half_hours, -30, "-30 - -1"},
    {"half hours -29 rounds to zero", bucket_half_hours, -29, "0 - 29"},
    {"log zero", bucket_log_10, 0, "0"},
    {"log negative", bucket_log_10, -5, "0"},
    {"log one", bucket_log_10, 1, "1 - 9"},
    {"log nine", bucket_log_10, 9, "1 - 9"},
    {"log ten", bucket_log_10, 10, "10 - 99"},
    {"log 999", bucket_log_10, 999, "100 - 999"},
    {"log 1000", bucket_log_10, 1000, "1000 - 9999"},
    {"log 2500", bucket_log_10, 2500, "1000 - 9999"},
    // log10 rounds up to 7.0 in float: the range must still hold the number
    {"log just below a power", bucket_log_10, 9999999, "1000000 - 9999999"},
    {"log 10^7", bucket_log_10, 10000000, "10000000 - 99999999"},
    {"log beyond int upper bound", bucket_log_10, 2147483647, "1000000000 - 9999999999"},
};

} // namespace

TEST(AnalyticsBuckets, Labels)
{
    for (const auto& c : k_buckets) {
        SCOPED_TRACE(c.name);
        // One side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(c.label, c.fn(c.n));
    }
}

// An event_data is never without entries: a new one already holds "Platform". is_empty() therefore
// has to mean that nothing was added beyond it.
TEST(AnalyticsEventData, PlatformAloneCountsAsEmpty)
{
    event_data d;
    EXPECT_TRUE(d.is_empty());
    // The extra parentheses keep the commas of the braced list from being read as macro arguments.
    EXPECT_EQ((std::map<std::string, std::string>{{"Platform", "Linux"}}), d.to_map());
    d.set_os_name("LIN_64bit");   // replacing the one entry adds nothing
    EXPECT_TRUE(d.is_empty());
    d.set_cpu_name("Some CPU");
    // A second call under the same key overwrites the first, so the map below has two entries and
    // not three.
    d.set_cpu_name("Other CPU");
    EXPECT_FALSE(d.is_empty());
    auto m = d.to_map();
    EXPECT_EQ(2u, m.size());
    EXPECT_EQ("Other CPU", m["CPU Class"]);
    EXPECT_EQ("LIN_64bit", m["Platform"]);
}

TEST(AnalyticsEventData, GenericSetters)
{
    event_data d;
    d.set_gpu_name("GeForce GTX 970/PCIe/SSE2");
    // Zero is a real class here: it must show up as "0" and not be dropped as unset.
    d.set_ram_class(0);
    d.set_ab_tests("a, Group 1;b, Group 2");
    d.set_rendering_settings("");
    auto m = d.to_map();
    EXPECT_EQ("GeForce GTX 970/PCIe/SSE2", m["GPU Class"]);
    EXPECT_EQ("0", m["RAM Class"]);
    EXPECT_EQ("a, Group 1;b, Group 2", m["Active A/B Tests"]);
    ASSERT_EQ(1u, m.count("Rendering Settings"));   // an empty text is a value like any other
    EXPECT_EQ("", m["Rendering Settings"]);
}

// Each row calls one setter on a fresh event_data_ins and names the single key and label it must
// produce. Conversions round down before the range is chosen: 4700000 KB / 1024 is 4589 MB, hence
// "1000 - 9999", and 59.9 s is 0 whole minutes, hence "0 - 29". Enum values outside the known ones
// give an empty label, except for products, which fall back to "Demo".
TEST(AnalyticsEventData, InstallerStatisticsAreBucketed)
{
    struct row {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*set)(event_data_ins&);
        const char* key;
        const char* value;
    };
    const row rows[] = {
        {"2500 files", [](event_data_ins& d) { d.set_file_count(2500); }, "File Count", "1000 - 9999"},
        {"chunks", [](event_data_ins& d) { d.set_file_chunk_count(42); }, "Chunk Count", "10 - 99"},
        {"1023 KB is 0 MB", [](event_data_ins& d) { d.set_total_download_size_kb(1023); }, "Total MB", "0"},
        {"1024 KB is 1 MB", [](event_data_ins& d) { d.set_total_download_size_kb(1024); }, "Total MB", "1 - 9"},
        {"4589 MB", [](event_data_ins& d) { d.set_total_download_size_kb(4700000); }, "Total MB", "1000 - 9999"},
        {"59.9 s is 0 min", [](event_data_ins& d) { d.set_download_time_secs(59.9f); }, "DL Time", "0 - 29"},
        {"1800 s", [](event_data_ins& d) { d.set_download_time_secs(1800); }, "DL Time", "30 - 59"},
        {"95 min", [](event_data_ins& d) { d.set_download_time_secs(95 * 60); }, "DL Time", "90 - 119"},
        {"rate", [](event_data_ins& d) { d.set_download_rate_kbps(512.7f); }, "DL Rate", "100 - 999"},
        {"huge rate stays in range", [](event_data_ins& d) { d.set_download_rate_kbps(1e30f); }, "DL Rate",
         "1000000000 - 9999999999"},
        {"deviation", [](event_data_ins& d) { d.set_download_rate_deviation_kbps(9.9f); }, "DL Rate Deviation",
         "1 - 9"},
        {"retries", [](event_data_ins& d) { d.set_retry_count(0); }, "Retry Count", "0"},
        {"3 fatal errors", [](event_data_ins& d) { d.set_fatal_error_count(3); }, "Fatal Error Count", "1 - 9"},
        {"complete", [](event_data_ins& d) { d.set_download_complete(true); }, "DL Complete?", "Complete"},
        {"incomplete", [](event_data_ins& d) { d.set_download_complete(false); }, "DL Complete?", "Incomplete"},
        {"new install", [](event_data_ins& d) { d.set_install_type(ins_install_new); }, "Installation Type",
         "New Install"},
        {"update", [](event_data_ins& d) { d.set_install_type(ins_install_update); }, "Installation Type", "Update"},
        {"scenery", [](event_data_ins& d) { d.set_install_type(ins_install_add_remove_scenery); },
         "Installation Type", "Add/Remove Scenery"},
        {"unknown install type", [](event_data_ins& d) { d.set_install_type(ins_install_type(3)); },
         "Installation Type", ""},
        {"source none", [](event_data_ins& d) { d.set_data_source(ins_data_src_none); }, "DL Source", "None"},
        {"source net", [](event_data_ins& d) { d.set_data_source(ins_data_src_mirrors); }, "DL Source", "Net"},
        {"source disc", [](event_data_ins& d) { d.set_data_source(ins_data_src_disc); }, "DL Source", "DVD"},
        {"source service", [](event_data_ins& d) { d.set_data_source(ins_data_src_url_service); }, "DL Source",
         "CDN"},
        {"unknown source", [](event_data_ins& d) { d.set_data_source(ins_data_src(9)); }, "DL Source", ""},
        {"product 0 is the demo", [](event_data_ins& d) { d.set_product_type(ins_product_type(0)); },
         "Product Type", "Demo"},
        {"product 1", [](event_data_ins& d) { d.set_product_type(ins_product_global); }, "Product Type", "Global"},
        {"product 2", [](event_data_ins& d) { d.set_product_type(ins_product_global_upgraded); }, "Product Type",
         "Global (Upgraded)"},
        {"product 7", [](event_data_ins& d) { d.set_product_type(ins_product_regional_europe); }, "Product Type",
         "Regional (Europe)"},
        {"product 8 is the demo", [](event_data_ins& d) { d.set_product_type(ins_product_type(8)); },
         "Product Type", "Demo"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        event_data_ins d;
        r.set(d);
        auto m = d.to_map();
        // The key has to be checked before m[r.key] is read: operator[] would insert a missing key
        // with an empty value, and the rows that expect an empty label would then pass without the
        // setter storing anything.
        ASSERT_EQ(1u, m.count(r.key));
        EXPECT_EQ(r.value, m[r.key]);
        // Two entries are the key of the row and the built-in "Platform", so a setter that also
        // wrote to another key fails here.
        EXPECT_EQ(2u, m.size());
    }
}
