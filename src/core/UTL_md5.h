// UTL_md5: the MD5 message digest, used to check installed and downloaded files
// against the release manifest's checksums.
// Callers own the context (usually on their stack) and read digest directly
// after MD5Final. One context per thread; different contexts never interact.
#pragma once
#include <cstdint>
#include <string>

struct md5_context {
    uint32_t bits[2];         // message bits fed so far, low word first
    uint32_t state[4];        // A, B, C, D
    unsigned char in[64];     // the part of the current block not yet transformed
    unsigned char digest[16]; // valid after MD5Final
};

void MD5Init(md5_context* ctx);
// Feeds every one of the length bytes.
void MD5Update(md5_context* ctx, const void* data, unsigned int length);
// Feeds length bytes; a length of 0 or less feeds nothing.
void MD5UpdateWide(md5_context* ctx, const char* data, int length);
// Pads, transforms the last block(s) and writes digest.
void MD5Final(md5_context* ctx);

// The digest as 32 lowercase hexadecimal digits, the form the manifest uses.
std::string md5_digest_text(const md5_context& ctx);
