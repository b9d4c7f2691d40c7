// UTL_md5: RFC 1321's MD5, tuned because every installed byte goes through it.
// Whole blocks are hashed straight from the caller's memory; only a block that
// straddles two calls is copied into the context.
// [SECTION] compression
// [SECTION] feeding and padding
#include "UTL_md5.h"

#include <cstring>

// [SECTION] compression

namespace {

// Goes through memcpy because p may have any alignment: whole blocks are read straight from the
// caller's buffer, and a cast to uint32_t* would be undefined behaviour on an odd address.
inline uint32_t load_le32(const unsigned char* p)
{
    uint32_t v;
    memcpy(&v, p, 4); // little-endian machine: one plain load
    return v;
}

// s must stay within 1 to 31, since with s = 0 the right shift would be by 32, which is undefined
// for a 32-bit value. The steps below use 4 to 23.
inline uint32_t rotl(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// The round functions are written so that the work not depending on b, the
// newest state word, can start before b is known: that is the critical path.
#define MD5_F(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
// (b & d) | (c & ~d) with disjoint bits: an add lets c & ~d start early
#define MD5_STEP_G(a, b, c, d, x, s, k)                        \
    do {                                                       \
        a += (x) + (k) + ((c) & ~(d));                         \
        a += ((b) & (d));                                      \
        a = rotl(a, s) + (b);                                  \
    } while (0)
// Grouping c ^ d first lets that part run before b, the word the previous step has just produced,
// is ready.
#define MD5_H(b, c, d) ((b) ^ ((c) ^ (d)))
#define MD5_I(b, c, d) ((c) ^ ((b) | ~(d)))
// f is the name of a round macro, expanded when the body is rescanned. The arguments appear more
// than once and a is assigned, so pass plain variables without side effects.
#define MD5_STEP(f, a, b, c, d, x, s, k)                       \
    do {                                                       \
        a += (x) + (k);                                        \
        a += f(b, c, d);                                       \
        a = rotl(a, s) + (b);                                  \
    } while (0)

// Folds blocks consecutive 64-byte blocks into state; p must have blocks * 64 readable bytes. The
// state words live in locals for the whole run and are stored back once at the end, so feeding
// many blocks in one call saves loads and stores. A count of 0 leaves state unchanged.
void compress(uint32_t state[4], const unsigned char* p, size_t blocks)
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks; --blocks, p += 64) {
        // All sixteen words are loaded up front because each round uses every one of them, in a
        // different order.
        const uint32_t x0 = load_le32(p + 0), x1 = load_le32(p + 4), x2 = load_le32(p + 8),
                       x3 = load_le32(p + 12), x4 = load_le32(p + 16), x5 = load_le32(p + 20),
                       x6 = load_le32(p + 24), x7 = load_le32(p + 28), x8 = load_le32(p + 32),
                       x9 = load_le32(p + 36), x10 = load_le32(p + 40), x11 = load_le32(p + 44),
                       x12 = load_le32(p + 48), x13 = load_le32(p + 52), x14 = load_le32(p + 56),
                       x15 = load_le32(p + 60);
        // The state before this block is kept because it is added back after the 64 steps. Without
        // that addition the steps could be run backwards from the result.
        const uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

        // Round 1 takes the words in order. The roles of a, b, c and d rotate by one place per
        // step instead of the values being moved, so after four steps each variable is back in its
        // first role.
        MD5_STEP(MD5_F, a, b, c, d, x0, 7, 0xd76aa478);
        MD5_STEP(MD5_F, d, a, b, c, x1, 12, 0xe8c7b756);
        MD5_STEP(MD5_F, c, d, a, b, x2, 17, 0x242070db);
        MD5_STEP(MD5_F, b, c, d, a, x3, 22, 0xc1bdceee);
        MD5_STEP(MD5_F, a, b, c, d, x4, 7, 0xf57c0faf);
        MD5_STEP(MD5_F, d, a, b, c, x5, 12, 0x4787c62a);
        MD5_STEP(MD5_F, c, d, a, b, x6, 17, 0xa8304613);
        MD5_STEP(MD5_F, b, c, d, a, x7, 22, 0xfd469501);
        MD5_STEP(MD5_F, a, b, c, d, x8, 7, 0x698098d8);
        MD5_STEP(MD5_F, d, a, b, c, x9, 12, 0x8b44f7af);
        MD5_STEP(MD5_F, c, d, a, b, x10, 17, 0xffff5bb1);
        MD5_STEP(MD5_F, b, c, d, a, x11, 22, 0x895cd7be);
        MD5_STEP(MD5_F, a, b, c, d, x12, 7, 0x6b901122);
        MD5_STEP(MD5_F, d, a, b, c, x13, 12, 0xfd987193);
        MD5_STEP(MD5_F, c, d, a, b, x14, 17, 0xa679438e);
        MD5_STEP(MD5_F, b, c, d, a, x15, 22, 0x49b40821);

        // Round 2 starts at word 1 and moves on by 5 modulo 16: 1, 6, 11, 0, 5 and so on. It has
        // its own step macro because its function is split into two additions.
        MD5_STEP_G(a, b, c, d, x1, 5, 0xf61e2562);
        MD5_STEP_G(d, a, b, c, x6, 9, 0xc040b340);
        MD5_STEP_G(c, d, a, b, x11, 14, 0x265e5a51);
        MD5_STEP_G(b, c, d, a, x0, 20, 0xe9b6c7aa);
        MD5_STEP_G(a, b, c, d, x5, 5, 0xd62f105d);
        MD5_STEP_G(d, a, b, c, x10, 9, 0x02441453);
        MD5_STEP_G(c, d, a, b, x15, 14, 0xd8a1e681);
        MD5_STEP_G(b, c, d, a, x4, 20, 0xe7d3fbc8);
        MD5_STEP_G(a, b, c, d, x9, 5, 0x21e1cde6);
        MD5_STEP_G(d, a, b, c, x14, 9, 0xc33707d6);
        MD5_STEP_G(c, d, a, b, x3, 14, 0xf4d50d87);
        MD5_STEP_G(b, c, d, a, x8, 20, 0x455a14ed);
        MD5_STEP_G(a, b, c, d, x13, 5, 0xa9e3e905);
        MD5_STEP_G(d, a, b, c, x2, 9, 0xfcefa3f8);
        MD5_STEP_G(c, d, a, b, x7, 14, 0x676f02d9);
        MD5_STEP_G(b, c, d, a, x12, 20, 0x8d2a4c8a);

        // Round 3 starts at word 5 and moves on by 3 modulo 16: 5, 8, 11, 14, 1 and so on.
        MD5_STEP(MD5_H, a, b, c, d, x5, 4, 0xfffa3942);
        MD5_STEP(MD5_H, d, a, b, c, x8, 11, 0x8771f681);
        MD5_STEP(MD5_H, c, d, a, b, x11, 16, 0x6d9d6122);
        MD5_STEP(MD5_H, b, c, d, a, x14, 23, 0xfde5380c);
        MD5_STEP(MD5_H, a, b, c, d, x1, 4, 0xa4beea44);
        MD5_STEP(MD5_H, d, a, b, c, x4, 11, 0x4bdecfa9);
        MD5_STEP(MD5_H, c, d, a, b, x7, 16, 0xf6bb4b60);
        MD5_STEP(MD5_H, b, c, d, a, x10, 23, 0xbebfbc70);
        MD5_STEP(MD5_H, a, b, c, d, x13, 4, 0x289b7ec6);
        MD5_STEP(MD5_H, d, a, b, c, x0, 11, 0xeaa127fa);
        MD5_STEP(MD5_H, c, d, a, b, x3, 16, 0xd4ef3085);
        MD5_STEP(MD5_H, b, c, d, a, x6, 23, 0x04881d05);
        MD5_STEP(MD5_H, a, b, c, d, x9, 4, 0xd9d4d039);
        MD5_STEP(MD5_H, d, a, b, c, x12, 11, 0xe6db99e5);
        MD5_STEP(MD5_H, c, d, a, b, x15, 16, 0x1fa27cf8);
        MD5_STEP(MD5_H, b, c, d, a, x2, 23, 0xc4ac5665);

        // Round 4 starts at word 0 and moves on by 7 modulo 16: 0, 7, 14, 5, 12 and so on.
        MD5_STEP(MD5_I, a, b, c, d, x0, 6, 0xf4292244);
        MD5_STEP(MD5_I, d, a, b, c, x7, 10, 0x432aff97);
        MD5_STEP(MD5_I, c, d, a, b, x14, 15, 0xab9423a7);
        MD5_STEP(MD5_I, b, c, d, a, x5, 21, 0xfc93a039);
        MD5_STEP(MD5_I, a, b, c, d, x12, 6, 0x655b59c3);
        MD5_STEP(MD5_I, d, a, b, c, x3, 10, 0x8f0ccc92);
        MD5_STEP(MD5_I, c, d, a, b, x10, 15, 0xffeff47d);
        MD5_STEP(MD5_I, b, c, d, a, x1, 21, 0x85845dd1);
        MD5_STEP(MD5_I, a, b, c, d, x8, 6, 0x6fa87e4f);
        MD5_STEP(MD5_I, d, a, b, c, x15, 10, 0xfe2ce6e0);
        MD5_STEP(MD5_I, c, d, a, b, x6, 15, 0xa3014314);
        MD5_STEP(MD5_I, b, c, d, a, x13, 21, 0x4e0811a1);
        MD5_STEP(MD5_I, a, b, c, d, x4, 6, 0xf7537e82);
        MD5_STEP(MD5_I, d, a, b, c, x11, 10, 0xbd3af235);
        MD5_STEP(MD5_I, c, d, a, b, x2, 15, 0x2ad7d2bb);
        MD5_STEP(MD5_I, b, c, d, a, x9, 21, 0xeb86d391);

        // Unsigned addition wraps modulo 2^32, as the algorithm requires. The sums are also the
        // starting state of the next block in the loop.
        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_F
#undef MD5_H
#undef MD5_I
#undef MD5_STEP
#undef MD5_STEP_G

// Feeds any number of bytes; the bit count wraps modulo 2^64 as RFC 1321 says.
void feed(md5_context* ctx, const unsigned char* p, size_t length)
{
    // The fill level of ctx->in is not stored but derived from the bit count, so it must be read
    // before the count is advanced. After 100 bytes the count is 800 bits, and 800 >> 3 = 100, &
    // 63 = 36 bytes waiting. The low word suffices, as 2^32 bits is a whole number of blocks.
    size_t have = (ctx->bits[0] >> 3) & 0x3F;
    uint64_t bits = (uint64_t(ctx->bits[1]) << 32 | ctx->bits[0]) + (uint64_t(length) << 3);
    ctx->bits[0] = uint32_t(bits);
    ctx->bits[1] = uint32_t(bits >> 32);

    if (have) {
        size_t take = 64 - have;
        // Input that exactly fills the block does not return here: it is compressed below and
        // leaves length at 0, so a full block never stays waiting in ctx->in.
        if (length < take) {
            memcpy(ctx->in + have, p, length);
            return;
        }
        memcpy(ctx->in + have, p, take);
        compress(ctx->state, ctx->in, 1);
        p += take;
        length -= take;
    }
    // The buffer is empty from here on, so whole blocks can bypass it. With 150 bytes left, two
    // blocks are hashed in place and 22 bytes are kept for the next call.
    size_t blocks = length / 64;
    if (blocks) compress(ctx->state, p, blocks);
    p += blocks * 64;
    length -= blocks * 64;
    if (length) memcpy(ctx->in, p, length);
}

} // namespace

// [SECTION] feeding and padding

void MD5Init(md5_context* ctx)
{
    // in and digest need no clearing: in is read only after bytes have been copied into it, and
    // digest is written by MD5Final. Call this before each new message, also when reusing a
    // context.
    ctx->bits[0] = ctx->bits[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

void MD5Update(md5_context* ctx, const void* data, unsigned int length)
{
    feed(ctx, static_cast<const unsigned char*>(data), length);
}

void MD5UpdateWide(md5_context* ctx, const char* data, int length)
{
    // Has to come before the cast, which would turn a negative length into a huge size_t.
    if (length <= 0) return;
    feed(ctx, reinterpret_cast<const unsigned char*>(data), size_t(length));
}

// Afterwards bits and state include the padding, so the context cannot take more of the same
// message, and a second call would give a different digest.
void MD5Final(md5_context* ctx)
{
    // The message length is saved before any padding is fed, because feed counts the padding bytes
    // too.
    unsigned char count[8];
    for (int i = 0; i < 4; ++i) {
        count[i] = uint8_t(ctx->bits[0] >> (8 * i));
        count[4 + i] = uint8_t(ctx->bits[1] >> (8 * i));
    }
    // 0x80, then zeros up to 56 bytes into a block, then the bit count
    static const unsigned char k_pad[64] = {0x80};
    size_t have = (ctx->bits[0] >> 3) & 0x3F;
    // Leaves exactly 8 bytes of a block for the count. With 3 bytes waiting, pad is 53 and 3 + 53
    // + 8 = 64. With 56 waiting, the count no longer fits after the 0x80 byte, so pad is 64 and
    // the message ends one block later. pad is thus 1 to 64, within k_pad.
    size_t pad = have < 56 ? 56 - have : 120 - have;
    feed(ctx, k_pad, pad);
    feed(ctx, count, 8);
    // Each state word goes out low byte first: 0x67452301 would become 01 23 45 67.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) ctx->digest[4 * i + j] = uint8_t(ctx->state[i] >> (8 * j));
}

std::string md5_digest_text(const md5_context& ctx)
{
    static const char k_hex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        // High half first, so the byte 0xd4 becomes "d4".
        out[2 * i] = k_hex[ctx.digest[i] >> 4];
        out[2 * i + 1] = k_hex[ctx.digest[i] & 15];
    }
    return out;
}
