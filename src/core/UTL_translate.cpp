// UTL_translate: language table, loader, lookup, placeholders, recorder.
// [SECTION] the language table
// [SECTION] published tables
// [SECTION] language choice
// [SECTION] loading
// [SECTION] lookup and plural forms
// [SECTION] placeholders
// [SECTION] switches
#include "UTL_translate.h"

#include "FILE_fd.h"
#include "UTL_label.h"
#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "UTL_stat.h"
#include "UTL_string.h"
#include "UTL_thread.h"
#include "xmap.h"
#include "UTL_utf.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <unordered_map>
#include <unordered_set>

const char* const UTL_untranslated_file_name = "Untranslated Strings.txt";

// ---------------------------------------------------------------------------
// [SECTION] the language table

namespace {

// The table below is indexed by language number, so a row's position is its identity.
// `plural_mode` picks the branch in UTL_translate_plural: 0 uses the singular for 0 and 1, 1 uses
// it for exactly 1, and 2 adds a separate form after numbers such as 2 to 4.
struct lang_row {
    const char* own_name;
    const char* folder;
    const char* table; // null: no built-in table
    const char* iso;
    int plural_mode;
};

// Row order must agree with the language numbers used elsewhere, since lookups index straight into
// it. A new language needs its row at its own number; leaving one out would zero-fill the last
// row, and its null names would reach std::string.
const lang_row kLangInfo[UTL_lang_count] = {
    {"English", "English/", nullptr, "en", 1},
    {"Français", "French/", "RESOURCE:French.txt", "fr", 0},
    {"Deutsch", "German/", "RESOURCE:German.txt", "de", 1},
    {"Русский", "Russian/", "RESOURCE:Russian.txt", "ru", 2},
    {"Italiano", "Italian/", nullptr, "it", 1},
    {"Español", "Spanish/", "RESOURCE:Spanish.txt", "es", 1},
    {"Português", "Portuguese/", nullptr, "pt", 1},
    {"日本語", "Japanese/", nullptr, "ja", 1},
};

// The one range check on a language number. The getters below go through it and return an empty
// string, or plural mode 1, when it gives null.
const lang_row* row_of(int lang)
{
    return lang >= 0 && lang < UTL_lang_count ? &kLangInfo[lang] : nullptr;
}

// The offered languages; touched on the main thread only.
std::vector<int> all;

// Works only on an empty list, so a choice already narrowed by UTL_limit_lang survives later
// calls. English (0) is offered without a table because the source texts are English already. With
// the rows above the list becomes 0, 1, 2, 3, 5.
void fill_offered_languages()
{
    if (!all.empty()) return;
    for (int lang = 0; lang < UTL_lang_count; ++lang)
        if (lang == 0 || kLangInfo[lang].table) all.push_back(lang);
}

} // namespace

// The name comes with a leading '|', so language 2 gives "|Deutsch". UTL_translate_load_path cuts
// that one character off again for its log line.
std::string UTL_lang_get_button(int lang)
{
    const lang_row* row = row_of(lang);
    return row ? std::string("|") + row->own_name : std::string();
}

std::string UTL_lang_get_folder(int lang)
{
    const lang_row* row = row_of(lang);
    return row ? row->folder : "";
}

std::string UTL_get_iso_639_language_code(int lang)
{
    const lang_row* row = row_of(lang);
    return row ? row->iso : "";
}

// Empty both for an unknown number and for a row without a built-in table. UTL_translate_load
// passes that on as an empty path, which ends in the untranslated state.
std::string UTL_lang_get_table(int lang)
{
    const lang_row* row = row_of(lang);
    return row && row->table ? row->table : "";
}

int UTL_lang_get_plural_mode(int lang)
{
    const lang_row* row = row_of(lang);
    return row ? row->plural_mode : 1;
}

void UTL_lang_get_languages(std::vector<int>& out)
{
    fill_offered_languages();
    out = all;
}

// ---------------------------------------------------------------------------
// [SECTION] published tables
// A loaded table is never changed once published: a load builds a new one and
// swaps the pointer, so a lookup on another thread sees either the old
// tables or the new ones, whole.

