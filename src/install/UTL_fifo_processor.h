// UTL_fifo_processor: the base of a threaded pipeline stage. Each worker takes
// one record from the input queue, turns it into exactly one record for the
// output queue and goes back for the next; the null halt token ends a worker.
// A worker can be made to sit out a penalty in the stage's penalty box, and the
// stage keeps wait and work statistics that it prints when it dies.
//
// Life of a stage:
//   start    UTL_start_stage builds the derived stage completely, then starts
//            its workers, so process() never meets a half-built object.
//   run      workers loop; the owner feeds the input and drains the output.
//   cancel   optional: cancel() asks the stage to answer the rest as cancelled.
//   halt     send_halt() on every stage sharing an input queue first...
//   stop     ...then stop() (or the UTL_fifo_stage deleter) on each: cancels,
//            wakes a worker in the box, halts, joins. Outputs must keep
//            draining until the workers are gone; stop_draining() does that
//            for the owner.
//   destroy  prints "<name>: x% wait input, y% work, z% wait output."
// A throw or a missing output inside process() becomes a failure record, so
// every input still yields one output and the thread lives on. A stage with a
// worker loop of its own keeps that rule, and the statistics, through
// run_guarded() and end_worker().
// [SECTION] the stage
// [SECTION] failure records for a throwing process()
// [SECTION] owning a stage
// [SECTION] implementation
#pragma once
#include "FILE_errors.h"
#include "UTL_atomic_fifo.h"
#include "UTL_log.h"
#include "UTL_source_loc.h"
#include "UTL_thread.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cxxabi.h>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Microseconds of the monotonic clock; 0 when the clock fails.
int64_t UTL_fifo_monotonic_us();

// [SECTION] the stage

template <class In, class Out>
class UTL_fifo_processor {
public:
    using in_fifo = UTL_atomic_fifo<In>;
    using out_fifo = UTL_atomic_fifo<Out>;
    using clock_fn = std::function<int64_t()>; // microseconds, monotonic

    // Stores the arguments; the workers start with start(), once the derived
    // stage is complete (UTL_start_stage does both).
    UTL_fifo_processor(int thread_count, in_fifo* input, out_fifo* output,
                       const In& halt_token, const std::string& name);
    virtual ~UTL_fifo_processor();
    UTL_fifo_processor(const UTL_fifo_processor&) = delete;
    UTL_fifo_processor& operator=(const UTL_fifo_processor&) = delete;

    // Owner's thread, before start(): the clock of the statistics (tests).
    void set_clock(clock_fn clock) { m_clock = std::move(clock); }
    // Owner's thread, once: starts the workers (none for a count below 1).
    void start();

    // Owner's thread. Writes one halt token per worker (blocking), once only.
    void send_halt();
    // Owner's thread. Wakes a worker sitting in the penalty box and waits until
    // it has left; also cancels a penalty a worker is just about to sit out.
    void abort_penalty_box();
    bool is_in_penalty_box_now() const { return m_in_penalty_box.load() == 1; }

    // Owner's thread. From now on the stage answers what it can as cancelled
    // (each stage reads is_cancelled() where its work can stop, and passes
    // on what it cannot stop); a penalty being sat out ends at once and none
    // is sat out after. Idempotent; stop() and stop_draining() begin with it.
    void cancel();
    bool is_cancelled() const { return m_cancel.load() != 0; }

    // Owner's thread: cancel, wake the box, halt unless sent, join every
    // worker. Must run before the derived part of the stage dies; idempotent.
    void stop();
    // As stop(), but keeps reading `last` (the end of the chain this stage
    // feeds) and hands each record to take until the workers are gone and
    // `last` is empty, so no worker can block on a full queue downstream.
    // Stop a chain front to back, each stage draining the chain's end.
    template <class R, class Take>
    void stop_draining(UTL_atomic_fifo<R>& last, Take&& take);

    const std::string& name() const { return m_name; }
    int thread_count() const { return m_thread_count; }
    // Workers that start() got from the system, and why it refused the next
    // one (err_ok when every one started). A stage with none never answers.
    int started_count() const { return int(m_threads.size()); }
    err_code_t start_error() const { return m_start_error; }

protected:
    // Consumes in (the stage deletes it) and stores exactly one new record in
    // out, failures included. Returns a penalty in seconds (<= 0: none).
    virtual float process(const In& in, Out& out) = 0;
    // Called once by each worker, on its own thread, after the halt token.
    virtual void cleanup() {}
    // The worker loop; a stage may replace it.
    virtual void fifo_processor_worker();
    // Where the base worker loop waits for its next record: the input queue.
    // A stage may also look elsewhere, as long as the halt token still comes.
    virtual void take_input(In& item) { m_input->read(item, -1); }

