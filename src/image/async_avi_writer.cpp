// async_avi_writer: frame buffers, the colour conversion, the writer thread
// and the output names.
// [SECTION] frame buffers
// [SECTION] the writer
// [SECTION] the writer thread
// [SECTION] output names
#include "async_avi_writer.h"

#include "FILE_fd.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "THREAD_layer.h"
#include "UTL_log.h"
#include "UTL_memory.h"
#include "WIN_avi_writer.h"

#include <cerrno>
#include <cstdlib>

namespace {

qtim_alloc_t s_alloc = nullptr;

// The trailing slash is needed: gimme_png_mov_paths_from appends "_1.avi" and the like directly.
constexpr const char* k_output_folder = "Corvane/Output/";

} // namespace

void qtim_set_alloc(qtim_alloc_t alloc)
{
    s_alloc = alloc;
}

void* qtim_alloc(unsigned long size)
{
    return s_alloc ? s_alloc(size) : malloc_can_fail(size);
}

// ---------------------------------------------------------------------------
// [SECTION] frame buffers

video_compress_task::video_compress_task(int width, int height, int quality)
    : compressor(std::make_unique<WIN_avi_compressor>(width, height, quality, 1)),
      input_bytes(size_t(width) * size_t(height) * 4), ycc_bytes(size_t(width) * size_t(height) * 3)
{
    // malloc's blocks are 16-byte aligned on this platform
    input_buffer = static_cast<unsigned char*>(qtim_alloc(input_bytes));
    ycc_buffer = static_cast<unsigned char*>(qtim_alloc(ycc_bytes + 2));
    output_buffer = static_cast<unsigned char*>(qtim_alloc(ycc_bytes));
    // All or nothing: free accepts null, so a partial failure releases whatever was obtained, and
    // a caller need only test get_input_memory to know that all three buffers exist.
    if (!input_buffer || !ycc_buffer || !output_buffer) {
        std::free(input_buffer);
        std::free(ycc_buffer);
        std::free(output_buffer);
        input_buffer = ycc_buffer = output_buffer = nullptr;
    }
}

video_compress_task::~video_compress_task()
{
    std::free(input_buffer);
    std::free(ycc_buffer);
    std::free(output_buffer);
}

// The Y weights add up to 256 and each chroma row adds up to 1, so no clamping is needed. White
// gives 255, 128, 128; pure blue gives Cb (128 * 255 >> 8) + 128 = 255; pure yellow gives (-127 *
// 255 >> 8) + 128 = 1, the lowest chroma value possible.
void video_bgra_words_to_ycc(const unsigned char* words, int count, unsigned char* ycc)
{
    for (int i = 0; i < count; ++i) {
        uint32_t v;
        __builtin_memcpy(&v, words + size_t(i) * 4, 4);
        const int r = int((v >> 8) & 255), g = int((v >> 16) & 255), b = int(v >> 24);
        // >> on a negative int rounds down (arithmetic shift), as the weights expect
        ycc[0] = uint8_t((77 * r + 150 * g + 29 * b) >> 8);
        ycc[1] = uint8_t(((128 * b - 43 * r - 84 * g) >> 8) + 128);
        ycc[2] = uint8_t(((128 * r - 107 * g - 20 * b) >> 8) + 128);
        ycc += 3;
    }
}

int video_compress_task::do_it(int)
{
    video_bgra_words_to_ycc(input_buffer, int(input_bytes / 4), ycc_buffer);
    output_bytes = compressor->compress(ycc_buffer, output_buffer);
    // Set before posting: once the task is in done_queue the writer thread may clear and recycle
    // it, and a later store would mark a free buffer as compressed. A failed compression is posted
    // too, since the thread waits for its frame number.
    state = 2;
    done_queue->write(this);
    return 0;
}

void video_compress_task::compress_async(int frame, video_task_queue* queue)
{
    // All three fields must be in place before queue_task, because a worker may run do_it at once.
    state = 1;
    frame_index = frame;
    done_queue = queue;
    if (g_threadpool && g_threadpool->get_num_threads() > 0)
        g_threadpool->queue_task(this, 0);
    else
        do_it(-1);   // queued, it would never run: nobody takes from a pool without workers
}

