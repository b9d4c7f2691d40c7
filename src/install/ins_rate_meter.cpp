#include "ins_rate_meter.h"

#include <algorithm>

float ins_rate_meter::sample(double seconds, long long bytes)
{
    // a frame-rate caller need not fill the history with near-equal samples
    constexpr double k_min_spacing = 0.05;
    constexpr double k_min_span = 1.0;
    const size_t n = m_samples.size();
    if (n >= 2 && seconds - m_samples[n - 2].first < k_min_spacing)
        m_samples.back() = {seconds, bytes};
    else
        m_samples.emplace_back(seconds, bytes);
    // keep one sample at or before the window's start, so the rate spans it
    while (m_samples.size() > 2 && seconds - m_samples[1].first >= m_window) m_samples.pop_front();
    if (m_samples.size() < 2) return 0;
    const auto& [t0, b0] = m_samples.front();
    const double span = std::max(seconds - t0, k_min_span);
    return float(double(bytes - b0) / 1000.0 / span);
}
