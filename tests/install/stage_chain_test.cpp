// The four stages chained through real queues: a sample release served by the
// loopback mirror is downloaded, unpacked, checked and written, and the
// installed tree is compared with the source tree.
#include "FILE_compress.h"
#include "UTL_installer.h"
#include "ins_decompressor.h"
#include "ins_dvd_reader.h"
#include "ins_hd_writer.h"
#include "ins_url_reader.h"
#include "mirror_fixture.h"
#include "stage_test_util.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <filesystem>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/time.h>

using namespace halden_test;
using namespace stage_test;

namespace {

// One request per download: a packed folder brings all its slots at once.
std::map<std::string, std::vector<int>> downloads_of(const sim_info_struct& info)
{
    std::map<std::string, std::vector<int>> by_name;
    for (size_t slot = 0; slot < info.histories.size(); ++slot) {
        const file_version_struct& v = info.histories[slot].newest();
        std::string name = v.path;
        // A file packed with its folder is fetched as the folder's archive:
        // Resources/shaders/a.glsl with 0xC0 gives Resources/shaders.zip, so its siblings land
        // under the same key. Other nonzero packaging gives the file its own archive, as in
        // README.txt.zip, and zero keeps the plain path.
        if (v.packaging == 0xC0) name = v.path.str().substr(0, v.path.view().rfind('/')) + ".zip";
        else if (v.packaging != 0) name += ".zip";
        by_name[name].push_back(int(slot));
    }
    return by_name;
}

// Puts the parent folder of each listed file in place before the stages write. The root must end
// in a slash, since the relative path is simply appended; a file at the top level needs nothing.
void make_folders(const std::string& root, const sim_info_struct& info)
{
    for (const auto& h : info.histories) {
        const std::string& p = h.newest().path;
        if (p.find('/') != std::string::npos)
            std::filesystem::create_directories(root + p.substr(0, p.rfind('/')));
    }
}

// Everything a regular file or link of the source tree carries over.
std::string what_installed(const std::string& root, const std::string& rel, bool raw)
{
    struct stat st {};
    if (lstat((root + rel).c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) {
        // readlink writes no terminator; the zeroed buffer and the size less one keep the text
        // ended, and a target beyond 511 bytes is cut.
        char buf[512] = {};
        (void)!readlink((root + rel).c_str(), buf, sizeof buf - 1);
        return std::string("link to ") + buf;
    }
    std::string facts = md5_of(read_file(root + rel));
    // A raw download is the bare file without an archive entry, so its contents alone are
    // compared; for packed ones the permission bits and the modification time in whole seconds
    // count too.
    if (!raw)
        facts += " mode " + std::to_string(st.st_mode & 07777) + " time " +
                 std::to_string(st.st_mtime);
    return facts;
}

// Owns the temporary tree and the queues that join the stages. Each test starts its stages as
// locals on these queues, so they are destroyed before the queues are. The manifest and the target
// folder are globals shared with the stages: SetUp fills them before any stage starts, and
// TearDown empties them after the stages are gone.
class StageChain : public testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_ALL); }

    void SetUp() override
    {
        make_sample_release({"--generate", tmp / "src", "--seed", "3", "--files", "60", "--out",
                             tmp / "srv", "--disc", tmp / "disc"});
        ASSERT_EQ(err_ok,
                  zip_to_file(tmp / "srv/10.50r1/directory.txt.zip", tmp.path(), nullptr, 0));
        ASSERT_EQ(0, UTL_read_directory(tmp / "directory.txt", sim_info, ins_data_src_mirrors));
        ASSERT_LT(20u, sim_info.histories.size());
        std::filesystem::create_directories(tmp / "install");
        dest_dir_path = tmp / "install/";
        make_folders(dest_dir_path, sim_info);
    }

    // Feeds every download, collects one result per request and asks again
    // for the failed ones (at most rounds times); returns the failures seen.
    using make_request = std::function<ins_req_file*(const std::string&, const std::vector<int>&)>;
    std::vector<ins_err> run(const make_request& request, int rounds)
    {
        std::vector<ins_err> failures;
        std::map<std::string, std::vector<int>> todo = downloads_of(sim_info);
        // A result brings its slots, but asking again takes the download's name; any slot of the
        // download leads back to it.
        std::map<int, std::string> name_of_slot;
        for (auto& [name, slots] : todo)
            for (int s : slots) name_of_slot[s] = name;
        for (int round = 0; round < rounds && !todo.empty(); ++round) {
            // The whole round is queued before the first result is read, which works because the
            // request queue takes 400 and each download is one entry.
            for (auto& [name, slots] : todo)
                EXPECT_TRUE(requests.write(request(name, slots), 60000));
            std::map<std::string, std::vector<int>> again;
            for (size_t i = 0; i < todo.size(); ++i) {
                // Answers are counted, not matched by name, as they may arrive in another order
                // than the requests. After a minute without one the run gives up at once instead
                // of waiting that long for each remaining request.
                auto result = take(results);
                if (!result) {
                    ADD_FAILURE() << "a request was never answered";
                    return failures;
                }
                bool bad = result->err.code != err_ok;
                if (bad) failures.push_back(result->err);
                for (auto& f : result->files) {
                    if (f.err.code == err_ok) continue;
                    // One failure per result: an error of the whole request hides those of its
                    // files, and of several bad files just the first is recorded. A folder with
                    // two bad files therefore adds 1 to the list, not 2.
                    if (!bad) failures.push_back(f.err);
                    bad = true;
                }
                if (bad && !result->slots.empty())
                    again[name_of_slot[result->slots.front()]] = result->slots;
            }
            todo.swap(again);
        }
        EXPECT_TRUE(todo.empty()) << todo.size() << " downloads never succeeded";
        return failures;
    }

    void expect_tree_installed(std::string source = "")
    {
        if (source.empty()) source = tmp / "src/";
        for (const auto& h : sim_info.histories) {
            const file_version_struct& v = h.newest();
            SCOPED_TRACE(v.path);
            EXPECT_EQ(what_installed(source, v.path, v.packaging == 0),
                      what_installed(dest_dir_path, v.path, v.packaging == 0));
            // The disk alone is not enough: the record in sim_info must also mark the file as
            // current and hold the wanted checksum as the installed one.
            EXPECT_EQ(1, v.up_to_date);
            EXPECT_EQ(v.wanted_md5, v.installed_md5);
        }
    }

    void TearDown() override
    {
        sim_info.clear();
        dest_dir_path.clear();
    }

    temp_dir tmp;
    UTL_atomic_fifo<ins_req_file*> requests{400};
    UTL_atomic_fifo<ins_encoded_file*> blobs{400};
    UTL_atomic_fifo<ins_decoded_file*> decoded{32};
    UTL_atomic_fifo<ins_file_result*> results{32};
};

