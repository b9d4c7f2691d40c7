// WIN_avi_writer: the binary file, RIFF chunks and the AVI file.
// [SECTION] binary file
// [SECTION] RIFF chunks
// [SECTION] the AVI file
#include "WIN_avi_writer.h"

#include "FILE_fd.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/types.h>

namespace {

// avih flag: the file has an idx1 index; idx1 flag: a key frame.
constexpr uint32_t avi_has_index = 0x10;
constexpr uint32_t avi_key_frame = 0x10;
// Unsigned, because the value does not fit a signed 32-bit integer.
constexpr uint32_t two_gib = 0x80000000u;

// Stream 0, then "dc" for compressed or "db" for uncompressed frames. Chunk and index entry both
// take it from here, so they match.
const char* frame_code(int compressed)
{
    return compressed ? "00dc" : "00db";
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] binary file

file_writer::file_writer(const std::string& path)
{
    // The x makes opening fail when the file already exists, so an old movie is never overwritten;
    // e closes the descriptor on exec.
    file = std::fopen(path.c_str(), "wbxe");
    if (!file) error = errno;
}

// The first error sticks and turns later writes into no-ops, so callers can write a whole run of
// fields and test error once.
void file_writer::write_data(const void* bytes, size_t length)
{
    if (!file || error || length == 0) return;
    if (std::fwrite(bytes, 1, length, file) != length) error = err_value_of(FILE_errno_or_eio());
}

// Writes the bytes in memory order; RIFF wants the low byte first, so this relies on a
// little-endian machine.
void file_writer::write_int(uint32_t value)
{
    write_data(&value, 4);
}

void file_writer::write_short(uint16_t value)
{
    write_data(&value, 2);
}

uint32_t file_writer::get_position()
{
    if (!file || error) return 0;
    const off_t pos = ftello(file);
    if (pos < 0) {
        error = err_value_of(FILE_errno_or_eio());
        return 0;
    }
    // RIFF sizes and offsets have 32 bits, so a position beyond that is an error instead of being
    // cut off.
    if (pos > off_t(UINT32_MAX)) {
        error = EFBIG;
        return 0;
    }
    return uint32_t(pos);
}

void file_writer::set_position(uint32_t position)
{
    if (!file || error) return;
    if (fseeko(file, off_t(position), SEEK_SET) != 0) error = err_value_of(FILE_errno_or_eio());
}

// Fills with spaces up to the next multiple of n, which must not be 0: from 13 with n = 4 it
// writes three. A failed write sets error and ends the loop.
void file_writer::write_padding_to(uint32_t n)
{
    uint32_t pos = get_position();
    while (!error && file && pos % n != 0) {
        write_data(" ", 1);
        ++pos;
    }
}

void file_writer::close()
{
    if (!file) return;
    // Closing flushes buffered bytes, so a full disk may show up only here. An earlier error is
    // kept.
    if (std::fclose(file) != 0 && !error) error = err_value_of(FILE_errno_or_eio());
    file = nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] RIFF chunks

riff_atom_writer::riff_atom_writer(file_writer* w, const char* code) : writer(w)
{
    writer->write_fourcc(code);
    size_pos = writer->get_position();
    writer->write_int(0);
    data_start = writer->get_position();
}

riff_atom_writer::riff_atom_writer(file_writer* w, const char* code, const char* list_type)
    : riff_atom_writer(w, code)
{
    // Written after data_start was taken, because a list's size includes its type.
    writer->write_fourcc(list_type);
}

// Patches the size, then returns to the end so that writing continues there. Data from 20 to 33
// gives size 13, and the padding up to 36 is not counted. Clearing writer makes a second close do
// nothing.
void riff_atom_writer::close()
{
    if (!writer) return;
    if (!writer->error) {
        const uint32_t end = writer->get_position();
        writer->set_position(size_pos);
        writer->write_int(end - data_start);
        writer->set_position(end);
        writer->write_padding_to(4);
    }
    writer = nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] the AVI file

uint32_t WIN_avi_period(float frame_rate)
{
    // Microseconds per frame, rounded: 29.97 gives 33367. The rate must be above 0.
    return uint32_t(std::lround(1000000.0f / frame_rate));
}

// Writes all headers at once. Values known only at the end are written as 0 and their positions
// kept for close_out; movi stays open so that frames land inside it.
WIN_avi_writer::WIN_avi_writer(const std::string& p, int w, int h, int comp, float frame_rate)
    : path(p), file(p), riff(&file, "RIFF", "AVI "), width(w), height(h), compressed(comp)
{
    const uint32_t period = WIN_avi_period(frame_rate);
    {
        riff_atom_writer hdrl(&file, "LIST", "hdrl");
        {
            riff_atom_writer avih(&file, "avih");
            file.write_int(period);
            file.write_int(0);   // maximum bytes per second
            file.write_int(0);   // padding granularity
            file.write_int(avi_has_index);
            total_frames_pos = file.get_position();
            file.write_int(0);
            file.write_int(0);   // initial frames
            file.write_int(1);   // streams
            file.write_int(0);   // suggested buffer size
            file.write_int(uint32_t(width));
            file.write_int(uint32_t(height));
            for (int i = 0; i < 4; ++i) file.write_int(0);
        }
        riff_atom_writer strl(&file, "LIST", "strl");
        {
            riff_atom_writer strh(&file, "strh");
            file.write_fourcc("vids");
            file.write_fourcc(compressed ? "mjpg" : "DIB ");
            file.write_int(0);     // flags
            file.write_short(0);   // priority
            file.write_short(0);   // language
            file.write_int(0);     // initial frames
            // Players divide rate by scale: 1000000 / 33367 is about 29.97 frames a second.
            file.write_int(period);    // scale
            file.write_int(1000000);   // rate
            file.write_int(0);         // start
            length_pos = file.get_position();
            file.write_int(0);
            buffer_size_pos = file.get_position();
            file.write_int(0);
            file.write_int(0xFFFFFFFFu);   // quality: the default
            file.write_int(0);             // sample size
            file.write_short(0);
            file.write_short(0);
            file.write_short(uint16_t(width));
            file.write_short(uint16_t(height));
        }
        riff_atom_writer strf(&file, "strf");
        file.write_int(40);
        file.write_int(uint32_t(width));
        // A positive height means that uncompressed rows run from bottom to top.
        file.write_int(uint32_t(height));
        file.write_short(1);    // layers
        file.write_short(24);   // bits per pixel
        if (compressed) {
            file.write_fourcc("MJPG");
            file.write_int(uint32_t(width) * uint32_t(height) * 3);
        } else {
            file.write_int(0);
            file.write_int(0);
        }
        for (int i = 0; i < 4; ++i) file.write_int(0);
        // strf, strl, hdrl close here, innermost first
    }
    movi_pos = file.get_position();
    // Held by pointer so that close_out can end it before the index is written.
    movi = std::make_unique<riff_atom_writer>(&file, "LIST", "movi");
}

WIN_avi_writer::~WIN_avi_writer()
{
    // only the chunks' size patches: the index belongs to close_out
    index.clear();
    // The size patch needs the open file, so riff goes first. After a regular finish both calls do
    // nothing.
    riff.close();
    file.close();
}

// True means that no further frame should follow; the frame passed in has been written all the
// same.
bool WIN_avi_writer::add_frame(const void* bytes, uint32_t length)
{
    // Taken before the chunk header goes out, because the index points at the header.
    index.emplace_back(file.get_position(), length);
    riff_atom_writer chunk(&file, frame_code(compressed));
    if (length > max_frame_size) max_frame_size = length;
    file.write_data(bytes, length);
    const uint32_t end = file.get_position();
    // the length after this frame plus the index still to come; room for one
    // more frame of 8 bytes a pixel
    const uint32_t with_index = end + (2 * uint32_t(index.size()) + 1) * 8;
    const uint32_t room = 8u * uint32_t(width) * uint32_t(height);
    // The first test guards the subtraction from wrapping, and subtracting avoids a sum that could
    // pass 32 bits. At 1920x1080 the room is 16588800 bytes.
    const bool full = with_index > two_gib || room > two_gib - with_index;
    chunk.close();
    return full;
}

void WIN_avi_writer::close_out()
{
    // The index stands beside movi, not in it, so movi must be closed first.
    if (movi) {
        movi->close();
        movi.reset();
    }
    const uint32_t end = file.get_position();
    const uint32_t frames = uint32_t(index.size());
    file.set_position(total_frames_pos);
    file.write_int(frames);
    file.set_position(length_pos);
    file.write_int(frames);
    file.set_position(buffer_size_pos);
    file.write_int(max_frame_size);
    file.set_position(end);

    riff_atom_writer idx1(&file, "idx1");
    for (const auto& [pos, length] : index) {
        file.write_fourcc(frame_code(compressed));
        file.write_int(avi_key_frame);
        // Offsets count from the "movi" type, 8 bytes into the list, so the first frame has offset
        // 4.
        file.write_int(pos - (movi_pos + 8));
        file.write_int(length);
    }
}

WIN_avi_writer* WIN_avi_writer_create(const std::string& path, int width, int height, int compressed,
                                      int* error, float frame_rate)
{
    auto writer = std::make_unique<WIN_avi_writer>(path, width, height, compressed, frame_rate);
    if (writer->file.error) {
        *error = writer->file.error;
        // Read before the reset destroys the writer. If opening failed, a file of that name is not
        // ours and must stay.
        const bool created = writer->file.file != nullptr;
        writer.reset();
        if (created) (void)std::remove(path.c_str());   // only headers, never a movie
        return nullptr;
    }
    return writer.release();
}

int WIN_avi_writer_add_frame(WIN_avi_writer* writer, const void* bytes, uint32_t length)
{
    // The full signal comes before any error, which sticks and is returned by the finish.
    if (writer->add_frame(bytes, length)) return -1;
    return writer->file.error;
}

// Takes ownership. The order matters: index, then the outer size, then closing, and error is read
// last because closing can fail too.
int WIN_avi_writer_finish_and_destroy(WIN_avi_writer* writer)
{
    std::unique_ptr<WIN_avi_writer> owned(writer);
    owned->close_out();
    owned->index.clear();
    owned->riff.close();
    owned->file.close();
    // a failed finish keeps the file: the frames written before the failure
    // are the user's movie
    return owned->file.error;
}
