// wizard_harness: the installer's own start-up and frame around a wizard
// named on the command line, so that steps can be tried by hand or driven
// with xdotool before the product's wizards reach them.
//   wizard_harness --wizard=<name> [--dest=<folder/>] [--sim=<file>] [--frames] [installer options]
// --dest and --sim set the installation folder and the simulator's file name
// that a launch starts (default: no folder, "Halden-x86_64"); the scan
// wizard scans every file under --dest. Every other option is the
// installer's own ("--lang=en" skips the language question,
// "--log_path=<file>", "--pref:analytics_collect_url=<url>", ...).
// Lines on standard output, each flushed at once (y up, interface units):
//   ready <window id> <panel x> <panel y> <window height>   after the first frame
//   step "<name>"         the current step, after a frame that changed it or closed an alert
//   dest "<folder>"       the installation folder after a frame that changed it
//   screen <id> <panel x> <panel y> <window height>   another screen or pseudo-window came up
//   alert <title>         an alert is about to show; "alert closed" once it is gone
//   frame <n> <ms>        with --frames: each installer frame (a modal panel's round too), with the monotonic clock
//   cells <i>,<j> ...     "map" only: the selected cells, after each change
//   bye                   the run ended in order (exit status 0)
// Window pixels from interface units: x + panel x, window height - (y + panel y).
// Push buttons act on a release in a later frame than their press: send
// "mousedown 1", wait for a frame line, then "mouseup 1". The bottom-bar
// buttons act on the press, so a plain click works there.
// SIGTERM ends the run in order; the desktop's close request is QUIT of the
// current step, as in the installer. The name is
// a test wizard of k_wizards ("pages", "launch", "eula", "pick", "scan",
// "fetch", "map", "run_sim_wizard", "run_sim_demo", "demo_install_wizard",
// "full_install_menu", "main_menu_existing_demo_wizard"; add a row for
// another) or one of the product's, as start-up logs it
// ("full_install_wizard" ...), which also knows the installations the
// user's list names and the hosts the command line names. An unknown name
// lists the known ones on standard error and exits with 2.
#include "FILE_listing.h"
#include "FILE_paths.h"
#include "UTIL_disc.h"
#include "UTIL_world_map.h"
#include "UTL_analytics.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_installer.h"
#include "UTL_thread.h"
#include "WIN_app.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_alert_window.h"
#include "ZAZOVO_frame.h"
#include "ZAZOVO_startup.h"
#include "ins_analytics.h"
#include "ins_frame.h"
#include "ins_menus.h"
#include "ins_disk_checks.h"
#include "ins_globals.h"
#include "ins_step_checksum.h"
#include "ins_step_eula.h"
#include "ins_step_fetch.h"
#include "ins_step_pick.h"
#include "ins_url_service.h"
#include "ins_wizard_demo.h"
#include "ins_wizard_full.h"
#include "ins_wizard_run_sim.h"
#include "installer_start.h"
#include "UTL_translate.h"
#include "pref.h"
#include "window_mgr.h"
#include "wins.h"
#include "wizard.h"
#include "xtim.h"

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------------------
// test steps: a page filled by a function, with its wizard's Back and Next

class page_step : public wizard_func {
public:
    using filler = std::function<wizard_target(page_step&, wizard_screen&)>;
    page_step(wizard_collection* owner, std::string_view name, filler fill)
        : wizard_func(owner, name), fill(std::move(fill))
    {
    }
    wizard_target go(wizard_screen& s) override
    {
        s.title = name;
        s.back = owner->prev_for_step(this);
        s.next = owner->next_for_step(this);
        s.show_prefs = 1;
        return fill ? fill(*this, s) : wizard_target(this);
    }
    filler fill;
};

// Three pages: a choice that jumps to the last page, a progress bar, a final page.
std::unique_ptr<wizard_collection> make_pages()
{
    auto w = std::make_unique<wizard_collection>(nullptr);
    page_step* first = w->add_step(std::make_unique<page_step>(w.get(), "First Page", nullptr));
    w->add_step(std::make_unique<page_step>(w.get(), "Second Page", [](page_step& me, wizard_screen& s) {
        s.text = "The second page, half way.";
        s.progress = 0.5f;
        s.progress_text = "Half way there.";
        return wizard_target(&me);
    }));
    page_step* last = w->add_step(std::make_unique<page_step>(w.get(), "Last Page", nullptr));
    last->fill = [](page_step& me, wizard_screen& s) {
        s.text = "The last page: QUIT at the right ends the installer.";
        return wizard_target(&me);
    };
    first->fill = [last](page_step& me, wizard_screen& s) {
        s.text = "The first page. CONTINUE or Return moves on; the choice jumps to the last page.";
        s.buttons = {"Jump to the Last Page"};
        s.button_targets = {last};
        return wizard_target(&me);
    };
    return w;
}

