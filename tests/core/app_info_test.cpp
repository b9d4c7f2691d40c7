#include "UTL_app_info.h"
#include "ins_globals.h"

#include <gtest/gtest.h>

TEST(AppInfo, InstanceAndWritableAreOneObject)
{
    EXPECT_EQ(app_info::instance(), app_info::writable());
}

TEST(AppInfo, NamesVersionsAndFolders)
{
    const app_info* a = app_info::instance();
    EXPECT_EQ("Halden", a->app_name);
    EXPECT_EQ("Halden 10.50a1", a->app_version_long);
    EXPECT_EQ("Halden 10.50", a->app_version_short);
    EXPECT_EQ(105000, a->app_version_number);
    EXPECT_EQ("", a->app_folder);
    EXPECT_EQ("Custom Data/", a->custom_data_folder);
    EXPECT_EQ("RESOURCE:", a->resource_prefix);
    EXPECT_EQ("Output/preferences/", a->preferences_folder);
    EXPECT_EQ("Resources/", a->resources_folder);
    EXPECT_EQ("Resources/default data/", a->default_data_folder);
}

TEST(SystemInfo, BeforeStartUp)
{
    EXPECT_EQ(&system_info_writable, system_info);
    EXPECT_EQ(-1, system_info->language);
    EXPECT_TRUE(system_info->case_sensitive_files);
    EXPECT_FALSE(system_info->window_ready);
    EXPECT_FALSE(system_info->is_64bit);
    EXPECT_EQ(0, system_info->page_size);
    EXPECT_STREQ("", system_info->platform_text);
}

namespace {
int g_fake_window = 0;
int fake_window() { return g_fake_window; }
}

TEST(CanZap, ModalPanelsCannotBeDismissed)
{
    struct zap_case { const char* name; int id; bool zap; };
    constexpr zap_case k_cases[] = {
        {"no pseudo-window", 0, false},
        {"below the modal range", 993, true},
        {"first modal", 994, false},
        {"engine question", 997, false},
        {"gap in the ranges", 998, true},
        {"second range start", 999, false},
        {"second range end", 1006, false},
        {"after the ranges", 1007, true},
    };
    UTL_set_pseudo_window_source(fake_window);
    for (const auto& c : k_cases) {
        SCOPED_TRACE(c.name);
        g_fake_window = c.id;
        EXPECT_EQ(c.zap, can_zap());
    }
    UTL_set_pseudo_window_source(nullptr);
    EXPECT_FALSE(can_zap()); // no source: the normal screen
}

TEST(InstallerGlobals, ClearResetsTheDescription)
{
    sim_info.format_version = 1004;
    sim_info.disc_root = "/media/cd/";
    sim_info.marker_lines.push_back("LANG en");
    sim_info.clear();
    EXPECT_EQ(0, sim_info.format_version);
    EXPECT_EQ("", sim_info.disc_root);
    EXPECT_TRUE(sim_info.marker_lines.empty());
    EXPECT_EQ(nullptr, g_analytics);
}
