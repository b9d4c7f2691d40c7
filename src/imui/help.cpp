// help: the tip's rest timing and box, the cursor cache and the per-frame
// choice of the pointer's shape.
// [SECTION] cursor images
// [SECTION] the frame
#include "WIN_say.h"
#include "help.h"

#include "TEX_png.h"
#include "UTL_app_info.h"
#include "WIN_ogl_window.h"
#include "BTN_frames.h"
#include "mbar.h"
#include "mnw.h"
#include "OGL_text.h"
#include "wins.h"
#include "xmap.h"
#include "xtim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// A marker distinct from the empty string: empty means the lookup ran and found no tip, or that
// none is armed yet.
const std::string k_undef_msg(9, '\n');
help_class help;

namespace {

// The preload loop walks every value between these two, so the types with images must stay
// contiguous in the enum.
constexpr int k_first_custom = mc_rot1;
constexpr int k_last_custom = mc_splitter_v;

unsigned long create_cursor(int width, int height, int pad, const unsigned char* rgba, int hot_x, int hot_y)
{
    return WIN_create_custom_cursor(width, height, pad, rgba, hot_x, hot_y);
}

void destroy_cursor(unsigned long cursor)
{
    WIN_destroy_custom_cursor(cursor);
}

void set_custom(unsigned long cursor)
{
    WIN_set_cursor_custom(cursor);
}

const help_cursor_ops k_window_ops = {create_cursor, destroy_cursor, set_custom, WIN_set_cursor_to_arrow,
                                      WIN_hide_cursor, WIN_show_cursor, WIN_cursor_is_visible};
const help_cursor_ops* g_ops = &k_window_ops;
help_widget_queries g_widgets;

struct hot_spot {
    int x, y;
};

// The point within each image, in its pixels, that is handed to create; it has to change along
// with the artwork. The left and right variants of a rotation shape share one spot, 16 less in x
// than the full shape's.
hot_spot hot_spot_of(int type)
{
    switch (type) {
    case mc_rot1: return {31, 14};
    case mc_rot1_lft:
    case mc_rot1_rgt: return {15, 14};
    case mc_rot2: return {31, 18};
    case mc_rot2_lft:
    case mc_rot2_rgt: return {15, 18};
    case mc_rot3: return {32, 23};
    case mc_rot3_lft:
    case mc_rot3_rgt: return {16, 23};
    case mc_up_dn: return {9, 24};
    case mc_dn: return {9, 4};
    case mc_up: return {9, 19};
    case mc_lft_rgt: return {32, 9};
    case mc_lft: return {19, 8};
    case mc_rgt: return {12, 8};
    case mc_button: return {15, 19};
    case mc_handle: return {12, 18};
    case mc_butn_up: return {16, 21};
    case mc_butn_dn: return {16, 8};
    case mc_four_arrows: return {20, 20};
    case mc_splitter_h:
    case mc_splitter_v: return {16, 17};
    default: return {0, 0};
    }
}

bool hides_pointer(int type)
{
    return type == mc_plugin || type == mc_hidden;
}

} // namespace

void help_set_cursor_ops(const help_cursor_ops* ops)
{
    // Only the pointer is kept, so the table must outlive its use, including the destructor of the
    // global help object. Cached handles are destroyed through whichever table is installed at
    // that moment, so free them before switching tables.
    g_ops = ops ? ops : &k_window_ops;
}

void help_set_widget_queries(const help_widget_queries& queries)
{
    g_widgets = queries;
}

// ---------------------------------------------------------------------------
// [SECTION] cursor images

help_class::~help_class()
{
    free_cursors();
}

void help_class::free_cursors()
{
    // A 0 entry records an image that gave no cursor and has nothing to destroy.
    for (const auto& entry : cursor_cache)
        if (entry.second) g_ops->destroy(entry.second);
    cursor_cache.clear();
}

void help_class::reset()
{
    free_cursors();
    pending_tip.clear();
    // Empty, not k_undef_msg: no tip is looked up until a frame with recent mouse activity arms
    // the lookup.
    shown_tip.clear();
    last_cursor_type = 0;
}

void help_class::preload_all_cursors()
{
    // Results of 0 are stored too. They keep the cache from being empty, which is what stops the
    // frame step from trying every file again.
    for (int type = k_first_custom; type <= k_last_custom; ++type)
        cursor_cache[{type, false}] = load_cursor(type, false);
    cursor_cache[{mc_handle, true}] = load_cursor(mc_handle, true);
}

