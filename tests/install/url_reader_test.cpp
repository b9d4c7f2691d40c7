/*
 * Runs one download stage against a loopback mirror, or a port that refuses, and checks what comes
 * out for each request: the body or an error, the slots, and the effect on the stage's error count
 * and time-outs. Requests go in through one queue and blobs come back through another, while the
 * mirror's rules and request counts steer and confirm what was fetched. Clocks passed in with the
 * timing let tests reach long limits quickly. The stage works alongside the test body, so a test
 * waits for a blob or polls a condition before it relies on the stage's progress.
 */
#include "ins_url_reader.h"
#include "UTL_peer_limits.h"

#include "mirror_fixture.h"
#include "stage_test_util.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <curl/curl.h>
#include <thread>

using halden_test::mirror_server;
using halden_test::temp_dir;
using halden_test::write_file;
using halden_test::eventually;
using namespace stage_test;

namespace {

using namespace std::chrono_literals;

// Expected for a transfer that was running, one still waiting for budget, and a request sent after
// the cancel.
const err_code_t k_cancelled = err_code_t(0x4000007D);

// Time-outs in milliseconds instead of seconds, on an application clock the
// test moves by hand.
struct fast_timing {
    // Shared, because the stage keeps its clock until TearDown, when the test's own fast_timing is
    // already gone; the closure made in get holds its own reference to the value.
    std::shared_ptr<std::atomic<float>> now = std::make_shared<std::atomic<float>>(1000.0f);
    // The first time-out is 10 ms and each further one 60 ms longer. Time-outs still run out while
    // the test leaves the clock alone, so they must be short; the clock serves for the computed
    // retry time and for the age of the last error.
    ins_url_timing get(float first = 0.010f, float step = 0.060f) const
    {
        ins_url_timing t;
        t.first_time_out = first;
        t.time_out_step = step;
        auto clock = now;
        t.app_clock = [clock] { return clock->load(); };
        return t;
    }
};

// One mirror for the suite (starting one takes a while); rules and counts
// are cleared for every test.
class UrlReader : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        curl_global_init(CURL_GLOBAL_ALL);
        root = new temp_dir;
        write_file(*root / "a b.txt", "spaced name");
        write_file(*root / "plain.zip", std::string(3000, 'z'));
        write_file(*root / "cut.zip", std::string(3000, 'c'));
        write_file(*root / "slow.zip", std::string(10000, 's'));
        write_file(*root / "500k.bin", std::string(500000, 'x'));
        write_file(*root / "100k.bin", std::string(100000, 'y'));
        mirror = new mirror_server(root->path());
    }
    static void TearDownTestSuite()
    {
        // The mirror serves from the folder, so it goes first.
        delete mirror;
        delete root;
        mirror = nullptr;
        root = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(mirror->running());
        ASSERT_TRUE(mirror->clear_rules());
        ASSERT_TRUE(mirror->reset_stats());
    }

    void start(const std::string& base, ins_url_timing timing = {}, ins_blob_budget* budget = nullptr)
    {
        stage = UTL_start_stage<ins_url_reader>(&in, &out, base, std::move(timing), budget);
    }
    void send(const std::string& path, std::vector<int> slots = {1})
    {
        auto* r = new ins_req_file;
        r->path = path;
        r->slots = std::move(slots);
        // ASSERT leaves just this helper: after a failed write, fetch still goes on to wait for a
        // blob and returns null when none comes.
        ASSERT_TRUE(in.write(r, 60000));
    }
    std::unique_ptr<ins_encoded_file> fetch(const std::string& path, std::vector<int> slots = {1})
    {
        send(path, std::move(slots));
        return take(out);
    }
    void TearDown() override
    {
        // The stage must be gone before the queue is drained, or it could add a blob after the
        // last read. Blobs that a test did not take have no other owner and are deleted here.
        stage.reset();
        ins_encoded_file* left = nullptr;
        while (out.read(left, 0)) delete left;
    }

    UTL_atomic_fifo<ins_req_file*> in{400};
    UTL_atomic_fifo<ins_encoded_file*> out{400};
    UTL_fifo_stage<ins_url_reader> stage;
    static temp_dir* root;
    static mirror_server* mirror;
};

temp_dir* UrlReader::root = nullptr;
mirror_server* UrlReader::mirror = nullptr;

} // namespace

