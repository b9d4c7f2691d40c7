// translation_check: lists every English text the code passes to translation
// and checks translation tables against that list.
//
//   translation_check [--source-only] <source folder> [<table file>...]
//
// The texts are the string literals given to UTL_translate_string, to both
// forms of UTL_translate_plural, to UTL_TRANSLATABLE and, as a step's name,
// to wizard_func's constructor (its second argument), under the source
// folder (*.cpp, *.h; adjacent literals joined), and, unless --source-only,
// every text error_str can give for an error code. Without tables it prints
// them in the table format ("STRING text====text"), ready for a translator.
// With tables it loads each one as the program does (the language comes from
// the file name: German.txt is German) and prints every loader complaint and
// every text the table lacks. Exit status: 0 when all is well, 1 when a table
// complains or lacks a text, 2 on bad arguments.
#include "FILE_errors.h"
#include "UTL_log.h"
#include "UTL_string.h"
#include "UTL_translate.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// [SECTION] reading C++ string literals

void skip_space(const std::string& s, size_t& i)
{
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (s.compare(i, 2, "/*") == 0) {
            size_t close = s.find("*/", i + 2);
            i = close == std::string::npos ? s.size() : close + 2;
        } else {
            return;
        }
    }
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One "..." literal at i (with its escapes decoded); false when none is there.
bool read_one_literal(const std::string& s, size_t& i, std::string& out)
{
    size_t p = i;
    if (s.compare(p, 2, "u8") == 0) p += 2;
    if (p >= s.size() || s[p] != '"') return false;
    ++p;
    while (p < s.size() && s[p] != '"') {
        char c = s[p++];
        if (c != '\\' || p >= s.size()) {
            out += c;
            continue;
        }
        c = s[p++];
        switch (c) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int value = 0;
            while (p < s.size() && hex_digit(s[p]) >= 0) value = value * 16 + hex_digit(s[p++]);
            out += char(value);
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                for (int k = 0; k < 2 && p < s.size() && s[p] >= '0' && s[p] <= '7'; ++k)
                    value = value * 8 + (s[p++] - '0');
                out += char(value);
            } else {
                out += c; // \\ \" \' \?
            }
        }
    }
    i = p + 1;
    return true;
}

// Adjacent literals, joined as the compiler joins them.
bool read_literal(const std::string& s, size_t& i, std::string& out)
{
    out.clear();
    skip_space(s, i);
    if (!read_one_literal(s, i, out)) return false;
    for (;;) {
        size_t next = i;
        skip_space(s, next);
        if (!read_one_literal(s, next, out)) return true;
        i = next;
    }
}

// Moves i past the argument at i, to just after its ',' (or onto its ')').
void skip_argument(const std::string& s, size_t& i)
{
    int depth = 0;
    std::string ignored;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            read_one_literal(s, i, ignored);
            continue;
        }
        if (c == '\'') {
            i += (i + 1 < s.size() && s[i + 1] == '\\') ? 4 : 3;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) return;
            --depth;
        }
        ++i;
        if (c == ',' && depth == 0) return;
    }
}

bool expect(const std::string& s, size_t& i, char c)
{
    skip_space(s, i);
    if (i >= s.size() || s[i] != c) return false;
    ++i;
    return true;
}

// [SECTION] collecting the texts

void scan_source(const std::string& s, std::set<std::string>& texts)
{
    // name -> the arguments (0-based) that are texts
    const struct {
        const char* name;
        std::vector<int> text_args;
    } calls[] = {
        {"UTL_translate_string", {0}},
        {"UTL_translate_plural", {1, 2}},
        {"UTL_TRANSLATABLE", {0}},
        {"wizard_func", {1}},   // a step's name, which the base translates for the step list
    };
    for (const auto& call : calls) {
        const std::string name = call.name;
        for (size_t at = s.find(name); at != std::string::npos; at = s.find(name, at + 1)) {
            const bool whole_word =
                (at == 0 || !(std::isalnum(static_cast<unsigned char>(s[at - 1])) || s[at - 1] == '_'));
            size_t i = at + name.size();
            if (!whole_word || !expect(s, i, '(')) continue;
            int arg = 0;
            for (int wanted : call.text_args) {
                while (arg < wanted) {
                    skip_argument(s, i);
                    ++arg;
                }
                std::string text;
                if (!read_literal(s, i, text)) break;
                texts.insert(text);
                if (!expect(s, i, ',')) break;
                ++arg;
            }
        }
    }
}

