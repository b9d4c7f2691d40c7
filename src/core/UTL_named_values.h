// UTL_named_values: one routine both saves and loads a set of settings. The
// same sequence of calls, each naming a value by a printf-style key under a
// stack of prefixes ('view/camera/fov'), puts the caller's values into a map
// of key to text (IO_write) or takes them out of it (IO_read). The map is
// stored as lines "P <key> <value>" up to a closing keyword of the caller's.
// The io_pmap_ free functions do the same on a map the caller owns, without
// prefixes. An object belongs to one thread.
// [SECTION] the prefixed map
// [SECTION] free functions on a caller's map
#pragma once
#include <cstdarg>
#include <fstream>
#include <map>
#include <string>
#include <vector>

class xmap_class;

enum IO_mode { IO_read = 0, IO_write = 1 };

// ---------------------------------------------------------------------------
// [SECTION] the prefixed map
// ---------------------------------------------------------------------------
// Every value operation answers true when the value was stored (write mode) or
// found (read mode); an absent key in read mode answers false and leaves the
// caller's variable as it was. Number texts that do not parse read as 0.

class io_pmap_class {
public:
    explicit io_pmap_class(IO_mode m) : mode(m) {}

    void push_prefix(const std::string& component); // appends component + '/'
    void pop_prefix();                              // pairs with push_prefix

    bool io_any(std::string& value, const char* format, va_list args);
    bool io_stl(std::string& value, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool io_int(int& value, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool io_byt(unsigned char& value, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Whole numbers (and infinities) as "%.1f", others as "%.9f", so a float
    // comes back bit for bit.
    bool io_flt(float& value, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Reading copies at most length - 1 bytes and terminates; a length below 1
    // touches nothing and answers false.
    bool io_cst(char* buffer, int length, const char* format, ...) __attribute__((format(printf, 4, 5)));

    // The key taken literally, not as a format.
    bool io_obj(std::string& value, const std::string& key);
    bool io_obj(float& value, const std::string& key);
    bool io_obj(unsigned char& value, const std::string& key);
    bool io_obj(int& value, const std::string& key);

    // Entries in key order, line breaks escaped; empty values are not written.
    void write_to_disk(std::ofstream& out) const;
    // Entries up to the closing keyword: true there or at the end of data,
    // false at a line of another form (the cursor stays on it; the entries
    // read before it stay).
    bool read_from_disk(xmap_class& scanner, const std::string& closing_keyword);

    IO_mode get_mode() const { return mode; }
    const std::map<std::string, std::string>& get_values() const { return values; }

private:
    bool io_key(std::string& value, const std::string& key);
    bool int_key(int& value, const std::string& key);
    bool byt_key(unsigned char& value, const std::string& key);
    bool flt_key(float& value, const std::string& key);

    IO_mode mode;
    std::map<std::string, std::string> values;
    std::string prefix;
    std::vector<std::string> prefix_stack;
};

// ---------------------------------------------------------------------------
// [SECTION] free functions on a caller's map
// ---------------------------------------------------------------------------

using io_pmap_t = std::map<std::string, std::string>;

bool io_pmap_any(io_pmap_t& map, IO_mode mode, std::string& value, const char* format, va_list args);
bool io_pmap_stl(io_pmap_t& map, IO_mode mode, std::string& value, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
bool io_pmap_int(io_pmap_t& map, IO_mode mode, int& value, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Six decimals ("%f"); io_pmap_dob writes the same text ("%lf").
bool io_pmap_flt(io_pmap_t& map, IO_mode mode, float& value, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
bool io_pmap_dob(io_pmap_t& map, IO_mode mode, float& value, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
