// WIN_avi_compressor: one movie frame of 8-bit three-component pixels (Y, Cb,
// Cr or R, G, B; top row first, no row padding) into a baseline JPEG image in
// the caller's buffer of width x height x 3 bytes, with libjpeg's
// floating-point DCT. Nothing is ever written past that buffer: a frame whose
// JPEG would not fit, and any error libjpeg raises, make the compression fail
// instead of ending the process. One thread uses a compressor at a time; each
// compression sets up and tears down its own libjpeg object.
#pragma once
#include <cstdint>
#include <memory>

class WIN_avi_compressor {
public:
    WIN_avi_compressor(int width, int height, int quality, int input_is_ycc)
        : width(width), height(height), quality(quality), input_is_ycc(input_is_ycc)
    {
    }

    // The length of the JPEG data in output, or -1 when the frame failed
    // (what output then holds is no image).
    int64_t compress(const unsigned char* pixels, unsigned char* output) const;

    const int width, height;
    const int quality;        // 0..100
    const int input_is_ycc;   // 1: Y, Cb, Cr; anything else: R, G, B
};

WIN_avi_compressor* WIN_avi_compressor_create(int width, int height, int quality, int input_is_ycc);
int64_t WIN_avi_compressor_compress(const WIN_avi_compressor* compressor, const unsigned char* pixels,
                                    unsigned char* output);
void WIN_avi_compressor_destroy(WIN_avi_compressor* compressor);   // null allowed

// The owner of what WIN_avi_compressor_create made: destroyed with its pair.
struct WIN_avi_compressor_deleter {
    void operator()(WIN_avi_compressor* compressor) const { WIN_avi_compressor_destroy(compressor); }
};
using WIN_avi_compressor_owner = std::unique_ptr<WIN_avi_compressor, WIN_avi_compressor_deleter>;