namespace {

// `has_translation` stays false in the sets published by a clear or at the start of a load.
// Lookups then return the text itself and record no miss, while `plural_mode` still applies.
struct table_set {
    std::unordered_map<std::string, std::string> dict[2]; // 0 "STRING", 1 "GENITIVE"
    bool has_translation = false;
    int plural_mode = 1;
};

// null until the first load or clear: no table, English. The lock only
// guards the pointer itself; the tables it points to are read without it.
UTL_mutex g_tables_lock;
std::shared_ptr<const table_set> g_tables;

// Takes the pointer by value, so after the swap the parameter holds the previous tables and
// releases them at the end of the function. Freeing a large map under the lock would make every
// lookup wait.
void publish(std::shared_ptr<const table_set> tables)
{
    {
        StLocker hold(g_tables_lock);
        g_tables.swap(tables);
    }
    // the old tables die here, outside the lock, once no reader holds them
}

// The returned copy keeps the tables alive for the caller even when another thread publishes new
// ones meanwhile. Hold it for the whole lookup and for as long as references into the maps are
// used.
std::shared_ptr<const table_set> current_tables()
{
    StLocker hold(g_tables_lock);
    return g_tables;
}

// The recorder of misses: shared by every thread that translates.
struct miss_recorder {
    UTL_mutex lock;
    std::unordered_set<std::string> logged;
    std::ofstream file;
    bool opened = false; // the first recorded miss of the run opens the file
    std::string folder;  // empty: the application folder prefix
};

// A function-local static is built on first use, and the language guarantees that this happens
// once even with several threads, so a text translated during static initialisation finds a ready
// recorder.
miss_recorder& recorder()
{
    static miss_recorder r;
    return r;
}

// The switch is reached through a pointer so that another int can take its place. The pointer
// starts at this int and returns to it on null, so readers dereference it without a check. A
// replacement must outlive its use here.
int own_missing_switch = 0;
std::atomic<int*> g_missing_switch{&own_missing_switch};

// Called when the language changes, so a text missing from the new table is reported even if it
// was already reported for the old one. The output file stays open and keeps growing.
void forget_logged()
{
    miss_recorder& r = recorder();
    StLocker hold(r.lock);
    r.logged.clear();
}

// The lock is held through the file write, so lines from different threads cannot mix and the file
// is opened once. A text gets one line until the set of logged texts is cleared.
void record_miss(const std::string& text)
{
    miss_recorder& r = recorder();
    StLocker hold(r.lock);
    if (!r.logged.insert(text).second) return;
    if (!r.opened) {
        // Set before the open is tried, so a folder that cannot be written costs one failed
        // attempt and not one per missing text.
        r.opened = true;
        const std::string& folder = r.folder.empty() ? app_info::instance()->app_folder : r.folder;
        // Plain concatenation: a folder set by the caller must end with its own separator.
        const std::string path = folder + UTL_untranslated_file_name;
        r.file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
        FILE_not_inherited(path);
    }
    if (!r.file.is_open()) return; // a file that cannot be opened swallows the lines
    std::string e = text;
    str_escape(e);
    // The line has the form the loader reads, with the source text on both sides: a missing "Save"
    // becomes "STRING Save====Save", and a translator only has to replace the right half.
    r.file << "STRING " << e << "====" << e << "\n";
    // Flushed per line, so what was recorded is already out of the stream's buffer if the program
    // dies later.
    r.file.flush();
}

bool test_mode_on()
{
    return UTL_translate_debug_stat.value != 0.0f;
}

// Only turns the mode on. Without the option the setting keeps whatever value it had.
void test_mode_from_cmdline()
{
    if (cmdline.has_option("--translate_test")) UTL_translate_debug_stat.value = 1.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] language choice

int UTL_get_default_language()
{
    fill_offered_languages();
    // A single offered language wins outright: if the list holds only "de", the result is 2
    // whatever --lang or the environment says.
    if (all.size() == 1) return all.front();

    // A code that is not offered is no error; the search goes on to the environment.
    if (cmdline.has_option("--lang")) {
        const std::string code = cmdline.get_option("--lang");
        for (int lang : all)
            if (code == kLangInfo[lang].iso) return lang;
    }

    // Two letters are compared, so "de_DE.UTF-8" gives "de" and language 2, while "C" matches no
    // row and gives -1. The result -1 means no preference, and UTL_limit_lang then leaves the
    // current language alone.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value) continue;
        // the first variable that is set decides, even when it names nothing
        const std::string code = std::string(value).substr(0, 2);
        for (int lang : all)
            if (code == kLangInfo[lang].iso) return lang;
        return -1;
    }
    return -1;
}

