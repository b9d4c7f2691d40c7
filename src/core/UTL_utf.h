// UTL_utf: conversions between UTF-8 byte strings and strings of 16-bit and
// 32-bit units. Each empties its output first; none reports errors: malformed
// input gives some value (0 for a byte that cannot start a character) and is
// never read past its end. Any thread.
#pragma once
#include <string>

// A std::wstring holds one unit of the named width per element.
void string_utf_8_to_16(const std::string& in, std::wstring& out);
void string_utf_8_to_16(const std::string& in, std::basic_string<unsigned short>& out);
void string_utf_16_to_8(const std::wstring& in, std::string& out);
void string_utf_16_to_8(const std::basic_string<unsigned short>& in, std::string& out);
// Code points above 0x10FFFF become U+FFFD.
void string_utf_32_to_8(const std::wstring& in, std::string& out);
void string_utf_32_to_8(const std::basic_string<unsigned int>& in, std::string& out);
