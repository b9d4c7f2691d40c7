// TEX_scratch: the shared scratch image. The manager loads from it by the
// path "scratch_array..." and a texture never frees it as its memory image,
// so both stand on this record.
#pragma once

// 16 MiB of 16-byte-aligned scratch pixels for one user at a time (start-up
// decoding, the placeholder loads, screen grabs, glyph uploads).
constexpr int scratch_array_bytes = 16 * 1024 * 1024;
extern unsigned char* scratch_array;
extern int scratch_dx, scratch_dy;
unsigned char* TEX_scratch_storage();   // the aligned block start-up points scratch_array at
