/*
 * Brings the process up in a fixed order and takes it down again. Command line and log come first,
 * since later steps read options and write log lines; then the window with its GL context, the
 * drawing buffers, the images, and last what needs a visible window, such as the language chooser.
 * The ways out share one release routine, which frees drawing resources while the context still
 * exists. The scratch image is shared state: the interface sheet is decoded into it, and both the
 * texture and the interface colours are taken from there.
 */
#include "ZAZOVO_startup.h"

#include "FILE_ops.h"
#include "FILE_paths.h"
#include "OGL_draw_context.h"
#include "OGL_extensions.h"
#include "OGL_font_table.h"
#include "OGL_lines.h"
#include "OGL_sub_vbo.h"
#include "OGL_text.h"
#include "OGL_viewport.h"
#include "TEX_png.h"
#include "THREAD_layer.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_http.h"
#include "UTL_log.h"
#include "UTL_memory.h"
#include "UTL_stat.h"
#include "UTL_thread.h"
#include "UTL_translate.h"
#include "WIN_app.h"
#include "WIN_launch.h"
#include "WIN_ogl_window.h"
#include "WIN_say.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_alert_window.h"
#include "ZAZOVO_hooks.h"
#include "ZAZOVO_loading.h"
#include "colr.h"
#include "gui_theme.h"
#include "keys.h"
#include "mbar.h"
#include "mnw.h"
#include "pref.h"
#include "reno.h"
#include "tman.h"
#include "window_mgr.h"
#include "wins.h"
#include "xmap.h"
#include "xtim.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string k_dashes(67, '-');

// The search starts again from the front after each removal, so a match formed by joining the two
// sides goes as well. The text to remove must not be empty, or the loop would not end.
void erase_all(std::string& s, const std::string& what)
{
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
}

std::string log_path()
{
    std::string path = app_info::instance()->app_folder + "Log.txt";
    get_OS_abs_path(os_dir_desktop, path);   // left as it is without HOME
    path += "Halden Installer Log.txt";
    // The option replaces the whole path, file name included. Its folder part also becomes the
    // place for missing translations in ZAZOVO_init.
    if (cmdline.has_option("--log_path")) {
        path = cmdline.get_option("--log_path");
        WIN_say("Log path changed to: %s\n", path.c_str());
        std::fflush(stdout);
    }
    return path;
}

void log_header()
{
    const std::time_t now = std::time(nullptr);
    halden_log_line() << "Installer log.txt for " << "Halden Installer 3.40r3" << " compiled on "
                      << __DATE__ << " " << __TIME__ << "\n"
                      << "Installer " << "started on " << std::asctime(std::localtime(&now)) << "\n"
                      << "This log file is generated automatically by Tessaly Research applications and "
                         "contains diagnostics about your graphics hardware, installation, and any error "
                         "conditions.\n"
                      << "If you need to contact tech support or file a bug, please send us this file. "
                         "NOTE: this file is rewritten every time you start ANY of your Corvane "
                         "applications.\n\n";
}

void log_command_line()
{
    std::map<std::string, std::string> options;
    cmdline.get_options(options);
    if (options.empty()) return;
    std::string text = k_dashes + "\nApplication was launched with the following command line options...\n";
    // A key k with value v is written as 'k'='v', and one without a value as 'k'.
    for (const auto& [key, value] : options) {
        text += "\t'" + key;
        if (!value.empty()) text += "'='" + value;
        text += "'\n";
    }
    text += k_dashes + "\n\n";
    halden_log_text(text);
}

void fill_randrat()
{
    // The fixed seed must come before the table is filled and the clock seed after it; the other
    // way round the table would differ between runs.
    std::srand(1);
    for (float& r : randrat) r = float(double(std::rand()) * (1.0 / 2147483648.0) * 0.9999);
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // The product is formed in 64 bits, and the cast keeps the low 32, where the microseconds make
    // starts close together differ.
    const unsigned seed = unsigned(std::uint64_t(tv.tv_sec) * 1000000u + std::uint64_t(tv.tv_usec));
    std::srand(seed);
    for (unsigned i = 0; i < seed % 1000; ++i) (void)std::rand();
}


