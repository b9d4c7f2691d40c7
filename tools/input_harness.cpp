// input_harness: opens the main window through the platform layer and runs
// the main loop, printing every call the window's delegate receives and the
// interface point the pointer reaches, one line each, flushed at once:
//   ready <window id> <panel x> <panel y>
//   down <x> <y> <button>      up <x> <y> <button>      move <x> <y>
//   wheel <x> <y> <axis> <clicks>
//   key_down <character> <code> <flags>      key_up <character> <code> <flags>
//   pointer <interface x> <interface y>     (after a frame that moved it)
//   bye
// Options: --record=<file> records the input and writes it on the way out;
// --play=<file> replays a recording and quits when it is over;
// --alert=<modes> (digits, "01") raises an alert of each mode in the window
// after "ready", printing "alert <mode>" before it and
// "alert <mode> closed <language index>" once it is closed; --fields shows
// two text fields, the first focused from the start, and prints
// "field <index> <text>" whenever typing changes one; --select asks
// the install engine's question about a modified file in the window after
// them, printing "select" before it and "select <answer>" after. Before each
// panel comes "panel <screen id> <panel x> <panel y> <window height>"
// (interface units, y up) for finding its buttons. --checkbox draws a
// ticked check box at (100, 100) on black every frame and prints
// "checkbox 100 100 <window height>" once two frames have been shown.
// --chooser=<start path> runs the in-window chooser in open mode after
// "ready", printing "chooser <panel x> <panel y> <window height>" (where its
// panel lies, for converting its points to window pixels) before it and
// "chosen <result> <path>" after it. --typing draws a retained-mode widget
// that takes typing, focused from the start, and prints "typing_focus start"
// or "typing_focus end" when its focus changes and "typed <character> <code>
// <flags>" for each key it is handed. --widget puts a controller on the
// widget toolkit's stack whose root is a button over interface points
// (100, 100) to (300, 200), drawn on black, printing "widget down <x> <y>
// <clicks>", "widget drag <x> <y>" and "widget up <x> <y>" as the toolkit
// hands it the press, and "widget ready <window height>" once drawn;
// --gestures (with --widget) gives the button a tap recogniser (id 1) and a
// drag recogniser (id 2) and prints "gesture <id> <began|changed|ended|
// recognized>" and "gesture <id> cancelled" as the button hears them;
// --layout puts a packed layout there instead and prints "layout ..." with
// its placement whenever that changes; --panes puts tabs, a folding
// section, a splitter, a dial, a rocker and radio buttons there instead
// (see make_panes for where and what it prints);
// --sliding puts sliding widgets there instead, on black, with art the
// harness paints into a temporary folder: a swipable, navigating switcher
// of a red, a green and a blue page (ids 0, 1, 2) at (50, 350) to
// (350, 550), a drawer sliding a yellow panel in from the left at (400, 350)
// to (700, 550) with a white handle strip 20 wide, a slider (0 to 100) at
// (50, 100) to (350, 140) and a switch at (400, 100) to (460, 120); values
// live under ids 1 (switcher), 2 (drawer), 3 (slider) and -1 (switch), each
// change printed as "sliding value <id> <value>", each edit as "sliding
// begin <id>" and "sliding end <id>", "sliding place <first page's left>
// <drawer handle's left>" whenever either moves, and "sliding ready <window
// height>" once drawn;
// --transition=<slide|flip>[:<fraction>] puts two controllers on the stack
// through the toolkit's per-frame driver: "red" fills the window, then
// "blue" is pushed over it with a 2 s slide (entering from the left) or
// flip; with a fraction the transition is held at that point of its run.
// Prints "transition ready <window height>" once drawn and
// "transition down <name> <x> <y>" when a root takes a press;
// --buttons puts a board of buttons there instead (a
// push button at (100, 400) to (300, 440), a check box at (100, 340), two
// radio buttons at (100, 300) and (160, 300), a hold-to-act button at
// (100, 200) to (300, 240) and a label under them; see
// input_harness/buttons.h for what it prints); --scroll puts a scroll pane,
// a page control and two edit fields there instead (see
// input_harness/scroll.h for where and what it prints); --table puts a
// table there instead (see input_harness/table.h); --dropdown puts a
// dropdown there instead (see input_harness/dropdown.h); --props=<folder>
// puts the property editor there, run by the toolkit's per-frame driver
// (see input_harness/props.h); --hierarchy the hierarchy editor over a
// small tree (see input_harness/hierarchy.h);
// "platform press <button>" says the platform handled a press itself
// (nothing in the toolkit took it). SIGTERM or
// the desktop's close request ends the loop, a modal one (an alert, the
// chooser) included; the exit status is then 0.
#include "BTN_buttons.h"
#include "BTN_chooser.h"
#include "BTN_focus.h"
#include "BTN_fields.h"
#include "OGL_viewport.h"
#include "OGL_extensions.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_interaction.h"
#include "WIN_app.h"
#include "ZAZOVO_alert_window.h"
#include "ZAZOVO_frame.h"
#include "ZAZOVO_startup.h"
#include "ZAZOVO_hooks.h"
#include "OGL_draw_context.h"
#include "gui_event_dispatcher.h"
#include "input_harness/buttons.h"
#include "input_harness/dropdown.h"
#include "input_harness/scroll.h"
#include "input_harness/props.h"
#include "input_harness/table.h"
#include "input_harness/hierarchy.h"
#include "gui_gesture_kinds.h"
#include "gui_keyboard.h"
#include "gui_containers.h"
#include "gui_disclosure.h"
#include "gui_drawer.h"
#include "gui_slider.h"
#include "gui_switcher.h"
#include "TEX_png.h"
#include "UTL_broadcaster.h"
#include "gui_grid.h"
#include "gui_image_radio_button.h"
#include "gui_packer.h"
#include "gui_row_col.h"
#include "gui_splitter.h"
#include "gui_swipe_rocker.h"
#include "gui_tabview.h"
#include "gui_theme.h"
#include "gui_wind_dial.h"
#include "OGL_font_table.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"
#include "gui_widget_tree.h"
#include "ins_questions.h"
#include "keys.h"
#include "mnw.h"
#include "window_mgr.h"
#include "wins.h"
#include "input_harness/transition.h"

