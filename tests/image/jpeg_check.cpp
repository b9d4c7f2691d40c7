/*
 * Decodes a JPEG held in memory to RGB and measures how far two byte pictures differ. Fatal
 * libjpeg errors jump back into the decoder, which then returns a default result with ok false.
 */
#include "jpeg_check.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace image_test {

namespace {

struct jump_error {
    // Must stay the first member: libjpeg hands back a pointer to this part, and jump_back casts
    // it to the whole struct.
    jpeg_error_mgr pub;
    std::jmp_buf back;
};

void jump_back(j_common_ptr c)
{
    std::longjmp(reinterpret_cast<jump_error*>(c->err)->back, 1);
}

} // namespace

decoded_jpeg decode_jpeg(const void* data, size_t size)
{
    decoded_jpeg out;
    jpeg_decompress_struct cinfo;
    jump_error err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jump_back;
    if (setjmp(err.back)) {
        jpeg_destroy_decompress(&cinfo);
        return decoded_jpeg{};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    out.baseline = !cinfo.progressive_mode && !cinfo.arith_code;
    // Has to be set after the header is read, which picks a default, and before decompression
    // starts.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    out.rgb.resize(size_t(out.width) * out.height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.rgb.data() + size_t(cinfo.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    out.warnings = err.pub.num_warnings;
    jpeg_destroy_decompress(&cinfo);
    out.ok = true;
    return out;
}

double psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = sum / double(a.size());
    // Equal pictures would divide by zero, hence the fixed 99. A mean squared error of 1 gives
    // about 48.1 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace image_test
