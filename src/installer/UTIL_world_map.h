// UTIL_world_map: the world map of the scenery pages. Draws the map with its
// offered cells, turns this frame's pointer into changes of stg.wanted_cells
// (a click flips a cell; a drag paints every cell its rectangle touches with
// the value its press chose), offers SELECT ALL and SELECT NONE under the
// map, and brings the size fields of stg up to date when the selection may
// have changed, at most once a frame.
// Drawing adds the window's interface origin; the input record's pointer has
// it taken off already, so the pointer is tested against the cells as laid
// out below.
// Main thread only, with the window's GL context current.
// [SECTION] layout
// [SECTION] the map
#pragma once

// ---------------------------------------------------------------------------
// [SECTION] layout
// Interface units from the page's lower left corner, y up. Cell [i][j] spans
// x world_map_left + 14 i to + 14, y world_map_bottom + 14 j to + 14.

constexpr float world_map_left = 248;
constexpr float world_map_bottom = 150;
constexpr float world_map_cell = 14;
constexpr int world_map_columns = 36;   // west to east, 10 degrees each
constexpr int world_map_rows = 18;      // south to north
constexpr float world_map_buttons_bottom = 122;
constexpr float world_map_select_none_right = 770;
constexpr float world_map_select_all_gap = 5;   // between SELECT ALL's right edge and SELECT NONE's frame

// ---------------------------------------------------------------------------
// [SECTION] the map

// What the map keeps from frame to frame and from page to page.
struct world_map_state {
    int o_use = 0;            // what a drag paints; a press on a cell sets the opposite of that cell
    float o_x = 0, o_y = 0;   // the pointer at the last press
};
extern world_map_state world_map;
void world_map_reset();   // as at program start

// Where a page's map lies: its bottom, and the bottom of the two buttons.
struct world_map_place {
    float bottom = world_map_bottom;
    float buttons_bottom = world_map_buttons_bottom;
};
// The map's top a little below the page text's lowest point (so a text
// that wraps into more lines never runs into it), never above the usual
// place; the buttons keep their distance under it.
world_map_place world_map_below(float text_bottom);

// Once per frame from a scenery page's go: draws the map and the two
// buttons and applies this frame's press and held flags to the selection.
void UTIL_world_map(const world_map_place& at = {});
