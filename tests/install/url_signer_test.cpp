// The download-URL stage with a fake service and an injected clock: batch
// sizes, the one-second wait for a further request, a halt while gathering,
// failures (asked again or halting), the 30-second wait and cancel.
#include "UTL_http.h"
#include "UTL_log.h"
#include "UTL_runloop.h"
#include "ins_url_signer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace {

using halden_test::eventually;
using halden_test::log_lines_with;

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// Drives the signing stage on its own worker thread between two queues: feed() writes requests
// with bare paths, the worker gathers them into a batch and hands it to the exchange hook, and
// take() reads the results back in order. The fake service stands in for the network, the report
// channel and the clock, so a gathering second passes only when a test moves now_ms. Since the
// worker looks at that clock by polling, a test lets it be seen before moving it. Tests that swap
// a hook do so before the stage starts.
constexpr err_code_t k_cancelled = make_err(err_domain_errno, 125);

// Signs every path as "http://cdn.test/" + path, unless a failure is queued.
struct fake_service {
    // Guards the batches, the queued failures and the reports, which the hooks change while the
    // test's own thread queues failures and reads sizes.
    std::mutex lock;
    std::vector<std::vector<std::string>> batches;
    // Each exchange uses up one entry from the front; with none left, the service signs again.
    std::deque<url_service_answer> failures;
    std::vector<std::string> report_categories;
    std::vector<std::string> report_functions;
    // Raised after the batch is stored and under the same lock, so a test that sees 2 here finds
    // both batches in sizes(). A test that replaces the exchange hook bypasses this count.
    std::atomic<int> calls{0};
    // Starts at 0 and moves only when a test changes it.
    std::atomic<int64_t> now_ms{0};
    std::atomic<int> clock_reads{0};

    void fail_next(err_code_t code, const std::string& message)
    {
        std::lock_guard<std::mutex> hold(lock);
        url_service_answer a;
        a.code = code;
        a.message = message;
        failures.push_back(a);
    }
    std::vector<size_t> sizes()
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<size_t> out;
        for (const auto& b : batches) out.push_back(b.size());
        return out;
    }
    int reports()
    {
        std::lock_guard<std::mutex> hold(lock);
        return int(report_categories.size());
    }

    ins_url_signer_hooks hooks()
    {
        // The hooks capture this object by pointer, so it has to outlive the stage that calls
        // them.
        ins_url_signer_hooks h;
        h.exchange = [this](const std::vector<std::string>& paths, const std::atomic<int32_t>&) {
            std::lock_guard<std::mutex> hold(lock);
            batches.push_back(paths);
            calls.fetch_add(1);
            url_service_answer a;
            // A failing exchange is still recorded and counted above, and its answer carries no
            // addresses.
            if (!failures.empty()) {
                a = failures.front();
                failures.pop_front();
                return a;
            }
            for (const std::string& p : paths) a.urls.push_back("http://cdn.test/" + p);
            return a;
        };
        h.report = [this](const std::string& category, const std::string&, const char* function,
                          const char*, int) {
            std::lock_guard<std::mutex> hold(lock);
            report_categories.push_back(category);
            report_functions.push_back(function);
        };
        h.clock_ms = [this] {
            // Counted before the time is loaded, so the newest counted read may not have been
            // acted on yet.
            clock_reads.fetch_add(1);
            return now_ms.load();
        };
        return h;
    }

    // Waits until the stage has looked at the clock a few more times, so a
    // change of the clock has been seen.
    void let_clock_be_seen()
    {
        const int seen = clock_reads.load();
        // Waits for three further reads, not one: by the time the third is counted, the two before
        // it have returned. With 7 seen, the wait ends at 10.
        ASSERT_TRUE(eventually([&] { return clock_reads.load() >= seen + 3; }));
    }
    // Ends the gathering under way by letting its second run out.
    void second_passes()
    {
        // The order matters: a request taken only after the step would start its second at the new
        // time, and with the clock standing still again that second would not run out.
        let_clock_be_seen();
        now_ms += 1000;
    }
};

