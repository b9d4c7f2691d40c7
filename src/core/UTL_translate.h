// UTL_translate: every user-visible text is written in English in the code
// and passed through UTL_translate_string when it is shown. This module holds
// the language table, the choice of language at start-up, the built-in
// translation tables (type "TRANSLATION", version 900), the lookup with its
// plural forms, placeholder substitution ("%1:file%"), the X's test mode and
// the file of untranslated strings for translators.
// Tables are loaded, cleared and replaced on the main thread only; lookups,
// plural choice and substitution are safe on any thread.
// [SECTION] the language table
// [SECTION] language choice
// [SECTION] loading
// [SECTION] lookup and plural forms
// [SECTION] placeholders
// [SECTION] switches
#pragma once
#include "UTL_translatable.h"

#include <string>
#include <vector>

class UTL_stat;

// ---------------------------------------------------------------------------
// [SECTION] the language table
// Rows 0 to 7: English, French, German, Russian, Italian, Spanish,
// Portuguese, Japanese. English never has a table. A lang outside 0 to 7
// gives empty strings.
constexpr int UTL_lang_count = 8;

std::string UTL_lang_get_button(int lang);           // "|Deutsch": '|' and the own name
std::string UTL_lang_get_folder(int lang);           // "German/"
std::string UTL_get_iso_639_language_code(int lang); // "de"
// The built-in table's resource path ("RESOURCE:German.txt"), "" when none.
std::string UTL_lang_get_table(int lang);
int UTL_lang_get_plural_mode(int lang);

// Fills the offered list when it is empty (English and every language with a
// table), then copies it into out.
void UTL_lang_get_languages(std::vector<int>& out);

// ---------------------------------------------------------------------------
// [SECTION] language choice
// "--lang=<code>", else the first of LC_ALL, LC_MESSAGES and LANG that is set
// (its first two characters name the language); -1 when none fits. A set
// variable that names no offered language (LC_ALL=C) gives -1.
int UTL_get_default_language();

// Replaces the offered list by the "LANG <code>" lines of a language-list
// file and switches to its default language when that differs.
void UTL_limit_lang(const std::string& path);

// ---------------------------------------------------------------------------
// [SECTION] loading
// Loads the table of system_info's language, or clears the tables for
// English (or for a language outside the table).
void UTL_translate_setup_for_lang();
// Clears the tables and loads the language's built-in table; problems are
// written to the log stream only, and the texts stay English.
void UTL_translate_load(int lang);
// The same from any table path ("RESOURCE:<name>" or a file), with the
// language's name and plural mode; lets tests and tools load their own tables.
void UTL_translate_load_path(int lang, const std::string& path);
void UTL_translate_clear();

// ---------------------------------------------------------------------------
// [SECTION] lookup and plural forms
// dictionary 0: ordinary texts; 1: the plural form after 2, 3 or 4 in
// Russian-style languages (only the plural choice asks it).
std::string UTL_translate_string(const std::string& text, int dictionary = 0);
std::string UTL_translate_plural(int n, const std::string& singular, const std::string& plural);
// True when the loaded table holds text in that dictionary (a translation
// that happens to equal the English text counts); for checks of the tables.
bool UTL_translate_has_entry(const std::string& text, int dictionary = 0);

// ---------------------------------------------------------------------------
// [SECTION] placeholders
// "%N:label%" with N from 1 to count is replaced by args[N - 1]; inserted text
// is never scanned again; other '%' signs stay.
std::string UTL_string_sub_x(const std::string& text, int count, const std::string** args);
std::string UTL_string_sub(const std::string& text, const std::string& a1);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4, const std::string& a5);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4, const std::string& a5,
                           const std::string& a6);
// Appends the numbers (above 0) of the placeholders in text, in order.
void UTL_string_check(const std::string& text, std::vector<int>& numbers);

// ---------------------------------------------------------------------------
// [SECTION] switches
// The test mode: "translate/debug_hard_coded_strings" (settings kind);
// any value but 0 turns every translated text into X's.
extern UTL_stat UTL_translate_debug_stat;

// The untranslated-strings switch lives in the platform's input-state record;
// the platform points this at it at start-up (null: the module's own int,
// 0 at start). Read on every miss; set to 1 by a load under "--missing_strings".
void UTL_translate_set_missing_switch(int* sw);
int* UTL_translate_missing_switch();

// The file of untranslated strings: this name in the folder set below (the
// application folder prefix until one is set), opened on the first recorded
// miss and kept for the run.
extern const char* const UTL_untranslated_file_name; // "Untranslated Strings.txt"
// Where the file goes (ending in '/'; empty: the application folder prefix).
// Start-up puts it where the log goes. A new folder closes the file; the
// next miss starts it afresh there. Any thread.
void UTL_translate_set_missing_folder(const std::string& folder);