TEST_F(UrlReader, AnswersOfTheMirror)
{
    ASSERT_TRUE(mirror->set_rule("/moved.zip", R"({"redirect": "/plain.zip"})"));
    ASSERT_TRUE(mirror->set_rule("/local.zip", R"({"redirect": "file:///etc/passwd"})"));
    ASSERT_TRUE(mirror->set_rule("/cut.zip", R"({"truncate": 100})"));
    fast_timing clock;
    start(mirror->base_url(), clock.get());

    struct row {
        const char* name;
        std::string path;
        err_code_t code;
        std::string data;
        bool time_out; // a network failure, or the peer breaking the protocol
    } rows[] = {
        {"relative path below the base", "plain.zip", err_ok, std::string(3000, 'z'), false},
        {"blank sent as %20", "a b.txt", err_ok, "spaced name", false},
        {"full URL without the base", mirror->base_url() + "a b.txt", err_ok, "spaced name", false},
        {"full URL in capitals", "HTTP://127.0.0.1:" + std::to_string(mirror->port()) + "/a b.txt",
         err_ok, "spaced name", false},
        {"redirect followed", "moved.zip", err_ok, std::string(3000, 'z'), false},
        {"404 is no network failure", "missing.zip", err_code_t(0x20000194), "", false},
        {"redirect to a local file refused", "local.zip", err_code_t(0x10000001), "", true},
        {"truncated body", "cut.zip", err_code_t(0x10000012), "", true},
    };
    // Counts the rows marked as time-outs so far, to be matched by the stage after each row: the
    // 404 leaves it at 0, the refused redirect makes it 1 and the truncated body 2.
    int failures = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        auto blob = fetch(r.path, {7, 8});
        ASSERT_TRUE(blob);
        EXPECT_EQ(r.code, blob->err.code) << error_str(blob->err.code);
        EXPECT_EQ(r.data, std::string(blob->data.begin(), blob->data.end()));
        EXPECT_EQ((std::vector<int>{7, 8}), blob->slots);
        // Builds the address the stage should report: a path that starts with http in either case
        // stands alone, any other is put after the base, and blanks become %20, so a b.txt ends in
        // a%20b.txt.
        std::string url = r.path.rfind("http", 0) == 0 || r.path.rfind("HTTP", 0) == 0
                              ? r.path
                              : mirror->base_url() + r.path;
        for (size_t at; (at = url.find(' ')) != std::string::npos;) url.replace(at, 1, "%20");
        if (r.code == err_ok) {
            // The address is found in one of two places: in the blob's name after a success, in
            // the error's path after a failure, when the name stays empty.
            EXPECT_EQ(url, blob->name);
        } else {
            EXPECT_TRUE(blob->name.empty());
            EXPECT_EQ(url, blob->err.path);
            EXPECT_EQ(ins_origin_download, blob->err.origin);
        }
        if (r.time_out) ++failures;
        EXPECT_EQ(failures, stage->error_count());
        // wait out a time-out of 10 ms before the next row
        ASSERT_TRUE(eventually([&] { return !stage->is_in_penalty_box_now(); }));
    }
    // Three rows ask for this file, by relative path, by full address and in capitals, and each
    // has to reach the server as the same decoded path.
    EXPECT_EQ(3, mirror->request_count("/a b.txt"));
}

TEST_F(UrlReader, ARequestCarryingAnErrorIsPassedOnUnfetched)
{
    start(mirror->base_url());
    // Built by hand, since send makes requests without an error.
    auto* r = new ins_req_file;
    r->path = "x.zip";
    r->slots = {4, 5};
    INS_FAIL(r->err, err_code_t(0x80000004), "x.zip", ins_origin_download);
    ASSERT_TRUE(in.write(r, 60000));
    auto blob = take(out);
    ASSERT_TRUE(blob);
    EXPECT_EQ(err_code_t(0x80000004), blob->err.code);
    EXPECT_EQ("x.zip", blob->err.path);
    EXPECT_EQ((std::vector<int>{4, 5}), blob->slots);
    EXPECT_EQ(0, stage->error_count()) << "no time-out for the service's failure";
    EXPECT_EQ(0, mirror->request_count("/x.zip"));
}

TEST_F(UrlReader, RefusedConnectionsTimeOutLongerEachTimeUntilAPauseResetsThem)
{
    log_watch log;
    fast_timing clock;
    // Kept in a variable because each call of refused_base may pick another port, and the log
    // lines checked below contain this one.
    const std::string base = refused_base();
    start(base, clock.get());
    // Starts at 0.010 and grows by 0.060 for each failure in a row, up to five steps: 0.010 + 5 *
    // 0.060 = 0.310. The seventh failure stays at that value although the count goes on.
    const float want[] = {0.010f, 0.070f, 0.130f, 0.190f, 0.250f, 0.310f, 0.310f};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        auto blob = fetch("f.zip");
        ASSERT_TRUE(blob);
        EXPECT_EQ(err_code_t(0x10000007), blob->err.code) << error_str(blob->err.code);
        EXPECT_EQ(i + 1, stage->error_count());
        EXPECT_NEAR(want[i], stage->retry_time() - clock.now->load(), 1e-3);
    }
    const std::string logged = log.text();
    EXPECT_NE(std::string::npos,
              logged.find("E/INS: Server " + base + " hit error " +
                          error_str(err_code_t(0x10000007)) +
                          " and will time out for 0.310000 seconds.  Error count is now 7."))
        << logged;

    // More than 300 s after the last time-out ended: the run is forgotten.
    clock.now->store(stage->retry_time() + 301.0f);
    ASSERT_TRUE(eventually([&] { return !stage->is_in_penalty_box_now(); }));
    auto blob = fetch("f.zip");
    ASSERT_TRUE(blob);
    // Without the reset this would be the eighth failure at 0.310; instead both the count and the
    // time-out start over.
    EXPECT_EQ(1, stage->error_count());
    EXPECT_NEAR(0.010f, stage->retry_time() - clock.now->load(), 1e-3);
    EXPECT_NE(std::string::npos,
              log.text().find("I/INS: Server " + base + " had its last error 301."))
        << log.text();

    // 300 s exactly is not more than 300 s: the count goes on.
    clock.now->store(stage->retry_time() + 300.0f);
    ASSERT_TRUE(eventually([&] { return !stage->is_in_penalty_box_now(); }));
    blob = fetch("f.zip");
    EXPECT_EQ(2, stage->error_count());
}