#include <array>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>
#include <string>

namespace {

halden_window* g_window = nullptr;
bool g_playing = false, g_play_began = false;
bool g_checkbox = false;
int g_checkbox_frames = 0;
float g_last_x = -1e9f, g_last_y = -1e9f;
bool g_fields = false;
std::string g_field_text[2];

void line(const char* format, int a, int b, int c = 0, int d = 0)
{
    std::printf(format, a, b, c, d);
    std::printf("\n");
    std::fflush(stdout);
}

void on_down(void* user, int x, int y, int button)
{
    line("down %d %d %d", x, y, button);
    halden_window::mouse_down(user, x, y, button);
}

void on_up(void* user, int x, int y, int button)
{
    line("up %d %d %d", x, y, button);
    halden_window::mouse_up(user, x, y, button);
}

void on_move(void* user, int x, int y)
{
    line("move %d %d", x, y);
    halden_window::mouse_move(user, x, y);
}

void on_wheel(void* user, int x, int y, int axis, int clicks)
{
    line("wheel %d %d %d %d", x, y, axis, clicks);
    halden_window::mouse_wheel(user, x, y, axis, clicks);
}

void on_key_down(void* user, int character, int code, int flags)
{
    line("key_down %d %d %d", character, code, flags);
    scroll_key(character);
    halden_window::key_press_down(user, character, code, flags);
}

void on_key_up(void* user, int character, int code, int flags)
{
    line("key_up %d %d %d", character, code, flags);
    halden_window::key_press_up(user, character, code, flags);
}

// Letters, digits, signs and other printable keys; the rest stays the window's.
class typing_widget : public gui_widget, public gui_keyboard {
public:
    typing_widget()
        : gui_widget(nullptr, 0),
          gui_keyboard(focus_key_letter | focus_key_digit | focus_key_sign | focus_key_printable)
    {
        take_focus();
    }
    void draw(OGL_draw_context*, int const*, int const*) override { key_per_draw(); }
    void focus_start() override { say("typing_focus start"); }
    void focus_end() override { say("typing_focus end"); }
    void handle_key(int character, int code, int flags) override { line("typed %d %d %d", character, code, flags); }

private:
    static void say(const char* text)
    {
        std::printf("%s\n", text);
        std::fflush(stdout);
    }
};
std::unique_ptr<typing_widget> g_typing;

// A push button of the retained-mode toolkit: dark grey, light while held.
class button_widget : public gui_widget {
public:
    button_widget() : gui_widget(nullptr, 0) { set_bounds(100, 100, 300, 200); }
    void draw(OGL_draw_context* ctx, int const* bounds, int const*) override
    {
        OGL_draw_rounded_box(ctx, bounds, 8, held ? 58 : 51, 1.0f);
    }
    gui_event_result click_down(float x, float y, int, int clicks) override
    {
        line("widget down %d %d %d", int(x), int(y), clicks);
        held = true;
        return gui_ate_it;
    }
    gui_event_result click_drag(float x, float y, int) override
    {
        line("widget drag %d %d", int(x), int(y));
        return gui_ate_it;
    }
    void click_up(float x, float y, int) override
    {
        line("widget up %d %d", int(x), int(y));
        held = false;
    }
    void click_cancel(int) override { held = false; }
    void on_gesture_event(int id, gesture_event_t ev, gesture_metadata_t const&) override
    {
        static const char* const names[] = {"began", "changed", "ended", "recognized"};
        std::printf("gesture %d %s\n", id, names[ev]);
        std::fflush(stdout);
    }
    void on_gesture_cancelled(int id) override { line("gesture %d cancelled", id, 0); }
    bool held = false;
};
std::unique_ptr<gui_widget_controller> g_controller;
std::vector<std::unique_ptr<gui_gesture_recognizer>> g_gestures;   // outlive the button
int g_widget_frames = 0;

// --layout: a packer over the window with a bar at the top and, filling the
// rest, a column holding a row shared 1 to 2 and a grid on a panel.
gui_packer* g_layout = nullptr;
bool g_sliding = false;
bool g_buttons = false;   // --buttons: the board fills the screen
bool g_hierarchy = false;   // --hierarchy: the editor fills the screen
std::string g_layout_line;

gui_packer* make_layout()
{
    auto* root = new gui_packer("", bkgnd_h_caps, nullptr, "window");   // the controller owns it
    root->set_cur_pack_position(gui_packer::pack_top);
    auto* bar = new gui_row_col(root, gui_horizontal, gui_row_col::fill_natural, gui_row_col::align_left,
                                gui_row_col::align_v_fill, "bar");
    new gui_spacer(100, 40, bar);
    root->set_cur_pack_position(gui_packer::pack_fill);
    auto* area = new gui_row_col(root, gui_vertical, gui_row_col::fill_proportional, gui_row_col::align_fill,
                                 gui_row_col::align_top, "area");
    area->next_ratio = 1;
    auto* row = new gui_row_col(area, gui_horizontal, gui_row_col::fill_natural, gui_row_col::align_left,
                                gui_row_col::align_v_fill, "shared");
    row->next_ratio = 1;
    new gui_spacer(50, 20, row);
    row->next_ratio = 2;
    new gui_spacer(50, 20, row);
    auto* panel = new gui_flexi_container(area, 0);
    auto* grid = new gui_grid(panel, 3);
    for (int i = 0; i < 6; ++i) new gui_spacer(30, 30, grid);
    return root;
}

// One line whenever the placement changes: the root, then each of its
// children and grandchildren as left bottom right top.
void report_layout()
{
    std::string s = "layout";
    auto add = [&s](const gui_widget* w) {
        int b[4];
        w->get_bounds(b);
        char buf[64];
        std::snprintf(buf, sizeof buf, " %d,%d,%d,%d", b[0], b[1], b[2], b[3]);
        s += buf;
    };
    add(g_layout);
    for (int i = 0; i < g_layout->count_children(); ++i) {
        gui_widget* c = g_layout->get_nth_child(i);
        add(c);
        for (int j = 0; j < c->count_children(); ++j) add(c->get_nth_child(j));
    }
    if (s == g_layout_line) return;
    g_layout_line = s;
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

// --panes: the tab view, a disclosure section above a swatch, a splitter,
// a wind dial, a swipe rocker and three image radio buttons, on art the
// harness paints into a folder of its own at start. Interface points, y up:
// the tab view 20..380 x 320..580 (tabs 100 wide, 30 high, along its top;
// ids 10, 20, 30 on red, green and blue pages); the section's column
// 20..380 x 20..300 (the triangle at 25..37 x 283..300); the splitter
// 420..780 x 320..580 (split 150, each pane at least 60, the bar 6 wide);
// the dial 420..540 x 140..260; the rocker 560..700 x 180..220 (commands
// 101 forward, 102 back); the radio buttons 40 wide from x 580 at
// 40..80 (ids 21, 22, 23). Prints "panes ready <window width> <window
// height>" once drawn, then, whenever one changes, "tab <id>",
// "section <value>", "below <top of the swatch under the section>",
// "split <value>", "dial <value>", "radio <id>", and "rocker <command>"
// for each command.
class panes_provider : public gui_controls_provider, public gui_command_provider {
public:
    void get_control_limits(int, float& lo, float& hi) override { lo = 0, hi = 1; }
    float get_control_value(int id) override { return values[id]; }
    void set_control_value(int id, float v) override { values[id] = v; }
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override {}
    void end_control_edit(int) override {}
    float get_control_detent_spacing(int) override { return 0; }
    void control_subscribe(int, UTL_listener*, long, long) override {}   // the widgets re-lay themselves out
    void btn_command_received(int id) override { line("rocker %d", id, 0); }
    bool is_cmnd_btn_enabled(int) override { return true; }
    std::map<int, float> values;
};

// A flat rectangle in a palette colour, of a fixed minimum size.
class swatch : public gui_widget {
public:
    swatch(gui_widget* parent, int colour, int h) : gui_widget(parent, 0), colour(colour), h(h) {}
    void draw(OGL_draw_context* ctx, int const* b, int const*) override
    {
        gui_color_rect(ctx, colour, b[0], b[1], b[2], b[3]);
    }
    void minimum_height(int, int& out) override { out = h; }
    int colour, h;
};

// Places each child at its own fixed rectangle.
class panes_root : public gui_widget {
public:
    panes_root() : gui_widget(nullptr, 0) {}
    void repack() override
    {
        for (int i = 0; i < count_children() && i < int(places.size()); ++i)
            get_nth_child(i)->set_bounds(places[size_t(i)].data());
    }
    std::vector<std::array<int, 4>> places;
};

// RGBA pixels, bottom row first, as the art is cut.
struct canvas {
    canvas(int w, int h) : w(w), h(h), px(size_t(w * h * 4), 0) {}
    void fill(int l, int b, int r, int t, std::array<unsigned char, 4> c)
    {
        for (int y = std::max(b, 0); y < std::min(t, h); ++y)
            for (int x = std::max(l, 0); x < std::min(r, w); ++x)
                std::copy(c.begin(), c.end(), px.begin() + (y * w + x) * 4);
    }
    // The points inside a predicate, in pixel centres.
    template <class F>
    void shape(std::array<unsigned char, 4> c, F inside)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inside(float(x) + 0.5f, float(y) + 0.5f)) fill(x, y, x + 1, y + 1, c);
    }
    bool save(const std::string& folder, const char* name) const
    {
        return write_png_to_disk(folder + name, w, h, 4, px.data());
    }
    int w, h;
    std::vector<unsigned char> px;
};

