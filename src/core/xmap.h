// xmap: read-only access to a whole file, a window of a file, or an embedded
// file ("RESOURCE:<name>") as one run of bytes, scanned with a cursor.
// The bytes have no terminating zero: no scan ever reads at or past end, and
// every scan is bounded by it. Text scans are lenient (no validation, no
// failure: at the end they give 0, "" or no match); binary scans honour the
// byte order set by the common file header check.
// A scanner belongs to one thread at a time.
// [SECTION] the scanner
// [SECTION] text scans
// [SECTION] binary scans
// [SECTION] conditional sections
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] the scanner

// What a file that cannot be mapped for lack of memory leads to after its
// log line: the memory layer installs its fatal alert when it sets up its
// reserve (the alert's texts are translated, and translation reads files
// through this scanner). Null, as before that: the log line alone. Any thread.
using xmap_no_memory_fn = void (*)();
void xmap_set_no_memory_handler(xmap_no_memory_fn fn);

class xmap_class {
public:
    // Opens path when it is not empty (offset and length 0: the whole file).
    // Open means begin != null; an empty file is open with no bytes.
    explicit xmap_class(const std::string& path = std::string(), int64_t offset = 0,
                        int64_t length = 0);
    ~xmap_class();
    xmap_class(const xmap_class&) = delete;
    xmap_class& operator=(const xmap_class&) = delete;

    // (Re)opens on a path; returns the new begin, null on failure (nothing is
    // reported for a missing file). "RESOURCE:" names ignore offset and length.
    const char* retry(const std::string& path, int64_t offset, int64_t length);
    // Opens on bytes the caller keeps alive and unchanged until close(), as
    // for an embedded file (path is set to name, for messages). Lets readers
    // parse what they already hold in memory through the same scans.
    const char* open_memory(const char* bytes, size_t size, const std::string& name);
    void close(); // safe on a closed scanner

    // The page size, set once by start-up before other threads exist; window
    // starts are rounded down to it. 0: no rounding.
    static void set_granularity(int bytes);

    // The common file header (kinds below): returns the accepted version with
    // the cursor on the body, or 0. versions ends with 0; keyword may be null;
    // rest, when given, receives the text after the version on its line.
    int check_file(int kind, const int* versions, const char* keyword, std::string* rest);

    // -----------------------------------------------------------------------
    // [SECTION] text scans
    // Blanks: space, tab. Line ends: CR, LF, NUL. Token delimiters: both.

    // Skips blanks, then matches word whole: 1 with the cursor after it when
    // a blank follows, or (eoln_ok) a line end or the end of data, or the
    // extra delimiter (when not NUL). Else 0, cursor on the first non-blank.
    int TXT_str_scan_match(const char* word, int eoln_ok, char extra_delim)
    {
        skip_blanks();
        const char* p = cursor;
        for (const char* w = word; *w; ++w, ++p)
            if (p == end || *p != *w) return 0;
        if (p == end) {
            if (!eoln_ok) return 0;
        } else if (!(is_blank(*p) || (eoln_ok && is_eoln(*p)) ||
                     (extra_delim != '\0' && *p == extra_delim))) {
            return 0;
        }
        cursor = p;
        return 1;
    }
    int TXT_str_scan_match_no_inline(const char* word, int eoln_ok, char extra_delim);

    // A signed decimal up to the next delimiter; bytes are not validated and
    // the sum wraps as 32-bit arithmetic. 0 at the end or at a delimiter.
    int TXT_int_scan()
    {
        skip_blanks();
        uint32_t sign = 1;
        if (cursor == end) return 0;
        if (*cursor == '-') {
            sign = uint32_t(-1);
            ++cursor;
            if (cursor == end) return 0;
        }
        if (*cursor == '+') {
            sign = 1;
            ++cursor;
            if (cursor == end) return 0;
        }
        if (is_delim(*cursor)) return 0;
        uint32_t value = 0;
        const char* p = cursor;
        for (const char* const stop = end; p != stop && !is_delim(*p); ++p)
            value = value * 10u + uint32_t(int(*p) - '0');
        cursor = p;
        return int32_t(sign * value);
    }

    // A decimal with an optional '.', signs anywhere in the token; other bytes
    // are folded in as digits. 0 at the end or at a line end.
    float TXT_flt_scan_no_inline();