// The language of the environment, or the chooser when it offers none.
void check_language()
{
    std::vector<int> offered;
    UTL_lang_get_languages(offered);
    int lang = system_info->language;
    // A language that is not offered gives way to the only one there is, or to -1 when there are
    // none or several. With 0 and 3 offered, 7 becomes -1 and the chooser opens.
    if (std::find(offered.begin(), offered.end(), lang) == offered.end())
        lang = offered.size() == 1 ? offered.front() : -1;
    system_info_writable.language = lang;
    if (lang >= 0) return;
    // Set before the alert, so that the language is 0 and not -1 while the chooser is up.
    system_info_writable.language = 0;
    ZAZOVO_ALERT("-", "-", "-", "-", ZAZOVO_alert_show);
}

// What every way out does, a fatal alert's included.
void release_display_and_net()
{
    // what start-up made for drawing, while the window's context is still
    // current: the fonts let their atlases go before the texture table empties
    g_draw_context.kill();
    g_vbo.kill();
    OGL_font_table_reset();
    gui_theme_reset();   // the widgets' cached art holds its textures until told
    tman.TEX_shutdown();
    // The window and its context end here, so the releases above have to come first.
    ZAZOVO_setres(0);
    // The grab can only be released through an open display connection; without one there is
    // nothing to do.
    if (WIN_x11.dpy) XUngrabKeyboard(WIN_x11.dpy, CurrentTime);
    UTL_net_shutdown();
}

} // namespace

void ZAZOVO_init_drawing()
{
    OGL_pix_specs(0);
    g_vbo.init(OGL_vbo_vertex_bytes, OGL_vbo_index_bytes);
    g_draw_context.init(OGL_draw_context_vertex_bytes, OGL_draw_context_index_bytes);
    reno.reno_init();
    // ZAZOVO_load_interface_sheet decodes into this storage, so it must be set before that call.
    scratch_array = TEX_scratch_storage();
    tman.TEX_init();
    OGL_lines_sub_vbo::setup_texture(tman_ref_aa_lines);
}

// The interface sheet into the scratch image, registered as texture 451,
// and the interface colours from it. Without it nothing can be drawn: the
// fatal alert ends the program.
void ZAZOVO_load_interface_sheet()
{
    xmap_class sheet("RESOURCE:interface.png");
    unsigned char* pixels = scratch_array;
    TEX_image_desc desc{};
    // A sheet that did not open has a null begin and is caught before the decoder runs. The
    // scratch image's size goes along as the last argument.
    if (!sheet.begin || TEX_load_png(sheet.path, &sheet, pixels, GL_RGBA, 0, 0, png_alpha_keep, 1, desc,
                                     nullptr, scratch_array_bytes) != err_ok) {
        ZAZOVO_ALERT(UTL_translate_string("I cannot open the graphics interface file!"),
                     UTL_translate_string("It seems that you have moved this program out of the Corvane "
                                          "folder!"),
                     UTL_translate_string("NO! NO! Create a shortcut if you want, but do not move the "
                                          "Halden application itself out of the Corvane folder that it "
                                          "came in!"),
                     app_info::instance()->bitmaps_folder, ZAZOVO_alert_stop);
        // If the alert comes back, nothing below may run, because the scratch image holds no
        // complete sheet.
        return;
    }
    // The size is stored before load_texture, whose name argument refers to the scratch image and
    // not to a file. The colours are then read from the same pixels.
    scratch_dx = desc.width;
    scratch_dy = desc.height;
    tman.load_texture(0, tman_ref_interface, tman_opts_interface, 2, "scratch_array-interface");
    ZAZOVO_colours_from_sheet(scratch_array, desc.width, desc.height);
}

// ---------------------------------------------------------------------------
// [SECTION] start-up and shut-down

