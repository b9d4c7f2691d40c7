// A wall clock and a monotonic clock that move only when the test says so.
#pragma once

#include "xtim.h"

#include <cstdint>
#include <ctime>

namespace halden_test {

class fake_clocks {
public:
    // wall_start: seconds since 1970 of the first reading
    explicit fake_clocks(std::int64_t wall_start = 1767225600)   // 2026-01-01 00:00:00 UTC
    {
        wall() = std::uint64_t(wall_start) * 1000000u;
        mono() = 5000000;
        xtim_class::set_clocks(read_wall, read_mono);
    }
    ~fake_clocks() { xtim_class::set_clocks(nullptr, nullptr); }
    fake_clocks(const fake_clocks&) = delete;
    fake_clocks& operator=(const fake_clocks&) = delete;

    void advance(double seconds)
    {
        const auto us = std::uint64_t(seconds * 1000000.0 + 0.5);
        wall() += us;
        mono() += us;
    }
    void advance_us(std::uint64_t us)
    {
        wall() += us;
        mono() += us;
    }

private:
    static std::uint64_t& wall()
    {
        static std::uint64_t v = 0;
        return v;
    }
    static std::uint64_t& mono()
    {
        static std::uint64_t v = 0;
        return v;
    }
    static std::uint64_t read_wall() { return wall(); }
    static std::uint64_t read_mono() { return mono(); }
};

} // namespace halden_test