    // Skips blanks; *out gets the bytes up to the next blank or line end.
    void TXT_word_scan(std::string* out) { out->assign(TXT_word_view()); }
    // The same bytes, viewed in place: valid while the scanner is open.
    std::string_view TXT_word_view()
    {
        skip_blanks();
        const char* start = cursor;
        cursor = skip_while(start, [](char c) { return !is_delim(c); });
        return {start, size_t(cursor - start)};
    }

    // Skips blanks; *out (when not null) gets the rest of the line, trailing
    // blanks kept; then skips line ends and blanks, so the cursor stands on
    // the first non-blank of the next non-empty line.
    void TXT_str_scan_eoln(std::string* out)
    {
        const std::string_view rest = TXT_eoln_view();
        if (out) out->assign(rest);
    }
    // The same, the rest of the line viewed in place: valid while the scanner
    // is open.
    std::string_view TXT_eoln_view()
    {
        skip_blanks();
        const char* start = cursor;
        const char* stop = skip_while(start, [](char c) { return !is_eoln(c); });
        cursor = skip_while(stop, is_delim);
        return {start, size_t(stop - start)};
    }

    int TXT_line_num() const; // 1 + the larger of the CR and LF counts before the cursor
    void TXT_xer_line() const; // path:line and the cursor's line to the log stream

    // -----------------------------------------------------------------------
    // [SECTION] binary scans
    // n bytes into dest, each whole 32-bit word reversed when swapping. Fewer
    // than n bytes left is a fatal assertion.
    void read_n_rev(void* dest, int n);

    // Fewer bytes left than asked: an alert (mode 1), 0, and the cursor stays.
    int16_t BIN_shr_scan()
    {
        uint16_t v;
        if (end - cursor < 2) return int16_t(scan_past_end());
        std::memcpy(&v, cursor, 2);
        cursor += 2;
        if (swap_bytes) v = uint16_t((v >> 8) | (v << 8));
        return int16_t(v);
    }
    int32_t BIN_int_scan()
    {
        uint32_t v;
        if (end - cursor < 4) return scan_past_end();
        std::memcpy(&v, cursor, 4);
        cursor += 4;
        if (swap_bytes) v = __builtin_bswap32(v);
        return int32_t(v);
    }

    int swap_bytes;     // 1: binary values are byte-swapped; set by check_file
    std::string path;   // as last given, "RESOURCE:" included
    const char* begin;  // null when closed
    const char* cursor; // begin <= cursor <= end while open
    const char* end;
    int fd;             // -1 when none
    int borrowed;       // 1: embedded memory, never released

    static bool is_blank(char c) { return c == ' ' || c == '\t'; }
    static bool is_eoln(char c) { return c == '\r' || c == '\n' || c == '\0'; }
    static bool is_delim(char c) { return is_blank(c) || is_eoln(c); }
    void skip_blanks() { cursor = skip_while(cursor, is_blank); }
    // The first byte from p on that fails keep, or end. On a local pointer:
    // stepping the member itself would store it after every byte, as a byte
    // read may alias it.
    template <class Keep>
    const char* skip_while(const char* p, Keep keep) const
    {
        const char* const stop = end;
        while (p != stop && keep(*p)) ++p;
        return p;
    }

private:
    int scan_past_end() const;

    // The mapping itself starts on a page boundary, which may lie before
    // begin when the granularity is not the page size (or is unset).
    void* map_base_ = nullptr;
    size_t map_length_ = 0;
};

// Header kinds of check_file and ouf_open.
constexpr int file_header_binary = 10000;
constexpr int file_header_text = 10001;

// ---------------------------------------------------------------------------
// [SECTION] conditional sections
// IF <var> / IF NOT <var> / ELSE / ELSE IF <var> / ENDIF lines over a scanner,
// with variables from a table ended by a null name. The reader reads the line
// at the cursor, then calls scan_more() to reach the next line to deliver.
struct conditional_t {
    const char* name;
    int value;
};

class conditional_scanner {
public:
    conditional_scanner(xmap_class* scanner, const conditional_t* table);
    void scan_more();
    // The value of the variable at the cursor (1 - value when negated);
    // an unknown name is reported to the log stream and counts as 1.
    int get_conditional(bool negation);

private:
    void skip_line();

    xmap_class* scanner_;         // not owned
    const conditional_t* table_;  // not owned
    std::vector<int> stack_;      // 1 active, -1 inactive, 0 inside inactive, 2 / -2 ELSE
};
