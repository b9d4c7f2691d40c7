/*
 * Runs the property table editor over one global demo_item, described to it by hand-written
 * reflection tables. describe_rows turns the described fields into rows, the editor reads and
 * writes the item through them, and its postcards reach postcard_printer, which prints the item's
 * values. Texture loads go through hooks that print the path and load nothing. report_props lists
 * the cells once, then report_state polls the table and the panel and prints what changed.
 */
#include "props.h"
#include "art_folder.h"

#include "TEX_field.h"
#include "UTL_broadcaster.h"
#include "UTL_reflect.h"
#include "gui_containers.h"
#include "gui_packer.h"
#include "gui_property_table_controller.h"
#include "gui_unary_container.h"
#include "gui_theme.h"
#include "pnl_table.h"
#include "wins.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

void say(const std::string& s)
{
    std::printf("%s\n", s.c_str());
    std::fflush(stdout);
}

struct demo_details {
    int mode = 0;
};

// The editor reaches these members through the offsets and sizes in k_item_fields, so a changed
// type here needs the matching entry there changed too.
struct demo_item {
    int flag = 0;
    int level = 50;
    int colour = 0;
    TEX_field skin;
    demo_details details;
};

const enuminfo_t k_colours[] = {{"Red", 0}, {"Green", 10}, {"Blue", 20}};
// The 3 is the length of k_colours and must follow it. The stored colour is the listed value, not
// its position: Blue is kept as 20.
const typeinfo_t k_colour_info = {"colour", 4, 0, nullptr, 3, k_colours};
const fieldinfo_t k_details_fields[] = {
    {"mode", ctype_xint, offsetof(demo_details, mode), 4, 0, &xint_info, 0, 0, 0, 0},
};
const typeinfo_t k_details_info = {"details", sizeof(demo_details), 1, k_details_fields, 0, nullptr};
// One entry per member of demo_item; k_item_info repeats their number, 5, which has to grow with
// this array.
const fieldinfo_t k_item_fields[] = {
    {"flag", ctype_xint, offsetof(demo_item, flag), 4, 0, &xint_info, 0, 0, 0, 0},
    {"level", ctype_xint, offsetof(demo_item, level), 4, 0, &xint_info, 0, 100, 0, 0},
    {"colour", ctype_enum, offsetof(demo_item, colour), 4, 0, &k_colour_info, 0, 0, 0, 0},
    {"skin", ctype_t(6), offsetof(demo_item, skin), sizeof(TEX_field), 0, nullptr, 0, 0, 0, 0},
    {"details", ctype_struct, offsetof(demo_item, details), sizeof(demo_details), 0, &k_details_info, 0, 0, 0, 0},
};
const typeinfo_t k_item_info = {"demo_item", sizeof(demo_item), 5, k_item_fields, 0, nullptr};

demo_item g_item;

// A panel that fills its slot with palette entry 2.
class colour_panel : public gui_widget {
public:
    colour_panel() : gui_widget(nullptr, 0) {}
    void draw(OGL_draw_context* ctx, int const* b, int const*) override { gui_color_rect(ctx, 2, b[0], b[1], b[2], b[3]); }
};

// Builds a fresh controller with its own colour_panel on each call and ignores what it is told
// about the field.
gui_widget_controller* make_panel(void*, void*, const UTL_postcard&, const UTL_postcard&, const UTL_postcard&)
{
    auto* c = new gui_widget_controller("details panel");
    c->set_this_as_my_root_widget(new colour_panel);
    return c;
}

// The field pointer is the details struct itself, not the whole item; the untouched struct reads
// "mode 0".
std::string summary(const void* field, void*)
{
    return "mode " + std::to_string(static_cast<const demo_details*>(field)->mode);
}

// The second string of each row must match a field name in k_item_fields, since it is what ties
// the row to its member; the first is the caption.
void describe_rows(gui_property_table_interface* s, void*)
{
    s->begin_spec(&k_item_info);
    s->add_bool_prop("Flag", "flag");
    s->add_int_prop("Level", "level", 0, 100);
    s->add_enum_prop("Colour", "colour");
    s->add_texture_prop("Skin", "skin", 0x401);
    s->add_custom_prop("Details", "details");
    s->set_summary(summary, nullptr, nullptr);
    s->set_factory(make_panel, nullptr);
    s->end_spec();
}

// The editor's postcards: each says its name, the last two the values too.
class postcard_printer : public UTL_listener {
public:
    // The message numbers are those given to the three postcards in make_props_demo: 1 before a
    // change, 2 after it, 3 for a refusal. At 1 the values are not printed yet; they follow with
    // the outcome.
    void ReceiveMessage(long msg, long) override
    {
        say(msg == 1 ? "props will" : msg == 2 ? "props did" : "props refused");
        if (msg == 1) return;
        say("props value flag=" + std::to_string(g_item.flag) + " level=" + std::to_string(g_item.level) +
            " colour=" + std::to_string(g_item.colour) + " skin=" + g_item.skin.name);
    }
};

