// UTL_spelling: tile spelling. A spelling is a row of tiles of known lengths
// laid end to end to cover a length, as letters spell a word. These tools
// pick the subset of tile sizes that fits a length with the least slop,
// assemble a spelling from a table of ready-made ones (a repeatable choice
// for the middle, the best fit for the end), share the remaining slop out
// over stretchable tiles, and derive the cut positions and runs a drawing
// routine needs.
// The picks read only the random ratios (randrat) at |seed| mod
// randrat_count, so the same choices, length and seed always give the same
// spelling. A table of choices is ordered by ascending length (ascending
// maximum length for stretchable ones) and must not be empty: an empty one,
// like more than 30 tile sizes, is refused by the release assertion. So is
// an infinite length, and a length the middle of the table cannot reach
// (its choices 0 long or shorter, or too short to add to a float that far).
// Single-threaded, no state of its own.
// [SECTION] spellings
// [SECTION] tile subsets
// [SECTION] picking spellings
// [SECTION] stretch, cuts and runs
#pragma once

#include <cstddef>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] spellings
// Appending one spelling to another appends its lists and adds its lengths.
struct UTL_spelling_t {
    std::vector<unsigned char> tiles; // the tile index at each position
    std::vector<float> sizes;         // the length of the tile at each position
    float length = 0;                 // the whole spelling's length
};

struct UTL_spelling_slop_t {
    std::vector<unsigned char> tiles; // the tile index at each position
    std::vector<float> slop;          // how far each tile may stretch
    std::vector<float> extra;         // per position, carried along with the tiles
    float min_length = 0;             // with no tile stretched
    float max_length = 0;             // with every tile fully stretched
};

// ---------------------------------------------------------------------------
// [SECTION] tile subsets
constexpr std::size_t UTL_pick_tiles_max_sizes = 30;

// The bit mask (bit j for sizes[j]) of the subset that holds every bit of
// required, fits into length and leaves the least slop, the first such mask
// counting up; 0 when none leaves less than the whole length. The slop left
// (length for 0) goes to slop_out when given. At most 30 sizes. A required
// bit past the sizes (bit 31 of a negative required among them) gives 0.
int UTL_pick_tiles(float length, int required, const std::vector<float>& sizes, float* slop_out);
// Appends the first bit and the bit after the last of each run of set bits,
// lowest first: 11 (1011) gives 0, 2, 3, 4. mask >= 0.
void UTL_pick_to_runs(int mask, std::vector<int>& runs);

// ---------------------------------------------------------------------------
// [SECTION] picking spellings
// Extends out (which may already hold tiles) towards length: middle choices
// by the random ratios from seed on, then the one that ends closest. An out
// still without tiles becomes a copy of the first choice.
void UTL_pick_spelling(const std::vector<UTL_spelling_t>& choices, float length, UTL_spelling_t& out,
                       int seed);
// The same for stretchable spellings: the end is a choice whose stretch
// reaches length (by the random ratios when several do), else the longest
// one that still fits unstretched.
void UTL_pick_spelling(const std::vector<UTL_spelling_slop_t>& choices, float length,
                       UTL_spelling_slop_t& out, int seed);

// ---------------------------------------------------------------------------
// [SECTION] stretch, cuts and runs
// Scales the slop so the spelling stretches to length as far as its slop
// allows (by a factor from 0 to 1). The label is not used.
void UTL_distribute_slop(UTL_spelling_slop_t& spelling, float length, const char* label);
// Appends where each tile starts, as a share of the spelling's length from 0
// to 1 (0.5 for a spelling of length 0), then 1.
void UTL_cuts_for_spelling(const UTL_spelling_t& spelling, std::vector<float>& cuts);
// Appends the first and last position (both included) of each run of tiles
// that follow each other in the tile set (index + 1) and whose coordinates
// join (ends[k - 1] == starts[k]); one coordinate per position in each (fewer
// are refused by the release assertion).
void UTL_runs_for_spelling(const UTL_spelling_slop_t& spelling, std::vector<int>& runs,
                           const std::vector<float>& starts, const std::vector<float>& ends);