std::string g_panes_folder;   // removed on the way out

// The pictures the panes are cut from, in a fresh folder that becomes the
// application folder; false when it cannot be written.
bool paint_panes_art()
{
    char base[] = "/tmp/panes_art_XXXXXX";
    if (!mkdtemp(base)) return false;
    g_panes_folder = base;
    const std::string dir = g_panes_folder + "/Resources/bitmaps/interface/";
    std::filesystem::create_directories(dir);
    app_info::writable()->app_folder = g_panes_folder + "/";
    typedef std::array<unsigned char, 4> rgba;
    const rgba light{235, 235, 235, 255}, dark{60, 66, 80, 255}, rim{150, 160, 175, 255}, red{220, 60, 50, 255};
    bool ok = true;

    canvas palette(16, 16);   // entry k in rows 2k and 2k + 1
    const rgba entries[8] = {{200, 60, 60, 255},  {60, 160, 80, 255}, {60, 90, 200, 255}, light,
                             {40, 40, 40, 255},   {210, 160, 40, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}};
    for (int k = 0; k < 8; ++k) palette.fill(0, 2 * k, 16, 2 * k + 2, entries[k]);
    ok &= palette.save(dir, "palette.png");

    canvas tab(100, 60);   // row 0 (bottom) normal, row 1 chosen
    tab.fill(0, 0, 100, 30, rim);
    tab.fill(2, 0, 98, 28, dark);
    tab.fill(0, 30, 100, 60, rim);
    tab.fill(2, 30, 98, 58, {120, 130, 150, 255});
    ok &= tab.save(dir, "tab.png");

    canvas header(100, 17);
    header.fill(0, 0, 100, 17, dark);
    ok &= header.save(dir, "header.png");

    canvas tri(12, 48);   // rows from the bottom: open, open pressed, closed, closed pressed
    for (int row = 0; row < 4; ++row) {
        const float b = float(12 * row);
        const rgba c = row % 2 ? rim : light;
        if (row < 2)
            tri.shape(c, [b](float x, float y) { return y > b + 3 && y < b + 9 && std::fabs(x - 6) < (y - b - 3); });
        else
            tri.shape(c, [b](float x, float y) { return x > 3 && x < 9 && std::fabs(y - b - 6) < (9 - x) * 0.5f + 0.5f; });
    }
    ok &= tri.save(dir, "section_disclosure.png");

    canvas bar_v(6, 40), bar_h(40, 6);
    bar_v.fill(0, 0, 6, 40, rim);
    bar_h.fill(0, 0, 40, 6, rim);
    ok &= bar_v.save(dir, "splitter_v.png") && bar_h.save(dir, "splitter_h.png");

    canvas face(100, 100);
    face.shape(light, [](float x, float y) { return std::hypot(x - 50, y - 50) < 48; });
    face.shape(dark, [](float x, float y) { return std::hypot(x - 50, y - 50) < 44; });
    face.fill(48, 88, 52, 98, light);   // north
    ok &= face.save(dir, "face.png");

    canvas needle(8, 120);   // two cells of 8 x 60, each with its tip at the bottom
    for (int row = 0; row < 2; ++row) {
        needle.fill(2, 60 * row, 6, 60 * row + 60, row ? light : rim);
        needle.fill(1, 60 * row, 7, 60 * row + 24, red);
    }
    ok &= needle.save(dir, "needle.png");

    canvas rocker(140, 80);   // row 0 idle, row 1 pressed
    rocker.fill(0, 0, 140, 40, rim);
    rocker.fill(2, 2, 138, 38, dark);
    rocker.fill(0, 40, 140, 80, light);
    rocker.fill(2, 42, 138, 78, rim);
    ok &= rocker.save(dir, "rocker.png");

    canvas frame(30, 30);
    frame.fill(0, 0, 30, 30, {255, 255, 255, 255});
    frame.fill(3, 3, 27, 27, {0, 0, 0, 0});
    ok &= frame.save(dir, "frame.png");

    canvas map(64, 64);   // three regions side by side
    map.fill(0, 0, 20, 64, entries[0]);
    map.fill(20, 0, 40, 64, entries[1]);
    map.fill(40, 0, 64, 64, entries[2]);
    ok &= map.save(dir, "map.png");
    return ok;
}

