// UTL_string: byte-string helpers.
// [SECTION] "C" locale character classes
// [SECTION] formatting
// [SECTION] number formatting
// [SECTION] tests, conversions and extractions
// [SECTION] in-place edits
// [SECTION] new strings and lists
#include "UTL_string.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// [SECTION] "C" locale character classes

namespace {

// Our own, so that a process locale set for archive names (C.UTF-8) cannot
// change what these helpers do with bytes above 0x7F.
bool c_isspace(char c)
{
    // The range from tab to carriage return takes in line feed, vertical tab and form feed as
    // well. A byte above 0x7F falls outside whether char is signed or not.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool c_isdigit(char c)
{
    return c >= '0' && c <= '9';
}

bool c_isalnum(char c)
{
    return c_isdigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char c_toupper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

char c_tolower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// [SECTION] formatting

std::string vformat(const char* fmt, va_list args)
{
    char small[10];
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs its own copy, taken before that
    // call. Each way out of the function has to end the copy with va_end.
    va_copy(again, args);
    int len = vsnprintf(small, sizeof(small), fmt, args);
    if (len < 0) {
        va_end(again);
        return std::string(); // a format error yields no text
    }
    // vsnprintf returns the full length without the terminator, even when it had to cut the text.
    // With 10 bytes, a 9-character result is complete in the buffer, while one of 10 characters
    // goes on to the second pass.
    if (len < int(sizeof(small))) {
        va_end(again);
        return std::string(small, size_t(len));
    }
    std::string out(size_t(len), '\0');
    // The size passed counts the terminator, which lands on the string's own closing null, so the
    // string keeps exactly len characters.
    vsnprintf(out.data(), size_t(len) + 1, fmt, again);
    va_end(again);
    return out;
}

} // namespace

std::string stl_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

std::string stl_vprintf(const char* fmt, va_list args)
{
    // vformat consumes args, so the caller must not read further arguments from it afterwards and
    // still has to call va_end itself.
    return vformat(fmt, args);
}

void ouf_printf(std::ofstream& out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    out.write(text.data(), std::streamsize(text.size()));
}

// [SECTION] number formatting

std::string int_to_str(int value, int digits, str_format_type format, int minus_zero)
{
    std::string text;
    switch (format) {
    // With value 7 and digits 3 this gives "007", and -7 gives "-007", because a precision counts
    // digits and not the sign. The minimum of 1 matters for value 0, which printf writes as no
    // text at all when the precision is 0.
    case str_format_zero_pad: text = stl_printf("%.*d", digits < 1 ? 1 : digits, value); break;
    case str_format_width: text = stl_printf("%*d", digits, value); break;
    case str_format_signed_zero: text = stl_printf("%+.*d", digits < 1 ? 1 : digits, value); break;
    case str_format_plain:
    default: text = stl_printf("%d", value); break;
    }
    // The test is on the finished text, so a padded zero such as "00" or "  0" passes through
    // unchanged; flt_to_str hands those to negative_zero.
    if (minus_zero && text == "0") return "-0";
    return text;
}

namespace {

// Values beyond int are outside the formatters' contract; clamp them rather
// than convert with undefined behaviour.
int to_int(float v)
{
    // NaN is the one value unequal to itself, and it becomes 0.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2 to the power 31. The next float up no longer fits an
    // int, so from here on the result is the int maximum.
    if (v >= 2147483520.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return int(v);
}

// The integer part of a negative value that rounds to 0: padded and signed
// forms would drop the sign, so put it where printf puts the sign of -1.
std::string negative_zero(std::string text)
{
    // A plain "0" has already become "-0" in int_to_str, and a second sign must not be added.
    if (text.find('-') != std::string::npos) return text;
    size_t plus = text.find('+');
    if (plus != std::string::npos) {
        text[plus] = '-';
        return text;
    }
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return text;
    // The sign takes the place of the last padding space, so the field keeps its width: "  0"
    // becomes " -0". Without padding the text grows by one, from "00" to "-00".
    if (first > 0)
        text[first - 1] = '-';
    else
        text.insert(0, 1, '-');
    return text;
}

} // namespace

std::string flt_to_str(float value, int digits, int decimals, str_format_type format)
{
    if (decimals != 0) {
        // The power of ten is held in an int, so decimals can be at most 9.
        int scale = 1;
        for (int i = 0; i < decimals; ++i) scale *= 10;
        // Rounding happens once, on the scaled value, before the split, so a carry reaches the
        // integer part. With 2 decimals, 1.999 gives n = 200 and prints as "2.00".
        int n = to_int(roundf(float(scale) * value));
        int whole = n / scale;
        // The integer part gets the digits the decimals leave over. For 3.14159 with digits 4,
        // decimals 2 and zero padding, n is 314, whole is 3 and the text is "03.14".
        std::string ip = int_to_str(whole, digits - decimals, format, value < 0);
        if (value < 0 && whole == 0) ip = negative_zero(ip);
        // In C++ the remainder takes the sign of n, so abs keeps a second minus out of the
        // fraction: -1.5 gives n = -15, whole -1 and remainder -5, printed as "-1.5". Zero padding
        // keeps the 5 of 2.05 in its second place.
        return ip + "." + int_to_str(std::abs(n % scale), decimals, str_format_zero_pad, 0);
    }

    // Entry k - 1 is the largest magnitude accepted for k digits. With digits 3, a value of 1000
    // exceeds 999.5 and takes the exponent form. Above 8 digits no limit applies, and digits below
    // 1 are held to the limit for 1.
    static constexpr double k_fit[8] = {9.5,      99.5,      999.5,      9999.5,
                                        99999.5, 999999.5, 9999999.5, 99999999.5};
    const double a = std::fabs(double(value));
    bool fits = true;
    for (int k = 1; k <= 8; ++k)
        if (digits <= k && a > k_fit[k - 1]) fits = false;
    if (fits) return int_to_str(to_int(value), digits, format, 0);

    int e = 0;
    float scaled = value;
    while (std::fabs(scaled) >= 10.0f) {
        scaled /= 10.0f;
        ++e;
    }
    // d2 is one more than dec2 in both cases, which leaves one digit before the point. For 123456,
    // digits 3 gives "1.2x5" and digits 5 gives "1.23x5".
    int d2 = 2, dec2 = 1;
    if (digits > 3) {
        d2 = digits - 2;
        dec2 = digits - 3;
    }
    // dec2 is at least 1, so the inner call takes the fixed-point branch and the recursion goes
    // one level deep.
    return flt_to_str(scaled, d2, dec2, format) + "x" + int_to_str(e, 1, str_format_plain, 0);
}

// [SECTION] tests, conversions and extractions

bool is_space(const char& c)
{
    // The cast is needed where char is signed, since the byte 0xCA would then compare as -54 and
    // never equal 202.
    return c == ' ' || (unsigned char)c == 0xCA;
}

bool is_a_dir_char(const char& c)
{
    return c == '/';
}

bool is_not_alphanumeric(char c)
{
    return !c_isalnum(c);
}

bool case_insensitive_compare(char a, char b)
{
    return c_toupper(a) == c_toupper(b);
}

bool is_a_dir(const std::string& path)
{
    return !path.empty() && path.back() == '/';
}

bool is_a_file(const std::string& path)
{
    return !path.empty() && path.back() != '/';
}

bool str_is_int(const std::string& s)
{
    // An empty string would otherwise pass, as the loop would find nothing to reject. The bytes
    // are tested one by one and not their arrangement, so "1-2" passes too.
    if (s.empty()) return false;
    for (char c : s)
        if (!c_isdigit(c) && c != '+' && c != '-') return false;
    return true;
}

bool contains_a_dir_char(const char* s)
{
    return strchr(s, '/') != nullptr;
}

bool contains_a_bad_dir_char(const char* s)
{
    return strpbrk(s, ":\\") != nullptr;
}

bool str_has_prefix(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool lo_case_find_str(const char* needle, const char* text)
{
    const size_t n = strlen(needle);
    const size_t t = strlen(text);
    if (n > t) return false;
    for (size_t at = 0; at + n <= t; ++at) {
        size_t i = 0;
        while (i < n && c_tolower(text[at + i]) == c_tolower(needle[i])) ++i;
        // With an empty needle i and n are both 0, so the first position matches, even in an empty
        // text.
        if (i == n) return true;
    }
    return false;
}

bool iequals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (c_toupper(a[i]) != c_toupper(b[i])) return false;
    return true;
}

float chr_to_flt(const char& c)
{
    return c_isdigit(c) ? float(c - '0') : 0.0f;
}

const char* strip_to_file(const char* path)
{
    // The result shares path's storage and lives no longer than it. For a path ending in '/' it
    // points at the terminator, an empty name.
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void split_extension(const std::string& name, std::string& base, std::string& ext)
{
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        base = name;
        ext.clear();
        return;
    }
    // ext is taken before base is assigned, so a caller may pass the same string as name and base.
    // For "a.tar.gz" this gives ext "gz" and base "a.tar".
    ext = name.substr(dot + 1);
    base = name.substr(0, dot);
}

// [SECTION] in-place edits

namespace {

template <class Drop>
void erase_bytes_if(std::string& s, Drop drop)
{
    // Kept bytes are moved down over the dropped ones in a single pass. out never overtakes the
    // reading position, so no byte is overwritten before it has been read.
    size_t out = 0;
    for (char c : s)
        if (!drop(c)) s[out++] = c;
    s.resize(out);
}

} // namespace

void strip_chars(std::string& s, const char* set)
{
    if (!*set) return;
    // strchr also finds the terminator of set, so without the first test a null byte inside s
    // would count as a match and be dropped.
    erase_bytes_if(s, [set](char c) { return c != '\0' && strchr(set, c) != nullptr; });
}

void strip_whitespace(std::string& s)
{
    erase_bytes_if(s, c_isspace);
}

void nuke_nonalphanumerics(std::string& s)
{
    erase_bytes_if(s, is_not_alphanumeric);
}

void cut_to_match(std::string& s, const std::string& other)
{
    size_t n = 0;
    while (n < s.size() && n < other.size() && s[n] == other[n]) ++n;
    s.resize(n);
}

void crunch_path(std::string& s)
{
    if (s.empty()) return;
    // Starting at 1 leaves a leading "/.." alone, as it has no name before it to remove.
    size_t from = 1;
    for (;;) {
        size_t up = s.find("/..", from);
        // a name that merely starts with two dots ("..x") is not a parent step
        while (up != std::string::npos && up + 3 < s.size() && s[up + 3] != '/')
            up = s.find("/..", up + 1);
        // up can be 0 after an erase that reached the start of the string: "/a/../.." becomes
        // "/..", which is then left as it is.
        if (up == std::string::npos || up == 0) return;
        size_t parent = s.rfind('/', up - 1);
        if (parent == std::string::npos) return;
        // The erase runs from the slash before the name through the two dots. In "a/b/../c", up is
        // 3 and parent is 1, so 5 bytes go and "a/c" remains.
        s.erase(parent, up + 3 - parent);
        // The search resumes at the join, because the erase may have brought another "/.." there:
        // "/a/b/../../c" becomes "/a/../c" and then "/c".
        from = parent;
    }
}

void str_replace_all(std::string& s, const std::string& from, const std::string& to)
{
    // An empty pattern is found at any position, so with an empty replacement the loop below would
    // never advance.
    if (from.empty()) return;
    size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        // Stepping over the inserted text lets to contain from: replacing "a" by "aa" in "aba"
        // gives "aabaa" and ends.
        at += to.size();
    }
}

void str_escape(std::string& s)
{
    str_replace_all(s, "\r", "\\r");
    str_replace_all(s, "\n", "\\n");
}

void str_unescape(std::string& s)
{
    str_replace_all(s, "\\r", "\r");
    str_replace_all(s, "\\n", "\n");
}

// [SECTION] new strings and lists

std::string trim_whitespace(const std::string& s)
{
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

std::string to_lowercase(std::string s)
{
    for (char& c : s) c = c_tolower(c);
    return s;
}

std::string to_uppercase(std::string s)
{
    for (char& c : s) c = c_toupper(c);
    return s;
}

std::string join_strings(const std::vector<std::string>& parts, const std::string& sep)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The separator goes in front of all parts but the first, and empty parts count: "a", ""
        // and "b" joined by "," give "a,,b".
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::vector<std::string> str_tokenize(const std::string& s, const std::string& delims)
{
    std::vector<std::string> out;
    // Leading delimiters are skipped here and runs of them at the foot of the loop, so "a,,b"
    // split on "," gives "a" and "b". With empty delims a non-empty string comes back as one
    // token.
    size_t at = s.find_first_not_of(delims);
    while (at != std::string::npos) {
        size_t end = s.find_first_of(delims, at);
        out.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = (end == std::string::npos) ? end : s.find_first_not_of(delims, end);
    }
    return out;
}

std::vector<std::string> str_split_lines(const std::string& text)
{
    return str_tokenize(text, "\n");
}

void test_string_functions()
{
    std::string s = "A,b;C!d?E.f";
    nuke_nonalphanumerics(s);
    std::string r = "-*-A-*-B-*-C-*-D-*-";
    str_replace_all(r, "-*-", " ");
    std::string e = "A\nB\nC\n";
    str_escape(e);
    str_unescape(e);
    std::vector<std::string> parts = {"ABC", "DEF", "GHI", "JKL"};
    (void)parts;
}
