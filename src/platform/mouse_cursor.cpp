/*
 * Turns a cursor type into the name its image is stored under, by indexing a table kept in the
 * order of the enumeration.
 */
#include "mouse_cursor.h"

#include <iterator>

namespace {
const char* const s_mouse_cursor_enum_table[] = {
    "mc_default", "mc_plugin", "mc_hidden", "mc_rot1", "mc_rot1_lft", "mc_rot1_rgt", "mc_rot2",
    "mc_rot2_lft", "mc_rot2_rgt", "mc_rot3", "mc_rot3_lft", "mc_rot3_rgt", "mc_up_dn", "mc_dn",
    "mc_up", "mc_lft_rgt", "mc_lft", "mc_rgt", "mc_button", "mc_handle", "mc_butn_up",
    "mc_butn_dn", "mc_four_arrows", "mc_splitter_h", "mc_splitter_v",
};
// Compares counts only: it catches a type added at the end without a name, not two names in the
// wrong order.
static_assert(std::size(s_mouse_cursor_enum_table) == mc_splitter_v + 1);
} // namespace

std::string mouse_cursor_to_string(mouse_cursor_type type)
{
    const int i = int(type);
    return i >= 0 && i < int(std::size(s_mouse_cursor_enum_table)) ? s_mouse_cursor_enum_table[i]
                                                                    : "mc_default";
}
