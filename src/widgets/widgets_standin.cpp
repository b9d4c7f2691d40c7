#include "widgets_standin.h"

#include <iterator>

namespace {
const char* const s_mouse_cursor_enum_table[] = {
    "mc_default", "mc_plugin", "mc_hidden", "mc_rot1", "mc_rot1_lft", "mc_rot1_rgt", "mc_rot2",
    "mc_rot2_lft", "mc_rot2_rgt", "mc_rot3", "mc_rot3_lft", "mc_rot3_rgt", "mc_up_dn", "mc_dn",
    "mc_up", "mc_lft_rgt", "mc_lft", "mc_rgt", "mc_button", "mc_handle", "mc_butn_up",
    "mc_butn_dn", "mc_four_arrows", "mc_splitter_h", "mc_splitter_v",
};
static_assert(std::size(s_mouse_cursor_enum_table) == mc_splitter_v + 1);

std::string g_offered_tip;
int g_claimed_cursor = -1;
} // namespace

void gui_standin_offer(const std::string& tip, int cursor_type)
{
    g_offered_tip = tip;
    g_claimed_cursor = cursor_type;
}

std::string mouse_cursor_to_string(mouse_cursor_type type)
{
    const int i = int(type);
    return i >= 0 && i < int(std::size(s_mouse_cursor_enum_table)) ? s_mouse_cursor_enum_table[i]
                                                                    : "mc_default";
}

int gui_event_dispatcher::event_mouse_down(const click_event_info_t&, int)
{
    return 1;
}

int gui_event_dispatcher::event_mouse_up(const click_event_info_t&)
{
    return 1;
}

void gui_event_dispatcher::event_mouse_move(float, float)
{
}

void gui_event_dispatcher::event_mouse_drag(const click_event_info_t&)
{
}

int gui_event_dispatcher::event_mouse_wheel(float, float, int)
{
    return 1;
}

void gui_event_dispatcher::event_help_tip(float, float, std::string& text)
{
    if (!g_offered_tip.empty()) text = g_offered_tip;
}

void gui_event_dispatcher::event_cursor_adjust(float, float, mouse_cursor_type* type)
{
    if (g_claimed_cursor >= 0) *type = mouse_cursor_type(g_claimed_cursor);
}