void ZAZOVO_init(int argc, const char* const* argv)
{
    ZAZOVO_install_hooks();
    // Parsed before the first query of an option, which is log_path's at the latest.
    cmdline.init_unix(argc, const_cast<const char**>(argv));
    ZAZOVO_set_alert_stop(ZAZOVO_stop_in_order);
    FILE_set_finishup(ZAZOVO_finishup);   // a launch of another program ends this one in order
    WIN_set_open_url(LIN_open_url);       // web pages open in the desktop's browser from now on

    // every path stays relative to the working folder the entry point chose
    ZAZOVO_set_app_path(&app_info::writable()->app_folder, app_path_folder);
    app_info::writable()->app_folder.clear();

    // A crash reporter run neither starts nor opens the log, so the file left by an earlier run is
    // not rewritten.
    const bool reporter = IsSimACrashReporter();
    if (!reporter) {
        halden_log_start();
        UTL_init_reserve_fund();
    }
    // Xlib requires this before any other Xlib call of a program that uses it from several
    // threads, so it stands well ahead of the window's creation.
    XInitThreads();
    system_info_writable.page_size = int(sysconf(_SC_PAGESIZE));
    // Reads back the page size stored one line above, so the two must stay in this order.
    xmap_class::set_granularity(system_info->page_size);

    const std::string path = log_path();
    if (!reporter) (void)halden_log_open(path);   // a log that cannot be made writes nothing
    // translators find the texts a table lacks beside the log, not in the program's folder
    UTL_translate_set_missing_folder(path.substr(0, path.rfind('/') + 1));
    log_header();
    system_info_writable.is_64bit = true;
    std::snprintf(system_info_writable.platform_text, sizeof system_info_writable.platform_text, "LIN_%dbit",
                  int(sizeof(void*) * 8));
    ZAZOVO_log_machine_facts("/proc/cpuinfo", "/proc/meminfo");
    halden_log_line() << "\nCorvane folder:'" << app_info::instance()->app_folder
                      << "', case sensitive=" << (system_info->case_sensitive_files ? 1 : 0) << "\n\n";
    log_command_line();

    THREAD_init();
    reno.tex_res_level = 5;
    // The default is looked up while the language stands at -1. The result is provisional:
    // check_language replaces it if it is not offered.
    system_info_writable.language = -1;
    system_info_writable.language = UTL_get_default_language();

    // Creates the window and makes its context current, which ZAZOVO_init_drawing relies on.
    ZAZOVO_setres(1);
    ZAZOVO_init_drawing();
    // Done before the workers are made, so that they start with the reporter's restriction already
    // in force.
    if (reporter) glExt.kill_threaded_avail_for_reporter();
    THREAD_make_workers();

    fill_randrat();
    lookup_fill();
    tman.load_texture(4, tman_ref_world_map, tman_opts_sheet, 2, "RESOURCE:map.png");
    tman.load_texture(4, tman_ref_background, tman_opts_background, 2, "RESOURCE:background.png");
    ZAZOVO_load_interface_sheet();

    mbar.mbar_nuke_menus(1);
    // The first start_win allows the loading screen to draw; a ZAZOVO_show_init call before it
    // paints nothing.
    wins.start_win(-1);
    OGL_pix_specs(0);
    ZAZOVO_alert_window_install();
    // Set only after the alert window is installed, since from here on alerts draw in the window.
    system_info_writable.window_ready = true;

    if (reporter)
        UTL_crash_report_show_modal_crash_win(cmdline.get_option("--dump_file"),
                                              cmdline.get_option("--report_crash"));
    // May open the chooser, so it waits for the window, the interface sheet and the alert window.
    check_language();
    UTL_net_startup();
    pref.IO_set(pref_type_t(12), scan_read, false, false);   // names no file: nothing is read
    // Gives 0 to 16581375. It relies on fill_randrat having seeded the generator from the clock,
    // or each run would get the same value.
    xtim.start_random = std::rand() % 16581376;
    ZAZOVO_show_init(UTL_translate_string("Will init plugins."), nullptr);

    UTL_stat::init_stats();
    UTL_remote_cmd::init_remote_cmds();
    UTL_profiler_init();
    keys.keys_io(0);
    UTL_translate_set_missing_switch(&mnw.dump_untranslated);
    // Comes after check_language has settled the language and after the folder and switch for
    // missing texts are set.
    UTL_translate_setup_for_lang();
    ZAZOVO_show_init("Starting application.", nullptr);
}

// Saves nothing and leaves the log open, unlike ZAZOVO_finishup. The main loop is told to end once
// the display and network are released.
void ZAZOVO_stop_in_order()
{
    release_display_and_net();
    WIN_quit_app();
}

void ZAZOVO_finishup(int save)
{
    if (save) {
        // Runs with alerts off, such as scripted ones, leave the stored preferences and key
        // bindings untouched.
        if (!cmdline.no_alerts()) {
            pref.IO_set(pref_installer, scan_write, false, false);
            keys.keys_io(1);
        }
        THREAD_shutdown();
    }
    release_display_and_net();
    // The log goes last, so that lines written during the release still reach the disk.
    halden_dump_log_to_disk();
    halden_log_close();
}

void IBM_turnoff()
{
}

// ---------------------------------------------------------------------------
// [SECTION] the steps tests reach on their own