ins_req_file* new_request(const std::string& path, const std::vector<int>& slots)
{
    auto* r = new ins_req_file;
    r->path = path;
    r->slots = slots;
    return r;
}

} // namespace

TEST_F(StageChain, TwoMirrorsOneRefusingOneFlippingAByteInstallTheWholeRelease)
{
    mirror_server mirror(tmp / "srv");
    ASSERT_TRUE(mirror.running());
    // one bad answer, then the right file: the retry mends it
    ASSERT_TRUE(mirror.set_rule("/10.50r1/README.txt.zip", R"({"flip": 40, "times": 1})"));
    const std::string release = "10.50r1/";

    // Both readers draw from one request queue, so chance decides which downloads meet the
    // refusing address; those come back as failures and are sent again in the next round.
    auto good = UTL_start_stage<ins_url_reader>(&requests, &blobs, mirror.base_url() + release);
    auto refusing = UTL_start_stage<ins_url_reader>(&requests, &blobs, refused_base() + release);
    auto unzip = UTL_start_stage<ins_decompressor>(&blobs, &decoded);
    auto writer = UTL_start_stage<ins_hd_writer>(&decoded, &results);

    std::vector<ins_err> failures = run(new_request, 5);
    bool flipped = false;
    for (const ins_err& e : failures) {
        SCOPED_TRACE(e.path);
        flipped |= e.path.rfind("README.txt-", 0) == 0 ||
                   e.path.find("README.txt.zip") != std::string::npos;
        // 0x10000007 is the refused connection; the other two conditions leave room for the
        // damaged archive being noticed at different steps.
        EXPECT_TRUE(e.code == err_code_t(0x10000007) || err_domain_of(e.code) == 5 ||
                    e.code == err_code_t(0x70004E30))
            << error_str(e.code);
    }
    EXPECT_TRUE(flipped) << "the flipped download was caught";
    EXPECT_LE(1, refusing->error_count());
    EXPECT_EQ(0, good->error_count());
    expect_tree_installed();

    // Both readers are told to stop before either is destroyed. The stages then go in the
    // direction of the data, so each still has its successor while it ends.
    good->send_halt();
    refusing->send_halt();
    good.reset();
    refusing.reset();
    unzip.reset();
    writer.reset();
}

