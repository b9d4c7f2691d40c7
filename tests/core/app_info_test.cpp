/*
 * Checks the program's fixed names and start-up values, then two rules built on global state:
 * which pseudo-windows may be dismissed, and when the per-frame alert check speaks. The window
 * source, texture sources and presenter are plain functions, so the fakes keep their answers and
 * records in globals or statics. These outlast a test, and each test that installs a hook takes it
 * out again at its end.
 */
#include "UTL_app_info.h"
#include "ZAZOVO_alert.h"
#include "alrt.h"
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

// Holds only while nothing in this process has left system_info changed, so tests that set
// window_ready must put it back.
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
// The window source takes no arguments, so a test chooses the reported panel through this
// variable.
int g_fake_window = 0;
int fake_window() { return g_fake_window; }
}

// The cases sit on both sides of each boundary: 993, 998 and 1007 can be dismissed, while 994,
// 997, 999 and 1006 cannot. Id 0 means no panel is up, so there is nothing to dismiss.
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

// Both globals are filled and only sim_info is cleared, to show that the user's settings survive.
// The clear also tidies sim_info for later tests, while stg is put back from the copy.
TEST(InstallerGlobals, ClearResetsTheDescriptionAndLeavesTheSettings)
{
    sim_info.manifest_version = 1004;
    sim_info.data_source = 2;
    sim_info.product_edition = 2;
    sim_info.disc_root = "/media/cd/";
    sim_info.disc_lines.push_back("LANG en");
    sim_info.histories.emplace_back();
    const stg_class before = stg;
    stg.target_os = 2;
    stg.server_index = 1;
    stg.wanted_cells[4][5] = 1;
    sim_info.clear();
    EXPECT_EQ(0, sim_info.manifest_version);
    EXPECT_EQ(0, sim_info.data_source);
    EXPECT_EQ(0, sim_info.product_edition);
    EXPECT_EQ("", sim_info.disc_root);
    EXPECT_TRUE(sim_info.disc_lines.empty());
    EXPECT_TRUE(sim_info.histories.empty());
    EXPECT_EQ(2, stg.target_os);
    EXPECT_EQ(1, stg.server_index);
    EXPECT_EQ(1, stg.wanted_cells[4][5]);
    stg = before;
    EXPECT_EQ(nullptr, g_analytics);
}

namespace {

// A texture manager and memory reserve whose failures the test sets, and a
// presenter that collects the alerts shown.
struct fake_sources {
    static inline bool failed[3] = {};
    static inline bool muted[3] = {};
    static inline bool panic = false;
    static inline std::vector<bool> warnings;
    static inline std::vector<std::string> shown;

    // A muted kind no longer reads as failed, so once the check mutes what it has reported, later
    // frames stay quiet.
    static bool has_failed(alrt_texture_kind k) { return failed[k] && !muted[k]; }
    static void mute(alrt_texture_kind k) { muted[k] = true; }
    static bool in_panic() { return panic; }
    static void warn(bool p) { warnings.push_back(p); }
    static void present(const std::string& title, const std::string&, const std::string& line3,
                        const std::string& line4, ZAZOVO_alert_mode_t mode, const char*, int)
    {
        // These checks run for every alert presented; only the title is kept, as the part that
        // differs.
        EXPECT_EQ(ZAZOVO_alert_notice, mode);
        EXPECT_EQ("Please see the log.txt file for a detailed list of missing files.", line3);
        EXPECT_EQ("", line4);
        shown.push_back(title);
    }
};

} // namespace

TEST(AlertCheck, EachTextureFailureOnceAndPanicChanges)
{
    ZAZOVO_set_alert_presenter(fake_sources::present);
    system_info_writable.window_ready = true; // alerts reach the presenter only then
    alrt_set_sources({fake_sources::has_failed, fake_sources::mute, fake_sources::in_panic, fake_sources::warn});

    fake_sources::failed[alrt_tex_installation] = true;
    fake_sources::failed[alrt_tex_scenery] = true;
    // Twenty frames give just two alerts. Scenery comes first although installation was set first,
    // so the order is the check's own.
    for (int frame = 0; frame < 20; ++frame) alrt.alrt_per_frame();
    EXPECT_EQ((std::vector<std::string>{"Some scenery textures could not be loaded.",
                                        "Some textures could not be loaded."}),
              fake_sources::shown);

    // The aircraft failure and the panic stay pending behind the panel: still two alerts and no
    // warning.
    g_fake_window = 996; // a modal panel is up: nothing is checked
    UTL_set_pseudo_window_source(fake_window);
    fake_sources::failed[alrt_tex_aircraft] = true;
    fake_sources::panic = true;
    alrt.alrt_per_frame();
    EXPECT_EQ(2u, fake_sources::shown.size());
    EXPECT_TRUE(fake_sources::warnings.empty());

    UTL_set_pseudo_window_source(nullptr);
    // With the panel gone the first frame reports both, and the second adds nothing, leaving three
    // alerts in all.
    alrt.alrt_per_frame();
    alrt.alrt_per_frame();
    ASSERT_EQ(3u, fake_sources::shown.size());
    EXPECT_EQ("Some textures for the aircraft you selected could not be loaded.", fake_sources::shown.back());
    fake_sources::panic = false;
    alrt.alrt_per_frame();
    // One entry for each change of the panic state: true when it began and false when it ended,
    // with no repeat for the frame between.
    EXPECT_EQ((std::vector<bool>{true, false}), fake_sources::warnings);

    // Empty sources detach the fakes, whose flags are still set, so the count stays at three.
    alrt_set_sources({});
    alrt.alrt_per_frame(); // no sources: nothing failed, no panic
    EXPECT_EQ(3u, fake_sources::shown.size());
    ZAZOVO_set_alert_presenter(nullptr);
    system_info_writable.window_ready = false;
}