// ---------------------------------------------------------------------------
// [SECTION] the writer

video_compress_task* video_task_marker()
{
    // Must differ from null, which count_entry ignores, and from every real buffer. It is only
    // counted, never dereferenced.
    return reinterpret_cast<video_compress_task*>(~uintptr_t(0));
}

async_avi_writer::async_avi_writer(const std::string& n, int w, int h, double rate, int quality,
                                   int buffer_count)
    : name(n), width(w), height(h), frame_rate(rate)
{
    for (int i = 0; i < buffer_count; ++i) {
        tasks.push_back(std::make_unique<video_compress_task>(w, h, quality));
        free_queue.write(tasks.back().get());
    }
    // Started last: the thread reads the sizes, the rate and the number of tasks as soon as it
    // runs, so the task list must be complete and stay unchanged.
    UTL_thread_create(compress_thread, this, &thread, &thread_id_a, &thread_id_b);
}

async_avi_writer::~async_avi_writer()
{
    // the thread waits for frames until told to finish: a writer dropped
    // without stopping would never be joined
    if (shutdown_count != int(tasks.size()) + 1) block_for_shutdown();
    // The marker has been counted by now, so the thread has left its loop and uses no buffer. The
    // join then keeps the queues alive until its last write has returned.
    tasks.clear();
    UTL_thread_join(&thread, &thread_id_a);
}

video_compress_task* async_avi_writer::get_next_empty_buffer(int timeout_ms)
{
    video_compress_task* task = nullptr;
    if (!free_queue.read(task, timeout_ms)) return nullptr;
    return task;
}

void async_avi_writer::send_frame(video_compress_task* task)
{
    // Only frames sent get a number. Dropped captures leave no gap, which the writer thread would
    // otherwise wait on forever.
    task->compress_async(next_frame, &done_queue);
    ++next_frame;
}

void async_avi_writer::return_unused(video_compress_task* task)
{
    task->clear();
    free_queue.write(task);
    ++dropped_frames;
}

// With 4 buffers, the fourth entry posts the null that ends the thread's loop, and the fifth, the
// thread's marker, returns true. Captures must have stopped, or a buffer taken from free_queue
// would be missing from the count.
bool async_avi_writer::count_entry(video_compress_task* entry)
{
    if (!entry) return false;
    ++shutdown_count;
    // every buffer is back, so every frame handed over has been written
    if (shutdown_count == int(tasks.size())) done_queue.write(nullptr);
    return shutdown_count == int(tasks.size()) + 1;
}

bool async_avi_writer::did_complete_shutdown()
{
    // Takes at most one entry per call, so 4 buffers need at least five calls.
    video_compress_task* entry = nullptr;
    if (!free_queue.read(entry, 0)) return false;
    return count_entry(entry);
}

void async_avi_writer::block_for_shutdown()
{
    // Only a shutdown not yet started is reset; entries already counted by did_complete_shutdown
    // are gone from the queue and must stay counted.
    if (shutdown_count < 0) shutdown_count = 0;
    while (shutdown_count < int(tasks.size()) + 1) {
        video_compress_task* entry = nullptr;
        if (free_queue.read(entry, -1)) count_entry(entry);
    }
}

void async_avi_writer::set_error(err_code_t e)
{
    uint32_t none = 0;
    // The exchange succeeds only while the value is 0, so later errors are neither stored nor
    // logged.
    if (first_error.compare_exchange_strong(none, uint32_t(e)))
        halden_log_write(halden_log_warn, "MOV", "Movie writer failed: %s", error_str(e).c_str());
}

// ---------------------------------------------------------------------------
// [SECTION] the writer thread