// Replaces the offered list with the languages named in the file, including ones without a
// built-in table. The list is cleared first because filling it with the defaults is skipped once
// it has entries.
void UTL_limit_lang(const std::string& path)
{
    all.clear();
    xmap_class list(path);
    if (list.begin) {
        list.cursor = list.begin;
        while (list.cursor != list.end) {
            if (list.TXT_str_scan_match("LANG", 0, '\0')) {
                std::string code;
                list.TXT_word_scan(&code);
                for (int lang = 0; lang < UTL_lang_count; ++lang)
                    if (code == kLangInfo[lang].iso) all.push_back(lang);
            }
            list.TXT_str_scan_eoln(nullptr);
        }
    }
    // If the file was absent or named no known code, the list is still empty here and this call
    // refills it with the defaults. The table is loaded only when the choice differs from the
    // current language.
    const int lang = UTL_get_default_language();
    if (lang != -1 && lang != system_info->language) {
        system_info_writable.language = lang;
        UTL_translate_load(lang);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] loading

namespace {

size_t leading_spaces(const std::string& s)
{
    size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    return n;
}

size_t trailing_spaces(const std::string& s)
{
    size_t n = 0;
    while (n < s.size() && s[s.size() - 1 - n] == ' ') ++n;
    return n;
}

// The check runs one way: each of the three label parts present in the key must be present in the
// translation, but the translation may have a part the key lacks.
bool tips_match(const std::string& key, const std::string& translation)
{
    std::string k[3], t[3];
    BTN_expand_label(key, &k[0], &k[1], &k[2]);
    BTN_expand_label(translation, &t[0], &t[1], &t[2]);
    for (int i = 0; i < 3; ++i)
        if (!k[i].empty() && t[i].empty()) return false;
    return true;
}

// Sorting lets a translation reorder its placeholders: "%1:a% of %2:b%" and "%2:b% von %1:a%" both
// give 1, 2. Repeats are kept, so dropping one of two uses of the same number shows up as a
// difference.
std::vector<int> sorted_placeholders(const std::string& text)
{
    std::vector<int> numbers;
    UTL_string_check(text, numbers);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// One entry line of the table; its complaints go to the log file.
void read_entry(table_set& tables, int dictionary, const std::string& line)
{
    const std::string head = "ERROR: language file line '" + line + "'";
    // The first "====" splits the raw line, before either side is unescaped. In "a=====b" the key
    // is "a" and the translation "=b".
    const size_t split = line.find("====");
    if (split == std::string::npos) {
        halden_log_line() << head << " missing ==== splitter.\n";
        return;
    }
    if (split + 4 == line.size()) {
        halden_log_line() << head << " missing right side translation.\n";
        return;
    }
    std::string key = line.substr(0, split);
    std::string translation = line.substr(split + 4);
    str_unescape(key);
    str_unescape(translation);

    // This check and those that follow only log. The entry is stored all the same, so a flawed
    // translation is still shown in place of the English text.
    if (sorted_placeholders(key) != sorted_placeholders(translation))
        halden_log_line() << head << "' has incorrect translated parameters.\n";
    if (!utf8_is_valid(line)) halden_log_line() << head << "' contains invalid UTF8 characters.\n";
    if (!tips_match(key, translation)) halden_log_line() << head << "' does not have its help tips correctly formatted.\n";
    if (leading_spaces(key) != leading_spaces(translation))
        halden_log_line() << head << "' does not have the same leading spaces.\n";
    if (trailing_spaces(key) != trailing_spaces(translation))
        halden_log_line() << head << "' does not have the same trailing spaces.\n";

    // emplace leaves an existing entry untouched, so of two lines with the same key the first wins
    // and the second is only logged.
    auto [at, added] = tables.dict[dictionary].emplace(key, translation);
    if (!added)
        halden_log_line() << head << " is a second translation of " << at->first << "====" << at->second << "\n";
}

// The entry keyword at the start of a line, after blanks: 0 "STRING", 1
// "GENITIVE", -1 none; *text gets what follows the keyword and one blank.
int entry_of_line(const char* p, const char* end, std::string* text)
{
    while (p != end && xmap_class::is_blank(*p)) ++p;
    int dictionary = -1;
    size_t word = 0;
    // The strict '>' leaves at least one character after the keyword, so reading p[word] below
    // stays inside the line. "STRING" alone is therefore no entry.
    if (end - p > 6 && std::equal(p, p + 6, "STRING")) {
        dictionary = 0;
        word = 6;
    } else if (end - p > 8 && std::equal(p, p + 8, "GENITIVE")) {
        dictionary = 1;
        word = 8;
    }
    if (dictionary < 0 || !xmap_class::is_blank(p[word])) return -1;
    // Skips exactly one blank. Further blanks belong to the key: with two after STRING the key
    // starts with a space, and the leading-space check then expects one in the translation too.
    const char* from = p + word + 1;
    const char* to = from;
    while (to != end && !xmap_class::is_eoln(*to)) ++to;
    text->assign(from, to);
    return dictionary;
}

} // namespace

// An empty set brings back both the source texts and plural mode 1, whatever language was loaded
// before.
void UTL_translate_clear()
{
    test_mode_from_cmdline();
    forget_logged();
    publish(std::make_shared<const table_set>());
}

void UTL_translate_load(int lang)
{
    UTL_translate_load_path(lang, UTL_lang_get_table(lang));
}

void UTL_translate_load_path(int lang, const std::string& path)
{
    test_mode_from_cmdline();
    const std::string label = UTL_lang_get_button(lang);
    halden_log_line() << " ==== CHANGING LANGUAGE TO: " << (label.empty() ? label : label.substr(1)) << ". ====\n";

    auto tables = std::make_shared<table_set>();
    tables->plural_mode = UTL_lang_get_plural_mode(lang);
    forget_logged();
    // Publishes an empty copy first, so while the file is read, and after any early return below,
    // lookups give the English text and not the previous language. The copy is separate because
    // `tables` is still being filled.
    publish(std::make_shared<const table_set>(*tables));

    if (path.empty()) {
        halden_log_line() << "Could not find translation file: " << "; using English.\n";
        return;
    }
    xmap_class file(path);
    if (!file.begin) {
        halden_log_line() << "Could not find translation file: " << path << "; using English.\n";
        return;
    }
    static const int versions[] = {900, 0};
    if (file.check_file(file_header_text, versions, "TRANSLATION", nullptr) != 900) {
        halden_log_line() << "Translation file " << path << " is not version 900 or has a bad header.\n";
        return;
    }

    std::string text;
    const char* p = file.cursor;
    while (p != file.end) {
        // Any of '\n', '\r' and '\0' ends a line. A "\r\n" pair therefore yields an extra empty
        // line, which entry_of_line turns down with -1.
        const char* eol = p;
        while (eol != file.end && *eol != '\n' && *eol != '\r' && *eol != '\0') ++eol;
        const int dictionary = entry_of_line(p, eol, &text);
        if (dictionary >= 0) read_entry(*tables, dictionary, text);
        // Steps over one terminator, but stays at the end when the last line has none, so `p`
        // cannot pass `file.end` and miss the loop's exit test.
        p = eol == file.end ? eol : eol + 1;
    }

    // Done after the whole file is read, so the order of entries does not matter. The genitive
    // serves only some counts; for 5, say, the plural is looked up in the STRING table, and
    // without an entry there the English text would appear.
    for (const auto& [key, translation] : tables->dict[1])
        if (!tables->dict[0].count(key))
            halden_log_line() << "WARNING: language file line " << key << "====" << translation
                              << " is provided in genitive but not plural case.\n";

    // Set last, on a set no other thread can see yet. The move then hands over the only pointer
    // through which the tables could still be changed.
    tables->has_translation = true;
    if (cmdline.has_option("--missing_strings")) *UTL_translate_missing_switch() = 1;
    publish(std::move(tables));
}

// English goes through the clear, because loading it would find an empty path and log a missing
// translation file.
void UTL_translate_setup_for_lang()
{
    const int lang = system_info->language;
    // outside the table counts as English rather than reading past the rows
    if (lang <= 0 || lang >= UTL_lang_count)
        UTL_translate_clear();
    else
        UTL_translate_load(lang);
}

// ---------------------------------------------------------------------------
// [SECTION] lookup and plural forms

namespace {

// Every byte becomes 'X' but the label and placeholder marks, so texts that
// bypassed translation stand out on screen while placeholders still work.
std::string test_mode_text(const std::string& text)
{
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const bool kept = c == '%' || c == '-' || c == ':' || c == '|' || c == '{' || c == '}' ||
                          c == ' ' || (i > 0 && text[i - 1] == '%');
        if (!kept) out[i] = 'X';
    }
    return out;
}

} // namespace

namespace {

// Test mode comes first, so it works with no table loaded and records no misses. The result is
// returned by value because the tables may be freed once the caller lets go of them. A dictionary
// number other than 1 means the STRING table.
std::string translate_in(const table_set* tables, const std::string& text, int dictionary)
{
    if (test_mode_on()) return test_mode_text(text);
    if (!tables || !tables->has_translation) return text;
    const auto& dict = tables->dict[dictionary == 1 ? 1 : 0];
    auto found = dict.find(text);
    if (found != dict.end()) return found->second;
    if (*UTL_translate_missing_switch()) record_miss(text);
    return text;
}

} // namespace

std::string UTL_translate_string(const std::string& text, int dictionary)
{
    const std::shared_ptr<const table_set> tables = current_tables();
    return translate_in(tables.get(), text, dictionary);
}

// One snapshot supplies both the plural mode and the lookup, so a language change in between
// cannot pair one language's rule with another's texts. The number is not inserted here; the text
// comes back with its placeholders.
std::string UTL_translate_plural(int n, const std::string& singular, const std::string& plural)
{
    const std::shared_ptr<const table_set> tables = current_tables();
    const int mode = tables ? tables->plural_mode : 1;
    if (mode == 0) return translate_in(tables.get(), n <= 1 ? singular : plural, 0);
    if (n == 1) return translate_in(tables.get(), singular, 0);
    // Russian-style: 2-4, 22-24 ... but not 12-14, take the form after a few
    if (mode == 2 && tables) {
        // The last two digits, not the tens digit: 22 has units 2 and takes the GENITIVE entry,
        // while 12 and 112 both give 12 here and take the plain plural. The plain plural also
        // serves when no GENITIVE entry exists.
        const int tens = n % 100;
        const int units = n % 10;
        if (units >= 2 && units <= 4 && !(tens >= 10 && tens <= 20) && tables->dict[1].count(plural))
            return translate_in(tables.get(), plural, 1);
    }
    return translate_in(tables.get(), plural, 0);
}

// A pure query: it neither records a miss nor looks at test mode.
bool UTL_translate_has_entry(const std::string& text, int dictionary)
{
    const std::shared_ptr<const table_set> tables = current_tables();
    return tables && tables->has_translation && tables->dict[dictionary == 1 ? 1 : 0].count(text);
}

// ---------------------------------------------------------------------------
// [SECTION] placeholders

namespace {

// The placeholder starting at the '%' at pos: true with its number and the
// position of its closing '%' when a ':' and a closing '%' follow.
bool placeholder_at(const std::string& text, size_t pos, long* number, size_t* close)
{
    const size_t colon = text.find(':', pos);
    if (colon == std::string::npos) return false;
    *close = text.find('%', colon);
    if (*close == std::string::npos) return false;
    *number = std::strtol(text.c_str() + pos + 1, nullptr, 10);
    return true;
}

} // namespace

// `args` must hold `count` valid pointers; number 1 means args[0]. A placeholder numbered outside
// 1 to count stays in the text as it is.
std::string UTL_string_sub_x(const std::string& text, int count, const std::string** args)
{
    std::string out = text;
    size_t pos = 0;
    while ((pos = out.find('%', pos)) != std::string::npos) {
        long number = 0;
        size_t close = 0;
        // strtol gives 0 where no digits follow, which the range test rejects. In "100% of %1:n%"
        // the first '%' does find a later ':' and '%', but reads number 0 and is passed over, and
        // the real placeholder is found next.
        if (placeholder_at(out, pos, &number, &close) && number >= 1 && number <= count) {
            const std::string& arg = *args[number - 1];
            out.replace(pos, close - pos + 1, arg);
            // Continues behind the inserted text, so a '%' inside an argument is not expanded.
            // With "5%" and "9", "%1:name% of %2:total%" becomes "5% of 9".
            pos += arg.size();
        } else {
            ++pos;
        }
    }
    return out;
}

// Appends to `numbers` without clearing it, in text order and with repeats.
void UTL_string_check(const std::string& text, std::vector<int>& numbers)
{
    size_t pos = 0;
    while ((pos = text.find('%', pos)) != std::string::npos) {
        long number = 0;
        size_t close = 0;
        if (placeholder_at(text, pos, &number, &close) && number > 0) {
            // A long is wider than an int here, so a huge number is capped rather than wrapped to
            // some other value.
            numbers.push_back(int(std::min<long>(number, 0x7fffffff)));
            // Moves past the closing '%', which could otherwise be taken for the start of another
            // placeholder.
            pos = close + 1;
        } else {
            ++pos;
        }
    }
}

std::string UTL_string_sub(const std::string& text, const std::string& a1)
{
    const std::string* args[] = {&a1};
    return UTL_string_sub_x(text, 1, args);
}

std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2)
{
    const std::string* args[] = {&a1, &a2};
    return UTL_string_sub_x(text, 2, args);
}