panes_root* g_panes = nullptr;
panes_provider g_panes_provider;
int g_chosen_tab = 10, g_radio = 21;
std::string g_panes_line;

constexpr int k_section_id = 4, k_split_id = 5, k_dial_id = 6;

panes_root* make_panes()
{
    g_panes_provider.values[k_section_id] = 1;
    g_panes_provider.values[k_split_id] = 150;
    g_panes_provider.values[k_dial_id] = 90;
    OGL_font* font = font_from_enum(font_std);
    auto* root = new panes_root;   // the controller owns it and the rest
    root->places = {{20, 320, 380, 580}, {20, 20, 380, 300}, {420, 320, 780, 580}, {420, 140, 540, 260},
                    {560, 180, 700, 220}, {580, 40, 620, 80},  {630, 40, 670, 80},  {680, 40, 720, 80}};

    auto* tabs = new gui_tabview(root, "tab.png", 2, &g_chosen_tab, font);
    const char* labels[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        tabs->begin_tab(10 * (i + 1), labels[i]);
        new swatch(tabs, i, 50);
        tabs->end_tab();
    }

    auto* column = new gui_row_col(root, gui_vertical, gui_row_col::fill_natural, gui_row_col::align_fill,
                                   gui_row_col::align_top, "column");
    auto* section = new gui_disclosure("Section", "header.png", bkgnd_h_caps, k_section_id, column, &g_pln_theme,
                                       font, &g_panes_provider);
    new swatch(section, 5, 40);
    new swatch(section, 1, 30);
    new swatch(column, 2, 40);

    auto* splitter = new gui_splitter_widget(0, 0, 0, k_split_id, root, &g_pln_theme, &g_panes_provider);
    splitter->set_limits(60, 999999, 60, 999999);
    new swatch(splitter, 5, 50);
    new swatch(splitter, 2, 50);

    new gui_wind_dial(k_dial_id, "face.png", "needle.png", "", &g_panes_provider, root);
    new gui_swipe_rocker(root, "rocker.png", 7, 101, 102, &g_panes_provider, false, false);
    for (int i = 0; i < 3; ++i)
        new gui_image_radio_button(root, "frame.png", 69, 21 + i, &g_radio, "map.png", 20 * i, 0, 20 * i + 20, 64);
    return root;
}

