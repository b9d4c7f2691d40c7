// Items per second through UTL_atomic_fifo against a plain bounded queue built
// on one mutex and two condition variables, with n producers and n consumers.
// Prints one line per n ending in "ratio X" (X > 1: UTL_atomic_fifo is faster).
#include "lib/bench_time.h"
#include "UTL_atomic_fifo.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int k_capacity = 400;       // the pipeline's request queue
// Divided by the producer count, so a full run at n = 8 gives each producer 50,000 items and a
// quick one 500. Every n registered below divides both totals evenly; another n could drop a
// remainder.
const int k_items = bench_pick(400000, 4000);   // per run, shared among the producers

// The standard way: one lock, wait while full or empty.
class cv_queue {
public:
    // Capacity must be above zero: with an empty ring every write would wait forever.
    explicit cv_queue(int capacity) : m_ring(capacity) {}
    void write(void* item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_not_full.wait(lock, [&] { return m_count < m_ring.size(); });
        // The tail is derived from head and count, so with 400 slots, head 398 and count 5 the
        // item lands in slot 3.
        m_ring[(m_head + m_count) % m_ring.size()] = item;
        ++m_count;
        // Unlocking first spares the woken thread from blocking at once on a mutex still held
        // here.
        lock.unlock();
        m_not_empty.notify_one();
    }
    void read(void*& item)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_not_empty.wait(lock, [&] { return m_count > 0; });
        item = m_ring[m_head];
        m_head = (m_head + 1) % m_ring.size();
        --m_count;
        lock.unlock();
        m_not_full.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_not_full, m_not_empty;
    std::vector<void*> m_ring;
    size_t m_head = 0, m_count = 0;
};

struct ours {
    UTL_atomic_fifo<void*> q{k_capacity};
    void write(void* item) { q.write(item, -1); }
    void read(void*& item) { q.read(item, -1); }
};
struct theirs {
    cv_queue q{k_capacity};
    void write(void* item) { q.write(item); }
    void read(void*& item) { q.read(item); }
};

template <class Queue>
void pass_items(benchmark::State& state)
{
    const int n = int(state.range(0));
    const int per_producer = k_items / n;
    for (auto _ : state) {
        // Queue construction, thread start and join all fall inside the timed loop, equally for
        // both queues.
        Queue queue;
        std::vector<std::thread> threads;
        std::vector<uintptr_t> sums(n, 0);
        for (int c = 0; c < n; ++c)
            threads.emplace_back([&, c] {
                // Consumers take as many items in total as producers write, so the queue ends
                // empty and no thread is left waiting at the join.
                for (int i = 0; i < per_producer; ++i) {
                    void* item = nullptr;
                    queue.read(item);
                    sums[c] += reinterpret_cast<uintptr_t>(item);
                }
            });
        for (int p = 0; p < n; ++p)
            threads.emplace_back([&] {
                // The pointers are plain integers, never dereferenced; counting from 1 keeps them
                // non-null.
                for (int i = 1; i <= per_producer; ++i) queue.write(reinterpret_cast<void*>(uintptr_t(i)));
            });
        for (auto& t : threads) t.join();
        benchmark::DoNotOptimize(sums.data());
    }
    // The cast comes first so the product is computed in 64 bits.
    state.SetItemsProcessed(int64_t(state.iterations()) * per_producer * n);
}

// The work happens in spawned threads while the benchmark's own thread mostly waits in join, so
// rates must come from wall time, not its CPU time.
BENCHMARK_TEMPLATE(pass_items, ours)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(pass_items, theirs)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps the items per second of every run to print the ratios at the end.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it == run.counters.end()) continue;
            // The angle brackets matter: they match the template argument exactly.
            const bool is_ours = run.run_name.function_name.find("<ours>") != std::string::npos;
            const int n = std::atoi(run.run_name.args.c_str());
            (is_ours ? m_ours : m_theirs)[n] = double(it->second);
        }
    }
    void print_ratios() const
    {
        for (const auto& [n, rate] : m_ours) {
            auto other = m_theirs.find(n);
            // A ratio needs both sides, so an n that a command-line filter ran for one queue only
            // prints nothing.
            if (other == m_theirs.end() || other->second <= 0) continue;
            printf("bounded queue, %d producers and %d consumers: UTL_atomic_fifo %.0f items/s, "
                   "mutex and condition variables %.0f items/s, ratio %.2f\n",
                   n, n, rate, other->second, rate / other->second);
        }
    }

private:
    std::map<int, double> m_ours, m_theirs;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the runs: all of the first queue's sizes are registered before the second's, so
    // pairs are complete only at the end.
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