std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3)
{
    const std::string* args[] = {&a1, &a2, &a3};
    return UTL_string_sub_x(text, 3, args);
}

std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4)
{
    const std::string* args[] = {&a1, &a2, &a3, &a4};
    return UTL_string_sub_x(text, 4, args);
}

std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4, const std::string& a5)
{
    const std::string* args[] = {&a1, &a2, &a3, &a4, &a5};
    return UTL_string_sub_x(text, 5, args);
}

std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4, const std::string& a5,
                           const std::string& a6)
{
    const std::string* args[] = {&a1, &a2, &a3, &a4, &a5, &a6};
    return UTL_string_sub_x(text, 6, args);
}

// ---------------------------------------------------------------------------
// [SECTION] switches

UTL_stat UTL_translate_debug_stat("translate/debug_hard_coded_strings", stat_type_setting, 0.0f);

void UTL_translate_set_missing_switch(int* sw)
{
    g_missing_switch.store(sw ? sw : &own_missing_switch);
}

int* UTL_translate_missing_switch()
{
    return g_missing_switch.load();
}

// Holding the recorder's lock keeps a miss from another thread from being written halfway through
// the change. An empty folder goes back to the application folder. The old file has to be closed
// because opening a stream that is already open fails.
void UTL_translate_set_missing_folder(const std::string& folder)
{
    miss_recorder& r = recorder();
    StLocker hold(r.lock);
    r.folder = folder;
    // the next miss starts the file afresh there, with every text it meets
    r.file.close();
    r.opened = false;
    r.logged.clear();
}