unsigned long help_class::load_cursor(int type, bool dragging)
{
    const std::string path = app_info::instance()->bitmaps_folder + "interface/" +
                             mouse_cursor_to_string(mouse_cursor_type(type)) + (dragging ? "_dragging" : "") + ".png";
    xmap_class file(path);
    if (!file.begin) return 0;   // the images are optional: silence
    WIN_say("Loading %s for the first time\n", path.c_str());

    unsigned char* pixels = nullptr;
    TEX_image_desc desc{};
    if (TEX_load_png(path, &file, pixels, GL_RGBA, 0, 0, png_alpha_keep, 1, desc, nullptr) != err_ok) return 0;
    const hot_spot hot = hot_spot_of(type);
    // The pixels are freed right after this call, so a create operation must not hold on to them.
    const unsigned long cursor = g_ops->create(desc.width, desc.height, desc.pad, pixels, hot.x, hot.y);
    std::free(pixels);
    return cursor;
}

// ---------------------------------------------------------------------------
// [SECTION] the frame

void help_class::draw_tip() const
{
    // Drawing is relative to the panel's origin, so the window's left and bottom edges lie at -ox
    // and -oy.
    const float ox = wins.panel_x, oy = wins.panel_y;
    const float W = float(wins.window_w), H = float(wins.window_h);
    const float px = mnw.mouse_x, py = mnw.mouse_y;
    // Ten units for every full 50 bytes, plus 20, by integer division: 320 bytes give 6 * 10 + 20
    // = 80. Below 250 bytes the height stays at 60, and from 1400 bytes on it is 300.
    const float h = float(std::clamp(int(shown_tip.size() / 50) * 10 + 20, 60, 300));
    // 15 units left of the pointer, at least 10 inside the window's sides
    const float x = 10 - ox > px - 415 ? 10 - ox : std::min(px - 415, W - 10 - ox - 400);
    // Starts 15 above the pointer and is held inside the window. With H 600, oy 0, h 60 and the
    // pointer at 590, 605 is cut to 520, and the frame then spans 510 to 590.
    const float y = 10 - oy > py + 15 ? 10 - oy : std::min(py + 15, H - 20 - oy - h);
    // The frame is 10 larger on each side than the 400 by h body; the text wraps at 394, which
    // leaves 3 on either side.
    BTN_frame2(17, x - 10, y - 10, 420, h + 20, "", 1);
    OGL_string(56, x + 3, y + h - 11, shown_tip, 394, 0, 0, 1);
}

void help_class::mouse_help_per_wind(int screen_id)
{
    if (cursor_cache.empty()) preload_all_cursors();

    if (xtim.real_time - mnw.last_mouse_activity > 1.0f) {
        // looked up once a rest: the dispatcher first, then the controls' offer
        if (shown_tip == k_undef_msg) {
            // The answer code is not needed: a query without a tip leaves the marker in place, and
            // the next comparison sees that.
            if (g_widgets.help_tip) (void)g_widgets.help_tip(mnw.mouse_x, mnw.mouse_y, &shown_tip);
            // The offer may be empty. Storing it still replaces the marker, so the lookup is not
            // repeated during this rest.
            if (shown_tip == k_undef_msg) shown_tip = pending_tip;
        }
        if (!shown_tip.empty()) draw_tip();
    } else {
        // Activity within the last second hides the tip and arms a new lookup for the next rest.
        shown_tip = k_undef_msg;
    }
    // An offer lasts for one call, so a control has to set it again each frame to have it seen
    // when the rest begins.
    pending_tip.clear();

    // Only a starting value: with no menu showing, the widget query below can still choose another
    // shape.
    if (wins_class::is_pseudo_window(screen_id)) mnw.cursor_type = mc_default;
    if (mbar.showing_any_menus()) {
        mnw.cursor_type = mc_default;
        if (!g_ops->is_visible()) g_ops->show();
    } else {
        auto type = mouse_cursor_type(mnw.cursor_type);
        if (g_widgets.cursor_adjust) (void)g_widgets.cursor_adjust(mnw.mouse_x, mnw.mouse_y, &type);
        mnw.cursor_type = type;
        if (hides_pointer(type)) {
            if (g_ops->is_visible()) g_ops->hide();
        } else if (!g_ops->is_visible()) {
            g_ops->show();
        }
    }

    const int type = mnw.cursor_type;
    // The handle type goes on even when unchanged, because its image also depends on whether the
    // button is held.
    if (type == last_cursor_type && type != mc_handle) return;
    if (type == mc_default) {
        g_ops->set_arrow();
    } else if (!hides_pointer(type)) {
        // Dragging is true only for the handle type, matching the cache keys. Hidden types apply
        // no shape but are still recorded below, so the shape that follows them is set afresh.
        const bool dragging = type == mc_handle && mnw.mouse_held[0];
        const auto found = cursor_cache.find({type, dragging});
        if (found == cursor_cache.end())
            g_ops->set_arrow();
        else
            g_ops->set_custom(found->second);   // 0: the arrow
    }
    last_cursor_type = type;
}
