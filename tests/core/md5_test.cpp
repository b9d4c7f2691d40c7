/*
 * Checks the MD5 routines against known digests, against the system's md5sum command, and by
 * feeding the same bytes in different ways. To get a digest, a context goes through MD5Init, its
 * update calls, MD5Final and then md5_digest_text, in that order. md5_of passes everything to one
 * MD5UpdateWide call while md5_in_pieces makes repeated MD5Update calls, so equal results show
 * that the digest does not depend on how the input is cut. Larger inputs come from a generator
 * with a fixed start value, so a failure repeats on the next run.
 */
#include "UTL_md5.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string md5_of(const std::string& bytes)
{
    md5_context ctx;
    MD5Init(&ctx);
    MD5UpdateWide(&ctx, bytes.data(), int(bytes.size()));
    MD5Final(&ctx);
    return md5_digest_text(ctx);
}

// Feeds bytes in pieces whose sizes cycle through splits.
std::string md5_in_pieces(const std::string& bytes, const std::vector<size_t>& splits)
{
    md5_context ctx;
    MD5Init(&ctx);
    size_t at = 0, i = 0;
    while (at < bytes.size()) {
        // The last piece is cut to what is left: 80 bytes with splits {3, 61, 2} go in as 3, 61,
        // 2, 3 and 11. splits must not be empty, and a list of zeros would never advance. Empty
        // input makes no update call.
        size_t n = std::min(splits[i++ % splits.size()], bytes.size() - at);
        MD5Update(&ctx, bytes.data() + at, unsigned(n));
        at += n;
    }
    MD5Final(&ctx);
    return md5_digest_text(ctx);
}

std::string pseudo_random_bytes(size_t size)
{
    std::string out(size, '\0');
    uint32_t x = 2463534242u;
    for (auto& c : out) {
        // A zero state would stay zero through these shifts, so the start value must not be zero.
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return out;
}

std::string md5sum_of_file(const std::string& path)
{
    // md5sum prints 32 hex digits before the file name. The quotes let path hold blanks, but not a
    // single quote.
    return halden_test::run_command("md5sum '" + path + "'").substr(0, 32);
}

} // namespace

TEST(Md5, RfcTestSuiteWholeAndInPieces)
{
    struct row { const char* in; const char* want; };
    const row rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(r.want, md5_of(r.in));
        EXPECT_EQ(r.want, md5_in_pieces(r.in, {1}));
        EXPECT_EQ(r.want, md5_in_pieces(r.in, {3, 61, 2}));
    }
}

TEST(Md5, AgreesWithMd5sumForAnySizeAndSplit)
{
    halden_test::temp_dir dir;
    const std::string data = pseudo_random_bytes(1 << 20);
    // around the padding limit (55/56/57), block edges, the old 16-bit limit
    const size_t sizes[] = {0,   1,     55,    56,     57,     63,     64,      65,     119,
                            120, 128,   4097,  65535,  65536,  65537,  200000,  1 << 20};
    const std::vector<std::vector<size_t>> splits = {
        {1 << 20}, {1}, {7, 13}, {63, 64, 65}, {65535}, {65536, 3}, {100003, 1}};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        std::string bytes = data.substr(0, size);
        halden_test::write_file(dir / "f", bytes);
        const std::string want = md5sum_of_file(dir / "f");
        for (const auto& split : splits) {
            if (split[0] == 1 && size > 70000) continue; // byte by byte adds nothing there
            EXPECT_EQ(want, md5_in_pieces(bytes, split)) << "first piece " << split[0];
        }
        EXPECT_EQ(want, md5_of(bytes));
    }
}

TEST(Md5, UpdateFeedsEveryByteOfLargeLengths)
{
    // 65,536 bytes in one call must not hash as nothing, nor 65,537 as one byte
    const std::string data = pseudo_random_bytes(200000);
    for (size_t n : {size_t(65536), size_t(65537), size_t(200000)}) {
        SCOPED_TRACE(n);
        md5_context ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, data.data(), unsigned(n));
        MD5Final(&ctx);
        // The reference uses 4096-byte pieces, so it does not itself rely on large lengths in one
        // call.
        EXPECT_EQ(md5_in_pieces(data.substr(0, n), {4096}), md5_digest_text(ctx));
        EXPECT_NE(md5_of(""), md5_digest_text(ctx));
    }
    // 3 * 65535 + 3395 = 200000, so the list is used exactly once.
    EXPECT_EQ(md5_of(data), md5_in_pieces(data, {65535, 65535, 65535, 3395}));
}

TEST(Md5, WideIgnoresEmptyAndNegativeLengths)
{
    md5_context ctx;
    MD5Init(&ctx);
    MD5UpdateWide(&ctx, "abc", 0);
    MD5UpdateWide(&ctx, "abc", -5);
    MD5UpdateWide(&ctx, "abc", 3);
    MD5Final(&ctx);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5_digest_text(ctx));
}

TEST(Md5, ContextCountsBitsAndCarriesIntoHighWord)
{
    md5_context ctx{};
    MD5Init(&ctx);
    EXPECT_EQ(0x67452301u, ctx.state[0]);
    EXPECT_EQ(0x10325476u, ctx.state[3]);
    MD5Update(&ctx, "abcde", 5);
    EXPECT_EQ(40u, ctx.bits[0]);
    EXPECT_EQ(0u, ctx.bits[1]);

    // 2^29 - 8 bytes fed so far: eight more carry into the high word
    ctx.bits[0] = 0xFFFFFFC0u;
    MD5Update(&ctx, "12345678", 8);
    EXPECT_EQ(0u, ctx.bits[0]);
    EXPECT_EQ(1u, ctx.bits[1]);
}

TEST(Md5, DigestTextIsLowercaseHex)
{
    md5_context ctx;
    MD5Init(&ctx);
    MD5Final(&ctx);
    EXPECT_EQ(0xd4, ctx.digest[0]);
    EXPECT_EQ(0x7e, ctx.digest[15]);
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", md5_digest_text(ctx));
}
