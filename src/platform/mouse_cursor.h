// mouse_cursor: the pointer shapes the interface can ask for, by type, and
// the names their optional cursor images are stored under. The controls set
// a type in the frame's input record, the widget toolkit claims one for the
// widget under the pointer, and the help step turns it into an X cursor.
#pragma once

#include <string>

enum mouse_cursor_type {
    mc_default, mc_plugin, mc_hidden, mc_rot1, mc_rot1_lft, mc_rot1_rgt, mc_rot2, mc_rot2_lft,
    mc_rot2_rgt, mc_rot3, mc_rot3_lft, mc_rot3_rgt, mc_up_dn, mc_dn, mc_up, mc_lft_rgt, mc_lft,
    mc_rgt, mc_button, mc_handle, mc_butn_up, mc_butn_dn, mc_four_arrows, mc_splitter_h,
    mc_splitter_v,
};

// "mc_default" for a value outside the enumeration.
std::string mouse_cursor_to_string(mouse_cursor_type type);
