// UTL_base64: base64 with the standard alphabet, '=' padding and no line
// breaks. Any thread.
#pragma once
#include <string>
#include <vector>

// The 64-character alphabet; a character's value is its index.
extern const std::string base64_chars;

std::string base64_encode(const unsigned char* bytes, unsigned int length);
std::string base64_encode(const std::string& bytes);
// Appends the decoded bytes to out. Decoding stops at the first '=' or other
// character outside the alphabet (a line break included); a final group of 2
// or 3 characters gives its 1 or 2 whole bytes.
void base64_decode(const std::string& text, std::vector<char>& out);