struct signer_fixture {
    // The queues hold raw pointers to requests on the heap; whoever reads one owns it. The input
    // has room for 400 and the output for 500.
    UTL_atomic_fifo<ins_req_file*> in{400};
    UTL_atomic_fifo<ins_req_file*> out{500};
    fake_service service;
    UTL_fifo_stage<ins_url_signer> stage;

    // The callback may replace single hooks, and it runs before the stage is started, so the
    // worker sees only the final set.
    explicit signer_fixture(std::function<void(ins_url_signer_hooks&)> adjust = nullptr)
    {
        ins_url_signer_hooks h = service.hooks();
        if (adjust) adjust(h);
        stage = UTL_start_stage<ins_url_signer>(&in, &out, h);
    }
    ~signer_fixture()
    {
        // The stage goes first, so no worker is left using the queues or the fake service while
        // the rest is cleaned up.
        stage.reset();
        // reports the stage queued for the main thread: run here, as a frame would
        (void)UTL_runloop_drain();
        // Requests that a test did not take are still owned by the queues' reader, so they are
        // deleted here; a time-out of 0 ends each loop once its queue is empty.
        ins_req_file* left = nullptr;
        while (out.read(left, 0)) delete left;
        while (in.read(left, 0)) delete left;
    }

    void feed(int first, int count)
    {
        for (int i = first; i < first + count; ++i) {
            auto* r = new ins_req_file;
            // The slots mark the request so it can be recognised at the other end: request 7 gets
            // {7, 1007}.
            r->slots = {i, i + 1000};
            r->path = "10.50r1/file " + std::to_string(i) + ".zip";
            // Feeding 450 exceeds the input's 400 places, so the write may have to wait until the
            // stage has taken some.
            ASSERT_TRUE(in.write(r, 30000));
        }
    }
    // Takes n requests from the output, in order.
    std::vector<std::unique_ptr<ins_req_file>> take(int n)
    {
        std::vector<std::unique_ptr<ins_req_file>> got;
        for (int i = 0; i < n; ++i) {
            ins_req_file* r = nullptr;
            // A read that times out ends the loop early, so callers check the size before they
            // index the result.
            if (!out.read(r, 30000)) break;
            got.emplace_back(r);
        }
        return got;
    }
};

TEST(UrlSigner, FourHundredFiftyRequestsGoOutAs200Then200Then50AfterTheWait)
{
    signer_fixture f;
    f.feed(0, 450);
    // The clock still stands at 0, so these two batches went out because they were full, not
    // because a second had passed.
    ASSERT_TRUE(eventually([&] { return f.service.calls.load() == 2; }));
    EXPECT_EQ((std::vector<size_t>{200, 200}), f.service.sizes());
    f.service.let_clock_be_seen();
    EXPECT_EQ(2, f.service.calls.load()) << "the last 50 went out before the second was up";

    // each request taken starts its second anew, so keep the clock moving
    // until the last one has been gathered and the batch has gone out
    ASSERT_TRUE(eventually([&] {
        // The step sits inside the polled condition, so the clock moves on by a second at each
        // try.
        f.service.now_ms += 1000;
        return f.service.calls.load() == 3;
    }));
    EXPECT_EQ((std::vector<size_t>{200, 200, 50}), f.service.sizes());

    // Nothing was read until now; the output's 500 places hold all 450, so the stage could finish
    // without a reader.
    auto got = f.take(450);
    ASSERT_EQ(450u, got.size());
    for (int i = 0; i < 450; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ("http://cdn.test/10.50r1/file " + std::to_string(i) + ".zip", got[i]->path);
        EXPECT_EQ((std::vector<int>{i, i + 1000}), got[i]->slots);
        EXPECT_EQ(err_ok, got[i]->err.code);
    }
}

