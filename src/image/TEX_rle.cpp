// TEX_rle: the packer, and the unpackers over one reading cursor that knows
// how much of its current record is left, so a record is cut wherever a row
// of the rectangle ends and its rest counts towards the next skip.
// [SECTION] texels and the cursor
// [SECTION] interleaving and packing
// [SECTION] plain unpacking
// [SECTION] compositing
// [SECTION] mixing
#include "TEX_rle.h"

#include "UTL_memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// [SECTION] texels and the cursor

struct rgba {
    unsigned char c[4];
};

rgba bytes_of(uint32_t t)
{
    rgba b;
    std::memcpy(b.c, &t, 4);
    return b;
}

uint32_t texel_of(const rgba& b)
{
    uint32_t t;
    std::memcpy(&t, b.c, 4);
    return t;
}

// n copies of texel t from o on, 16 bytes at a time once o is aligned to 16.
void fill_texel(unsigned char* o, uint32_t t, long n)
{
    for (; n > 0 && (reinterpret_cast<uintptr_t>(o) & 15); --n, o += 4) std::memcpy(o, &t, 4);
    if (n >= 4) {
        unsigned char block[16];
        for (int k = 0; k < 4; ++k) std::memcpy(block + 4 * k, &t, 4);
        for (; n >= 4; n -= 4, o += 16) std::memcpy(o, block, 16);
    }
    for (; n > 0; --n, o += 4) std::memcpy(o, &t, 4);
}

class rle_cursor {
public:
    explicit rle_cursor(const uint32_t* stream) : p_(stream), at_end_(stream == nullptr) {}

    // Makes a record current when the last one is used up; false at the end
    // marker, where the cursor then stays.
    bool load()
    {
        if (left_ > 0) return true;
        if (at_end_) return false;
        const int64_t n = int32_t(*p_);
        if (n == 0) {
            at_end_ = true;
            return false;
        }
        ++p_;
        repeat_ = n < 0;
        left_ = repeat_ ? -n : n;
        return true;
    }

    // Call after load(): texels of the current record not yet used.
    long left() const { return long(std::min<int64_t>(left_, 0x7fffffff)); }
    bool repeat() const { return repeat_; }
    // The texels of a literal record, or the one texel of a repeat.
    const uint32_t* texels() const { return p_; }

    void advance(long n)
    {
        left_ -= n;
        if (!repeat_)
            p_ += n;
        else if (left_ == 0)
            ++p_;
    }

    // False when the end marker came before s texels were passed.
    bool skip(long s)
    {
        while (s > 0) {
            if (!load()) return false;
            const long n = std::min(left(), s);
            advance(n);
            s -= n;
        }
        return true;
    }

private:
    const uint32_t* p_;
    int64_t left_ = 0;
    bool repeat_ = false;
    bool at_end_;
};

// Appends n texels as records: runs of three or more equal texels become
// repeat records, everything between them literal records.
void encode(const uint32_t* t, int n, std::vector<uint32_t>& words)
{
    auto literal = [&](int from, int to) {
        words.push_back(uint32_t(to - from));
        words.insert(words.end(), t + from, t + to);
    };
    int i = 0;
    while (i < n - 2) {
        int j = i;
        while (j <= n - 3 && !(t[j] == t[j + 1] && t[j] == t[j + 2])) ++j;
        if (j > n - 3) break;
        if (j > i) literal(i, j);
        int k = 3;
        while (j + k < n && t[j + k] == t[j]) ++k;
        words.push_back(uint32_t(-k));
        words.push_back(t[j]);
        i = j + k;
    }
    if (i < n) literal(i, n);
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] interleaving and packing

void TEX_pack_rgba(const unsigned char* r, const unsigned char* g, const unsigned char* b, const unsigned char* a,
                   int count, unsigned char* out)
{
    for (int i = 0; i < count; ++i, out += 4) {
        out[0] = r ? r[i] : 0;
        out[1] = g ? g[i] : 0;
        out[2] = b ? b[i] : 0;
        out[3] = a ? a[i] : 0;
    }
}

bool TEX_pack_image_rle(const TEX_image_desc& desc, const unsigned char* src, int packed_width, int packed_height,
                        int chunk_length, uint32_t*& out)
{
    out = nullptr;
    // a wider source would lose its right part and misplace every later row
    if (chunk_length < 1 || packed_width < 0 || desc.width < 0 || desc.height < 0 || desc.pad < 0 ||
        desc.width > packed_width || (!src && desc.width > 0 && desc.height > 0))
        return false;
    const int chunks = packed_width / chunk_length;
    const size_t row_bytes = size_t(desc.width) * 4 + size_t(desc.pad);
    std::vector<uint32_t> words;
    std::vector<uint32_t> chunk(static_cast<size_t>(chunk_length));
    for (int y = 0; y < desc.height; ++y) {
        const unsigned char* row = src + row_bytes * size_t(y);
        for (int c = 0, x = 0; c < chunks; ++c, x += chunk_length) {
            const int n = x < desc.width ? std::min(chunk_length, desc.width - x) : 0;
            if (n > 0) std::memcpy(chunk.data(), row + size_t(x) * 4, size_t(n) * 4);
            encode(chunk.data(), n, words);
            if (n < chunk_length) {
                words.push_back(uint32_t(-(chunk_length - n)));
                words.push_back(0);
            }
        }
    }
    if (desc.height < packed_height) words.push_back(0);
    // never a block of 0 bytes: null would read as a refusal
    out = static_cast<uint32_t*>(malloc_retry(std::max<size_t>(words.size(), 1) * sizeof(uint32_t)));
    if (!out) return false;
    if (!words.empty()) std::memcpy(out, words.data(), words.size() * sizeof(uint32_t));
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] plain unpacking

