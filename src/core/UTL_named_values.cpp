// UTL_named_values: see the header. Every typed operation turns its value into
// text (write mode) or text into its value (read mode) around one exchange
// with the map, so the key rules live in one place.
#include "UTL_named_values.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "UTL_string.h"
#include "xmap.h"

namespace {

// Writing replaces the text of a key that already exists. Reading uses find, not operator[], so
// asking for an absent key does not add an empty entry to the map.
bool exchange(io_pmap_t& map, IO_mode mode, std::string& value, const std::string& key)
{
    if (mode == IO_write) {
        map[key] = value;
        return true;
    }
    auto it = map.find(key);
    if (it == map.end()) return false;
    value = it->second;
    return true;
}

// strtol's reading, low 32 bits kept
int int_of(const std::string& text)
{
    // Where long has 64 bits, "3000000000" comes back as -1294967296. Reading stops at the first
    // character that is not part of the number, so "12abc" gives 12.
    return int32_t(uint32_t(static_cast<unsigned long>(std::strtol(text.c_str(), nullptr, 10))));
}

float float_of(const std::string& text)
{
    return float(std::strtod(text.c_str(), nullptr));
}

// Text is made only for writing; in read mode the exchange fills it. value is assigned only once
// the key was found, which keeps the caller's default when it is absent.
bool exchange_int(io_pmap_t& map, IO_mode mode, int& value, const std::string& key)
{
    std::string text = mode == IO_write ? stl_printf("%d", value) : std::string();
    if (!exchange(map, mode, text, key)) return false;
    if (mode == IO_read) value = int_of(text);
    return true;
}

// fmt: the printf form of the float, given as a double
bool exchange_float(io_pmap_t& map, IO_mode mode, float& value, const std::string& key, const char* fmt)
{
    std::string text = mode == IO_write ? stl_printf(fmt, double(value)) : std::string();
    if (!exchange(map, mode, text, key)) return false;
    if (mode == IO_read) value = float_of(text);
    return true;
}

// Nine decimals unless the float is whole: enough for any float to come back
// bit for bit, and "2.0" stays readable.
const char* exact_float_form(float value)
{
    // An infinity equals its own rounding and takes the first form. A NaN equals nothing, itself
    // included, and takes the second. 0.1f is written as "0.100000001".
    return value == std::round(value) ? "%.1f" : "%.9f";
}

// The prefix is joined on after formatting, so a % in a pushed component is plain text. args is
// used up by this call; va_end stays with whoever started it.
std::string key_of(const std::string& prefix, const char* format, va_list args)
{
    return prefix + stl_vprintf(format, args);
}

} // namespace

// [SECTION] the prefixed map

void io_pmap_class::push_prefix(const std::string& component)
{
    // The whole earlier prefix is saved, so popping needs no knowledge of the component's length.
    // After pushing "view" and "camera", prefix is "view/camera/" and the stack holds "" and
    // "view/".
    prefix_stack.push_back(prefix);
    prefix += component;
    prefix += '/';
}

void io_pmap_class::pop_prefix()
{
    if (prefix_stack.empty()) return; // unpaired: the prefix stays empty-rooted
    prefix = prefix_stack.back();
    prefix_stack.pop_back();
}

// The key must already be complete: this and the three typed helpers below add no prefix, so each
// public operation has to do it exactly once.
bool io_pmap_class::io_key(std::string& value, const std::string& key)
{
    return exchange(values, mode, value, key);
}

bool io_pmap_class::int_key(int& value, const std::string& key)
{
    return exchange_int(values, mode, value, key);
}

bool io_pmap_class::byt_key(unsigned char& value, const std::string& key)
{
    // Goes through an int so that the byte is stored as a decimal number, not as a character. On
    // reading, "300" becomes 44 and "-1" becomes 255.
    int wide = value;
    if (!exchange_int(values, mode, wide, key)) return false;
    value = static_cast<unsigned char>(wide); // low 8 bits
    return true;
}

bool io_pmap_class::flt_key(float& value, const std::string& key)
{
    // The form is also chosen in read mode, from the caller's old value, but is used only when
    // writing.
    return exchange_float(values, mode, value, key, exact_float_form(value));
}

bool io_pmap_class::io_any(std::string& value, const char* format, va_list args)
{
    return io_key(value, key_of(prefix, format, args));
}

// A macro because va_start must run in the variadic function itself. It declares args and key in
// the enclosing scope, so it can appear once per function, as a statement of its own.
#define WITH_KEY(format, key)                                                                      \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    const std::string key = key_of(prefix, format, args);                                          \
    va_end(args)

bool io_pmap_class::io_stl(std::string& value, const char* format, ...)
{
    WITH_KEY(format, key);
    return io_key(value, key);
}