// One line for each value that changed since the last frame.
void report_panes()
{
    static std::map<std::string, int> last;
    int below[4];
    g_panes->get_nth_child(1)->get_nth_child(1)->get_bounds(below);
    const std::pair<const char*, int> now[] = {
        {"tab", g_chosen_tab},
        {"section", int(g_panes_provider.values[k_section_id])},
        {"below", below[3]},
        {"split", int(g_panes_provider.values[k_split_id])},
        {"dial", int(std::lround(g_panes_provider.values[k_dial_id]))},
        {"radio", g_radio},
    };
    for (auto& [name, value] : now) {
        auto it = last.find(name);
        if (it != last.end() && it->second == value) continue;
        last[name] = value;
        std::printf("%s %d\n", name, value);
    }
    std::fflush(stdout);
}

// --sliding: the controller keeps each id's value, prints every change and
// tells that id's subscribers when a value really changes.
class sliding_controller : public gui_widget_controller {   // the controller is a controls provider itself
public:
    sliding_controller() : gui_widget_controller("sliding") {}
    void get_control_limits(int id, float& lo, float& hi) override
    {
        lo = 0;
        hi = id == 3 ? 100.0f : 1.0f;
    }
    float get_control_value(int id) override { return values[id]; }
    void set_control_value(int id, float v) override
    {
        std::printf("sliding value %d %g\n", id, double(v));
        std::fflush(stdout);
        if (values[id] == v) return;
        values[id] = v;
        for (auto& card : cards[id]) card->send();
    }
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int id) override { line("sliding begin %d", id, 0); }
    void end_control_edit(int id) override { line("sliding end %d", id, 0); }
    float get_control_detent_spacing(int) override { return 0; }
    void control_subscribe(int id, UTL_listener* l, long msg, long param) override
    {
        cards[id].push_back(std::make_unique<UTL_postcard>(l, msg, param));
    }

private:
    std::map<int, float> values;
    std::map<int, std::vector<std::unique_ptr<UTL_postcard>>> cards;
};

