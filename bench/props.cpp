// The property editor's texture filter (each call lists the texture folder
// again, then keeps the image names holding every typed word) over a tree of
// 20,000 files, a quarter of them images, against find for the three
// extensions (any letter case) piped through grep -i once per word. Best of
// several rounds each, page cache warm, one core.
#include "lib/bench_time.h"

#include "gui_property_table_content.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const char* const k_image_ext[] = {"png", "PNG", "dds", "bmp"};
const char* const k_other_ext[] = {"txt", "obj", "dat"};

// 50 folders of 4 folders of 100 files; every fourth file an image.
int make_tree(const std::string& root)
{
    int images = 0;
    for (int a = 0, n = bench_pick(50, 1); a < n; ++a)
        for (int p = 0; p < 4; ++p) {
            const std::string folder = root + "area" + std::to_string(a) + "/part" + std::to_string(p) + "/";
            std::filesystem::create_directories(folder);
            for (int k = 0; k < 100; ++k) {
                const bool image = k % 4 == 0;
                images += image;
                const char* ext = image ? k_image_ext[(k / 4) % 4] : k_other_ext[k % 3];
                const std::string name = folder + "file" + std::to_string(k) + "." + ext;
                if (FILE* f = std::fopen(name.c_str(), "w")) std::fclose(f);
            }
        }
    return images;
}

int count_lines(const std::string& command)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    int n = 0;
    for (int c; (c = std::fgetc(p)) != EOF;) n += c == '\n';
    pclose(p);
    return n;
}

} // namespace

int main()
{
    char tmpl[] = "/tmp/bench_props_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string root = std::string(tmpl) + "/";
    const int images = make_tree(root);

    gui_property_table_content content;
    content.load_texture_names_from_dir(root);
    const std::string typed = "  part2   PNG ";
    std::vector<std::string> kept;
    const double ours = bench_best_of(5, [&] { gui_property_table_content::tex_filter_cb(typed, kept, &content); });

    const std::string command = "cd '" + root +
                                "' && find . -type f \\( -iname '*.bmp' -o -iname '*.png' -o -iname '*.dds' \\) "
                                "-printf '%P\\n' | grep -i part2 | grep -i png";
    int theirs_kept = 0;
    const double theirs = bench_best_of(5, [&] { theirs_kept = count_lines(command); });

    std::printf("texture filter, %d files (%d images), \"%s\": ours %.2f ms (%zu kept), find | grep -i %.2f ms "
                "(%d kept) ratio %.2f\n",
                20000, images, typed.c_str(), ours * 1e3, kept.size(), theirs * 1e3, theirs_kept, theirs / ours);
    bench_result_row("texture_filter_20000_vs_find_grep", ours, theirs);
    std::error_code ignored;   // a left-over folder in /tmp harms nothing
    std::filesystem::remove_all(root, ignored);
    return kept.size() == size_t(theirs_kept) ? 0 : 1;
}