bool io_pmap_class::io_int(int& value, const char* format, ...)
{
    WITH_KEY(format, key);
    return int_key(value, key);
}

bool io_pmap_class::io_byt(unsigned char& value, const char* format, ...)
{
    WITH_KEY(format, key);
    return byt_key(value, key);
}

bool io_pmap_class::io_flt(float& value, const char* format, ...)
{
    WITH_KEY(format, key);
    return flt_key(value, key);
}

bool io_pmap_class::io_cst(char* buffer, int length, const char* format, ...)
{
    if (!buffer || length < 1) return false;
    WITH_KEY(format, key);
    // strnlen stops at length, so a buffer filled to its last byte without a terminator is not
    // read past its end.
    std::string text = mode == IO_write ? std::string(buffer, strnlen(buffer, size_t(length))) : std::string();
    if (!io_key(text, key)) return false;
    if (mode == IO_read) {
        // With length 8, at most 7 bytes are copied. A longer text is cut and still answers true,
        // and the cut may fall inside a multi-byte character.
        size_t n = std::min(text.size(), size_t(length) - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return true;
}

#undef WITH_KEY

// These overloads join prefix and key without formatting, so names taken from data may contain a
// %.
bool io_pmap_class::io_obj(std::string& value, const std::string& key) { return io_key(value, prefix + key); }
bool io_pmap_class::io_obj(float& value, const std::string& key) { return flt_key(value, prefix + key); }
bool io_pmap_class::io_obj(unsigned char& value, const std::string& key) { return byt_key(value, prefix + key); }
bool io_pmap_class::io_obj(int& value, const std::string& key) { return int_key(value, prefix + key); }

void io_pmap_class::write_to_disk(std::ofstream& out) const
{
    for (const auto& [key, value] : values) {
        // A value saved as empty is therefore absent after loading, and reading it answers false
        // and leaves the caller's variable alone.
        if (value.empty()) continue;
        // Escaping changes the string in place, so it works on a copy; the map keeps the unescaped
        // text.
        std::string one_line = value;
        str_escape(one_line);
        out << "P " << key << ' ' << one_line << '\n';
    }
}

// Fills the map whatever the mode is, and adds to what it already holds: a key that is there, or
// that comes twice in the data, ends with the last value read. Load before the io_ calls that take
// values out.
bool io_pmap_class::read_from_disk(xmap_class& s, const std::string& closing_keyword)
{
    for (;;) {
        if (s.cursor >= s.end) return true;
        // Tested before the entry form, so the closing line is consumed and the scanner is left
        // after it for the caller to go on.
        if (s.TXT_str_scan_match(closing_keyword.c_str(), 1, 0)) {
            s.TXT_str_scan_eoln(nullptr);
            return true;
        }
        if (!s.TXT_str_scan_match("P", 0, 0)) return false;
        std::string key, value;
        // The key is a single word and the value is the rest of the line, so values may contain
        // spaces.
        s.TXT_word_scan(&key);
        s.TXT_str_scan_eoln(&value);
        str_unescape(value);
        values[key] = std::move(value);
    }
}

// [SECTION] free functions on a caller's map

bool io_pmap_any(io_pmap_t& map, IO_mode mode, std::string& value, const char* format, va_list args)
{
    return exchange(map, mode, value, stl_vprintf(format, args));
}

// Same as the macro above but without a prefix, since these functions have no object to take one
// from.
#define WITH_KEY(format, key)                                                                      \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    const std::string key = stl_vprintf(format, args);                                             \
    va_end(args)

bool io_pmap_stl(io_pmap_t& map, IO_mode mode, std::string& value, const char* format, ...)
{
    WITH_KEY(format, key);
    return exchange(map, mode, value, key);
}

bool io_pmap_int(io_pmap_t& map, IO_mode mode, int& value, const char* format, ...)
{
    WITH_KEY(format, key);
    return exchange_int(map, mode, value, key);
}

bool io_pmap_flt(io_pmap_t& map, IO_mode mode, float& value, const char* format, ...)
{
    WITH_KEY(format, key);
    // Small fractions lose digits here: a third is stored as "0.333333", where io_flt stores
    // "0.333333343", and 0.0000001 becomes "0.000000" and reads back as 0.
    return exchange_float(map, mode, value, key, "%f");
}

bool io_pmap_dob(io_pmap_t& map, IO_mode mode, float& value, const char* format, ...)
{
    WITH_KEY(format, key);
    // In printf the l has no effect before f, as a float argument is passed as a double anyway.
    // The value itself is a float here too.
    return exchange_float(map, mode, value, key, "%lf");
}

#undef WITH_KEY
