/*
 * Lends every caller the same static, zero-initialised buffer.
 */
#include "TEX_scratch.h"

namespace {
alignas(16) unsigned char scratch_array_storage[scratch_array_bytes];
}
// Starts null; TEX_scratch_storage does not set it.
unsigned char* scratch_array = nullptr;
int scratch_dx = 0, scratch_dy = 0;

unsigned char* TEX_scratch_storage()
{
    return scratch_array_storage;
}