postcard_printer g_printer;
gui_property_table_controller* g_editor = nullptr;
int g_frames = 0;

// The load hook returns null, so no texture object comes into being, and the other two hooks have
// nothing to do.
const TEX_field_hooks k_fake_loads = {
    [](const std::string& path, tex_filter_type) -> TEX_obj* {
        say("props load " + path);
        return nullptr;
    },
    [](TEX_obj*) {}, [](TEX_obj*) {}};

// Four ints of at most 11 characters, their spaces and the short words used here stay well below
// 96 characters.
std::string rect_text(const char* what, const float* r)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, "props %s %d %d %d %d", what, int(r[0]), int(r[1]), int(r[2]), int(r[3]));
    return buf;
}

// Keeps the last printed line of each kind in a static string and prints a kind when its line
// differs. Those strings start empty, so the first call prints the editor, list and panel lines
// even when nothing is open. Without an editor the text line is set equal to its old value, so
// closing an editor prints no text line, and reopening one on the same text prints none either.
void report_state()
{
    static std::string editor, text, list, panel;
    pnl_table* t = g_editor->get_table();
    const bool editing = t->editing && t->has_key_focus();
    const std::string e = editing
                              ? "props editor " + std::to_string(t->edit_col) + " " + std::to_string(t->edit_row)
                              : "props editor none";
    // what the typed keys made of the text, for a script to wait on before Tab or Return
    const std::string x = editing ? "props text " + t->edit_text : text;
    const std::string l = t->popup_open ? rect_text("list", t->popup_rect) : "props list closed";
    // The panel controller can be absent, or present without a root widget; both count as no
    // panel.
    const std::string p = [] {
        gui_widget_controller* panel_ctl = g_editor->panel_controller;
        if (!panel_ctl || !panel_ctl->get_root_widget()) return std::string("props panel none");
        int b[4];
        panel_ctl->get_root_widget()->get_bounds(b);
        const float f[4] = {float(b[0]), float(b[1]), float(b[2]), float(b[3])};
        return rect_text("panel", f);
    }();
    // Pairs each new line with its remembered one by pointer, so the assignment in the loop
    // updates the static strings themselves.
    for (auto [now, was] : {std::pair{&e, &editor}, std::pair{&x, &text}, std::pair{&l, &list}, std::pair{&p, &panel}}) {
        if (*now == *was) continue;
        *was = *now;
        say(*now);
    }
}

} // namespace

// The hooks go in before the editor is built, so a load it asks for from the start is already
// faked.
std::unique_ptr<gui_widget_controller> make_props_demo(const std::string& texture_dir)
{
    use_art_beside_executable_unless_here("disclose.png");
    TEX_field_install_hooks(&k_fake_loads);
    // The window's top strip is the menu bar's: the editor starts 40 below it.
    auto host = std::make_unique<gui_layout_widget_controller>("props host");
    auto* packer = new gui_packer(std::string(), bkgnd_mode_t(3), nullptr, "host");
    packer->set_cur_pack_position(gui_packer::pack_top);
    // Packing order matters: the spacer takes its 40 points at the top first, and the placeholder
    // then fills what is left.
    new gui_spacer(0, 40, packer);
    packer->set_cur_pack_position(gui_packer::pack_fill);
    // The 1 is the slot number that add_sub_widget_controller uses below to put the editor here.
    new gui_wc_placeholder(1, packer);
    host->set_this_as_my_root_widget(packer);
    g_editor = new gui_property_table_controller(describe_rows, nullptr, &g_item, texture_dir, UTL_postcard(&g_printer, 1, 0),
                                                 UTL_postcard(&g_printer, 2, 0), UTL_postcard(&g_printer, 3, 0));
    host->add_sub_widget_controller(1, g_editor);   // the host deletes it
    return host;
}

bool props_demo_running()
{
    return g_editor != nullptr;
}

// The test on g_frames comes before the count, so the third call prints the cells and the ready
// line, and report_state starts with the fourth. A script therefore sees the layout before any
// state line.
void report_props()
{
    if (!g_editor) return;
    if (g_frames >= 3) report_state();
    if (++g_frames != 3) return;
    pnl_table* t = g_editor->get_table();
    for (int c = 0; c < t->content->get_num_columns(); ++c)
        for (int r = 0; r < t->content->get_num_rows(); ++r) {
            float b[4];
            t->get_cell_bounds(r, c, b);
            char buf[96];
            std::snprintf(buf, sizeof buf, "props cell %d %d %d %d %d %d", c, r, int(b[0]), int(b[1]), int(b[2]),
                          int(b[3]));
            say(buf);
        }
    say("props ready " + std::to_string(wins.window_h));
}

// With the pointer cleared, props_demo_running answers false and report_props returns at once; the
// null takes the faked texture loads out again.
void end_props_demo()
{
    g_editor = nullptr;
    TEX_field_install_hooks(nullptr);
}
