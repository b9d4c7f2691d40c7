/*
 * Takes apart an AVI file held in a string and reports what it declares. read_avi checks the RIFF
 * header, then walks the top-level chunks in file order, handing the header list to
 * read_header_lists and collecting frames and index entries itself. read_chunk does the stepping
 * at each level and keeps a chunk within its parent. The first fault found goes into problem,
 * which stops the loops; what was read before it stays in the result. At the end the index is
 * matched with the frames one by one.
 */
#include "avi_reader.h"

namespace image_test {

uint32_t le32(const std::string& b, size_t at)
{
    // A field past the end reads as 0. The bytes go through uint8_t because char may be signed,
    // and 0xFF would then widen to 0xFFFFFFFF. The lowest byte comes first: hex 10 27 00 00 is
    // 0x2710, or 10000.
    if (at + 4 > b.size()) return 0;
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

namespace {

struct chunk {
    std::string code;
    size_t data = 0;   // first byte after the size field
    uint32_t size = 0;
    size_t next = 0;   // after the padding to an even or 4-byte boundary the writer used
};

// Reads the chunk at `at` that must end by `end`; false with a problem set.
bool read_chunk(const std::string& b, size_t at, size_t end, chunk& c, std::string& problem)
{
    if (at + 8 > end) {
        problem = "chunk header past its parent at " + std::to_string(at);
        return false;
    }
    c.code = b.substr(at, 4);
    c.size = le32(b, at + 4);
    c.data = at + 8;
    if (c.data + c.size > end) {
        problem = "chunk " + c.code + " at " + std::to_string(at) + " runs past its parent";
        return false;
    }
    // size leaves the padding out, so a frame's data does not contain it. The boundary is counted
    // from the start of the file: data ending at 102 followed by two spaces gives 104.
    c.next = c.data + c.size;
    // the writer pads with spaces to a multiple of 4
    while (c.next % 4 != 0 && c.next < end && b[c.next] == ' ') ++c.next;
    return true;
}

void read_header_lists(const std::string& b, const chunk& hdrl, avi_info& out)
{
    // The first four bytes of a list's data are its type; its chunks follow them.
    size_t at = hdrl.data + 4;
    const size_t end = hdrl.data + hdrl.size;
    while (at < end && out.problem.empty()) {
        chunk c;
        if (!read_chunk(b, at, end, c, out.problem)) return;
        if (c.code == "avih") {
            out.period = le32(b, c.data);
            out.avih_flags = le32(b, c.data + 12);
            out.total_frames = le32(b, c.data + 16);
            out.streams = le32(b, c.data + 24);
            out.width = le32(b, c.data + 32);
            out.height = le32(b, c.data + 36);
        } else if (c.code == "LIST" && b.compare(c.data, 4, "strl") == 0) {
            size_t s = c.data + 4;
            while (s < c.data + c.size && out.problem.empty()) {
                chunk d;
                if (!read_chunk(b, s, c.data + c.size, d, out.problem)) return;
                if (d.code == "strh") {
                    // With more than one strl list, the values of the last one read remain.
                    out.stream_type = b.substr(d.data, 4);
                    out.handler = b.substr(d.data + 4, 4);
                    out.scale = le32(b, d.data + 20);
                    out.rate = le32(b, d.data + 24);
                    out.length = le32(b, d.data + 32);
                    out.buffer_size = le32(b, d.data + 36);
                } else if (d.code == "strf") {
                    out.bits = uint32_t(uint8_t(b[d.data + 14])) | uint32_t(uint8_t(b[d.data + 15])) << 8;
                    out.compression = b.substr(d.data + 16, 4);
                    out.image_size = le32(b, d.data + 20);
                }
                s = d.next;
            }
        }
        at = c.next;
    }
}

} // namespace

avi_info read_avi(const std::string& b)
{
    avi_info out;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "AVI ") != 0) {
        out.problem = "no RIFF AVI header";
        return out;
    }
    out.riff_size = le32(b, 4);
    // The size field leaves out the RIFF tag and itself, 8 bytes: a file of 1000 bytes must say
    // 992.
    if (size_t(out.riff_size) + 8 != b.size()) {
        out.problem = "RIFF size " + std::to_string(out.riff_size) + " for a file of " + std::to_string(b.size());
        return out;
    }
    size_t at = 12;
    bool have_index = false;
    while (at < b.size() && out.problem.empty()) {
        chunk c;
        if (!read_chunk(b, at, b.size(), c, out.problem)) break;
        if (c.code == "LIST" && b.compare(c.data, 4, "hdrl") == 0) {
            read_header_lists(b, c, out);
        } else if (c.code == "LIST" && b.compare(c.data, 4, "movi") == 0) {
            out.movi_pos = uint32_t(at);
            out.movi_size = c.size;
            size_t f = c.data + 4;
            while (f < c.data + c.size && out.problem.empty()) {
                chunk d;
                if (!read_chunk(b, f, c.data + c.size, d, out.problem)) break;
                out.frames.push_back({d.code, uint32_t(f), b.substr(d.data, d.size)});
                f = d.next;
            }
        } else if (c.code == "idx1") {
            have_index = true;
            if (c.size % 16 != 0) out.problem = "idx1 size not a multiple of 16";
            for (size_t e = c.data; e + 16 <= c.data + c.size; e += 16)
                out.index.push_back({b.substr(e, 4), le32(b, e + 4), le32(b, e + 8), le32(b, e + 12)});
        }
        at = c.next;
    }
    if (!out.problem.empty()) return out;
    if (!have_index) {
        out.problem = "no idx1 index";
        return out;
    }
    // Equal counts let the loop below use one i for both vectors.
    if (out.index.size() != out.frames.size()) {
        out.problem = "index has " + std::to_string(out.index.size()) + " entries for " +
                      std::to_string(out.frames.size()) + " frames";
        return out;
    }
    for (size_t i = 0; i < out.index.size(); ++i) {
        const avi_index_entry& e = out.index[i];
        const avi_frame& f = out.frames[i];
        // Offsets in the index count from the movi tag, 8 bytes after the LIST tag that movi_pos
        // marks. The first frame starts 12 bytes after LIST, so its entry must hold 4.
        if (e.code != f.code || out.movi_pos + 8 + e.offset != f.pos || e.length != f.data.size()) {
            out.problem = "index entry " + std::to_string(i) + " does not match its frame";
            return out;
        }
    }
    return out;
}

} // namespace image_test