    static void* fifo_processor_worker_cb(void* stage);
    // For a replaced worker loop, and the base's own:
    // runs work() and answers err_ok, or the failure a throw becomes (ENOMEM
    // for bad_alloc, ENOTRECOVERABLE otherwise, with "<name>: what" in what);
    // a failed work's outputs are to become failure records;
    template <class Work>
    err_code_t run_guarded(Work&& work, std::string& what);
    // the penalty box after an output was written (abort_epoch read before
    // the penalty was decided);
    void sit_out(float penalty, int32_t epoch);
    int32_t abort_epoch() const { return m_abort_epoch.load(); }
    // once after the halt token: adds the worker's statistics, then cleanup().
    void end_worker(int64_t input_wait_us, int64_t output_wait_us, int64_t work_us);
    int64_t now_us() const { return m_clock ? m_clock() : UTL_fifo_monotonic_us(); }
    // For stages that hand the flag on (a transfer's own cancel test).
    const std::atomic<int32_t>& cancel_flag() const { return m_cancel; }

    std::string m_name;
    in_fifo* m_input;
    out_fifo* m_output;
    In m_halt_token;

private:
    int m_thread_count;
    std::vector<std::pair<unsigned long, unsigned long>> m_threads; // handle, id
    bool m_halt_sent = false;  // owner's thread only
    bool m_started = false;    // owner's thread only
    bool m_joined = false;     // owner's thread only
    err_code_t m_start_error = err_ok; // owner's thread only
    UTL_owned_semaphore m_penalty_timer{0};
    std::atomic<int32_t> m_in_penalty_box{0};
    std::atomic<int32_t> m_input_wait_ms{0};
    std::atomic<int32_t> m_output_wait_ms{0};
    std::atomic<int32_t> m_work_ms{0};
    // A penalty decided before an abort is not sat out after it.
    std::atomic<int32_t> m_abort_epoch{0};
    // Set before the box is woken, so no penalty is sat out once set: a worker
    // entering the box later sees it and leaves at once.
    std::atomic<int32_t> m_cancel{0};
    std::atomic<int32_t> m_live{0};      // workers not yet returned
    clock_fn m_clock;
};

// [SECTION] failure records for a throwing process()

namespace fifo_detail {

template <class P>
using record_t = std::remove_pointer_t<P>;

// Output records are heap objects we can make ourselves.
template <class Out>
constexpr bool can_make_record =
    std::is_pointer_v<Out> && std::is_object_v<record_t<Out>> &&
    std::is_default_constructible_v<record_t<Out>>;

// What names an input record, copied before process() because after a throw
// the input may already be deleted.
template <class In, class Out>
struct input_id {
    std::vector<int> slots;
    int slot = -1;
    int existence_only = 0;
    int mirror = -1;

    void keep(const In& in)
    {
        if constexpr (requires(Out o) { o->mirror = in->mirror; }) mirror = in->mirror;
        if constexpr (requires(Out o) { o->slots = in->slots; }) slots = in->slots;
        if constexpr (requires(Out o) { o->slot = in->slot; }) slot = in->slot;
        if constexpr (requires(Out o) { o->existence_only = in->existence_only; })
            existence_only = in->existence_only;
    }
    void give(Out out) noexcept
    {
        if constexpr (requires { out->mirror = mirror; }) out->mirror = mirror;
        if constexpr (requires { out->slots.swap(slots); }) out->slots.swap(slots);
        if constexpr (requires { out->slot = slot; }) out->slot = slot;
        if constexpr (requires { out->existence_only = existence_only; })
            out->existence_only = existence_only;
    }
};

// Writes the failure into a record's err when it has one (the fields of ins_err).
template <class Out>
void set_failure(Out out, err_code_t code, const std::string& what, const char* file,
                 int line) noexcept
{
    if constexpr (requires { out->err.code = code; }) {
        out->err.code = code;
        try {
            out->err.path = what;
        } catch (...) {
            // no memory for the text: the code alone still tells what happened
        }
        out->err.origin = 3; // our own process failed, not the source
        out->err.src_file = file;
        out->err.src_line = line;
    }
}

} // namespace fifo_detail