std::string get_value_from_linux_cpuinfo(std::string line)
{
    // Only the first colon divides: "a : b : c" gives "b : c". A line without a colon, or with
    // only blanks after it, gives an empty string.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return "";
    const char* blanks = " \t\r\n";
    const size_t first = line.find_first_not_of(blanks, colon + 1);
    if (first == std::string::npos) return "";
    // A non-blank character is known to exist at first, so the backward search finds one at or
    // after it and the length is at least 1.
    return line.substr(first, line.find_last_not_of(blanks) + 1 - first);
}

void ZAZOVO_log_machine_facts(const char* cpuinfo_path, const char* meminfo_path)
{
    std::ifstream cpuinfo(cpuinfo_path);
    if (!cpuinfo) {
        halden_log_text("Unable to read CPU information.\n");
    } else {
        std::string model = "Unknown";
        int mhz = 0;
        std::string text;
        // Each processor's block overwrites the model and speed, so the last one counts. Without
        // such lines they stay "Unknown" and 0.
        for (std::string line; std::getline(cpuinfo, line);) {
            if (line.starts_with("model name")) model = get_value_from_linux_cpuinfo(line);
            if (line.starts_with("cpu MHz")) mhz = int(std::atof(get_value_from_linux_cpuinfo(line).c_str()));
            if (line.starts_with("processor") || line.starts_with("model name") || line.starts_with("cpu MHz"))
                text += line + "\n";
        }
        halden_log_text(text);
        const size_t at = model.find('@');
        // Cuts from the character before the '@', normally a blank: "X CPU @ 2.40GHz" becomes "X
        // CPU". An '@' at the very start empties the text instead of reaching before it.
        if (at != std::string::npos) model.erase(at == 0 ? 0 : at - 1);
        erase_all(model, "(R)");
        erase_all(model, "(TM)");
        // Speeds are reported in bands of 400 MHz, as the current clock varies. 2900 / 400 is 7 in
        // whole numbers, so the band runs from 2800 to 3200 and prints as "2.8-3.2".
        const int q = mhz / 400;
        char band[64];
        std::snprintf(band, sizeof band, "%0.1f-%0.1f", q * 400 / 1000.0, (q + 1) * 400 / 1000.0);
        std::snprintf(system_info_writable.cpu_text, sizeof system_info_writable.cpu_text,
                      "%s - Speed: %s GHz - Cores: %d", model.c_str(), band,
                      UTL_count_processors_in(cpuinfo_path));
    }

    // Reached even if the processor file could not be read; the two files are handled
    // independently.
    std::ifstream meminfo(meminfo_path);
    if (!meminfo) {
        halden_log_text("Unable to read mem information.\n");
        return;
    }
    std::string text;
    for (std::string line; std::getline(meminfo, line);)
        if (line.starts_with("MemTotal")) text += line + "\n";
    halden_log_text(text);
}

void ZAZOVO_colours_from_sheet(const unsigned char* rgba, int width, int height)
{
    struct theme_texel {
        int slot, column, row;   // rows counted from the bottom
    };
    constexpr theme_texel k_theme[] = {
        {43, 319, 155}, {44, 319, 147}, {45, 319, 139}, {46, 319, 131}, {47, 319, 123},
        {49, 319, 115}, {50, 319, 107}, {51, 319, 99},  {52, 319, 91},  {54, 319, 83},
        {55, 319, 75},  {56, 319, 67},  {53, 395, 115},
    };
    for (const theme_texel& t : k_theme) {
        // A skipped texel leaves its slot's colour as it was. A sheet 395 wide loses only slot 53,
        // and one 319 wide loses them all.
        if (t.column >= width || t.row >= height) continue;
        // Four bytes a texel: in a sheet 400 wide, slot 43 lies at (155 * 400 + 319) * 4 = 249276.
        const unsigned char* p = rgba + (size_t(t.row) * size_t(width) + size_t(t.column)) * 4;
        colr.col_assign(t.slot, p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
    // Slot 48 has no texel; it is the midpoint of 44 and 47, so it must follow the loop that sets
    // them.
    colr.col_assign(48, (colr.rgb[44][0] + colr.rgb[47][0]) * 0.5f, (colr.rgb[44][1] + colr.rgb[47][1]) * 0.5f,
                    (colr.rgb[44][2] + colr.rgb[47][2]) * 0.5f);
}
