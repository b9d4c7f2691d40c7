// FILE_err_code: the 32-bit code every failure is told in, its domains and
// its packing, alone so that the lowest modules can return codes without
// standing on the error texts (FILE_errors, which includes this).
// [SECTION] the code and its domains
// [SECTION] packing and unpacking
#pragma once
#include <cstdint>

// [SECTION] the code and its domains

// 0 is success; any other value is a packed (domain, value) pair.
enum err_code_t : uint32_t { err_ok = 0 };

enum err_domain : uint32_t {
    err_domain_curl  = 1, // a libcurl result code
    err_domain_http  = 2, // an HTTP response status other than 200
    err_domain_errno = 4, // an operating-system errno
    err_domain_zip   = 5, // a zip or zlib result code (negative numbers)
    err_domain_7z    = 6, // a 7z reader result code
    err_domain_own   = 7, // the system's own codes, 20001 and up
};

// [SECTION] packing and unpacking

// A raw 0 gives success whatever the domain; otherwise the value keeps its low
// 28 bits (wider values lose their top bits) under the domain.
constexpr err_code_t make_err(uint32_t domain, int32_t raw)
{
    if (raw == 0) return err_ok;
    return err_code_t((uint32_t(raw) & 0x0FFFFFFFu) | (domain << 28));
}

constexpr uint32_t err_domain_of(err_code_t code) { return uint32_t(code) >> 28; }

// The low 28 bits, sign-extended from bit 27 (0x0FFFFF9C reads as -100).
constexpr int32_t err_value_of(err_code_t code)
{
    uint32_t v = uint32_t(code) & 0x0FFFFFFFu;
    return (v & 0x08000000u) ? int32_t(v | 0xF0000000u) : int32_t(v);
}