TEST_F(UrlReader, AStalledTransferTimesOutAsANetworkFailure)
{
    ASSERT_TRUE(mirror->set_rule("/slow.zip", R"({"stall": 60, "stall_after": 100})"));
    fast_timing clock;
    ins_url_timing timing = clock.get();
    // the installer's own 60 s limit, on a stall clock that leaps 61 s at
    // each look once the server has the request
    auto armed = std::make_shared<std::atomic<bool>>(false);
    auto leaps = std::make_shared<std::atomic<int64_t>>(0);
    // The closure adds the leap to the real time. fetch_add returns the old value, hence the
    // second addition: the first look after arming is 61 s ahead and the next 122 s, so two looks
    // always lie further apart than the 60 s limit.
    timing.stall_clock = [armed, leaps] {
        return UTL_monotonic_us() + (*armed ? leaps->fetch_add(61000000) + 61000000 : 0);
    };
    EXPECT_EQ(60000000, timing.stall_limit_us);
    start(mirror->base_url(), timing);
    // Sent without waiting for the blob, because the clock may leap only after the request has
    // reached the server and before the answer is taken.
    send("slow.zip", {1});
    ASSERT_TRUE(eventually([&] { return mirror->request_count("/slow.zip") == 1; }));
    *armed = true;
    auto blob = take(out);
    ASSERT_TRUE(blob);
    EXPECT_EQ(err_code_t(0x1000001C), blob->err.code) << error_str(blob->err.code);
    // The 100 bytes that came before the stall are not handed on.
    EXPECT_TRUE(blob->data.empty());
    EXPECT_EQ(1, stage->error_count());
}

TEST_F(UrlReader, CancelStopsARunningTransferWithoutATimeOut)
{
    ASSERT_TRUE(mirror->set_rule("/slow.zip", R"({"stall": 60})"));
    start(mirror->base_url());
    send("slow.zip", {3});
    // Makes sure the cancel meets a transfer in progress and not a request still in the queue,
    // which would be answered without slots.
    ASSERT_TRUE(eventually([&] { return mirror->request_count("/slow.zip") == 1; }));
    stage->cancel();
    auto blob = take(out);
    ASSERT_TRUE(blob);
    EXPECT_EQ(k_cancelled, blob->err.code) << error_str(blob->err.code);
    EXPECT_EQ(mirror->base_url() + "slow.zip", blob->err.path);
    EXPECT_EQ((std::vector<int>{3}), blob->slots);
    EXPECT_EQ(0, stage->error_count());
    EXPECT_FALSE(stage->is_in_penalty_box_now());

    // Later requests are answered at once, without slots and without a fetch.
    blob = fetch("slow.zip", {4});
    ASSERT_TRUE(blob);
    EXPECT_EQ(k_cancelled, blob->err.code);
    EXPECT_TRUE(blob->slots.empty());
    EXPECT_EQ(1, mirror->request_count("/slow.zip"));
}

