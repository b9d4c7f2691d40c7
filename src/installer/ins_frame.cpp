#include "ins_frame.h"

#include "BTN_buttons.h"
#include "BTN_frames.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "OGL_2d.h"
#include "OGL_text.h"
#include "UTL_app_info.h"
#include "UTL_log.h"
#include "UTL_thread.h"
#include "UTL_translate.h"
#include "WIN_app.h"
#include "WIN_app_hooks.h"
#include "WIN_services.h"
#include "ZAZOVO_alert.h"
#include "ZAZOVO_frame.h"
#include "colr.h"
#include "help.h"
#include "ins_globals.h"
#include "ins_prefs.h"
#include "ins_stop_signals.h"
#include "mnw.h"
#include "tman.h"
#include "tman_refs.h"
#include "window_input.h"
#include "wins.h"
#include "wizard.h"
#include "xtim.h"

#include <cerrno>
#include <cmath>
#include <functional>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// [SECTION] the interface sheet

std::string ins_interface_sheet(int language)
{
    static const char* const sheets[] = {"English", "French", "German", "Russian", "Italian", "Spanish"};
    const bool has_own = language >= 0 && language < int(std::size(sheets));
    return std::string("RESOURCE:elements_") + sheets[has_own ? language : 0] + ".png";
}

void ins_load_interface_sheet(int language)
{
    tman.load_texture(4 /* the missing-file alert */, tman_ref_elements, tman_opts_sheet, 2, ins_interface_sheet(language));
}

// ---------------------------------------------------------------------------
// [SECTION] the bottom-bar buttons

const float btn_cuts[8][6] = {
    {0, 0, 0, 0, 0, 0},
    {56, 91, 96, 75, 54, 60},
    {145, 172, 181, 144, 212, 156},
    {246, 284, 256, 211, 312, 269},
    {357, 430, 422, 346, 480, 421},
    {489, 530, 512, 422, 673, 606},
    {605, 874, 762, 501, 840, 789},
    {691, 958, 859, 616, 921, 892},
};

namespace {

constexpr float k_sheet_w = 1024;
constexpr int k_white_slot = 120;
// the page text's place and width
constexpr float k_text_x = 230, k_text_y = 440, k_text_wrap = 540;
constexpr int k_lang_with_sheet = 6;   // English to Spanish: the columns of btn_cuts

// The three bands of labels on the elements sheet, v from the bottom.
struct band {
    float v0, v1;
};
constexpr band k_band_normal{0.359375f, 0.53125f};
constexpr band k_band_pressed{0.1796875f, 0.3515625f};
constexpr band k_band_under_pointer{0.0f, 0.171875f};

// The column of btn_cuts: the interface language, English for one without a sheet.
int sheet_column(int language)
{
    return language >= 0 && language < k_lang_with_sheet ? language : 0;
}

bool pointer_in(float left, float bottom, float right, float top)
{
    return mnw.mouse_x >= left && mnw.mouse_x <= right && mnw.mouse_y >= bottom && mnw.mouse_y <= top;
}

} // namespace

int interface_rect(float x, float y, interface_rect_t kind, int align, int* width, int enabled,
                   interface_col_t look)
{
    const int column = sheet_column(system_info->language);
    const float left_px = btn_cuts[kind][column], right_px = btn_cuts[kind + 1][column];
    const float w = right_px - left_px;
    if (width) *width = int(w + 20);

    const float a = align == 1 ? x : align == -1 ? x - w : x - w / 2, b = a + w;
    const float top = y + 22;
    colr.col_assign(k_white_slot, 1, 1, 1);

    const bool over = pointer_in(a, y, b, top);
    band chosen = k_band_normal;
    int style = look == ic_greyed ? 13 : 11;
    if (enabled && over) {
        chosen = mnw.mouse_held[0] ? k_band_pressed : k_band_under_pointer;
        style = mnw.mouse_held[0] ? 12 : 11;
    }
    BTN_frame1(style, (a + b) / 2, y + 11 - 0.5f, w + 20, 0, 1);
    const float u0 = left_px / k_sheet_w, u1 = right_px / k_sheet_w;
    OGL_2dquad(tman_ref_elements, k_white_slot, look == ic_greyed ? 0.5f : 1.0f, a, y, u0, chosen.v0, a, top, u0,
               chosen.v1, b, top, u1, chosen.v1, b, y, u1, chosen.v0, 1, ogl_al_blend);
    return mnw.mouse_down_now[0] && over ? 1 : 0;
}

float ins_frame_text_bottom(const std::string& text)
{
    if (text.empty()) return k_text_y;
    OGL_font* font = OGL_get_font_obj();
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const int lines = font->get_line_count(b, b + text.size(), k_text_wrap);
    return k_text_y - float(lines - 1) * font->get_line_height() - font->get_line_descent();
}

// ---------------------------------------------------------------------------
// [SECTION] the frame

ins_frame_state ins_frame;

void ins_frame_reset()
{
    ins_frame = ins_frame_state{};
}