// A flat block of one colour slot; min_w x min_h at least.
class flat_widget : public gui_widget {
public:
    flat_widget(gui_widget* parent, int id, int slot, int min_w = 0, int min_h = 0)
        : gui_widget(id, parent, 0), slot(slot), min_w(min_w), min_h(min_h)
    {
    }
    void draw(OGL_draw_context* ctx, int const* bounds, int const*) override
    {
        OGL_draw_rounded_box(ctx, bounds, 0, slot, 1.0f);
    }
    void minimum_width(int& out) override { out = min_w; }
    void minimum_height(int, int& out) override { out = min_h; }
    int slot, min_w, min_h;
};

// A concrete switch: its edits go to the controller's lines.
class sliding_switch : public gui_switch {
public:
    sliding_switch(const std::string& thumb, sliding_controller* c, gui_widget* parent)
        : gui_switch(thumb, c, 60, parent, nullptr), owner(c)
    {
    }
    void begin_control_edit(int id) override { owner->begin_control_edit(id); }
    void end_control_edit(int id) override { owner->end_control_edit(id); }
    float get_control_detent_spacing(int) override { return 0; }
    void control_subscribe(int, UTL_listener*, long, long) override {}
    sliding_controller* owner;
};

std::string g_sliding_art;   // the painted pictures' folder, removed on the way out

// A w x h picture of one colour, or of two rows (the lower one first).
std::string paint_art(const char* name, int w, int h, unsigned lower, unsigned upper)
{
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned c = y < h / 2 ? lower : upper;
            unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = (c >> 16) & 255, p[1] = (c >> 8) & 255, p[2] = c & 255, p[3] = 255;
        }
    const std::string path = g_sliding_art + name;
    write_png_to_disk(path, w, h, 4, px.data());
    return path;
}

gui_widget* make_sliding(sliding_controller* c)
{
    char folder[] = "/tmp/halden_sliding_XXXXXX";
    if (!mkdtemp(folder)) return nullptr;
    g_sliding_art = std::string(folder) + "/";
    // 2 x 2 cells of 20 x 200: each cell fills the handle strip
    const std::string handle = paint_art("handle.png", 40, 400, 0xffffff, 0xffffff);
    const std::string thumb = paint_art("thumb.png", 20, 40, 0xc0c0c0, 0xffffff);
    // short: the stretched bars keep a third of the picture at each end
    const std::string track = paint_art("track.png", 12, 6, 0x606060, 0x606060);
    const std::string fill = paint_art("fill.png", 12, 6, 0x3070ff, 0x3070ff);

    auto* root = new flat_widget(nullptr, -1, 93);   // black
    auto* pages = new gui_switcher(1, c, root, true, true);
    pages->set_bounds(50, 350, 350, 550);
    const int page_slots[3] = {89, 76, 85};   // red, green, blue
    for (int i = 0; i < 3; ++i) new flat_widget(pages, i, page_slots[i]);
    auto* drawer = new gui_drawer(2, c, root, gui_drawer::drawer_left, handle);
    drawer->set_bounds(400, 350, 700, 550);
    new flat_widget(drawer, -1, 84, 280, 200);   // yellow
    auto* slider = new gui_slider(3, c, thumb, track, fill, "", false, 100, 0.4f, false, root, false);
    slider->set_bounds(50, 100, 350, 140);
    auto* sw = new sliding_switch(thumb, c, root);
    sw->set_bounds(400, 100, 460, 120);
    return root;
}

// "sliding place <first page's left> <drawer's handle left>" whenever either moves.
void report_sliding()
{
    static int last[2] = {-99999, -99999};
    gui_widget* root = gui_widget_controller::get_top_widget();
    int page[4], handle[4];
    root->get_nth_child(0)->get_nth_child(0)->get_bounds(page);
    static_cast<gui_drawer*>(root->get_nth_child(1))->get_handle_pos(handle);
    if (page[0] == last[0] && handle[0] == last[1]) return;
    last[0] = page[0];
    last[1] = handle[0];
    line("sliding place %d %d", page[0], handle[0]);
}

