/*
 * Provides integer draws, a byte-digit sorting pass and in-place work on byte rasters. The erosion
 * is driven by a queue: it starts with the border pixels, clears those whose neighbours stay
 * linked without them, and queues each interior pixel this exposes. Its raster_view shares the
 * caller's buffer, so each decision sees all earlier removals.
 */
#include "UTL_raster.h"

#include "ZAZOVO_alert.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int int_rand(int lo, int hi)
{
    if (lo == hi) return lo;
    if (hi < lo) {
        char text[128];
        std::snprintf(text, sizeof(text), "lo=%1.0f hi=%1.0f", float(lo), float(hi));
        ZAZOVO_ALERT("int rand range negative!", text, "", "", ZAZOVO_alert_assert);
        return lo;
    }
    // in 64 bits, so the full int range does not overflow
    const int64_t range = int64_t(hi) - int64_t(lo) + 1;
    // For 65 to 90 the range is 26, so a draw of 27 gives 65 + 1 = 66.
    return int(int64_t(lo) + int64_t(std::rand()) % range);
}

void UTL_radix_sort(const uint32_t* src, uint32_t* dst, int count, int shift)
{
    if (count <= 0) return;
    const unsigned s = unsigned(shift) & 31u;
    int position[256] = {};
    for (int i = 0; i < count; ++i) ++position[(src[i] >> s) & 255u];
    int start = 0;
    // Turns counts into first output slots: digits 2, 0, 2 start digit 0 at slot 0 and digit 2 at
    // slot 1. Reading src forwards then keeps equal digits in order.
    for (int& p : position) {
        const int n = p;
        p = start;
        start += n;
    }
    for (int i = 0; i < count; ++i) dst[position[(src[i] >> s) & 255u]++] = src[i];
}

void UTL_set_paint_to(int w, int h, uint8_t* buf, uint8_t value)
{
    const long n = long(w) * long(h);
    for (long i = 0; i < n; ++i)
        if (buf[i]) buf[i] = value;
}

namespace {

// Reads of the raster that answer 0 outside it.
struct raster_view {
    int w, h;
    uint8_t* buf;
    uint8_t at(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : buf[y * w + x]; }
    bool set(int x, int y) const { return at(x, y) != 0; }
    // Does not test the pixel itself, so callers pair it with set(). Pixels on the raster's edge
    // never qualify, since outside reads as 0.
    bool interior(int x, int y) const
    {
        return set(x - 1, y) && set(x + 1, y) && set(x, y - 1) && set(x, y + 1);
    }
};

// Looks only at the eight neighbours, named a b c above, d e beside and f g h below. A pixel with
// at most one set side neighbour meets no rule, so loose ends shrink and isolated pixels vanish.
bool must_stay(const raster_view& r, int x, int y)
{
    const bool a = r.set(x - 1, y - 1), b = r.set(x, y - 1), c = r.set(x + 1, y - 1);
    const bool d = r.set(x - 1, y), e = r.set(x + 1, y);
    const bool f = r.set(x - 1, y + 1), g = r.set(x, y + 1), h = r.set(x + 1, y + 1);
    // a bridge along a row or a column
    if (d && e && !(a && b && c) && !(f && g && h)) return true;
    if (b && g && !(a && d && f) && !(c && e && h)) return true;
    // the only 4-connected link between two 4-neighbours around an empty corner
    return (d && g && !f) || (d && b && !a) || (e && g && !h) || (e && b && !c);
}

} // namespace

void UTL_erode_buffer(int w, int h, uint8_t* buf, std::vector<int>& kept)
{
    if (w <= 0 || h <= 0) return;
    // pixels are numbered (and kept) as ints
    if (!rel_assert(static_cast<long long>(w) * h <= INT_MAX)) return;
    const raster_view r{w, h, buf};
    std::vector<int> queue;
    // Enough for the whole run: a pixel is queued at the start or when it stops being interior,
    // and cleared pixels are never set again, so none enters twice.
    queue.reserve(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (r.set(x, y) && !r.interior(x, y)) queue.push_back(y * w + x);

    for (size_t q = 0; q < queue.size(); ++q) {
        const int i = queue[q], x = i % w, y = i / w;
        if (must_stay(r, x, y)) {
            kept.push_back(i);
            continue;
        }
        // which 4-neighbours were interior before this pixel goes: they become border pixels
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        // Must be recorded before the pixel is cleared, because afterwards none of these
        // neighbours can test as interior.
        bool was_interior[4];
        for (int k = 0; k < 4; ++k) was_interior[k] = r.set(nx[k], ny[k]) && r.interior(nx[k], ny[k]);

        const int v = buf[i];
        // Cleared before the loop below, which would otherwise raise this pixel too.
        buf[i] = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (!r.set(xx, yy)) continue;
                uint8_t& u = buf[yy * w + xx];
                // The removed weight passes on, capped at 255: with v = 5, a neighbour of 2
                // becomes 5 and one of 7 becomes 8.
                u = uint8_t(std::min(255, std::max(int(u) + 1, v)));
            }
        for (int k = 0; k < 4; ++k)
            if (was_interior[k]) queue.push_back(ny[k] * w + nx[k]);
    }
}