// Starting the simulator: a choice that asks for it, and a step whose own
// go asks for it as soon as it is current.
std::unique_ptr<wizard_collection> make_launch()
{
    auto w = std::make_unique<wizard_collection>(nullptr);
    page_step* pick = w->add_step(std::make_unique<page_step>(w.get(), "Pick", nullptr));
    page_step* run = w->add_step(std::make_unique<page_step>(
        w.get(), "Run at Once", [](page_step&, wizard_screen&) { return wizard_target::launch(); }));
    pick->fill = [run](page_step& me, wizard_screen& s) {
        s.text = "Start the simulator from this page, or go to a step that starts it at once.";
        s.buttons = {"Start the Simulator", "Go to Run at Once"};
        s.button_targets = {wizard_target::launch(), run};
        return wizard_target(&me);
    };
    return w;
}

// The shared steps between two plain pages, "Before" and "After".
template <typename... Middle>
std::unique_ptr<wizard_collection> between_pages(Middle... make_middle)
{
    auto w = std::make_unique<wizard_collection>(nullptr);
    w->add_step(std::make_unique<page_step>(w.get(), "Before", nullptr));
    (make_middle(*w), ...);
    w->add_step(std::make_unique<page_step>(w.get(), "After", nullptr));
    return w;
}

std::unique_ptr<wizard_collection> make_eula()
{
    return between_pages([](wizard_collection& w) { w.add_step(std::make_unique<see_eula>(&w)); });
}

// The new installation's folder, then the installations on the machine.
std::unique_ptr<wizard_collection> make_pick()
{
    UTL_locate_all_haldens(all_corvanes);
    return between_pages(
        [](wizard_collection& w) {
            w.add_step(std::make_unique<any_pick_install>(
                &w, 0, 0,
                any_pick_install_msgs{"Halden 10", "Please type a name for the folder.",
                                      "Pick the folder to install in.", "There is enough room.",
                                      "There is not enough room."}));
        },
        [](wizard_collection& w) {
            w.add_step(std::make_unique<page_step>(&w, "Installations", [](page_step& me, wizard_screen&) {
                UTIL_pick_install();
                return wizard_target(&me);
            }));
        });
}

// A scan of every file under --dest, as if the manifest listed them.
std::unique_ptr<wizard_collection> make_scan()
{
    std::vector<std::string> files;
    if (!dest_dir_path.empty()) get_all_files_of_type_simple(dest_dir_path, file_type_any, files);
    for (const std::string& f : files) {
        file_version_struct v;
        v.path = f.substr(dest_dir_path.size());
        file_history_struct h;
        h.versions.push_back(v);
        sim_info.histories.push_back(h);
    }
    return between_pages([](wizard_collection& w) {
        w.add_step(std::make_unique<any_checksum>(&w, any_checksum_config{},
                                                  any_checksum_msgs{"Scanning", "Looking at %1:folder%."}));
    });
}

// The manifest fetch from the lookup server ("--pref:lookup_host=HOST:PORT";
// through the download-URL service when "--pref:url_service_address=" is
// given), then the disk-space box for --dest, then a last page that names
// the failure, if any.
std::unique_ptr<wizard_collection> make_fetch()
{
    auto w = std::make_unique<wizard_collection>(nullptr);
    w->add_step(std::make_unique<page_step>(w.get(), "Welcome", [](page_step& me, wizard_screen& s) {
        s.text = "CONTINUE fetches the release's manifest.";
        return wizard_target(&me);
    }));
    w->add_step(std::make_unique<any_get_install_info_net>(
        w.get(), !UTL_get_url_service_address().empty(), false, true,
        any_get_install_info_net_msgs{"Checking Servers", "I am contacting the servers.", "I am downloading from %1:server%.",
                                      "I am downloading product information and I am %1:progress%% done checking."}));
    w->add_step(std::make_unique<page_step>(w.get(), "Disk Space", [](page_step& me, wizard_screen& s) {
        s.text = "Release " + sim_info.release_name + ", " + std::to_string(sim_info.histories.size()) + " files.";
        if (!UTIL_disk_space(UTL_translate_string("You have enough free disk space to install this scenery."),
                             UTL_translate_string("You do not have enough free disk space to install this scenery.")))
            s.next = wizard_target();
        return wizard_target(&me);
    }));
    w->add_step(std::make_unique<page_step>(w.get(), "Finished", [w = w.get()](page_step& me, wizard_screen& s) {
        s.text = w->error_code ? "The fetch failed: " + w->error_text : "Done.";
        return wizard_target(&me);
    }));
    return w;
}

