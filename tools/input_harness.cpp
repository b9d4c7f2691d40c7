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
// its placement whenever that changes;
// --table puts a table of 4 columns and 6 rows there instead (names, counts,
// check boxes, and a last column of buttons, a list and drag handles; the
// pictures it draws are read from "Resources/bitmaps/interface/" under the
// working folder), prints "table cell <column> <row> <l> <b> <r> <t>" for
// each cell and "table ready <window height>" once drawn, then
// "table select|double|disclose <column> <row>", "table set <column> <row>
// <value>" and "table drop <position>" as the table calls its content, and
// "table editor <column> <row>|none", "table list <l> <b> <r> <t>|closed"
// and "table drop_row <position>" when the editor, the popup list or the
// drop line changes;
// --table=drop also marks the drop line at position 3 from the start;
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
#include "gui_gesture_kinds.h"
#include "gui_keyboard.h"
#include "gui_containers.h"
#include "gui_grid.h"
#include "gui_packer.h"
#include "gui_row_col.h"
#include "gui_widget.h"
#include "gui_widget_controller.h"
#include "gui_widget_tree.h"
#include "pnl_table.h"
#include "ins_questions.h"
#include "keys.h"
#include "mnw.h"
#include "window_mgr.h"
#include "wins.h"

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

void on_key_down(void* user, int character, int code, int flags)
{
    line("key_down %d %d %d", character, code, flags);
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

// --table: a table of 4 columns and 6 rows over a content that prints what
// the table does to it. Rows are kept top-down and served in reverse.
class harness_table_content : public pnl_table_content {
public:
    harness_table_content()
    {
        const char* names[6] = {"Oslo", "Bergen", "Trondheim", "Stavanger", "A name far too long for its column", "Tromso"};
        for (int r = 0; r < 6; ++r) {
            pnl_cell_content* row = cells[r];
            row[0].kind = cell_text;
            row[0].text = names[r];
            row[0].can_edit = row[0].can_select = 1;
            row[1].kind = cell_int;
            row[1].int_value = (r + 1) * 100;
            row[1].can_edit = 1;
            row[2].kind = cell_check_box;
            row[2].int_value = r % 2;
            row[2].can_edit = 1;
            if (r < 2) {
                row[3].kind = cell_button;
                row[3].text = "cell_btn.png";
                row[3].can_edit = 1;
            } else if (r == 2) {
                row[3].kind = cell_list;
                row[3].text = "North-South-East-West-Up";
                row[3].can_edit = 1;
            } else {
                row[3].kind = cell_text;
                row[3].text = r == 4 ? "a handle far too long for its column" : "drag me";
                row[3].can_drag = 1;
            }
        }
        cells[1][0].selected = 1;
    }
    pnl_cell_content& at(int column, int row) { return cells[5 - row][column]; }
    int get_num_columns() override { return 4; }
    int get_num_rows() override { return 6; }
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override { cell = at(column, row); }
    void set_nth_cell(int column, int row, const pnl_cell_content& cell) override
    {
        at(column, row) = cell;
        std::string v = cell.kind == cell_text || cell.kind == cell_button ? cell.text : std::to_string(cell.int_value);
        std::printf("table set %d %d %s\n", column, row, v.c_str());
        std::fflush(stdout);
    }
    void select_cell(int column, int row) override
    {
        for (auto& r : cells)
            for (auto& c : r) c.selected = 0;
        at(column, row).selected = 1;
        line("table select %d %d", column, row);
    }
    void double_click_cell(int column, int row) override { line("table double %d %d", column, row); }
    void disclose_cell(int column, int row) override { line("table disclose %d %d", column, row); }
    std::string get_nth_header(int) override { return {}; }
    int can_drag_to(int) override { return 1; }
    void do_drag_to(int position) override { line("table drop %d", position, 0); }
    int external_drag(int, int, float, float, float*, int) override { return 0; }

private:
    pnl_cell_content cells[6][4];   // top row first
};
std::unique_ptr<harness_table_content> g_table_content;
pnl_table* g_table = nullptr;
int g_table_frames = 0;

pnl_table* make_table()
{
    g_table_content = std::make_unique<harness_table_content>();
    auto* t = new pnl_table(g_table_content.get(), 18, nullptr, false, 0);   // the controller owns it
    t->set_column_width(0, 120, 0);
    t->set_column_width(1, 60, 0);
    t->set_column_width(2, 30, 0);
    t->set_column_width(3, 90, 0);
    t->set_bounds(100, 200, 400, 308);
    t->rebuild_columns(300);
    if (cmdline.get_option("--table") == "drop") t->drop_row = 3;
    return t;
}

// After each frame, what changed of the editor, the list and the drop line.
void report_table_state()
{
    static std::string editor, list, drop;
    char buf[96];
    if (g_table->editing && g_table->has_key_focus())
        std::snprintf(buf, sizeof buf, "table editor %d %d", g_table->edit_col, g_table->edit_row);
    else
        std::snprintf(buf, sizeof buf, "table editor none");
    const std::string e = buf;
    const float* p = g_table->popup_rect;
    if (g_table->popup_open)
        std::snprintf(buf, sizeof buf, "table list %d %d %d %d", int(p[0]), int(p[1]), int(p[2]), int(p[3]));
    else
        std::snprintf(buf, sizeof buf, "table list closed");
    const std::string l = buf;
    const std::string d = "table drop_row " + std::to_string(g_table->drop_row);
    for (auto [now, was] : {std::pair{&e, &editor}, std::pair{&l, &list}, std::pair{&d, &drop}}) {
        if (*now == *was) continue;
        *was = *now;
        std::printf("%s\n", now->c_str());
        std::fflush(stdout);
    }
}

void report_table()
{
    if (g_table_frames >= 3) report_table_state();
    if (++g_table_frames != 3) return;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 6; ++r) {
            float b[4];
            g_table->get_cell_bounds(r, c, b);
            std::printf("table cell %d %d %d %d %d %d\n", c, r, int(b[0]), int(b[1]), int(b[2]), int(b[3]));
        }
    line("table ready %d", wins.window_h, 0);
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
    gui_event_dispatcher::draw_loop(gui_widget_controller::get_top_widget(), screen, screen, true);
    if (g_table) report_table();
    for (int b = 0; b < 2; ++b)
        if (mnw.mouse_down_now[b]) line("platform press %d", b, 0);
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
    const bool table = cmdline.has_option("--table");
    const bool widget = cmdline.has_option("--widget") || layout || table;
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
        } else if (table) {
            g_controller->set_this_as_my_root_widget(g_table = make_table());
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
    g_table_content.reset();   // after its table
    g_gestures.clear();
    ZAZOVO_stop_in_order();   // the drawing set-up and the window, as a stopped run takes them down
    std::printf("bye\n");
    std::fflush(stdout);
    return 0;
}
