// async_avi_writer: the background half of a movie recording. A fixed set of
// frame buffers (video_compress_task) cycles between the capture on the main
// thread, the worker pool that converts a frame to Y, Cb, Cr and compresses
// it to JPEG, and the writer's own thread, which writes the frames strictly
// in frame order into MJPEG AVI files under "Corvane/Output/", starting the
// next file before one reaches 2 GiB.
//   free_queue: buffers ready for a capture; at its end the thread posts a
//               marker whose bits are all set
//   done_queue: compressed buffers for the thread; null tells it to finish
// With no pool workers (no threaded GL) a frame is compressed at once on the
// thread that hands it over, so every frame comes back and stopping ends.
// Errors of the thread are kept only as first_error (the first one wins);
// the main thread reads it each frame.
// [SECTION] frame buffers
// [SECTION] the writer
// [SECTION] output names
#pragma once
#include "FILE_errors.h"
#include "UTL_thread.h"
#include "UTL_threadpool.h"
#include "WIN_avi_compressor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class video_compress_task;
typedef UTL_message_queue<video_compress_task*> video_task_queue;

// Tests: where frame and screenshot buffers come from (null: malloc_can_fail).
typedef void* (*qtim_alloc_t)(unsigned long size);
void qtim_set_alloc(qtim_alloc_t alloc);
void* qtim_alloc(unsigned long size);

// ---------------------------------------------------------------------------
// [SECTION] frame buffers
class video_compress_task : public UTL_pool_task {
public:
    // A buffer that cannot be allocated leaves all three null.
    video_compress_task(int width, int height, int quality);
    ~video_compress_task() override;
    video_compress_task(const video_compress_task&) = delete;
    video_compress_task& operator=(const video_compress_task&) = delete;

    // Converts and compresses, then posts itself to done_queue; 0: the pool
    // must not delete it.
    int do_it(int worker) override;
    const char* get_debug_name() override { return "Video Compression"; }

    // Hands the frame to the pool (or compresses it at once when the pool has
    // no workers).
    void compress_async(int frame, video_task_queue* queue);

    unsigned char* get_input_memory() { return input_buffer; }
    size_t get_input_size() const { return input_bytes; }
    unsigned char* get_output_memory() { return output_buffer; }
    int64_t get_output_size() const { return output_bytes; }
    int get_frame_number() const { return frame_index; }
    void clear() { state = 0; }

    std::unique_ptr<WIN_avi_compressor> compressor;
    unsigned char* input_buffer = nullptr;    // width x height 32-bit words, blue in the top byte
    unsigned char* ycc_buffer = nullptr;      // width x height x 3 + 2
    unsigned char* output_buffer = nullptr;   // width x height x 3: the JPEG data
    size_t input_bytes;
    size_t ycc_bytes;
    int64_t output_bytes = -1;   // -1 also after a failed compression
    int frame_index = 0;
    video_task_queue* done_queue = nullptr;
    std::atomic<int> state{0};   // 0 free, 1 with the pool, 2 compressed
};

// One captured frame (words as GL_BGRA / GL_UNSIGNED_INT_8_8_8_8 reads them:
// blue in bits 24-31, green 16-23, red 8-15) as Y, Cb, Cr byte triples, with
// 8-bit fixed-point weights.
void video_bgra_words_to_ycc(const unsigned char* words, int count, unsigned char* ycc);

// ---------------------------------------------------------------------------
// [SECTION] the writer
class async_avi_writer {
public:
    // N buffers of width x height, JPEG quality 10..100; starts the thread.
    async_avi_writer(const std::string& name, int width, int height, double frame_rate, int quality,
                     int buffer_count);
    // Completes the shutdown if nobody did, destroys the buffers and joins
    // the thread.
    ~async_avi_writer();
    async_avi_writer(const async_avi_writer&) = delete;
    async_avi_writer& operator=(const async_avi_writer&) = delete;

    // Null when none came within timeout_ms (0: no wait, -1: no limit).
    video_compress_task* get_next_empty_buffer(int timeout_ms);
    void send_frame(video_compress_task* task);
    // Main thread: a buffer that was taken but not captured into goes back.
    void return_unused(video_compress_task* task);

    void async_start_shutdown() { shutdown_count = 0; }
    // One entry, without waiting; true once every buffer and the thread's
    // marker are back.
    bool did_complete_shutdown();
    // The same, waiting until the end.
    void block_for_shutdown();

    std::string name;
    int width, height;
    double frame_rate;
    std::vector<std::unique_ptr<video_compress_task>> tasks;
    video_task_queue done_queue;
    video_task_queue free_queue;
    int next_frame = 0;
    int shutdown_count = -1;
    int dropped_frames = 0;   // main thread: due captures that found no usable buffer
    std::atomic<uint32_t> first_error{0};
    unsigned long thread = 0, thread_id_a = 0, thread_id_b = 0;

private:
    bool count_entry(video_compress_task* entry);
    void set_error(err_code_t e);
    friend void* compress_thread(void* writer);
};

// The writer thread's body.
void* compress_thread(void* writer);

// The marker the thread posts last to free_queue.
video_compress_task* video_task_marker();

// ---------------------------------------------------------------------------
// [SECTION] output names
// "Corvane/Output/_<n><extension>" for the first n from 1 for which no file
// exists; relative to the installation folder. Nothing is reserved.
void gimme_png_mov_paths(const std::string& extension, std::string& path);
// The same from n = first on; returns the n it chose.
int gimme_png_mov_paths_from(const std::string& extension, int first, std::string& path);
// Creates "Corvane/Output/" (and "Corvane/") when missing; the folder's error.
err_code_t qtim_make_output_folder();
