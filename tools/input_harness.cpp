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
// its placement whenever that changes; --scroll puts a scroll controller
// over interface points (100, 100) to (500, 500) around a column of 10
// labels 20 high, which the key 'g' grows to 200, and a page control of 5
// pages on page 2 below it, printing "scroll ready <window height>" once
// drawn and "scroll <scroll_y> <vertical range> <bar left> <bar right>
// <thumb bottom> <thumb top>" (the thumb 0 0 without one) whenever one of
// them changes; beside it two single-line edit fields over (550, 450) to
// (750, 474) and (550, 400) to (750, 424), empty at first, print
// "edit <index> <text>" whenever one writes its text and "edit_focus
// <index>" when one gains the focus;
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
#include "OGL_font_table.h"
#include "gui_event_dispatcher.h"
#include "gui_gesture_kinds.h"
#include "gui_keyboard.h"
#include "gui_containers.h"
#include "gui_edit_text.h"
#include "gui_grid.h"
#include "gui_packer.h"
#include "gui_page_control.h"
#include "gui_row_col.h"
#include "gui_scroller.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"
#include "gui_widget_tree.h"
#include "ins_questions.h"
#include "keys.h"
#include "mnw.h"
#include "window_mgr.h"
#include "wins.h"

#include <unistd.h>

#include <csignal>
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

void scroll_key(int character);   // --scroll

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

// --scroll: numbered label strips in a scroll controller, and a page control.
class label_strip : public gui_widget {
public:
    label_strip(int n, gui_widget* parent) : gui_widget(-1, parent, 0), n(n) {}
    void minimum_width(int& out) override { out = 300; }
    void minimum_height(int, int& out) override { out = 20; }
    void draw(OGL_draw_context* ctx, int const* bounds, int const*) override
    {
        const int box[4] = {bounds[0], bounds[1] + 1, bounds[2], bounds[3] - 1};
        OGL_draw_rounded_box(ctx, box, 4, n % 2 ? 51 : 45, 1.0f);
        const std::string text = "label " + std::to_string(n);
        ctx->draw_string(0, font_from_enum(font_std), 47, 47, float(bounds[0] + 8), float(bounds[1] + 5),
                         reinterpret_cast<const unsigned char*>(text.c_str()), nullptr, 0, 9999, just_left, 1);
    }
    int n;
};

// Five pages, the third current.
class pages_provider : public gui_controls_provider {
public:
    void get_control_limits(int, float& lo, float& hi) override
    {
        lo = 0;
        hi = 4;
    }
    float get_control_value(int) override { return 2; }
    void set_control_value(int, float) override {}
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override {}
    void end_control_edit(int) override {}
    float get_control_detent_spacing(int) override { return 0; }
    void control_subscribe(int, UTL_listener*, long, long) override {}
};

// The fields' texts, by id; every write is printed.
class edit_texts : public gui_text_provider {
public:
    void get_text(int id, std::string& out) override { out = texts[id]; }
    bool set_text(int id, std::string const& text) override
    {
        texts[id] = text;
        std::printf("edit %d %s\n", id, text.c_str());
        std::fflush(stdout);
        return true;
    }
    bool can_edit(int) override { return true; }
    void text_subscribe(int, UTL_listener*, long, long) override {}
    std::string texts[2];
};

// Says when it gains the focus: keys typed before that are not its.
class harness_field : public gui_edit_text {
public:
    using gui_edit_text::gui_edit_text;
    void focus_start() override
    {
        gui_edit_text::focus_start();
        line("edit_focus %d", getID(), 0);
    }
};

struct scroll_demo {
    edit_texts texts;   // outlives the fields
    gui_widget* root = nullptr;
    harness_field* fields[2] = {};
    gui_scroll_controller* pane = nullptr;
    gui_widget* column = nullptr;
    gui_page_control* pages = nullptr;
    pages_provider provider;
    std::string last;
    int frames = 0;
};
std::unique_ptr<scroll_demo> g_scroll;