int ins_frame_pause_ms(float smoothed_dt)
{
    if (!(smoothed_dt < 0.03f)) return 0;   // a NaN compares false: no pause
    return int((0.033 - double(std::fmax(smoothed_dt, 0.0f))) * 1000.0);
}

err_code_t ins_launch_check(const std::string& path)
{
    const std::string full = path_to_full_helper(path);
    struct stat st;
    if (stat(full.c_str(), &st) != 0) return make_errno();
    if (S_ISDIR(st.st_mode)) return make_err(err_domain_errno, EISDIR);
    if (!S_ISREG(st.st_mode)) return make_err(err_domain_errno, EACCES);
    if (access(full.c_str(), X_OK) != 0) return make_errno();
    return err_ok;
}

namespace {

// Harnesses wait for these lines: each reaches the file at once.
void log_flushed(const std::string& text)
{
    halden_log_write(halden_log_info, "INS", "%s", text.c_str());
    halden_log_flush();
}

void log_step(const wizard_func* step)
{
    log_flushed("step -> \"" + step->name + "\"");
}

void quit_installer()
{
    log_flushed("quit");
    WIN_quit_app();
}

void draw_background()
{
    colr.col_assign(k_white_slot, 1, 1, 1);
    const float w = float(wins.window_w), h = float(wins.window_h);
    // one texel per pixel from the lower left corner
    OGL_2dquad(tman_ref_background, k_white_slot, 1, 0, h, 0, h / 1024, w, h, w / 1024, h / 1024, w, 0, w / 1024, 0,
               0, 0, 0, 0, 1, ogl_al_opaque);
    BTN_frame2(23, 10, 50, 190, 453, "", 1);
    BTN_frame2(23, 210, 50, 580, 453, "", 1);
}

void draw_step_list(const wizard_func* current)
{
    const wizard_collection* owner = current->owner;
    if (!owner) return;
    for (size_t i = 0; i < owner->steps.size(); ++i) {
        const wizard_func* step = owner->steps[i].get();
        if (!step) continue;
        const bool here = step == current;
        OGL_string(here ? 85 : 54, 30, 480 - 20 * float(i), UTL_translate_string(step->name), 170, here ? charset_bold : charset_std,
                   just_left, 1);
    }
}

void draw_page(const wizard_screen& screen)
{
    OGL_string(52, 500, 480, screen.title, 540, charset_bold, just_center, 1);
    OGL_string(52, k_text_x, k_text_y, screen.text, k_text_wrap, charset_std, just_left, 1);
    if (screen.progress >= 0) {
        const float p = std::fmin(std::fmax(0.96f * screen.progress + 0.04f, 0.04f), 1.0f);
        const float e = 240 + 520 * p;
        BTN_frame1(5, 500 - wins.panel_x, 155 - wins.panel_y, 520, 0, 1);
        BTN_frame1(6, (240 + e) / 2 - wins.panel_x, 155 - wins.panel_y, e - 240, 0, 1);
        OGL_string(52, 242, 120, screen.progress_text, 520, charset_std, just_left, 1);
    }
}

// After a launch of the simulator failed: the user is told, and the frame
// goes on from a step. A launch that the old step's own go asked for would
// be asked again at once, so that step's Back target (or quitting) follows;
// a launch a button asked for returns to the page it was asked from.
void launch_failed(wizard_func* old_step, bool asked_by_go, const std::string& path, err_code_t why)
{
    ZAZOVO_ALERT(UTL_translate_string("I could not start Halden."), path, error_str(why), "", ZAZOVO_alert_notice);
    wizard_func* to = old_step;
    if (asked_by_go) {
        to = old_step->owner ? old_step->owner->prev_for_step(old_step) : nullptr;
        if (!to) {
            quit_installer();
            return;
        }
    }
    log_step(wizard_open(to));
}

void launch_simulator(wizard_func* old_step, bool asked_by_go)
{
    const std::string path = dest_dir_path + launch_app_name;
    log_flushed("launch \"" + path + "\"");
    err_code_t why = ins_launch_check(path);
    // On success the launch saves the preferences, shuts down and ends the
    // process; it fails when no process could be made or the file would not
    // run (not a program for this machine, a missing interpreter).
    if (why == err_ok && launch_app(path, "", 1, 0) == -1)
        why = make_err(err_domain_errno, errno != 0 ? errno : EAGAIN);
    launch_failed(old_step, asked_by_go, path, why);
}

// The clock's smoothed frame time holds this frame's earlier pauses too;
// paced on it alone, work of w ms would settle at (33 + w) / 2 ms a frame.
// Frames while a pseudo-window was up paused nothing.
void pace_frame()
{
    const std::uint64_t now = xtim.frame_count;
    if (now > ins_frame.paused_at_frame + 1)
        ins_frame.paused *= std::pow(0.875f, float(now - ins_frame.paused_at_frame - 1));
    const int pause = ZAZOVO_frame_pause(ins_frame_pause_ms(xtim.smoothed_dt - ins_frame.paused), ins_frame.sleep_ms,
                                         ins_frame.wait_ms);
    ins_frame.paused = 0.875f * ins_frame.paused + 0.125f * float(pause) / 1000.0f;
    ins_frame.paused_at_frame = now;
}

// A page that moves keeps the frame at full pace: a bar shows work going on
// even while its picture stands still, and a changed page may change again.
void note_page_activity(const wizard_func* step, const wizard_screen& screen)
{
    std::size_t h = std::hash<const void*>{}(step);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    for (const std::string* t : {&screen.title, &screen.text, &screen.progress_text})
        mix(std::hash<std::string>{}(*t));
    for (const std::string& b : screen.buttons) mix(std::hash<std::string>{}(b));
    mix(std::size_t(screen.back != nullptr) | std::size_t(screen.next.is_none()) << 1 |
        std::size_t(screen.next.is_quit()) << 2 | std::size_t(screen.show_prefs != 0) << 3);
    if (screen.progress >= 0 || h != ins_frame.last_look) WIN_note_activity();
    ins_frame.last_look = h;
}

} // namespace

