#include "UTL_spelling.h"

#include "UTL_randrat.h"
#include "ZAZOVO_alert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// long long: neither |INT_MIN| nor the seed's steps past INT_MAX overflow
float random_ratio(long long seed)
{
    return randrat[std::llabs(seed) % randrat_count];
}

template <typename T>
void append_list(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

void append(UTL_spelling_t& out, const UTL_spelling_t& choice)
{
    append_list(out.tiles, choice.tiles);
    append_list(out.sizes, choice.sizes);
    out.length += choice.length;
}

void append(UTL_spelling_slop_t& out, const UTL_spelling_slop_t& choice)
{
    append_list(out.tiles, choice.tiles);
    append_list(out.slop, choice.slop);
    append_list(out.extra, choice.extra);
    out.min_length += choice.min_length;
    out.max_length += choice.max_length;
}

// The middle of a spelling: choices from the middle half of the table, by
// the random ratios, while even the longest choice would not reach length.
// Answers the seed reached.
template <typename Spelling, typename Reach>
long long pick_middle(const std::vector<Spelling>& choices, float length, Spelling& out, long long seed,
                      Reach reach)
{
    const int n = int(choices.size());
    const int lo = std::min(n / 4, n - 1);
    const int hi = std::min(3 * n / 4, n - 1);
    if (!(length > reach(choices.back()) + reach(out))) return seed;
    // a pick that does not lengthen the spelling would repeat for ever
    for (int k = lo; k <= hi; ++k)
        if (!rel_assert(reach(choices[k]) > 0)) return seed;
    while (length > reach(choices.back()) + reach(out)) {
        const float before = reach(out);
        append(out, choices[lo + int(float(hi - lo + 1) * random_ratio(seed))]);
        ++seed;
        // far enough out, adding a short choice no longer changes a float
        if (!rel_assert(reach(out) > before)) return seed;
    }
    return seed;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] tile subsets

int UTL_pick_tiles(float length, int required, const std::vector<float>& sizes, float* slop_out)
{
    int best = 0;
    float best_slop = length;
    if (rel_assert(sizes.size() <= UTL_pick_tiles_max_sizes)) {
        const int n = int(sizes.size());
        const int all = (1 << n) - 1;
        // a negative required holds bit 31, which no subset of 30 sizes has:
        // like any bit past the sizes, nothing fits
        for (int mask = required; required >= 0 && mask <= all; ++mask) {
            if ((mask & required) != required) continue;
            float sum = 0;
            for (int j = 0; j < n; ++j)
                if (mask & (1 << j)) sum += sizes[j];
            if (sum > length) continue;
            const float slop = length - sum;
            if (slop < best_slop) {
                best = mask;
                best_slop = slop;
                if (slop == 0) break;
            }
        }
    }
    if (slop_out) *slop_out = best_slop;
    return best;
}

void UTL_pick_to_runs(int mask, std::vector<int>& runs)
{
    bool was_set = false;
    int position = 0;
    for (unsigned rest = unsigned(mask); rest != 0; rest >>= 1, ++position) {
        const bool set = rest & 1u;
        if (set != was_set) runs.push_back(position);
        was_set = set;
    }
    if (was_set) runs.push_back(position);
}

// ---------------------------------------------------------------------------
// [SECTION] picking spellings

void UTL_pick_spelling(const std::vector<UTL_spelling_t>& choices, float length, UTL_spelling_t& out,
                       int seed)
{
    if (!rel_assert(!choices.empty())) return;
    if (!rel_assert(!std::isinf(length))) return;
    pick_middle(choices, length, out, seed, [](const UTL_spelling_t& s) { return s.length; });

    // the end: the choice that lands closest to length, taken at once when
    // it still falls short (a later, shorter one could only fall shorter)
    const float error_now = std::fabs(out.length - length);
    int best = -1;
    float best_error = 0;
    for (int k = int(choices.size()) - 1; k >= 0; --k) {
        const float total = out.length + choices[k].length;
        const float error = std::fabs(total - length);
        if (!(error < error_now && (best < 0 || error < best_error))) continue;
        if (total < length) {
            best = -1;
            append(out, choices[k]);
            break;
        }
        best = k;
        best_error = error;
    }
    if (best >= 0) append(out, choices[best]);

    if (out.tiles.empty()) out = choices.front();
}

void UTL_pick_spelling(const std::vector<UTL_spelling_slop_t>& choices, float length,
                       UTL_spelling_slop_t& out, int seed)
{
    if (!rel_assert(!choices.empty())) return;
    if (!rel_assert(!std::isinf(length))) return;
    const long long end_seed = pick_middle(choices, length, out, seed,
                                           [](const UTL_spelling_slop_t& s) { return s.max_length; });

    std::vector<int> fitting;
    for (int k = 0; k < int(choices.size()); ++k) {
        if (out.min_length + choices[k].min_length <= length && length <= out.max_length + choices[k].max_length)
            fitting.push_back(k);
    }
    if (!fitting.empty()) {
        const int m = int(fitting.size());
        const int q = m - int(float(m) * random_ratio(end_seed)); // 1 to m
        append(out, choices[fitting[q - 1]]);
    } else {
        // none stretches far enough: the longest that still fits unstretched
        int longest = -1;
        for (int k = 0; k < int(choices.size()); ++k) {
            if (out.min_length + choices[k].min_length > length) continue;
            if (longest < 0 || choices[k].min_length > choices[longest].min_length) longest = k;
        }
        if (longest >= 0) append(out, choices[longest]);
    }

    if (out.tiles.empty()) out = choices.front();
}

// ---------------------------------------------------------------------------
// [SECTION] stretch, cuts and runs

void UTL_distribute_slop(UTL_spelling_slop_t& spelling, float length, const char* /*label*/)
{
    float sum = 0;
    for (float s : spelling.slop) sum += s;
    if (sum == 0) return;
    const float share = std::clamp((length - spelling.min_length) / sum, 0.0f, 1.0f);
    for (float& s : spelling.slop) s *= share;
}

void UTL_cuts_for_spelling(const UTL_spelling_t& spelling, std::vector<float>& cuts)
{
    float position = 0;
    for (float size : spelling.sizes) {
        cuts.push_back(spelling.length == 0 ? 0.5f : std::clamp(position / spelling.length, 0.0f, 1.0f));
        position += size;
    }
    cuts.push_back(1.0f);
}

void UTL_runs_for_spelling(const UTL_spelling_slop_t& spelling, std::vector<int>& runs,
                           const std::vector<float>& starts, const std::vector<float>& ends)
{
    const int n = int(spelling.tiles.size());
    if (!rel_assert(starts.size() >= spelling.tiles.size() && ends.size() >= spelling.tiles.size())) return;
    runs.push_back(0);
    for (int k = 1; k < n; ++k) {
        const bool joined = ends[k - 1] == starts[k] && spelling.tiles[k - 1] + 1 == spelling.tiles[k];
        if (!joined) {
            runs.push_back(k - 1);
            runs.push_back(k);
        }
    }
    runs.push_back(n - 1);
}