// The scenery world map on one page: North America and Europe offered,
// Europe selected. Prints "cells <i>,<j> ..." (the selected cells) whenever
// the selection changes.
std::unique_ptr<wizard_collection> make_map()
{
    for (int i = 5; i <= 11; ++i)
        for (int j = 11; j <= 14; ++j) stg.available_cells[i][j] = 1;
    for (int i = 17; i <= 21; ++i)
        for (int j = 12; j <= 15; ++j) stg.available_cells[i][j] = stg.wanted_cells[i][j] = 1;
    auto w = std::make_unique<wizard_collection>(nullptr);
    w->add_step(std::make_unique<page_step>(w.get(), "Select Scenery", [](page_step& me, wizard_screen& s) {
        UTIL_world_map();
        std::string cells;
        for (int i = 0; i < 36; ++i)
            for (int j = 0; j < 18; ++j)
                if (stg.wanted_cells[i][j]) cells += " " + std::to_string(i) + "," + std::to_string(j);
        static std::string shown = "none";
        if (cells != shown) {
            shown = cells;
            std::printf("cells%s\n", cells.c_str());
            std::fflush(stdout);
        }
        s.text = "Click or drag on the map; SELECT ALL and SELECT NONE are under it.";
        return wizard_target(&me);
    }));
    return w;
}

// The run-the-simulator wizard over the installations the user's list
// names; "run_sim_demo" with the demo's wording.
std::unique_ptr<wizard_collection> make_run_sim()
{
    UTL_locate_all_haldens(all_corvanes);
    return std::make_unique<run_sim_wizard>(nullptr, 0);
}
std::unique_ptr<wizard_collection> make_run_sim_demo()
{
    UTL_locate_all_haldens(all_corvanes);
    return std::make_unique<run_sim_wizard>(nullptr, 1);
}

// The web demo wizard, with the hosts the command line names.
std::unique_ptr<wizard_collection> make_demo()
{
    return std::make_unique<demo_install_wizard>(nullptr);
}

// A menu page whose choice opens the full installation wizard under it, as
// the main menus do: it reads a disc each frame, and the wizard has no
// welcome page; Back from its first step returns to the menu.
std::unique_ptr<wizard_collection> make_full_install_menu()
{
    static std::unique_ptr<full_install_wizard> s_install;
    auto w = std::make_unique<wizard_collection>(nullptr);
    page_step* menu = w->add_step(std::make_unique<page_step>(w.get(), "Menu", nullptr));
    s_install = std::make_unique<full_install_wizard>(menu, 1);
    menu->fill = [first = s_install->steps.front().get()](page_step& me, wizard_screen& s) {
        UTIL_scan_dvd();
        s.text = "The choice installs Halden 10.";
        s.next = wizard_target();
        s.buttons = {"Install Halden 10"};
        s.button_targets = {first};
        return wizard_target(&me);
    };
    return w;
}

// The menu for a machine with only the demo, which start-up never picks.
std::unique_ptr<wizard_collection> make_demo_menu()
{
    ins_host_settings_from_cmdline(cmdline);
    UTL_url_service_settings_from_cmdline(cmdline);
    UTL_locate_all_haldens(all_corvanes);
    return std::make_unique<main_menu_existing_demo_wizard>();
}

struct harness_wizard {
    const char* name;
    std::unique_ptr<wizard_collection> (*make)();
};
const harness_wizard k_wizards[] = {
    {"pages", make_pages},
    {"launch", make_launch},
    {"eula", make_eula},
    {"pick", make_pick},
    {"scan", make_scan},
    {"fetch", make_fetch},
    {"map", make_map},
    {"run_sim_wizard", make_run_sim},
    {"run_sim_demo", make_run_sim_demo},
    {"demo_install_wizard", make_demo},
    {"full_install_menu", make_full_install_menu},
    {"main_menu_existing_demo_wizard", make_demo_menu},
};
// The product's own wizards, by the names start-up logs them with.
constexpr start_wizard_kind k_product_wizards[] = {
    start_wizard_kind::add_remove_scenery,         start_wizard_kind::net_update,
    start_wizard_kind::full_install,               start_wizard_kind::main_menu_existing_install,
    start_wizard_kind::main_menu_brand_new,
};

// ---------------------------------------------------------------------------
// what the scripts read