void ins_route_desktop_close()
{
    WIN_app_hooks hooks = WIN_get_app_hooks();
    hooks.desktop_close = [] {
        ins_frame.desktop_close = true;
        if (wins.cur_id != 0) ZAZOVO_close_win();
    };
    WIN_set_app_hooks(hooks);
}

void ins_app_update()
{
    pace_frame();

    draw_background();
    if (!g_wizard) {
        quit_installer();
    } else {
        wizard_func* old_step = g_wizard;
        // taken before go: a close that ends a question go asked is for the step go leads to
        bool desktop_close = std::exchange(ins_frame.desktop_close, false);
        draw_step_list(old_step);
        wizard_screen screen;
        const wizard_target proposal = old_step->go(screen);
        if (desktop_close && !proposal.is_none() && proposal != wizard_target(old_step)) {
            // the step leaves by itself this frame (an install that just ended): the next one is asked
            ins_frame.desktop_close = true;
            desktop_close = false;
        }
        draw_page(screen);
        note_page_activity(old_step, screen);

        wizard_acted acted;
        for (size_t i = 0; i < screen.buttons.size(); ++i) {
            const bool clicked = BTN_action(500, 350 - 25 * float(i), 250, 0, 1, screen.buttons[i], "-");
            if (clicked && i < screen.button_targets.size()) acted.choice = screen.button_targets[i];
        }

        int measured = 0;   // the width of the last sheet button measured
        bool quitting = false;
        if (desktop_close && wizard_quit_asked(old_step)) {
            quit_installer();
            quitting = true;
        }
        if (!screen.next.is_quit()) {
            if (interface_rect(30, 12, ir_quit, 1, &measured, 1, ic_normal) && !quitting &&
                wizard_quit_asked(old_step)) {
                quit_installer();
                quitting = true;
            }
            const bool prefs = screen.show_prefs != 0;
            const interface_col_t look = prefs ? ic_normal : ic_greyed;
            if (interface_rect(float(measured + 40), 12, ir_options, 1, &measured, prefs, look) && prefs && !quitting)
                handle_prefs();
        }

        if (screen.next.is_none()) {
            (void)interface_rect(770, 12, ir_continue, -1, &measured, 0, ic_greyed);   // greyed: a click does nothing
        } else if (screen.next.is_quit()) {
            if (interface_rect(770, 12, ir_quit, -1, &measured, 1, ic_normal)) {
                acted.next = screen.next;
                mnw.return_pressed = 0;
            }
        } else if (mnw.return_pressed) {
            // Return moves on as CONTINUE would; the button is not drawn this frame
            mnw.return_pressed = 0;
            acted.next = screen.next;
        } else if (interface_rect(770, 12, ir_continue, -1, &measured, 1, ic_normal)) {
            mnw.return_pressed = 0;
            acted.next = screen.next;
        }

        const bool back = screen.back != nullptr;
        if (interface_rect(float(760 - measured), 12, ir_go_back, -1, nullptr, back, back ? ic_normal : ic_greyed) &&
            back)
            acted.back = screen.back;

        // the step that agreed to QUIT is closed already: no transition follows it
        if (!quitting) {
            const wizard_transition_result r = wizard_transition(old_step, proposal, acted);
            if (r.outcome == wizard_outcome::opened) log_step(r.current);
            if (r.outcome == wizard_outcome::quit) quit_installer();
            if (r.outcome == wizard_outcome::launch) launch_simulator(old_step, proposal.is_launch());
        }
    }

    help.mouse_help_per_wind(wins.cur_id);
    const int language = system_info->language;
    if (language != ins_frame.last_lang) {
        ins_load_interface_sheet(language);
        ins_frame.last_lang = language;
    }
}

void ins_app_update_or_stop()
{
    ins_stop_if_signalled();
    ins_app_update();
}
