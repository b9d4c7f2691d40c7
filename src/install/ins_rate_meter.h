// ins_rate_meter: the download rate a person watching the install page sees:
// the bytes a server really sent over the last few seconds of wall time,
// sampled from a growing count once a frame. A rate per finished transfer
// says nothing while one large file downloads, and the idle readers of a
// server would keep repeating their last figure.
#pragma once
#include <deque>
#include <utility>

class ins_rate_meter {
public:
    // window: the seconds of history the rate is taken over.
    explicit ins_rate_meter(double window = 4.0) : m_window(window) {}

    // Notes that `bytes` had arrived in all at `seconds` (a monotonic clock;
    // both never go down) and returns kilobytes (1000 bytes) a second over
    // the last window, 0 until there are two samples. An interval shorter
    // than a second counts as one, so a burst at the start reads low, not
    // as a rate the server never keeps up.
    float sample(double seconds, long long bytes);

private:
    double m_window;
    std::deque<std::pair<double, long long>> m_samples; // oldest first
};
