// UTL_string: free functions on byte strings (UTF-8 or ASCII) and C strings.
// Character classes are the "C" locale's, byte by byte, whatever locale the
// process has set; nothing here understands multi-byte sequences.
// No state, no errors, no locks: any thread may call any of them.
// [SECTION] formatting
// [SECTION] number formatting
// [SECTION] character and path-string tests
// [SECTION] conversions and small extractions
// [SECTION] in-place edits
// [SECTION] new strings and lists
#pragma once
#include <cstdarg>
#include <fstream>
#include <string>
#include <vector>

// [SECTION] formatting

// The text vsnprintf makes of fmt and its arguments, of any length.
std::string stl_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same for a caller that already holds its arguments.
std::string stl_vprintf(const char* fmt, va_list args);
// Formats like stl_printf and writes the text to out, with nothing added.
void ouf_printf(std::ofstream& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// [SECTION] number formatting

enum str_format_type : int {
    str_format_plain = 0,       // "%d"
    str_format_zero_pad = 1,    // zero-padded to digits (at least 1)
    str_format_width = 2,       // right-aligned in a field of digits
    str_format_signed_zero = 3, // signed and zero-padded to digits (at least 1)
};

// Any other format value behaves as plain. With minus_zero set, a text of
// exactly "0" becomes "-0".
std::string int_to_str(int value, int digits, str_format_type format, int minus_zero);
// Fixed point with decimals places and digits in all; with no decimals, a value
// too wide for digits is scaled and written as mantissa "x" exponent ("1.2x5").
std::string flt_to_str(float value, int digits, int decimals, str_format_type format);

// [SECTION] character and path-string tests

bool is_space(const char& c); // ' ' or 0xCA only
bool is_a_dir_char(const char& c);
bool is_not_alphanumeric(char c);
bool case_insensitive_compare(char a, char b); // equality, not an ordering
bool is_a_dir(const std::string& path);        // ends in '/'
bool is_a_file(const std::string& path);       // not empty and not ending in '/'
bool str_is_int(const std::string& s);         // only digits, '+' and '-'
bool contains_a_dir_char(const char* s);
bool contains_a_bad_dir_char(const char* s);   // ':' or '\'
bool str_has_prefix(const std::string& s, const std::string& prefix);
// Note the order: needle first. An empty needle is found in any text.
bool lo_case_find_str(const char* needle, const char* text);
bool iequals(const std::string& a, const std::string& b);

// [SECTION] conversions and small extractions

float chr_to_flt(const char& c); // '0'..'9' as a value, anything else 0
// Points into path just past its last '/', or at its start.
const char* strip_to_file(const char* path);
// Splits at the last '.' of the whole string; without one, ext is emptied.
void split_extension(const std::string& name, std::string& base, std::string& ext);

// [SECTION] in-place edits

void strip_chars(std::string& s, const char* set);
void strip_whitespace(std::string& s); // every isspace byte, wherever it stands
void nuke_nonalphanumerics(std::string& s);
void cut_to_match(std::string& s, const std::string& other); // longest common prefix
// Removes "name/.." steps textually: 'a/b/../c' becomes 'a/c'; a leading
// "../" or "/.." stays.
void crunch_path(std::string& s);
// from must not be empty; inserted text is never searched again.
void str_replace_all(std::string& s, const std::string& from, const std::string& to);
// Carriage returns and line feeds as "\r" and "\n", for one-line storage.
// Backslashes are not escaped, so a text already holding "\n" does not survive.
void str_escape(std::string& s);
void str_unescape(std::string& s);

// [SECTION] new strings and lists

std::string trim_whitespace(const std::string& s); // spaces only, not tabs
std::string to_lowercase(std::string s);
std::string to_uppercase(std::string s);
std::string join_strings(const std::vector<std::string>& parts, const std::string& sep);
// Maximal runs of bytes not in delims; no empty tokens.
std::vector<std::string> str_tokenize(const std::string& s, const std::string& delims);
// The lines of text, empty ones dropped; a "\r" before "\n" stays on its line.
std::vector<std::string> str_split_lines(const std::string& text);

// Exercises a few of the above; checks nothing.
void test_string_functions();