TEST_F(StageChain, FromADisc)
{
    auto reader = UTL_start_stage<ins_dvd_reader>(&requests, &blobs);
    auto unzip = UTL_start_stage<ins_decompressor>(&blobs, &decoded);
    auto writer = UTL_start_stage<ins_hd_writer>(&decoded, &results);
    // This reader is started without a base address, so each request carries the full path on the
    // disc.
    const std::string disc = tmp / "disc/10.50r1/";
    auto from_disc = [&](const std::string& name, const std::vector<int>& slots) {
        return new_request(disc + name, slots);
    };
    std::vector<ins_err> failures = run(from_disc, 1);
    for (const ins_err& e : failures) ADD_FAILURE() << e.path << ": " << error_str(e.code);
    expect_tree_installed();
}

TEST_F(StageChain, LargeFilesGoThroughPartFilesAndOnlyCheckedOnesStay)
{
    // Above the streaming size: an incompressible packed file (the download
    // and the entry on disk), a compressible one (the entry on disk) and a raw
    // one (the download is the file), whose first answer is damaged.
    sim_info.clear();
    const std::string src = tmp / "large/src/";
    std::filesystem::create_directories(src + "Resources");
    std::mt19937 random(5);
    // The raw file drops the first 1000 bytes of the noise and so keeps the threshold plus 122457,
    // still above it, with contents that differ from noise.dat.
    const size_t size = size_t(ins_stream_threshold) + 123457;
    std::string noise(size, '\0');
    for (char& c : noise) c = char(random());
    write_file(src + "Resources/noise.dat", noise);
    write_file(src + "Resources/raw noise.dat", noise.substr(1000));
    write_file(src + "Resources/zeros.dat", std::string(size, '\0'));
    write_file(src + "Resources/small.txt", "small");
    for (const char* name : {"noise.dat", "raw noise.dat", "zeros.dat", "small.txt"}) {
        const timeval even[2] = {{1600000000, 0}, {1600000000, 0}}; // zip times have 2 s steps
        ASSERT_EQ(0, utimes((src + "Resources/" + name).c_str(), even));
    }
    make_sample_release({"--source", src, "--raw", "Resources/raw*", "--out", tmp / "large/srv"});
    ASSERT_EQ(err_ok, zip_to_file(tmp / "large/srv/10.50r1/directory.txt.zip", tmp / "large", nullptr, 0));
    ASSERT_EQ(0, UTL_read_directory(tmp / "large/directory.txt", sim_info, ins_data_src_mirrors));
    dest_dir_path = tmp / "large/install/";
    make_folders(dest_dir_path, sim_info);

    mirror_server mirror(tmp / "large/srv");
    ASSERT_TRUE(mirror.running());
    ASSERT_TRUE(mirror.set_rule("/10.50r1/Resources/raw noise.dat", R"({"flip": 4000, "times": 1})"));
    auto reader = UTL_start_stage<ins_url_reader>(&requests, &blobs, mirror.base_url() + "10.50r1/");
    auto unzip = UTL_start_stage<ins_decompressor>(&blobs, &decoded);
    auto writer = UTL_start_stage<ins_hd_writer>(&decoded, &results);
    std::vector<ins_err> failures = run(new_request, 3);
    // Exactly one: the damaged first answer of the raw file. No archive surrounds it, so the
    // checksum from the manifest is what gives it away.
    ASSERT_EQ(1u, failures.size());
    EXPECT_EQ(ins_err_bad_checksum, failures[0].code) << failures[0].path;
    expect_tree_installed(src);
    // Covers the part file of the damaged answer as well as those of the good downloads, which
    // must have ended under their final names.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dest_dir_path))
        EXPECT_FALSE(ins_is_part_file_name(entry.path().filename().string(), nullptr)) << entry.path();
    reader->send_halt();
}
