// WIN_avi_compressor: libjpeg with a destination in memory and an error
// manager of our own.
#include "WIN_avi_compressor.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>

namespace {

// libjpeg's standard error_exit calls exit(): on a worker that would end the
// whole program for one bad frame, so we jump back instead.
struct jump_error_mgr {
    jpeg_error_mgr pub;
    std::jmp_buf back;
};

void jump_back(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<jump_error_mgr*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(err->back, 1);
}

// Where bytes go once the caller's buffer is full: they are dropped, and the
// frame counts as failed. libjpeg asks for room as soon as the buffer is
// exactly full, so only a byte that really lands here means overflow.
constexpr size_t k_spill_bytes = 4096;

struct memory_dest {
    jpeg_destination_mgr pub;
    bool in_spill;
    bool spilled_more;   // the spill area itself filled up
    JOCTET spill[k_spill_bytes];
};

void dest_nothing(j_compress_ptr) {}

boolean dest_full(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<memory_dest*>(cinfo->dest);
    if (dest->in_spill) dest->spilled_more = true;
    dest->in_spill = true;
    dest->pub.next_output_byte = dest->spill;
    dest->pub.free_in_buffer = k_spill_bytes;
    return TRUE;
}

// No C++ object with a destructor lives in this frame: longjmp skips them.
int64_t compress_frame(const WIN_avi_compressor& c, const unsigned char* pixels, unsigned char* output)
{
    jpeg_compress_struct cinfo;
    jump_error_mgr err;
    memory_dest dest;

    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jump_back;
    if (setjmp(err.back)) {
        jpeg_destroy_compress(&cinfo);
        return -1;
    }
    jpeg_create_compress(&cinfo);

    // after the recovery point: nothing set before it may live across the jump
    const size_t capacity = size_t(c.width) * size_t(c.height) * 3;
    dest.pub.next_output_byte = output;
    dest.pub.free_in_buffer = capacity;
    dest.pub.init_destination = dest_nothing;
    dest.pub.empty_output_buffer = dest_full;
    dest.pub.term_destination = dest_nothing;
    dest.in_spill = false;
    dest.spilled_more = false;
    cinfo.dest = &dest.pub;

    cinfo.image_width = JDIMENSION(c.width);
    cinfo.image_height = JDIMENSION(c.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = c.input_is_ycc == 1 ? JCS_YCbCr : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, c.quality, TRUE);
    cinfo.dct_method = JDCT_FLOAT;

    jpeg_start_compress(&cinfo, TRUE);
    const size_t row_bytes = size_t(c.width) * 3;
    for (int r = 0; r < c.height; ++r) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(r) * row_bytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    const bool overflowed = dest.in_spill && (dest.spilled_more || dest.pub.free_in_buffer < k_spill_bytes);
    const size_t left = dest.in_spill ? 0 : dest.pub.free_in_buffer;
    jpeg_destroy_compress(&cinfo);
    if (overflowed) {
        std::fputs("Error: JPEG compressor ran out of buffer space\n", stderr);
        return -1;
    }
    return int64_t(capacity - left);
}

} // namespace

int64_t WIN_avi_compressor::compress(const unsigned char* pixels, unsigned char* output) const
{
    return compress_frame(*this, pixels, output);
}

WIN_avi_compressor* WIN_avi_compressor_create(int width, int height, int quality, int input_is_ycc)
{
    return std::make_unique<WIN_avi_compressor>(width, height, quality, input_is_ycc).release();
}

int64_t WIN_avi_compressor_compress(const WIN_avi_compressor* compressor, const unsigned char* pixels,
                                    unsigned char* output)
{
    return compressor->compress(pixels, output);
}

void WIN_avi_compressor_destroy(WIN_avi_compressor* compressor)
{
    std::unique_ptr<WIN_avi_compressor> owned(compressor);
}