TEST(UrlSigner, ALoneRequestGoesOutWhenTheSecondForASecondOneRunsOut)
{
    {
        signer_fixture f;
        f.feed(0, 1);
        f.service.let_clock_be_seen();
        // One millisecond short of the limit. The clock is then seen again, so the stage has had
        // its chance to send too early.
        f.service.now_ms = 999;
        f.service.let_clock_be_seen();
        EXPECT_EQ(0, f.service.calls.load()) << "sent before the second was up";
        // The limit itself counts as run out: 1000 - 0 is enough.
        f.service.now_ms = 1000;
        ASSERT_TRUE(eventually([&] { return f.service.calls.load() == 1; }));
        EXPECT_EQ((std::vector<size_t>{1}), f.service.sizes());
        auto got = f.take(1);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ("http://cdn.test/10.50r1/file 0.zip", got[0]->path);
    }
    {
        SCOPED_TRACE("the installer's own timed read");
        // Without a clock hook the stage waits in real time, which is measured below with 50 ms of
        // tolerance.
        signer_fixture f([](ins_url_signer_hooks& h) { h.clock_ms = nullptr; });
        const auto start = steady::now();
        f.feed(0, 1);
        ASSERT_TRUE(eventually([&] { return f.service.calls.load() == 1; }));
        EXPECT_GE(steady::now() - start, 950ms);
        EXPECT_EQ(1u, f.take(1).size());
    }
}

TEST(UrlSigner, AHaltWhileGatheringSendsTheBatchThenEndsTheWorker)
{
    signer_fixture f;
    f.feed(0, 3);
    f.stage->send_halt(); // the clock never moves: only the halt can end the gathering
    auto got = f.take(3);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ((std::vector<size_t>{3}), f.service.sizes());
    EXPECT_EQ("http://cdn.test/10.50r1/file 2.zip", got[2]->path);
    // Only after the join is it certain that the worker will add nothing more, so the two
    // empty-queue checks come after it.
    f.stage->stop(); // joins: the worker has ended
    ins_req_file* stray = nullptr;
    EXPECT_FALSE(f.in.read(stray, 0)) << "a halt token was left behind";
    EXPECT_FALSE(f.out.read(stray, 0)) << "the halt token was passed on";
}

TEST(UrlSigner, AnUnreachableServiceMarksTheBatchForAskingAgainAndWaits)
{
    halden_log_stop();
    halden_log_start();
    signer_fixture f;
    // Queued before the batch can go out, so the first exchange is sure to meet it.
    f.service.fail_next(url_service_unreachable_err, "could not be reached");
    f.feed(0, 3);
    f.service.second_passes();
    auto failed = f.take(3);
    ASSERT_EQ(3u, failed.size());
    for (size_t i = 0; i < failed.size(); ++i) {
        SCOPED_TRACE(i);
        const ins_err& e = failed[i]->err;
        EXPECT_EQ(0x80000004u, uint32_t(e.code));
        EXPECT_TRUE(UTL_http_is_error_bad_net(e.code)) << "the run would not ask again";
        // The failed request keeps its own path instead of an address, since the run asks again
        // with that path.
        EXPECT_EQ("10.50r1/file " + std::to_string(i) + ".zip", failed[i]->path);
        EXPECT_EQ(failed[i]->path, e.path);
        EXPECT_EQ(ins_origin_download, e.origin);
        EXPECT_NE(nullptr, e.src_file);
        EXPECT_EQ((std::vector<int>{int(i), int(i) + 1000}), failed[i]->slots);
    }
    EXPECT_EQ(1, log_lines_with("The download service failed for 3 files (Error 8:4): could not be reached"));
    // One report covers the whole batch, not one for each of its three files.
    ASSERT_EQ(1, f.service.reports());
    EXPECT_EQ(std::string(url_service_report_category), f.service.report_categories[0]);
    EXPECT_EQ("fifo_processor_worker", f.service.report_functions[0]);
    // The wait may begin just after the batch has been passed on, so it is polled for rather than
    // checked once.
    ASSERT_TRUE(eventually([&] { return f.stage->is_in_penalty_box_now(); }));

    // the run asks again with the same paths; the stage waits them out
    for (auto& r : failed) {
        // Fresh requests, so the old error is not carried into the second attempt.
        auto again = std::make_unique<ins_req_file>();
        again->slots = r->slots;
        again->path = r->path;
        ASSERT_TRUE(f.in.write(again.release(), 0));
    }
    EXPECT_TRUE(f.stage->is_in_penalty_box_now());
    // The three new requests are already queued, yet the service has been called only once: the
    // wait holds them back.
    EXPECT_EQ(1, f.service.calls.load());
    f.stage->abort_penalty_box(); // as if the 30 seconds were over
    f.service.second_passes();
    auto signed_again = f.take(3);
    ASSERT_EQ(3u, signed_again.size());
    EXPECT_EQ(2, f.service.calls.load());
    for (const auto& r : signed_again) {
        EXPECT_EQ(err_ok, r->err.code);
        EXPECT_EQ(0u, r->path.find("http://cdn.test/10.50r1/file "));
    }
}

