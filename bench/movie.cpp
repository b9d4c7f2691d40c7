// Movie frame compression against what a user would reach for: 200 captured
// 1280 x 720 frames (32-bit words as the capture reads them back) through
// the recorder's frame task (colour conversion and JPEG at quality 55 with
// the float DCT, one thread), against cjpeg -quality 55 -dct float run on
// the same frames written as PPM files, one process per frame as a user
// would run it. Also to $HALDEN_BENCH_RESULTS when set.
#include "lib/bench_time.h"
#include "async_avi_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int k_w = 1280, k_h = 720, k_quality = 55;
const int k_frames = bench_pick(200, 2);

// An interface-like frame: a vertical gradient, panels, a little grain and
// a block that moves from frame to frame. RGB, top row first.
std::vector<uint8_t> make_frame(int f)
{
    std::vector<uint8_t> rgb(size_t(k_w) * k_h * 3);
    uint32_t x = 2463534242u + uint32_t(f);
    for (int y = 0; y < k_h; ++y)
        for (int i = 0; i < k_w; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            uint8_t* p = &rgb[(size_t(y) * k_w + i) * 3];
            const bool panel = (i / 160) % 2 == 0 && (y / 90) % 3 == 1;
            const bool block = i >= 100 + 4 * f && i < 260 + 4 * f && y >= 300 && y < 420;
            p[0] = block ? 230 : uint8_t(panel ? 200 : 40 + y / 8 + (x & 3));
            p[1] = block ? 50 : uint8_t(panel ? 200 : 70 + y / 10 + ((x >> 2) & 3));
            p[2] = block ? 30 : uint8_t(panel ? 210 : 110 + y / 12);
        }
    return rgb;
}

// As glReadPixels with GL_BGRA / GL_UNSIGNED_INT_8_8_8_8 leaves it.
void to_capture_words(const std::vector<uint8_t>& rgb, unsigned char* words)
{
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        const uint32_t v = uint32_t(rgb[i * 3 + 2]) << 24 | uint32_t(rgb[i * 3 + 1]) << 16 |
                           uint32_t(rgb[i * 3]) << 8 | 255u;
        std::memcpy(words + i * 4, &v, 4);
    }
}

bool run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main()
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/halden_movie_bench_" + std::to_string(getpid()) + "/";
    mkdir(dir.c_str(), 0755);

    std::vector<std::vector<unsigned char>> words(k_frames);
    for (int f = 0; f < k_frames; ++f) {
        const std::vector<uint8_t> rgb = make_frame(f);
        words[f].resize(size_t(k_w) * k_h * 4);
        to_capture_words(rgb, words[f].data());
        const std::string ppm = dir + "f" + std::to_string(f) + ".ppm";
        FILE* file = std::fopen(ppm.c_str(), "wb");
        if (!file) {
            std::printf("movie: cannot write %s\n", ppm.c_str());
            return 1;
        }
        std::fprintf(file, "P6\n%d %d\n255\n", k_w, k_h);
        std::fwrite(rgb.data(), 1, rgb.size(), file);
        std::fclose(file);
    }

    video_compress_task task(k_w, k_h, k_quality);
    video_task_queue done;
    size_t ours_bytes = 0;
    bool ok = true;
    const double ours = bench_best_of(1, [&] {
        for (int f = 0; f < k_frames; ++f) {
            std::memcpy(task.get_input_memory(), words[f].data(), words[f].size());
            task.frame_index = f;
            task.done_queue = &done;
            task.do_it(1);
            video_compress_task* back = nullptr;
            done.read(back, 0);
            ok = ok && task.get_output_size() > 0;
            ours_bytes += size_t(std::max<int64_t>(0, task.get_output_size()));
        }
    });

    size_t theirs_bytes = 0;
    const double theirs = bench_best_of(1, [&] {
        for (int f = 0; f < k_frames; ++f) {
            const std::string in = dir + "f" + std::to_string(f) + ".ppm", out = dir + "f.jpg";
            ok = ok && run({"cjpeg", "-quality", "55", "-dct", "float", "-outfile", out, in});
            struct stat st {};
            if (stat(out.c_str(), &st) == 0) theirs_bytes += size_t(st.st_size);
        }
    });
    for (int f = 0; f < k_frames; ++f) unlink((dir + "f" + std::to_string(f) + ".ppm").c_str());
    unlink((dir + "f.jpg").c_str());
    rmdir(dir.c_str());
    if (!ok) {
        std::printf("movie: a compression failed (is cjpeg installed?)\n");
        return 1;
    }
    std::printf("movie frames %d x %dx%d: frame task %.0f ms (%.1f MB), cjpeg per frame %.0f ms (%.1f MB) "
                "ratio %.3f\n",
                k_frames, k_w, k_h, ours * 1e3, double(ours_bytes) / 1e6, theirs * 1e3, double(theirs_bytes) / 1e6,
                theirs / ours);
    if (const char* results = std::getenv("HALDEN_BENCH_RESULTS"); results && *results)
        if (FILE* r = std::fopen(results, "a")) {
            std::fprintf(r, "movie_jpeg_200x720p\t%.3f\t%.3f\t%.3f\t-\n", ours, theirs, theirs / ours);
            std::fclose(r);
        }
    return 0;
}