void draw_widgets()
{
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    int screen[4];
    gui_get_screen_bounds(screen);
    if (g_sliding) {
        // the controller's per-frame layout pass: the switcher glides in it
        gui_repack_recursive(gui_widget_controller::get_top_widget(), screen);
        report_sliding();
    }
    if (g_buttons || dropdown_demo_running()) gui_repack_recursive(gui_widget_controller::get_top_widget(), screen);
    if (g_hierarchy) {
        // below the window's top strip, whose presses are the main menu's
        const int below_strip[4] = {screen[0], screen[1], screen[2], screen[3] - 40};
        gui_repack_recursive(gui_widget_controller::get_top_widget(), below_strip);
    }
    if (g_layout) {
        // the controller's per-frame placement of its tree over the screen
        gui_repack_recursive(g_layout, screen);
        report_layout();
    }
    if (g_panes) {
        gui_repack_recursive(g_panes, screen);
        report_panes();
    }
    if (scroll_demo_running()) place_scroll_demo(screen);
    // the editor's count check and layout, and at the end the panels it gave up
    if (props_demo_running()) gui_widget_controller::begin_widgets_per_frame(screen);
    gui_event_dispatcher::draw_loop(gui_widget_controller::get_top_widget(), screen, screen, true);
    report_table();
    report_dropdown();
    report_props();
    if (props_demo_running()) gui_widget_controller::end_widgets_per_frame();
    report_hierarchy();
    for (int b = 0; b < 2; ++b)
        if (mnw.mouse_down_now[b]) line("platform press %d", b, 0);
    if (scroll_demo_running()) report_scroll();
    if (++g_widget_frames == 3) {
        if (g_panes) line("panes ready %d %d", wins.window_w, wins.window_h);
        else line(g_sliding ? "sliding ready %d" : "widget ready %d", wins.window_h, 0);
    }
}

void draw_fields()
{
    for (int i = 0; i < 2; ++i) {
        if (BTN_enterstring(100, 500 - 40.0f * float(i), &g_field_text[i], 255, i ? "second" : "first", 300, i == 0)) {
            std::printf("field %d %s\n", i, g_field_text[i].c_str());
            std::fflush(stdout);
        }
    }
}

void draw_checkbox()
{
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    int on = 1;
    BTN_bool(100, 100, &on, "", 0);
    if (++g_checkbox_frames == 3) {
        std::printf("checkbox 100 100 %d\n", wins.window_h);
        std::fflush(stdout);
    }
}

void update()
{
    if (g_fields) draw_fields();
    if (g_typing) g_typing->draw(nullptr, nullptr, nullptr);
    if (g_checkbox) draw_checkbox();
    if (g_controller) draw_widgets();
    transition_frame();
    if (mnw.mouse_x != g_last_x || mnw.mouse_y != g_last_y) {
        g_last_x = mnw.mouse_x;
        g_last_y = mnw.mouse_y;
        std::printf("pointer %g %g\n", double(g_last_x), double(g_last_y));
        std::fflush(stdout);
    }
    interaction_recorder* recorder = interaction_recorder::instance();
    if (g_playing && recorder->playback_end != -1.0f) g_play_began = true;
    if (g_play_began && !recorder->playback_in_progress()) WIN_quit_app();
    timespec pause{0, 5 * 1000 * 1000};   // no busy loop; the frame clock still moves on
    nanosleep(&pause, nullptr);
}

// Where a pseudo-window's panel will sit, for the scripts' clicks.
void print_panel(int id)
{
    wins.start_win(id);
    std::printf("panel %d %g %g %d\n", id, double(wins.panel_x), double(wins.panel_y), wins.window_h);
    std::fflush(stdout);
    wins.start_win(0);
}

// Ends the main loop and any modal loop running its rounds.
void on_signal(int)
{
    WIN_quit_app();
}

} // namespace

