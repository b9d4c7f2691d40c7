// UTL_raster: small tools on integer ranges and byte rasters. A bounded
// random integer, one stable pass of a radix sort, a repaint of every set
// pixel, and the erosion of a set-or-empty raster down to the pixels that hold
// it together, whose list of kept pixels is what the network builder takes.
// The runway attribute bit layout lives here too, shared by several units.
// A raster is w x h bytes, row-major, pixel index y * w + x; 0 is empty, any
// other value is set and is a weight that the erosion raises.
#pragma once

#include <cstdint>
#include <vector>

// A pseudo-random integer in [lo, hi] from the C library generator; lo == hi
// answers lo without drawing. hi < lo is a caller error: the fatal alert.
int int_rand(int lo, int hi);

// One pass of a least-significant-digit radix sort by (key >> shift) & 255,
// stable; src and dst must not overlap. Passes with shifts 0, 8, 16 and 24,
// swapping the buffers between them, sort 32-bit keys ascending.
void UTL_radix_sort(const uint32_t* src, uint32_t* dst, int count, int shift);

// Every set pixel takes value; empty pixels stay 0.
void UTL_set_paint_to(int w, int h, uint8_t* buf, uint8_t value);

// Erodes the raster in place and appends to kept every pixel the erosion
// examined and kept, in the order examined. Pixels outside the raster count
// as empty; nothing outside it is read. Pixels are numbered y * w + x as
// ints: a raster of more than INT_MAX pixels is refused by the release
// assertion.
void UTL_erode_buffer(int w, int h, uint8_t* buf, std::vector<int>& kept);

// Runway attribute words: bit offsets and value masks inside 32 bits. The
// word common to a runway (surface at bit 0):
constexpr int rwy_surface_mask = 15;
constexpr int rwy_shoulder_offset = 4;
constexpr int rwy_shoulder_mask = 7;
constexpr int roughness_offset = 7;
constexpr int lgt_edge_offset = 19;
constexpr int lgt_edge_mask = 3;
constexpr int rcls_offset = 21;
constexpr int dis_remaining_offset = 22;
constexpr int end_sign_offset = 23;
constexpr int sealane_offset = 24;
constexpr int helipad_offset = 25;
constexpr int common_flags_count = 26;
// The word of each runway end (glide-slope lights at bit 0):
constexpr int lgt_gls_mask = 7;
constexpr int gls_slope_offset = 3;
constexpr int lgt_app_offset = 15;
constexpr int lgt_app_mask = 15;
constexpr int rwy_markings_offset = 19;
constexpr int rwy_markings_mask = 7;
constexpr int tdzl_offset = 22;
constexpr int reil_offset = 23;
constexpr int reil_mask = 3;
constexpr int per_side_flags_count = 25;