gui_widget* make_scroll_demo()
{
    // the bars' pictures are staged next to the executable, wherever it runs from
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        const std::string path(exe, size_t(n));
        app_info::writable()->app_folder = path.substr(0, path.rfind('/') + 1);
    }
    g_scroll = std::make_unique<scroll_demo>();
    g_scroll->root = new gui_widget(nullptr, 0);   // the controller owns it
    g_scroll->pane = new gui_scroll_controller(0, 1, 0, "", g_scroll->root, &g_pln_theme);
    g_scroll->column = new gui_row_col(g_scroll->pane->get_content_area(), gui_vertical, gui_row_col::fill_natural,
                                       gui_row_col::align_fill, gui_row_col::align_top, "column");
    for (int i = 0; i < 10; ++i) new label_strip(i, g_scroll->column);
    g_scroll->pages = new gui_page_control(1, &g_scroll->provider, g_scroll->root, "page_dots.png", "", "");
    for (int i = 0; i < 2; ++i)
        g_scroll->fields[i] = new harness_field(i, &g_scroll->texts, font_from_enum(font_std), g_scroll->root, 0,
                                                gui_edit_single_line, 194, false);
    return g_scroll->root;
}

void scroll_key(int character)
{
    if (!g_scroll || character != 'g') return;
    for (int i = g_scroll->column->count_children(); i < 200; ++i) new label_strip(i, g_scroll->column);
}

void place_scroll_demo(int const* screen)
{
    g_scroll->root->set_bounds(screen);
    const int pane[4] = {100, 100, 500, 500}, pages[4] = {100, 60, 500, 90};
    gui_repack_recursive(g_scroll->pane, pane);
    g_scroll->pages->set_bounds(pages);
    for (int i = 0; i < 2; ++i) g_scroll->fields[i]->set_bounds(550, 450 - 50 * i, 750, 474 - 50 * i);
}

void report_scroll()
{
    gui_scroller* s = g_scroll->pane->get_content_area();
    auto* vbar = static_cast<gui_scrollbar*>(g_scroll->pane->get_nth_child(2));
    int bar[4], thumb[4] = {0, 0, 0, 0}, splits[4];
    vbar->get_bounds(bar);
    vbar->get_thumb_bounds_and_splits(thumb, splits);
    char buf[128];
    std::snprintf(buf, sizeof buf, "scroll %g %g %d %d %d %d", double(s->scroll_y), double(s->get_range(1)), bar[0],
                  bar[2], thumb[1], thumb[3]);
    if (++g_scroll->frames == 3) line("scroll ready %d", wins.window_h, 0);
    if (g_scroll->frames < 3 || buf == g_scroll->last) return;
    g_scroll->last = buf;
    std::printf("%s\n", buf);
    std::fflush(stdout);
}

void draw_widgets()
{
    glExt.glClearColor(0, 0, 0, 1);
    glExt.glClear(GL_COLOR_BUFFER_BIT);
    int screen[4];
    gui_get_screen_bounds(screen);
    if (g_layout) {
        // the controller's per-frame placement of its tree over the screen
        gui_repack_recursive(g_layout, screen);
        report_layout();
    }
    if (g_scroll) place_scroll_demo(screen);
    gui_event_dispatcher::draw_loop(gui_widget_controller::get_top_widget(), screen, screen, true);
    for (int b = 0; b < 2; ++b)
        if (mnw.mouse_down_now[b]) line("platform press %d", b, 0);
    if (g_scroll) report_scroll();
    if (++g_widget_frames == 3) line("widget ready %d", wins.window_h, 0);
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
    const bool scroll = cmdline.has_option("--scroll");
    const bool widget = cmdline.has_option("--widget") || layout || scroll;
    if (g_fields || !alerts.empty() || select || checkbox || chooser || widget) {
        // the buffers the toolkit draws through and the interface sheet its
        // frames and buttons are cut from, by start-up's own steps
        ZAZOVO_init_drawing();
        ZAZOVO_load_interface_sheet();
        OGL_pix_specs(0);   // the interface projection, as start-up leaves it
    }

    if (widget) {
        g_controller = std::make_unique<gui_widget_controller>("harness");
        if (layout) {
            g_controller->set_this_as_my_root_widget(g_layout = make_layout());
        } else if (scroll) {
            g_controller->set_this_as_my_root_widget(make_scroll_demo());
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
    gui_widget_controller::controller_stack.clear();
    g_controller.reset();
    g_scroll.reset();
    g_gestures.clear();
    ZAZOVO_stop_in_order();   // the drawing set-up and the window, as a stopped run takes them down
    std::printf("bye\n");
    std::fflush(stdout);
    return 0;
}
