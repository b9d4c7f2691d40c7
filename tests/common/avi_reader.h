// A strict reader of the AVI files the movie writer makes, for the tests:
// walks the RIFF tree, reads the header fields, the frames of the "movi" list
// and the "idx1" index, and says what is wrong when the tree does not hold
// together (sizes past their parent, an index entry that does not point at
// its frame).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace image_test {

struct avi_index_entry {
    std::string code;
    uint32_t flags = 0, offset = 0, length = 0;
};

struct avi_frame {
    std::string code;
    uint32_t pos = 0;   // of the chunk's code in the file
    std::string data;
};

struct avi_info {
    std::string problem;   // empty: the file is well formed
    uint32_t riff_size = 0;
    uint32_t period = 0, avih_flags = 0, total_frames = 0, streams = 0;
    uint32_t width = 0, height = 0;
    std::string stream_type, handler;
    uint32_t scale = 0, rate = 0, length = 0, buffer_size = 0;
    uint32_t bits = 0, image_size = 0;
    std::string compression;   // four bytes; "\0\0\0\0" for none
    uint32_t movi_pos = 0, movi_size = 0;
    std::vector<avi_frame> frames;
    std::vector<avi_index_entry> index;
};

avi_info read_avi(const std::string& bytes);

uint32_t le32(const std::string& bytes, size_t at);

} // namespace image_test
