// UTL_peer_limits: the bounds on what a peer sends.
#include "UTL_peer_limits.h"

#include <algorithm>
#include <cmath>

UTL_size_range UTL_manifest_size(double kilobytes)
{
    if (!(kilobytes > 0)) return {0, 0}; // negative or not a number: an empty file
    const double bytes = kilobytes * 1000.0;
    const double slack = 1.0 + bytes / (1 << 20);
    // past the largest file an entry may hold the value means nothing more
    const double top = double(int64_t(1) << 40);
    return {int64_t(std::max(0.0, std::floor(bytes - slack))), int64_t(std::ceil(std::min(bytes + slack, top)))};
}

int64_t UTL_download_cap(double kilobytes, size_t entries, size_t name_bytes)
{
    // a local and a central header of 30 and 46 bytes, each with the name
    // and extra fields; then the end records and a comment of up to 64 KiB
    constexpr int64_t per_entry = 30 + 46 + 2 * 1024;
    constexpr int64_t closing = 22 + 56 + 20 + 65535;
    return UTL_manifest_size(kilobytes).most + int64_t(entries) * per_entry +
           2 * int64_t(name_bytes) + closing;
}
