// WIN_avi_writer: movies as AVI files with one video stream and an "idx1"
// index: Motion-JPEG frames ("MJPG") or uncompressed 24-bit frames ("DIB ").
// Three layers: a binary file that keeps its first errno and then ignores
// everything, a RIFF chunk whose size is patched when it closes, and the AVI
// file itself. A file is kept below 2 GiB: adding a frame reports when the
// file is full, and the caller finishes it and starts the next one.
// Values are written in the machine's byte order (little-endian here, as AVI
// wants). No locking: one thread uses a writer at a time.
// [SECTION] binary file
// [SECTION] RIFF chunks
// [SECTION] the AVI file
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] binary file
// Every operation but close does nothing (a query answers 0) once error is set
// or when no file is open; close closes an open file in any case.
class file_writer {
public:
    // Creates the file; a name that exists already fails with EEXIST, so two
    // recordings never write into one file.
    explicit file_writer(const std::string& path);
    ~file_writer() { close(); }
    file_writer(const file_writer&) = delete;
    file_writer& operator=(const file_writer&) = delete;

    void write_data(const void* bytes, size_t length);
    void write_int(uint32_t value);
    void write_short(uint16_t value);
    void write_fourcc(const char* code) { write_data(code, 4); }
    // 0 when closed, after an error, or when the position does not fit in 32 bits.
    uint32_t get_position();
    void set_position(uint32_t position);
    void write_padding_to(uint32_t n);   // spaces up to the next multiple of n
    void close();

    FILE* file = nullptr;
    int error = 0;   // errno of the first failure
};

// ---------------------------------------------------------------------------
// [SECTION] RIFF chunks
// A chunk (or a list, with its type code counted in the size) opened on a
// writer; closing patches the size and pads to a multiple of 4 with spaces.
class riff_atom_writer {
public:
    riff_atom_writer() = default;   // closed
    riff_atom_writer(file_writer* w, const char* code);
    riff_atom_writer(file_writer* w, const char* code, const char* list_type);
    ~riff_atom_writer() { close(); }
    riff_atom_writer(const riff_atom_writer&) = delete;
    riff_atom_writer& operator=(const riff_atom_writer&) = delete;

    // Writes nothing after a file error; closing twice does nothing.
    void close();

    file_writer* writer = nullptr;
    uint32_t size_pos = 0;
    uint32_t data_start = 0;
};

// ---------------------------------------------------------------------------
// [SECTION] the AVI file
// Headers (224 bytes, up to and including the "movi" list's code) are written
// at creation; frame chunks follow as they come; close_out patches the frame
// counts and writes the index.
class WIN_avi_writer {
public:
    WIN_avi_writer(const std::string& path, int width, int height, int compressed, float frame_rate);
    // Frees the index and closes the file; writes no index (a writer that is
    // destroyed without close_out leaves an incomplete file).
    ~WIN_avi_writer();
    WIN_avi_writer(const WIN_avi_writer&) = delete;
    WIN_avi_writer& operator=(const WIN_avi_writer&) = delete;

    // Appends one frame; true when the file is now full (the frame is in it).
    bool add_frame(const void* bytes, uint32_t length);
    void close_out();

    std::string path;
    file_writer file;
    riff_atom_writer riff;
    std::unique_ptr<riff_atom_writer> movi;
    uint32_t total_frames_pos = 0;
    uint32_t length_pos = 0;
    uint32_t buffer_size_pos = 0;
    int width, height;
    int compressed;
    uint32_t max_frame_size = 0;
    std::vector<std::pair<uint32_t, uint32_t>> index;   // chunk position, frame length
    uint32_t movi_pos = 0;
};

// Microseconds per frame, rounded half away from zero: 50000 at 20 frames a
// second, 33367 at 29.97.
uint32_t WIN_avi_period(float frame_rate);

// Null with *error = errno when the file could not be created or its headers
// not written (a file it created is removed); *error is untouched on success.
WIN_avi_writer* WIN_avi_writer_create(const std::string& path, int width, int height, int compressed,
                                      int* error, float frame_rate);
// -1: the frame was written and the file is full; otherwise the writer's
// errno (0: all went well).
int WIN_avi_writer_add_frame(WIN_avi_writer* writer, const void* bytes, uint32_t length);
// Completes the file, closes it and frees the writer; the errno of the first
// failure, 0 for a complete file. A file that failed stays, incomplete, with
// the frames written before the failure.
int WIN_avi_writer_finish_and_destroy(WIN_avi_writer* writer);