TEST(UrlSigner, OtherFailuresCarryTheirCodeWhichTheRunDoesNotAskAgainFor)
{
    struct row {
        const char* name;
        err_code_t answer;
        bool wrong_count; // a success with too few addresses
        uint32_t want;
        bool reported;
    };
    // Codes 2 and 3 pass through and are reported. Code 1 passes through unreported. A code from
    // another domain, or a success with the wrong number of addresses, becomes code 5 and is not
    // reported either.
    const row rows[] = {
        {"service failed", make_url_service_err(url_service_failed), false, 0x80000002u, true},
        {"bad answer", make_url_service_err(url_service_bad_answer), false, 0x80000003u, true},
        {"no address set", make_url_service_err(url_service_no_address), false, 0x80000001u, false},
        {"code outside domain 8", make_err(err_domain_curl, 7), false, 0x80000005u, false},
        {"too few addresses", err_ok, true, 0x80000005u, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        signer_fixture f([&](ins_url_signer_hooks& h) {
            if (!r.wrong_count) return;
            h.exchange = [](const std::vector<std::string>&, const std::atomic<int32_t>&) {
                url_service_answer a;
                // One address for the two requests fed below; neither may be signed, not even the
                // first.
                a.urls = {"http://cdn.test/only-one"};
                return a;
            };
        });
        if (!r.wrong_count) f.service.fail_next(r.answer, "the service said no");
        f.feed(0, 2);
        f.service.second_passes();
        auto got = f.take(2);
        ASSERT_EQ(2u, got.size());
        for (const auto& req : got) {
            EXPECT_EQ(r.want, uint32_t(req->err.code));
            EXPECT_FALSE(UTL_http_is_error_bad_net(req->err.code));
            EXPECT_EQ(0u, req->path.find("10.50r1/file ")) << "the path was replaced";
        }
        EXPECT_EQ(r.reported ? 1 : 0, f.service.reports());
        // The wait follows these failures too, whether or not they were reported.
        EXPECT_TRUE(eventually([&] { return f.stage->is_in_penalty_box_now(); }));
    }
}

TEST(UrlSigner, CancelEndsTheThirtySecondWaitAtOnceAndMarksLaterBatches)
{
    signer_fixture f;
    f.service.fail_next(url_service_unreachable_err, "could not be reached");
    f.feed(0, 3);
    f.service.second_passes();
    ASSERT_EQ(3u, f.take(3).size());
    ASSERT_TRUE(eventually([&] { return f.stage->is_in_penalty_box_now(); }));

    const auto start = steady::now();
    f.stage->cancel();
    EXPECT_LT(steady::now() - start, 10s) << "cancel waited out the penalty";
    EXPECT_FALSE(f.stage->is_in_penalty_box_now());

    f.feed(10, 2);
    // Cancel does not end the worker: it still gathers later requests and passes them on, marked
    // as cancelled, so nothing fed in is lost.
    f.service.second_passes();
    auto got = f.take(2);
    ASSERT_EQ(2u, got.size());
    for (const auto& r : got) {
        EXPECT_EQ(k_cancelled, r->err.code);
        EXPECT_EQ(r->path, r->err.path);
        // The requests are numbers 10 and 11, so both paths begin this way and neither was signed.
        EXPECT_EQ(0u, r->path.find("10.50r1/file 1"));
    }
    EXPECT_EQ(1, f.service.calls.load()) << "a cancelled batch reached the service";
    EXPECT_FALSE(f.stage->is_in_penalty_box_now()) << "a cancelled batch has no penalty";
}

TEST(UrlSigner, AnExchangeGivenUpByCancelMarksTheBatchCancelledWithoutPenalty)
{
    std::atomic<int> waiting{0};
    signer_fixture f([&](ins_url_signer_hooks& h) {
        h.exchange = [&](const std::vector<std::string>&, const std::atomic<int32_t>& cancel) {
            // Tells the test that the exchange has begun, so the cancel arrives in the middle of
            // it. The loop ends only if the stage's cancel reaches the flag handed to the hook.
            waiting = 1;
            while (cancel.load() == 0) std::this_thread::sleep_for(1ms);
            url_service_answer a;
            a.code = k_cancelled;
            return a;
        };
    });
    f.feed(0, 1);
    f.service.second_passes();
    ASSERT_TRUE(eventually([&] { return waiting.load() == 1; }));
    f.stage->cancel();
    auto got = f.take(1);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(k_cancelled, got[0]->err.code);
    // Giving up on request is not a failure of the service, so there is neither a report nor a
    // wait.
    EXPECT_EQ(0, f.service.reports());
    EXPECT_FALSE(f.stage->is_in_penalty_box_now());
}

TEST(UrlSigner, AThrowInsideTheExchangeFailsTheBatchAndTheStageGoesOn)
{
    struct row {
        const char* name;
        std::function<void()> thrower;
        err_code_t want;
        std::string text; // in the failure's path
    };
    // bad_alloc becomes ENOMEM with just the stage's name as text; another exception becomes
    // ENOTRECOVERABLE, with its what() text after the name.
    const row rows[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, make_err(err_domain_errno, ENOMEM),
         "signer"},
        {"any exception", [] { throw std::runtime_error("the answer broke"); },
         make_err(err_domain_errno, ENOTRECOVERABLE), "signer: the answer broke"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::atomic<int> calls{0};
        signer_fixture f([&](ins_url_signer_hooks& h) {
            // The fake's own exchange is copied before it is replaced and captured by value,
            // because this local variable is gone once the callback returns.
            auto sign = h.exchange;
            h.exchange = [&, sign](const std::vector<std::string>& paths,
                                   const std::atomic<int32_t>& cancel) {
                // Only the first call throws; later ones reach the fake service, which shows that
                // the worker survived.
                if (calls.fetch_add(1) == 0) r.thrower();
                return sign(paths, cancel);
            };
        });
        f.feed(0, 2);
        f.service.second_passes();
        auto got = f.take(2);
        ASSERT_EQ(2u, got.size());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(r.want, got[i]->err.code);
            EXPECT_EQ(r.text, got[i]->err.path);
            EXPECT_EQ((std::vector<int>{i, i + 1000}), got[i]->slots);
        }
        // Without a wait after a throw, the next batch can be signed straight away.
        EXPECT_FALSE(f.stage->is_in_penalty_box_now());

        f.feed(5, 1);
        f.service.second_passes();
        got = f.take(1);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(err_ok, got[0]->err.code);
        EXPECT_EQ("http://cdn.test/10.50r1/file 5.zip", got[0]->path);
    }
}

} // namespace