// Fetched blobs count against the budget until the decoder lets them go: a
// reader starts no fetch while the budget is spent, and a cancel ends the wait.
TEST_F(UrlReader, NoFetchStartsWhileTheBlobBudgetIsSpent)
{
    // Room is checked before a fetch, not against its size. With 100000 of 150000 held the second
    // one starts and brings the total to 200000; the third then waits until the release leaves
    // 100000, and ends at 600000.
    ins_blob_budget budget(150000);
    start(mirror->base_url(), {}, &budget);
    auto first = fetch("100k.bin", {1});
    ASSERT_TRUE(first);
    EXPECT_EQ(100000, first->budgeted);
    EXPECT_EQ(100000, budget.held());
    auto second = fetch("100k.bin", {2});   // started with room: may go past the budget
    ASSERT_TRUE(second);
    EXPECT_EQ(200000, budget.held());

    send("500k.bin", {3});
    ins_encoded_file* early = nullptr;
    EXPECT_FALSE(out.read(early, 300)) << "fetched while the budget was spent";
    EXPECT_EQ(0, mirror->request_count("/500k.bin"));
    // Does by hand what the decoder would do once it is finished with the first blob.
    budget.release(first->budgeted);
    auto third = take(out);
    ASSERT_TRUE(third);
    EXPECT_EQ(err_ok, third->err.code) << error_str(third->err.code);
    EXPECT_EQ(500000u, third->data.size());
    EXPECT_EQ(600000, budget.held());

    // With 600000 held this request cannot start, so the cancel is what answers it. The mirror's
    // count stays at the two earlier fetches and nothing is charged to the budget.
    send("100k.bin", {4});
    stage->cancel();
    auto cancelled = take(out);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(k_cancelled, cancelled->err.code);
    EXPECT_EQ(0, cancelled->budgeted);
    EXPECT_EQ(2, mirror->request_count("/100k.bin"));
}

TEST_F(UrlReader, CancelEndsATimeOutAtOnce)
{
    start(refused_base()); // the installer's own 10 s first time-out
    auto blob = fetch("f.zip");
    ASSERT_TRUE(blob);
    ASSERT_EQ(1, stage->error_count());
    // The blob may be out before the stage enters its time-out, so the state is polled; cancelling
    // earlier would not test the wait.
    ASSERT_TRUE(eventually([&] { return stage->is_in_penalty_box_now(); }, 5s));
    auto begun = std::chrono::steady_clock::now();
    stage->cancel();
    EXPECT_FALSE(stage->is_in_penalty_box_now());
    // Well below the 10 s of the time-out, so a cancel that merely sat it out would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 5s);
    blob = fetch("f.zip");
    ASSERT_TRUE(blob);
    EXPECT_EQ(k_cancelled, blob->err.code);
}

TEST_F(UrlReader, RatesPerTransferAndOverTheLastOnes)
{
    // every transfer takes exactly 2 s on this clock
    auto ticks = std::make_shared<std::atomic<int64_t>>(0);
    ins_url_timing timing;
    // Each look moves the clock on by 2 s, so the looks at the start and end of a transfer lie 2 s
    // apart: 500000 bytes give 250 kB/s and 100000 bytes give 50 kB/s, however quick the loopback
    // is.
    timing.transfer_clock = [ticks] { return ticks->fetch_add(2000000) + 2000000; };
    start(mirror->base_url(), timing);
    EXPECT_EQ(0.0f, stage->get_dl_rate_now());

    ASSERT_TRUE(fetch("500k.bin"));
    EXPECT_FLOAT_EQ(250.0f, stage->get_dl_rate_now());
    EXPECT_FLOAT_EQ(1.0f, stage->rate_count());
    EXPECT_FLOAT_EQ(250.0f, stage->rate_mean());

    ASSERT_TRUE(fetch("100k.bin"));
    // (250 + 50) / 2, from the two transfers so far.
    EXPECT_FLOAT_EQ(150.0f, stage->get_dl_rate_now());
    EXPECT_FLOAT_EQ(2.0f, stage->rate_count());
    EXPECT_FLOAT_EQ(150.0f, stage->rate_mean());
    EXPECT_FLOAT_EQ(20000.0f, stage->rate_square_sum()); // (50 - 150) * (50 - 250)

    // 25 more: only the last 19 intervals count, all at 50 kB/s
    for (int i = 0; i < 25; ++i) ASSERT_TRUE(fetch("100k.bin"));
    EXPECT_FLOAT_EQ(50.0f, stage->get_dl_rate_now());
    // The running statistics keep counting all transfers, 2 + 25, while the current rate has
    // already dropped the early 250.
    EXPECT_FLOAT_EQ(27.0f, stage->rate_count());
}