// [SECTION] owning a stage

// Stops the workers before any part of the stage is destroyed.
struct UTL_fifo_stage_deleter {
    template <class Stage>
    void operator()(Stage* stage) const
    {
        stage->stop();
        delete stage;
    }
};

template <class Stage>
using UTL_fifo_stage = std::unique_ptr<Stage, UTL_fifo_stage_deleter>;

// Builds the stage completely, then starts its workers.
template <class Stage, class... Args>
UTL_fifo_stage<Stage> UTL_start_stage(Args&&... args)
{
    UTL_fifo_stage<Stage> stage(new Stage(std::forward<Args>(args)...));
    stage->start();
    return stage;
}

// [SECTION] implementation

template <class In, class Out>
UTL_fifo_processor<In, Out>::UTL_fifo_processor(int thread_count, in_fifo* input,
                                                out_fifo* output, const In& halt_token,
                                                const std::string& name)
    : m_name(name), m_input(input), m_output(output), m_halt_token(halt_token),
      m_thread_count(thread_count > 0 ? thread_count : 0)
{
}

template <class In, class Out>
UTL_fifo_processor<In, Out>::~UTL_fifo_processor()
{
    // Normally a no-op: the owner stopped us while the derived part still lived.
    stop();
    const int32_t in = m_input_wait_ms.load(), work = m_work_ms.load(),
                  out = m_output_wait_ms.load();
    const float total = float(in) + float(work) + float(out);
    // A stage that never waited nor worked shows zeros, not 0/0.
    auto share = [total](int32_t part) { return total > 0 ? part * 100.0f / total : 0.0f; };
    printf("%s: %.1f%% wait input, %.1f%% work, %.1f%% wait output.\n", m_name.c_str(),
           share(in), share(work), share(out));
    fflush(stdout);
}

template <class In, class Out>
void UTL_fifo_processor<In, Out>::start()
{
    if (m_started || m_halt_sent) return; // after a halt no worker would ever end
    m_started = true;
    m_threads.reserve(m_thread_count);
    for (int i = 0; i < m_thread_count; ++i) {
        unsigned long handle = 0, id_a = 0, id_b = 0;
        m_live.fetch_add(1);
        if (const int err = UTL_thread_try_create(fifo_processor_worker_cb, this, &handle, &id_a, &id_b)) {
            // the system is out of threads: the workers we have do the work
            m_live.fetch_sub(1);
            m_start_error = make_err(err_domain_errno, err);
            halden_log_write(halden_log_error, "INS", "%s: %d of %d workers started: %s", m_name.c_str(),
                             i, m_thread_count, error_str(m_start_error).c_str());
            break;
        }
        m_threads.emplace_back(handle, id_a);
    }
}

template <class In, class Out>
void UTL_fifo_processor<In, Out>::send_halt()
{
    if (m_halt_sent) return;
    for (size_t i = 0; i < m_threads.size(); ++i) m_input->write(m_halt_token, -1);
    m_halt_sent = true;
}

template <class In, class Out>
void UTL_fifo_processor<In, Out>::abort_penalty_box()
{
    // Either the worker sees the new epoch before it waits, or we see its flag.
    m_abort_epoch.fetch_add(1);
    if (m_in_penalty_box.load() != 1) return;
    UTL_semaphore_inc(m_penalty_timer);
    while (m_in_penalty_box.load() == 1) UTL_fifo_pause();
    // The worker may have left without waiting; take back the unused unit so
    // it does not cut the next penalty short.
    (void)UTL_semaphore_dec(m_penalty_timer, 0);
}

template <class In, class Out>
void UTL_fifo_processor<In, Out>::cancel()
{
    m_cancel.store(1);
    abort_penalty_box();
}

template <class In, class Out>
void UTL_fifo_processor<In, Out>::stop()
{
    if (m_joined) return;
    cancel();
    send_halt();
    for (auto& t : m_threads) UTL_thread_join(&t.first, &t.second);
    m_joined = true;
}

template <class In, class Out>
template <class R, class Take>
void UTL_fifo_processor<In, Out>::stop_draining(UTL_atomic_fifo<R>& last, Take&& take)
{
    if (!m_joined) {
        cancel();
        // The input may be full of work blocked behind a full output: the
        // tokens go in as draining makes room.
        size_t tokens = m_halt_sent ? 0 : m_threads.size();
        m_halt_sent = true;
        while (m_live.load() > 0) {
            if (tokens > 0 && m_input->write(m_halt_token, 0)) {
                --tokens;
                continue;
            }
            // a short wait: the workers' end is seen only between reads, and
            // the owner's frame waits on each stage in turn
            R item;
            if (last.read(item, 1)) take(item);
        }
        // what the last workers wrote before they ended
        R item;
        while (last.read(item, 0)) take(item);
    }
    stop();
}

