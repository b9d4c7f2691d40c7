// JPEG frames as the movie tests read them back: decoded with libjpeg into
// RGB (a damaged frame fails instead of ending the test process), with
// whether it is baseline and how many warnings libjpeg gave, and the PSNR
// that compares a decoded frame with its source.
#pragma once
#include <cstddef>
#include <vector>

namespace image_test {

struct decoded_jpeg {
    bool ok = false;
    bool baseline = false;   // sequential Huffman: neither progressive nor arithmetic
    int width = 0, height = 0;
    long warnings = -1;
    std::vector<unsigned char> rgb;   // top row first
};

decoded_jpeg decode_jpeg(const void* data, size_t size);

// Peak signal-to-noise ratio in dB of two byte pictures of one size; 99 for
// equal ones, 0 when the sizes differ.
double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b);

} // namespace image_test