namespace {

// Opens the next free ".avi" name, moving on when a name was taken between
// the test and the creation. Null after setting the writer's error.
WIN_avi_writer* open_next_file(async_avi_writer& w, err_code_t& error)
{
    const err_code_t folder = qtim_make_output_folder();
    if (folder) {
        error = folder;
        return nullptr;
    }
    for (int n = 1;;) {
        std::string path;
        // The search resumes from n: if "_3.avi" is taken before it can be created, EEXIST moves
        // on to 4. Any other error ends the loop.
        n = gimme_png_mov_paths_from(".avi", n, path);
        set_path_to_full(path);
        int e = 0;
        WIN_avi_writer* file = WIN_avi_writer_create(path, w.width, w.height, 1, &e, float(w.frame_rate));
        if (file) {
            halden_log_write(halden_log_info, "MOV", "Recording movie to %s", path.c_str());
            return file;
        }
        if (e != EEXIST) {
            error = FILE_errno_code(e);
            return nullptr;
        }
        ++n;
    }
}

} // namespace

void* compress_thread(void* arg)
{
    auto& w = *static_cast<async_avi_writer*>(arg);
    err_code_t e = err_ok;
    WIN_avi_writer* file = open_next_file(w, e);
    // Without a file the loop still runs, so buffers keep returning and a shutdown can finish.
    if (!file) w.set_error(e);

    // One slot per buffer is enough, as a buffer is in only one place at a time.
    std::vector<video_compress_task*> pending(w.tasks.size(), nullptr);
    int next = 0;
    for (;;) {
        video_compress_task* task = nullptr;
        if (!w.done_queue.read(task, -1) || !task) break;
        for (auto& slot : pending)
            if (!slot) {
                slot = task;
                break;
            }
        // write every frame that is now next in line
        for (bool found = true; found;) {
            found = false;
            for (auto& slot : pending) {
                if (!slot || slot->frame_index != next) continue;
                video_compress_task* t = slot;
                slot = nullptr;
                found = true;
                // The failed frame is left out of the file, but its number is still passed below
                // so that later frames can follow.
                if (t->output_bytes < 0) {
                    w.set_error(make_own_err(own_movie_frame_failed));
                } else if (file) {
                    const int r = WIN_avi_writer_add_frame(file, t->output_buffer, uint32_t(t->output_bytes));
                    if (r > 0) {
                        w.set_error(FILE_errno_code(r));
                        (void)WIN_avi_writer_finish_and_destroy(file);   // keeps the frames written so far
                        file = nullptr;
                    } else if (r == -1) {   // full: this frame is in it, the next starts a new file
                        const int f = WIN_avi_writer_finish_and_destroy(file);
                        file = nullptr;
                        if (f) {
                            w.set_error(FILE_errno_code(f));
                        } else {
                            file = open_next_file(w, e);
                            if (!file) w.set_error(e);
                        }
                    }
                }
                // Cleared before it is queued, because the main thread may take the buffer
                // immediately.
                t->clear();
                w.free_queue.write(t);
                ++next;
                break;
            }
        }
    }
    // The last file is completed before the marker goes out, so a finished shutdown means the file
    // is closed.
    if (file) {
        const int f = WIN_avi_writer_finish_and_destroy(file);
        if (f) w.set_error(FILE_errno_code(f));
    }
    w.free_queue.write(video_task_marker());
    return nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] output names

int gimme_png_mov_paths_from(const std::string& extension, int first, std::string& path)
{
    // Fills gaps: with "_1" and "_3" present it picks 2. A first below 1 counts as 1.
    for (int n = first < 1 ? 1 : first;; ++n) {
        path = std::string(k_output_folder) + "_" + std::to_string(n) + extension;
        if (!file_exists(path)) return n;
    }
}

void gimme_png_mov_paths(const std::string& extension, std::string& path)
{
    (void)gimme_png_mov_paths_from(extension, 1, path);
}

err_code_t qtim_make_output_folder()
{
    // The parent comes first, since the inner folder needs it. EEXIST is accepted here, but a
    // plain file could cause it too, hence the final dir_exists test.
    for (const char* folder : {"Corvane/", k_output_folder}) {
        const err_code_t e = make_folder(folder);
        if (e && e != FILE_errno_code(EEXIST)) return e;
    }
    return dir_exists(k_output_folder) ? err_ok : FILE_errno_code(ENOTDIR);
}