void say(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

const wizard_func* g_shown_step = nullptr;
int g_shown_screen = -2;
bool g_frames = false;
int g_frame_count = 0;

void note_screen()
{
    if (wins.cur_id == g_shown_screen) return;
    g_shown_screen = wins.cur_id;
    std::printf("screen %d %g %g %d\n", wins.cur_id, double(wins.panel_x), double(wins.panel_y), wins.window_h);
    std::fflush(stdout);
}

void note_step()
{
    if (g_wizard == g_shown_step) return;
    g_shown_step = g_wizard;
    if (g_wizard) say("step \"" + g_wizard->name + "\"");
}

std::string g_shown_dest;

void note_dest()
{
    if (dest_dir_path == g_shown_dest) return;
    g_shown_dest = dest_dir_path;
    say("dest \"" + dest_dir_path + "\"");
}

void update()
{
    ins_app_update();
    note_step();
    note_dest();
    note_screen();
    if (g_frames)
        std::printf("frame %d %.3f\n", ++g_frame_count, double(xtim_class::monotonic_us()) / 1000.0);
    std::fflush(stdout);
}

// Modal loops (the preferences panel, alerts) run single rounds; one that
// shows a panel instead of the page prints its frame line here.
void round_noting_screens()
{
    const int before = g_frame_count;
    ZAZOVO_frame_round();
    note_screen();
    if (g_frames && g_frame_count == before)
        std::printf("frame %d %.3f\n", ++g_frame_count, double(xtim_class::monotonic_us()) / 1000.0);
    std::fflush(stdout);
}

void alert_noted(const std::string& title, const std::string& text, const std::string& line3, const std::string& line4,
                 ZAZOVO_alert_mode_t mode, const char* source_file, int line)
{
    say("alert " + title);
    ZAZOVO_alert_window(title, text, line3, line4, mode, source_file, line);
    say("alert closed");
    g_shown_step = nullptr;   // the step after the alert is told again
}

void on_signal(int)
{
    WIN_quit_app();
}

} // namespace

int main(int argc, char** argv)
{
    cmdline.init_unix(argc, const_cast<const char**>(argv));
    const std::string name = cmdline.get_option("--wizard");
    const harness_wizard* chosen = nullptr;
    for (const harness_wizard& w : k_wizards)
        if (name == w.name) chosen = &w;
    const start_wizard_kind* product = nullptr;
    for (const start_wizard_kind& k : k_product_wizards)
        if (name == start_wizard_name(k)) product = &k;
    if (!chosen && !product) {
        std::fprintf(stderr, "usage: wizard_harness --wizard=<name>; known wizards:");
        for (const harness_wizard& w : k_wizards) std::fprintf(stderr, " %s", w.name);
        for (start_wizard_kind k : k_product_wizards) std::fprintf(stderr, " %s", start_wizard_name(k));
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::signal(SIGTERM, on_signal);

    // the installer's start-up, as its entry point runs it
    if (ins_temp_path_setup() != err_ok) return 1;
    std::string folder;
    get_OS_abs_path(os_dir_this_app, folder);
    if (chdir(folder.c_str()) != 0) std::perror(folder.c_str());
    ZAZOVO_init(argc, argv);
    ins_load_interface_sheet(system_info->language);
    UTL_analytics_settings_from_cmdline(cmdline);
    // the hosts, the download-URL service and the disc folders, as the installer reads them
    UTL_url_service_settings_from_cmdline(cmdline);
    ins_host_settings_from_cmdline(cmdline);
    UTIL_disc_settings_from_cmdline(cmdline);
    sim_info.clear();
    stg = stg_class();
    stg.target_os = start_target_os(cmdline);
    pref.IO_set(pref_installer, scan_read, false, false);
    g_frames = cmdline.has_option("--frames");
    dest_dir_path = cmdline.get_option("--dest");
    launch_app_name = cmdline.has_option("--sim") ? cmdline.get_option("--sim") : "Halden-x86_64";

    ZAZOVO_set_alert_presenter(alert_noted);
    WIN_set_round(round_noting_screens);
    ins_analytics_recorder analytics;   // as the installer's: nothing is sent without consent
    g_analytics = &analytics;
    // a product wizard works on the folder given with --dest, with the hosts the command line names
    if (product) {
        ins_host_settings_from_cmdline(cmdline);
        UTL_url_service_settings_from_cmdline(cmdline);
        UTL_locate_all_haldens(all_corvanes);
    }
    const std::unique_ptr<wizard_collection> wizard =
        chosen ? chosen->make() : start_make_wizard({*product, dest_dir_path, 0});
    wizard_open(wizard->steps.front().get());
    ZAZOVO_set_app_update(update);
    ins_route_desktop_close();

    ZAZOVO_event_proc_once();   // the first frame places screen 0
    const halden_window* window = wmgr_get_main_window();
    std::printf("ready 0x%lx %g %g %d\n", window ? static_cast<unsigned long>(window->native_window->window) : 0ul,
                double(wins.panel_x), double(wins.panel_y), wins.window_h);
    std::fflush(stdout);
    note_step();
    WIN_run_app(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);

    g_analytics = nullptr;
    ZAZOVO_finishup(1);
    say("bye");
    return 0;
}