int main(int argc, const char** argv)
{
    ZAZOVO_install_hooks();
    cmdline.init_unix(argc, argv);
    std::signal(SIGTERM, on_signal);
    const std::string record = cmdline.get_option("--record");
    const std::string play = cmdline.get_option("--play");

    ZAZOVO_setres(1);
    g_window = wmgr_get_main_window();
    if (!g_window) return 1;
    WIN_ogl_window_delegate& d = g_window->delegate;
    d.mouse_down = on_down;
    d.mouse_up = on_up;
    d.mouse_move = on_move;
    d.mouse_wheel = on_wheel;
    d.key_press_down = on_key_down;
    d.key_press_up = on_key_up;
    keys.keys_io(0);
    ZAZOVO_set_app_update(update);
    g_fields = cmdline.has_option("--fields");
    if (cmdline.has_option("--typing")) g_typing = std::make_unique<typing_widget>();
    const std::string alerts = cmdline.get_option("--alert");
    const bool select = cmdline.has_option("--select");
    const bool checkbox = cmdline.has_option("--checkbox");
    const bool chooser = cmdline.has_option("--chooser");
    const bool layout = cmdline.has_option("--layout");
    const bool panes = cmdline.has_option("--panes");
    if (panes && !paint_panes_art()) return 1;
    g_sliding = cmdline.has_option("--sliding");
    g_buttons = cmdline.has_option("--buttons");
    const bool scroll = cmdline.has_option("--scroll");
    const bool table = cmdline.has_option("--table");
    const bool dropdown = cmdline.has_option("--dropdown");
    const bool props = cmdline.has_option("--props");
    g_hierarchy = cmdline.has_option("--hierarchy");
    const bool widget = cmdline.has_option("--widget") || layout || panes || g_sliding || g_buttons || scroll ||
                        table || dropdown || props || g_hierarchy;
    const std::string transition = cmdline.get_option("--transition");
    if (g_fields || !alerts.empty() || select || checkbox || chooser || widget || !transition.empty()) {
        // the buffers the toolkit draws through and the interface sheet its
        // frames and buttons are cut from, by start-up's own steps
        ZAZOVO_init_drawing();
        ZAZOVO_load_interface_sheet();
        OGL_pix_specs(0);   // the interface projection, as start-up leaves it
    }

    if (widget) {
        g_controller = std::make_unique<gui_widget_controller>("harness");
        if (g_sliding) {
            auto sliding = std::make_unique<sliding_controller>();
            gui_widget* root = make_sliding(sliding.get());
            if (!root) return 1;
            sliding->set_this_as_my_root_widget(root);
            g_controller = std::move(sliding);
        } else if (g_buttons) {
            g_controller = make_button_board();
        } else if (dropdown) {
            g_controller = make_dropdown_demo();
        } else if (g_hierarchy) {
            g_controller = make_hierarchy_demo();
        } else if (layout) {
            g_controller->set_this_as_my_root_widget(g_layout = make_layout());
        } else if (panes) {
            g_controller->set_this_as_my_root_widget(g_panes = make_panes());
        } else if (scroll) {
            g_controller->set_this_as_my_root_widget(make_scroll_demo());
        } else if (props) {
            g_controller = make_props_demo(cmdline.get_option("--props"));
        } else if (table) {
            g_controller->set_this_as_my_root_widget(make_table_demo(cmdline.get_option("--table") == "drop"));
        } else {
            auto* button = new button_widget;
            g_controller->set_this_as_my_root_widget(button);
            if (cmdline.has_option("--gestures")) {
                g_gestures.push_back(std::make_unique<gui_gesture_tap_recognizer>(1, button));
                g_gestures.push_back(std::make_unique<gui_gesture_drag_recognizer>(2, button));
            }
        }
        gui_widget_controller::controller_stack.push_back(g_controller.get());
    }

    if (!transition.empty()) start_transition_run(transition);

    interaction_recorder* recorder = interaction_recorder::instance();
    if (!record.empty()) recorder->start_recording_internal(record);
    if (!play.empty()) {
        recorder->start_playback(play);
        g_playing = recorder->playback_scheduled;
        if (!g_playing) return 1;
    }
    // the first round places the panel of screen 0
    ZAZOVO_event_proc_once();
    std::printf("ready 0x%lx %g %g\n", static_cast<unsigned long>(g_window->native_window->window),
                double(wins.panel_x), double(wins.panel_y));
    std::fflush(stdout);

    if (!alerts.empty() || select || checkbox) {
        g_checkbox = checkbox;
        ZAZOVO_alert_window_install();
        system_info_writable.window_ready = true;
        system_info_writable.language = 0;   // as start-up leaves it before the chooser
        for (char m : alerts) {
            const int mode = m - '0';
            print_panel(wins_alert_id);
            std::printf("alert %d\n", mode);
            std::fflush(stdout);
            ZAZOVO_ALERT("Harness alert", "Close me", "", "", mode);
            std::printf("alert %d closed %d\n", mode, system_info->language);
            std::fflush(stdout);
        }
        if (select) {
            print_panel(ins_select_alert_win);
            std::printf("select\n");
            std::fflush(stdout);
            const int answer = select_alert("/games/halden/Resources/plane.acf", 0);
            std::printf("select %d\n", answer);
            std::fflush(stdout);
        }
    }

    if (chooser) {
        std::string path = cmdline.get_option("--chooser");
        wins.start_win(999);   // the chooser's panel, placed as the chooser will place it
        std::printf("chooser %g %g %d\n", double(wins.panel_x), double(wins.panel_y), wins.window_h);
        std::fflush(stdout);
        wins.start_win(0);
        const int chosen = LIN_WIN_installer_folder_chooser(999, file_type_any, &path);
        std::printf("chosen %d %s\n", chosen, path.c_str());
        std::fflush(stdout);
    }

    WIN_run_app(ZAZOVO_pre_event_proc, ZAZOVO_post_event_proc);

    if (recorder->recording_in_progress()) recorder->finish_recording();
    g_typing.reset();
    end_transition_run();
    gui_widget_controller::controller_stack.clear();
    g_controller.reset();
    end_scroll_demo();
    end_table_demo();
    end_props_demo();
    end_hierarchy_demo();
    g_gestures.clear();
    ZAZOVO_stop_in_order();
    if (!g_panes_folder.empty()) std::filesystem::remove_all(g_panes_folder);   // the drawing set-up and the window, as a stopped run takes them down
    if (!g_sliding_art.empty()) {
        std::error_code ignored;   // a left-over folder in /tmp harms nothing
        std::filesystem::remove_all(g_sliding_art, ignored);
    }
    ZAZOVO_stop_in_order();   // the drawing set-up and the window, as a stopped run takes them down
    std::printf("bye\n");
    std::fflush(stdout);
    return 0;
}
