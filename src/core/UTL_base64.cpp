// UTL_base64: encoding and decoding.
#include "UTL_base64.h"

#include <cstdint>

namespace {

constexpr char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, or -1.
struct decode_table {
    // A signed byte is wide enough for the values 0 to 63 and the -1 marker.
    int8_t value[256];
    constexpr decode_table() : value()
    {
        // The marker has to be written first: 0 is the real value of 'A', so zero-filled entries
        // would pass for valid characters.
        for (int i = 0; i < 256; ++i) value[i] = -1;
        for (int i = 0; i < 64; ++i) value[uint8_t(k_alphabet[i])] = int8_t(i);
    }
};
constexpr decode_table k_decode;

std::string encode(const unsigned char* bytes, size_t length)
{
    std::string out;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes become one 24-bit number, cut into four 6-bit indexes from the top: "Man" is
        // 0x4D616E, giving 19, 22, 5, 46 and so "TWFu".
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += k_alphabet[v >> 18];
        out += k_alphabet[(v >> 12) & 63];
        out += k_alphabet[(v >> 6) & 63];
        out += k_alphabet[v & 63];
    }
    if (i + 1 == length) {
        // The 8 bits left over fill one index and the top of a second, the rest being zero: "M"
        // gives 19 and 16, so "TQ==".
        uint32_t v = uint32_t(bytes[i]) << 16;
        out += k_alphabet[v >> 18];
        out += k_alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == length) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        out += k_alphabet[v >> 18];
        out += k_alphabet[(v >> 12) & 63];
        out += k_alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

} // namespace

const std::string base64_chars = k_alphabet;

std::string base64_encode(const unsigned char* bytes, unsigned int length)
{
    return encode(bytes, length);
}

std::string base64_encode(const std::string& bytes)
{
    return encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void base64_decode(const std::string& text, std::vector<char>& out)
{
    uint32_t group = 0;
    int have = 0;
    out.reserve(out.size() + text.size() / 4 * 3);
    for (char ch : text) {
        // The cast keeps the index within 0 to 255 where char is signed.
        int v = k_decode.value[uint8_t(ch)];
        if (v < 0) break;
        group = group << 6 | uint32_t(v);
        if (++have == 4) {
            out.push_back(char(group >> 16));
            out.push_back(char(group >> 8));
            out.push_back(char(group));
            group = 0;
            have = 0;
        }
    }
    if (have == 2) {
        // Two characters carry 12 bits, of which the low 4 are padding: "TQ" gives 1232, and 1232
        // >> 4 is 77, 'M'.
        out.push_back(char(group >> 4));
    } else if (have == 3) {
        // Three characters carry 18 bits, the low 2 being padding. A single leftover character has
        // only 6 bits, too few for a byte, and is dropped.
        out.push_back(char(group >> 10));
        out.push_back(char(group >> 2));
    }
}