template <class In, class Out>
void* UTL_fifo_processor<In, Out>::fifo_processor_worker_cb(void* stage)
{
    auto* self = static_cast<UTL_fifo_processor*>(stage);
    self->fifo_processor_worker();
    self->m_live.fetch_sub(1);
    return nullptr;
}

template <class In, class Out>
void UTL_fifo_processor<In, Out>::sit_out(float penalty, int32_t epoch)
{
    int32_t expected = 0;
    if (!m_in_penalty_box.compare_exchange_strong(expected, 1)) return; // box taken
    if (!is_cancelled() && m_abort_epoch.load() == epoch) {
        const float ms = penalty * 1000.0f;
        (void)UTL_semaphore_dec(m_penalty_timer, ms >= float(INT_MAX) ? INT_MAX : int(ms));
    }
    expected = 1;
    m_in_penalty_box.compare_exchange_strong(expected, 0);
}

template <class In, class Out>
void UTL_fifo_processor<In, Out>::fifo_processor_worker()
{
    using namespace fifo_detail;
    int64_t input_sum = 0, work_sum = 0, output_sum = 0;
    // A spare failure record: out of memory must still yield an output.
    record_t<Out>* reserve = nullptr;
    if constexpr (can_make_record<Out>) reserve = new (std::nothrow) record_t<Out>();

    int64_t mark = now_us();
    for (;;) {
        In item;
        take_input(item);
        int64_t t = now_us();
        input_sum += int32_t(t - mark);
        if (item == m_halt_token) break;

        const int32_t epoch = abort_epoch();
        Out out{};
        float penalty = 0;
        std::string what;
        input_id<In, Out> id;
        err_code_t failure = run_guarded(
            [&] {
                id.keep(item);
                penalty = process(item, out);
            },
            what);
        if (!failure && !out) {
            failure = make_err(err_domain_errno, ENOTRECOVERABLE);
            try {
                what = m_name + ": no output record";
            } catch (...) {
            }
        }
        if constexpr (can_make_record<Out>) {
            if (failure) {
                // Whatever process() left in out is of unknown state: not used.
                out = new (std::nothrow) record_t<Out>();
                while (!out) {
                    if (reserve) std::swap(out, reserve);
                    else out = new (std::nothrow) record_t<Out>(); // wait for memory
                    if (!out) UTL_sleep(10);
                }
                id.give(out);
                set_failure(out, failure, what.empty() ? m_name : what, UTL_SOURCE_HERE);
            }
            if (!reserve) reserve = new (std::nothrow) record_t<Out>();
        }
        int64_t t2 = now_us();
        work_sum += int32_t(t2 - t);

        m_output->write(out, -1);
        mark = now_us();
        output_sum += int32_t(mark - t2);

        // Sat out after the write, so the record moves on at once; the time
        // counts as input wait.
        if (penalty > 0) sit_out(penalty, epoch);
    }
    if constexpr (can_make_record<Out>) delete reserve;
    end_worker(input_sum, output_sum, work_sum);
}

template <class In, class Out>
template <class Work>
err_code_t UTL_fifo_processor<In, Out>::run_guarded(Work&& work, std::string& what)
{
    try {
        work();
        return err_ok;
    } catch (abi::__forced_unwind&) {
        throw; // thread cancellation must unwind
    } catch (const std::bad_alloc&) {
        return make_err(err_domain_errno, ENOMEM);
    } catch (const std::exception& e) {
        try {
            what = m_name + ": " + e.what();
        } catch (...) {
        }
    } catch (...) {
    }
    return make_err(err_domain_errno, ENOTRECOVERABLE);
}

template <class In, class Out>
void UTL_fifo_processor<In, Out>::end_worker(int64_t input_wait_us, int64_t output_wait_us,
                                             int64_t work_us)
{
    m_input_wait_ms.fetch_add(int32_t(input_wait_us / 1000));
    m_output_wait_ms.fetch_add(int32_t(output_wait_us / 1000));
    m_work_ms.fetch_add(int32_t(work_us / 1000));
    cleanup();
}