// A download brings at most what the manifest gives for the files it
// carries: a longer or endless body ends as it passes that, a longer length
// is refused before the body, and neither is a network failure. A packed
// folder's archive carries the whole folder, wanted files or not.
TEST_F(UrlReader, ABodyEndsAsItPassesWhatTheManifestGives)
{
    temp_dir install;
    manifest m(install.path() + "/");
    ASSERT_EQ(0, mkdir((install / "Resources").c_str(), 0755));
    const int small = m.add("Resources/small.txt", "x");
    // The limit follows from the sizes in the manifest, where 1 kB is 1000 bytes, so this file
    // allows very little while the next one allows 40 MB.
    m.version(small).compressed_kb = 0.165f;
    const int large = m.add("Resources/large.bin", "x");
    m.version(large).compressed_kb = 40000; // streamed into a part file as it comes
    const int wanted = m.add("Resources/shaders/a.glsl", "x", 0xC0);
    const int unwanted = m.add("Resources/shaders/b.glsl", "x", 0xC0);
    m.version(wanted).compressed_kb = 1;
    m.version(unwanted).compressed_kb = 299; // the 300k body is the folder's
    write_file(*root / "300k.bin", std::string(300000, 'f'));
    fast_timing clock;
    start(mirror->base_url(), clock.get());

    struct row {
        const char* name;
        const char* rule; // on /endless.bin
        int slot;
        // Zero skips the check of the bytes sent, for the row whose announced length is refused
        // before any body is read.
        long long cap;    // what the mirror may send before the hang-up
    } rows[] = {
        {"an endless body for a small file", R"({"endless": 1})", small, 1 << 20},
        {"an endless body for a large file", R"({"endless": 1})", large, 40LL << 20},
        {"a lying length", R"({"length": 1125899906842624, "body": "tiny"})", small, 0},
        {"an endless body for a packed folder", R"({"endless": 1})", wanted, 1 << 20},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(mirror->reset_stats());
        ASSERT_TRUE(mirror->set_rule("/endless.bin", r.rule));
        auto blob = fetch("endless.bin", {r.slot});
        ASSERT_TRUE(blob);
        EXPECT_EQ(UTL_err_too_long, blob->err.code) << error_str(blob->err.code);
        EXPECT_EQ(mirror->base_url() + "endless.bin", blob->err.path);
        EXPECT_TRUE(blob->data.empty());
        EXPECT_FALSE(blob->part);
        EXPECT_EQ(0, stage->error_count()); // no time-out: the server is there, its file is wrong
        if (r.cap) {
            // The value stays negative until the mirror has noticed the closed connection, which
            // can be later than the blob's arrival.
            EXPECT_TRUE(eventually([&] { return mirror->sent_before_hang_up("/endless.bin") >= 0; }));
            // The mirror counts what it wrote, including bytes still in socket buffers that the
            // reader never took, hence the 16 MiB on top.
            EXPECT_LT(mirror->sent_before_hang_up("/endless.bin"), r.cap + (16LL << 20));
        }
        blob.reset();
        EXPECT_EQ(0, part_files_in(install.path())) << "the part file of the cut body stays behind";
    }

    // Asks for one file of the folder, whose own size is 1 kB, yet the body of 300000 bytes
    // passes: the limit adds up the folder's files, 1 + 299 kB, and a body of exactly that size is
    // still allowed.
    auto folder = fetch("300k.bin", {wanted});
    ASSERT_TRUE(folder);
    EXPECT_EQ(err_ok, folder->err.code) << error_str(folder->err.code);
    EXPECT_EQ(300000u, folder->data.size());
}