long TEX_unpack_image_rle(const uint32_t* stream, int first_skip, int row_skip, int width, int height,
                          unsigned char* out)
{
    rle_cursor cur(stream);
    cur.skip(first_skip);
    for (int y = 0; y < height && width > 0; ++y) {
        unsigned char* row = out + size_t(y) * size_t(width) * 4;
        long x = 0;
        while (x < width) {
            if (!cur.load()) {
                std::memset(row + x * 4, 0, size_t(width - x) * 4);
                break;
            }
            const long n = std::min(cur.left(), width - x);
            if (cur.repeat())
                fill_texel(row + x * 4, *cur.texels(), n);
            else
                std::memcpy(row + x * 4, cur.texels(), size_t(n) * 4);
            cur.advance(n);
            x += n;
        }
        if (y + 1 < height) cur.skip(row_skip);
    }
    return long(width) * 4;
}

// ---------------------------------------------------------------------------
// [SECTION] compositing

namespace {

void blend(unsigned char* d, uint32_t texel, int opacity)
{
    const rgba s = bytes_of(texel);
    if (s.c[3] == 0) return;
    const int w = (opacity * (s.c[3] + 1)) >> 8;
    const int m = 256 - w;
    for (int k = 0; k < 3; ++k) d[k] = (unsigned char)((s.c[k] * w + d[k] * m) >> 8);
    d[3] = (unsigned char)std::min(255, s.c[3] + d[3]);
}

} // namespace

void TEX_unpack_composite_rle(const uint32_t* stream, int first_skip, int row_skip, int width, int height,
                              unsigned char* dst, int opacity)
{
    if (opacity == 0) return;
    rle_cursor cur(stream);
    if (!cur.skip(first_skip)) return;
    for (int y = 0; y < height && width > 0; ++y) {
        unsigned char* row = dst + size_t(y) * size_t(width) * 4;
        long x = 0;
        while (x < width) {
            if (!cur.load()) return;   // the rest of the image is empty: nothing more to draw
            const long n = std::min(cur.left(), width - x);
            const uint32_t* t = cur.texels();
            for (long k = 0; k < n; ++k) blend(row + (x + k) * 4, cur.repeat() ? *t : t[k], opacity);
            cur.advance(n);
            x += n;
        }
        if (y + 1 < height && !cur.skip(row_skip)) return;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] mixing

namespace {

struct mix_matrix {
    const TEX_mix_row* w[4];
    const TEX_mix_row* k;
};

// The four factors a mix texel gives, each 0 .. 256.
std::array<int, 4> factors(const mix_matrix& mx, uint32_t mix_texel)
{
    const rgba m = bytes_of(mix_texel);
    std::array<int, 4> f{};
    for (int c = 0; c < 4; ++c) {
        // 64-bit: weights are the caller's and may be large
        int64_t sum = (*mx.k)[c];
        for (int i = 0; i < 4; ++i) sum += (int64_t(m.c[i]) * (*mx.w[i])[c]) >> 8;
        f[size_t(c)] = int(std::clamp<int64_t>(sum, 0, 256));
    }
    return f;
}

uint32_t scaled(const std::array<int, 4>& f, uint32_t colour)
{
    rgba b = bytes_of(colour);
    for (int c = 0; c < 4; ++c) b.c[c] = (unsigned char)((b.c[c] * f[size_t(c)]) >> 8);
    return texel_of(b);
}

} // namespace

void TEX_unpack_multi_mix_rle(const uint32_t* colour, const uint32_t* mix, int first_skip, int row_skip, int width,
                              int height, unsigned char* out, const TEX_mix_row& w0, const TEX_mix_row& w1,
                              const TEX_mix_row& w2, const TEX_mix_row& w3, const TEX_mix_row& k)
{
    const mix_matrix mx{{&w0, &w1, &w2, &w3}, &k};
    rle_cursor col(colour), mixc(mix);
    if (first_skip > 0) {
        col.skip(first_skip);
        mixc.skip(first_skip);
    }
    for (int y = 0; y < height && width > 0; ++y) {
        unsigned char* row = out + size_t(y) * size_t(width) * 4;
        long x = 0;
        while (x < width) {
            if (!col.load()) {
                std::memset(row + x * 4, 0, size_t(width - x) * 4);
                break;
            }
            long n = std::min(col.left(), width - x);
            const uint32_t* c = col.texels();
            unsigned char* o = row + x * 4;
            if (!mixc.load()) {   // nothing left to mix with: the colour passes unchanged
                if (col.repeat())
                    fill_texel(o, *c, n);
                else
                    std::memcpy(o, c, size_t(n) * 4);
                col.advance(n);
                x += n;
                continue;
            }
            n = std::min(n, mixc.left());
            const uint32_t* m = mixc.texels();
            if (mixc.repeat()) {
                const std::array<int, 4> f = factors(mx, *m);
                if (col.repeat())
                    fill_texel(o, scaled(f, *c), n);
                else
                    for (long i = 0; i < n; ++i) {
                        const uint32_t t = scaled(f, c[i]);
                        std::memcpy(o + i * 4, &t, 4);
                    }
            } else {
                for (long i = 0; i < n; ++i) {
                    const uint32_t t = scaled(factors(mx, m[i]), col.repeat() ? *c : c[i]);
                    std::memcpy(o + i * 4, &t, 4);
                }
            }
            col.advance(n);
            mixc.advance(n);
            x += n;
        }
        if (y + 1 < height && row_skip > 0) {
            col.skip(row_skip);
            mixc.skip(row_skip);
        }
    }
}