void scan_folder(const fs::path& root, std::set<std::string>& texts)
{
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        scan_source(bytes.str(), texts);
    }
}

// Every text error_str knows; a code without one comes back as "Error d:v".
void collect_error_texts(std::set<std::string>& texts)
{
    const struct {
        uint32_t domain;
        int first, last;
    } ranges[] = {
        {err_domain_errno, 1, 200},
        {err_domain_zip, -1000, 30000},
        {err_domain_7z, -1000, 1000},
        {err_domain_own, 20000, 21000},
    };
    for (const auto& r : ranges) {
        for (int value = r.first; value <= r.last; ++value) {
            const err_code_t code = make_err(r.domain, value);
            if (code == err_ok) continue;
            const std::string text = error_str(code);
            if (text != stl_printf("Error %d:%d", int(r.domain), value)) texts.insert(text);
        }
    }
}

// [SECTION] checking a table

int language_of_file(const fs::path& file)
{
    const std::string folder = file.stem().string() + "/";
    for (int lang = 1; lang < UTL_lang_count; ++lang)
        if (UTL_lang_get_folder(lang) == folder) return lang;
    return -1;
}

std::string escaped(std::string text)
{
    str_escape(text);
    return text;
}

// Loads the table with the loader's messages caught in a file; returns the
// number of problems printed.
int check_table(const std::string& path, const std::set<std::string>& texts)
{
    const std::string name = fs::path(path).filename().string();
    // a name of its own: checks running side by side must not share the file
    std::string log_path = (fs::temp_directory_path() / "translation_check_log.XXXXXX").string();
    const int fd = mkstemp(log_path.data());
    if (fd < 0) {
        std::perror("translation_check: temporary file");
        return 1;
    }
    close(fd);
    halden_log_open(log_path);
    UTL_translate_load_path(language_of_file(path), path);
    halden_log_close();

    int problems = 0;
    std::ifstream log(log_path);
    std::string line;
    bool first = true;
    while (std::getline(log, line)) {
        if (first) { // " ==== CHANGING LANGUAGE TO: ... ===="
            first = false;
            continue;
        }
        std::printf("%s: %s\n", name.c_str(), line.c_str());
        ++problems;
    }
    std::remove(log_path.c_str());

    for (const std::string& text : texts) {
        if (UTL_translate_has_entry(text, 0)) continue;
        std::printf("%s: missing: STRING %s====\n", name.c_str(), escaped(text).c_str());
        ++problems;
    }
    std::printf("%s: %zu texts checked, %d problems\n", name.c_str(), texts.size(), problems);
    return problems;
}

} // namespace

int main(int argc, char** argv)
{
    bool source_only = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--source-only")
            source_only = true;
        else
            args.push_back(arg);
    }
    if (args.empty() || !fs::is_directory(args[0])) {
        std::fprintf(stderr, "usage: translation_check [--source-only] <source folder> [<table file>...]\n");
        return 2;
    }

    std::set<std::string> texts;
    scan_folder(args[0], texts);
    if (!source_only) collect_error_texts(texts);

    if (args.size() == 1) {
        for (const std::string& text : texts)
            std::printf("STRING %s====%s\n", escaped(text).c_str(), escaped(text).c_str());
        return 0;
    }
    int problems = 0;
    for (size_t i = 1; i < args.size(); ++i) problems += check_table(args[i], texts);
    return problems == 0 ? 0 : 1;
}
