/*
 * Drives the translation layer from outside: tests load tables by resource path, then compare
 * lookups, plural choice, placeholder filling, log text and the missing-string file with exact
 * expected values. The loaded table, command line, test-mode value, system language and app folder
 * are shared by the whole process, so a test changes them through scope objects or puts them back
 * by hand, and the fixture clears the table afterwards. Order matters: options must be in place
 * before the load or clear that picks them up, and a log capture must exist before the call whose
 * output it checks.
 */
#include "UTL_translate.h"

#include "UTL_app_info.h"
#include "UTL_cmdline.h"
#include "UTL_log.h"
#include "UTL_stat.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

using halden_test::read_file;
using halden_test::temp_dir;
using halden_test::write_file;

namespace {

// Positions in the language table, where 0 is English; they must follow its order, so 3 has to
// give the folder "Russian/".
constexpr int k_french = 1, k_german = 2, k_russian = 3, k_italian = 4;

// Catches what the loader writes straight into the log file.
using log_capture = halden_test::log_file;

// The command line for one test: argv entries after the program name.
class cmdline_scope {
public:
    // The list is taken by value because the program name is inserted into it.
    explicit cmdline_scope(std::vector<const char*> options)
    {
        // Entry 0 of argv is the program name, so even an empty option list parses with a count of
        // 1.
        options.insert(options.begin(), "halden");
        // A fresh object keeps options from an earlier parse out of this one.
        cmdline = UTL_cmdline();
        cmdline.init_unix(int(options.size()), options.data());
    }
    // Leaves an empty command line, not the previous one, so these scopes must not be nested: the
    // end of an inner one would also drop the options of the outer.
    ~cmdline_scope() { cmdline = UTL_cmdline(); }
};

// Sets (or unsets, with nullopt) the locale variables, restoring them after.
class env_scope {
public:
    // Null and empty differ here: nullopt removes the variable, while an empty string leaves it
    // set but blank, and the language choice treats the two differently.
    env_scope(std::optional<std::string> lc_all, std::optional<std::string> lc_messages,
              std::optional<std::string> lang)
    {
        set("LC_ALL", lc_all);
        set("LC_MESSAGES", lc_messages);
        set("LANG", lang);
    }
    ~env_scope()
    {
        // A variable that was absent before is removed again, since setting it to an empty string
        // would still count as set.
        for (auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    void set(const std::string& name, const std::optional<std::string>& value)
    {
        // The old value is copied before the variable is changed, because setenv or unsetenv may
        // invalidate the pointer that getenv returned.
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    // One entry per variable touched, with nullopt for one that did not exist.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Ends with the mode off whatever it was before, also when a failed assertion leaves the test
// early.
struct test_mode_scope {
    test_mode_scope() { UTL_translate_debug_stat.value = 1.0f; }
    ~test_mode_scope() { UTL_translate_debug_stat.value = 0.0f; }
};

// Every test here shares one process-wide table, so each must start without what the last one
// loaded.
class Translate : public ::testing::Test {
protected:
    // Runs after the test body's local objects are gone, so this clear sees the command line
    // already emptied by cmdline_scope.
    void TearDown() override { UTL_translate_clear(); }
};

} // namespace

TEST_F(Translate, LanguageTable)
{
    // The label begins with a bar, which is part of the returned text.
    EXPECT_EQ("|English", UTL_lang_get_button(0));
    EXPECT_EQ("|Français", UTL_lang_get_button(k_french));
    EXPECT_EQ("|日本語", UTL_lang_get_button(7));
    EXPECT_EQ("Russian/", UTL_lang_get_folder(k_russian));
    EXPECT_EQ("es", UTL_get_iso_639_language_code(5));
    EXPECT_EQ("pt", UTL_get_iso_639_language_code(6));
    EXPECT_EQ("RESOURCE:German.txt", UTL_lang_get_table(k_german));
    // Italian has a place in the table but no translation file; the empty path is how callers can
    // tell.
    EXPECT_EQ("", UTL_lang_get_table(k_italian));
    // outside the table: nothing, rather than a read past its end
    EXPECT_EQ("", UTL_lang_get_button(8));
    // Both ends are probed: 7 is the last valid index, so 8 is one past it and -1 one before the
    // first.
    EXPECT_EQ("", UTL_get_iso_639_language_code(-1));

    std::vector<int> offered;
    UTL_lang_get_languages(offered);
    // Being in the table is not enough to be offered: 4 has an empty file path and is left out, as
    // are 6 and 7.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 5}), offered);
}

TEST_F(Translate, GermanTableTranslatesAndFillsPlaceholders)
{
    log_capture log;
    // The language number and the path are separate arguments, so a test can pair a language's
    // rules with any table.
    UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
    // a clean table leaves only the announcement in the log
    EXPECT_EQ(" ==== CHANGING LANGUAGE TO: Deutsch. ====\n", log.text());

    const std::string rate = UTL_translate_string("%1:rate% kilobyte/second");
    // Lookup leaves the placeholder in place; filling is a second step, which turns "%1:rate%"
    // into "12" on the next line.
    EXPECT_EQ("%1:rate% Kilobyte/Sekunde", rate);
    EXPECT_EQ("12 Kilobyte/Sekunde", UTL_string_sub(rate, "12"));
    EXPECT_EQ("Ja", UTL_translate_string("Yes"));
    // Leading blanks belong to the key and must come back in the translation.
    EXPECT_EQ("  Um zwei eingerückt", UTL_translate_string("  Indented by two"));
    EXPECT_EQ("Zeile eins\nZeile zwei", UTL_translate_string("Line one\nLine two"));
    EXPECT_EQ("Abbrechen|Installation anhalten{ Hält jede Übertragung an.",
              UTL_translate_string("Cancel|Stop the installation{ Stops every transfer."));
    // Arguments go by number, not by position in the text: the German entry names %2 first, so
    // "b/" comes out ahead of "a.txt".
    EXPECT_EQ("b/ erhält a.txt",
              UTL_string_sub(UTL_translate_string("Copy %1:file% to %2:folder%"), "a.txt", "b/"));
    // lookups are exact byte matches
    EXPECT_EQ("yes", UTL_translate_string("yes"));
    EXPECT_EQ("Yes ", UTL_translate_string("Yes "));
    EXPECT_TRUE(UTL_translate_has_entry("OK"));
    // The second argument picks the grammatical case. "Yes" has only an ordinary entry, so asking
    // for case 1, the genitive, finds nothing.
    EXPECT_FALSE(UTL_translate_has_entry("Yes", 1));

    UTL_translate_clear();
    // Without a table a lookup hands back its English argument.
    EXPECT_EQ("Yes", UTL_translate_string("Yes"));
    EXPECT_FALSE(UTL_translate_has_entry("OK"));
}

TEST_F(Translate, LoaderReportsEveryProblemAndKeepsWhatItCan)
{
    log_capture log;
    UTL_translate_load_path(k_german, "RESOURCE:tr_problems.txt");
    // The whole log is compared, so the order of the messages counts too. In the byte test, 0xC3
    // opens a two-byte UTF-8 sequence but a blank follows, which makes it invalid; that blank also
    // ends the hex escape, which would otherwise swallow the "b" of "byte". The duplicate message
    // names Yes====Ja as the first translation, so the line with an empty right side was not
    // stored as one.
    EXPECT_EQ(" ==== CHANGING LANGUAGE TO: Deutsch. ====\n"
              "ERROR: language file line 'No splitter here' missing ==== splitter.\n"
              "ERROR: language file line 'Yes====' missing right side translation.\n"
              "ERROR: language file line '%1:file% copied====kopiert'' has incorrect translated parameters.\n"
              "ERROR: language file line 'Bad \xc3 byte====Schlecht'' contains invalid UTF8 characters.\n"
              "ERROR: language file line 'Save|Keep it====Sichern'' does not have its help tips correctly "
              "formatted.\n"
              "ERROR: language file line ' Indented====Eingerueckt'' does not have the same leading spaces.\n"
              "ERROR: language file line 'Trailing ====Hinten'' does not have the same trailing spaces.\n"
              "ERROR: language file line 'Yes====Jawohl' is a second translation of Yes====Ja\n"
              "WARNING: language file line Lonely====Einsam is provided in genitive but not plural case.\n",
              log.text());

    struct row {
        const char* english;
        const char* want;
    };
    // Shows which of the reported lines still produce an entry: a text that comes back unchanged
    // was not stored in the ordinary case.
    const row rows[] = {
        {"No", "N"},                       // a one-letter translation is enough
        {"Yes", "Ja"},                     // the first translation stays
        {"%1:file% copied", "kopiert"},    // flawed entries are still kept
        {"Save|Keep it", "Sichern"},
        {" Indented", "Eingerueckt"},
        {"Tabbed", "Tab"},                 // a tab after the keyword is a blank too
        {"Crlf", "Crlf-de"},               // CR ends the entry
        {"No splitter here", "No splitter here"},
        {"Not", "Not"},                    // "STRINGS" is no keyword
        {"Comment", "Comment"},
        {"Lonely", "Lonely"},              // genitive only: no ordinary entry
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.english);
        EXPECT_EQ(r.want, UTL_translate_string(r.english));
    }
    // The same entry is reachable when the genitive is asked for, so the warning did not discard
    // it.
    EXPECT_EQ("Einsam", UTL_translate_string("Lonely", 1));
}

TEST_F(Translate, TablesThatCannotBeReadLeaveEnglish)
{
    struct row {
        const char* name;
        int lang;
        const char* path;
        const char* log;
    };
    // The announcement is logged before the table is read, so it appears even when the load fails.
    // A file that cannot be found and one with an unsuitable header give different second lines.
    const row rows[] = {
        {"no built-in table", k_italian, "",
         " ==== CHANGING LANGUAGE TO: Italiano. ====\nCould not find translation file: ; using English.\n"},
        {"missing resource", k_german, "RESOURCE:no_such_table.txt",
         " ==== CHANGING LANGUAGE TO: Deutsch. ====\n"
         "Could not find translation file: RESOURCE:no_such_table.txt; using English.\n"},
        {"old version", k_german, "RESOURCE:tr_bad_version.txt",
         " ==== CHANGING LANGUAGE TO: Deutsch. ====\n"
         "Translation file RESOURCE:tr_bad_version.txt is not version 900 or has a bad header.\n"},
        {"wrong type", k_german, "RESOURCE:tr_bad_type.txt",
         " ==== CHANGING LANGUAGE TO: Deutsch. ====\n"
         "Translation file RESOURCE:tr_bad_type.txt is not version 900 or has a bad header.\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // A good table goes in before each bad one; otherwise the English answer at the end would
        // prove nothing.
        UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
        // Stops the test if that table did not load, as the later check would then pass for the
        // wrong reason.
        ASSERT_EQ("Ja", UTL_translate_string("Yes"));
        // Created after the German load so that its announcement stays out of the text compared.
        log_capture log;
        UTL_translate_load_path(r.lang, r.path);
        EXPECT_EQ(r.log, log.text());
        EXPECT_EQ("Yes", UTL_translate_string("Yes")); // the old table is gone too
    }
    // the built-in name of a language without a table
    log_capture log;
    // Looks up the path itself; for Italian that is empty, so the log matches the first row above.
    UTL_translate_load(k_italian);
    EXPECT_EQ(" ==== CHANGING LANGUAGE TO: Italiano. ====\nCould not find translation file: ; using English.\n",
              log.text());
}

TEST_F(Translate, PlaceholdersAreFilledOnce)
{
    struct row {
        const char* text;
        std::vector<std::string> args;
        const char* want;
    };
    // A placeholder needs a percent sign, a number from 1 up to the argument count, a colon and a
    // closing percent sign; text that falls short is copied as it stands. So in "100% of %1:file%"
    // the first percent sign stays and only the second group is replaced. With two arguments, %3
    // has nothing to take and stays as well.
    const row rows[] = {
        {"%1:rate% kilobyte/second", {"12"}, "12 kilobyte/second"},
        {"100% of %1:file%", {"a.txt"}, "100% of a.txt"},
        {"%2:b% before %1:a%", {"x", "y"}, "y before x"},
        {"%1:a% and %1:a% again", {"z"}, "z and z again"},
        {"%3:c% stays", {"x", "y"}, "%3:c% stays"},
        {"%0:zero% stays", {"x"}, "%0:zero% stays"},
        {"%1:a%", {"%1:a%"}, "%1:a%"}, // inserted text is not scanned again
        {"%1:a%%2:b%", {"%", "q"}, "%q"},
        {"50% done", {"x"}, "50% done"},
        {"%1 no colon", {"x"}, "%1 no colon"},
        {"%1:open", {"x"}, "%1:open"},
        {"%6:f%%5:e%%4:d%%3:c%%2:b%%1:a%", {"1", "2", "3", "4", "5", "6"}, "654321"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        // Holds pointers into the row's own strings, which outlive the call because the table
        // lasts for the whole test.
        std::vector<const std::string*> args;
        for (const std::string& a : r.args) args.push_back(&a);
        // The count passed decides which numbers can be filled, so it must match the array.
        EXPECT_EQ(r.want, UTL_string_sub_x(r.text, int(args.size()), args.data()));
    }
    // The form that takes strings directly is tried with six different arguments, so a swapped or
    // dropped one would show.
    EXPECT_EQ("a-b-c-d-e-f", UTL_string_sub("%1:x%-%2:x%-%3:x%-%4:x%-%5:x%-%6:x%", "a", "b", "c", "d", "e", "f"));

    struct check_row {
        const char* text;
        std::vector<int> want;
    };
    // Numbers are listed in text order with repeats kept, so "%2:b% x %1:a% %2:b%" gives 2, 1, 2.
    // Zero and negative numbers are not listed.
    const check_row checks[] = {
        {"%2:b% x %1:a% %2:b%", {2, 1, 2}},
        {"100% of %1:file%", {1}},
        {"%0:zero% %-1:neg%", {}},
        {"no placeholders", {}},
    };
    for (const check_row& c : checks) {
        SCOPED_TRACE(c.text);
        std::vector<int> numbers{7}; // appended to, not replaced
        UTL_string_check(c.text, numbers);
        std::vector<int> want{7};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(want, numbers);
    }
}

TEST_F(Translate, PluralForms)
{
    struct row {
        int lang;
        const char* table;
        int n;
        const char* want;
    };
    // The language number picks the rule and the table supplies the words. For Russian, 24 ends in
    // 4 and is no teen, so it takes the genitive, while 12 ends in 2 but is a teen and takes the
    // plural. 21 takes the plural too, since the singular is kept for exactly 1.
    const row rows[] = {
        // mode 0 (French): singular up to 1, negatives included
        {k_french, "RESOURCE:tr_French.txt", 0, "un fichier"},
        {k_french, "RESOURCE:tr_French.txt", 1, "un fichier"},
        {k_french, "RESOURCE:tr_French.txt", -3, "un fichier"},
        {k_french, "RESOURCE:tr_French.txt", 2, "plusieurs fichiers"},
        // mode 1 (German): singular only for 1
        {k_german, "RESOURCE:tr_German.txt", 1, "eine Datei"},
        {k_german, "RESOURCE:tr_German.txt", 0, "viele Dateien"},
        {k_german, "RESOURCE:tr_German.txt", -1, "viele Dateien"},
        {k_german, "RESOURCE:tr_German.txt", 3, "viele Dateien"},
        // mode 2 (Russian): 2-4 endings take the genitive, but not 12-14
        {k_russian, "RESOURCE:tr_Russian.txt", 1, "один файл"},
        {k_russian, "RESOURCE:tr_Russian.txt", 3, "файла"},
        {k_russian, "RESOURCE:tr_Russian.txt", 24, "файла"},
        {k_russian, "RESOURCE:tr_Russian.txt", 102, "файла"},
        {k_russian, "RESOURCE:tr_Russian.txt", 12, "файлов"},
        {k_russian, "RESOURCE:tr_Russian.txt", 21, "файлов"},
        {k_russian, "RESOURCE:tr_Russian.txt", 5, "файлов"},
        {k_russian, "RESOURCE:tr_Russian.txt", 0, "файлов"},
        {k_russian, "RESOURCE:tr_Russian.txt", -2, "файлов"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.table) + " n=" + std::to_string(r.n));
        // Loaded again for each row because the language, and with it the rule, changes between
        // rows.
        UTL_translate_load_path(r.lang, r.table);
        EXPECT_EQ(r.want, UTL_translate_plural(r.n, "one file", "many files"));
    }
    // mode 2 without a genitive entry falls back to the ordinary plural
    UTL_translate_load_path(k_russian, "RESOURCE:tr_German.txt");
    // Under the Russian rule 3 asks for a genitive, which the German table does not hold for this
    // text.
    EXPECT_EQ("viele Dateien", UTL_translate_plural(3, "one file", "many files"));
    // English: no table
    UTL_translate_clear();
    EXPECT_EQ("one file", UTL_translate_plural(1, "one file", "many files"));
    // English follows the rule used for German: zero is plural.
    EXPECT_EQ("many files", UTL_translate_plural(0, "one file", "many files"));
}

TEST_F(Translate, TestModeShowsXs)
{
    // With a table loaded, "Yes" would give "Ja", so an answer in Xs shows that the table was
    // passed over.
    UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
    test_mode_scope on;
    const std::string shown = UTL_translate_string("Download %1:file% now");
    // The number and the marks around the placeholder's name survive, so the masked text can still
    // be filled, as the next check does.
    EXPECT_EQ("XXXXXXXX %1:XXXX% XXX", shown);
    EXPECT_EQ("XXXXXXXX a.zip XXX", UTL_string_sub(shown, "a.zip"));
    // the table is not consulted; label marks survive
    EXPECT_EQ("XXX", UTL_translate_string("Yes"));
    // The bar, the brace, blanks and the hyphen stay, but the full stop becomes an X: "all." turns
    // into four of them.
    EXPECT_EQ("XXXXXX|XXXX XXX{ XXXXX-XXXX", UTL_translate_string("Cancel|Stop all{ Stops-all."));
    // The form is chosen before masking: 1 selects "a file", hence one X, a blank and four more.
    EXPECT_EQ("X XXXX", UTL_translate_plural(1, "a file", "files"));
    // English too: the mode does not need a table
    UTL_translate_clear();
    EXPECT_EQ("XX", UTL_translate_string("ab"));
}

TEST_F(Translate, TranslateTestOptionTurnsTestModeOn)
{
    // Declared before the mode scope and so destroyed after it; both are gone before the fixture
    // clears the table, so that clear does not find the option and turn the mode on again.
    cmdline_scope options({"--translate_test"});
    test_mode_scope restore; // turns it off again afterwards
    // The scope above has just switched the mode on; zeroing it leaves the option as the only
    // thing that can do so.
    UTL_translate_debug_stat.value = 0.0f;
    UTL_translate_clear();
    EXPECT_EQ("XXX", UTL_translate_string("Yes"));
    // Zeroed again to show that a load picks up the option by itself, as the clear did.
    UTL_translate_debug_stat.value = 0.0f;
    UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
    EXPECT_EQ("XX", UTL_translate_string("OK"));
}

TEST_F(Translate, DefaultLanguageFromOptionAndEnvironment)
{
    using opt = std::optional<std::string>;
    const auto unset = std::nullopt;
    struct row {
        const char* name;
        opt lc_all, lc_messages, lang;
        const char* lang_option; // null: no --lang
        // The language's index, or -1 when nothing names a language that is offered.
        int want;
    };
    // The first locale variable that is set decides, in the order LC_ALL, LC_MESSAGES, LANG, even
    // if it names no language: "C" or an empty LC_ALL gives -1 although LANG says German. Locale
    // values match by their language part, so "de_DE.UTF-8" finds "de", whereas the option needs
    // the bare code. An option that matches nothing offered leaves the decision to the locale.
    const row rows[] = {
        {"nothing set", unset, unset, unset, nullptr, -1},
        {"LANG", unset, unset, opt("de_DE.UTF-8"), nullptr, k_german},
        {"LC_ALL=C hides LANG", opt("C"), unset, opt("de_DE"), nullptr, -1},
        {"empty LC_ALL hides LANG", opt(""), unset, opt("de_DE"), nullptr, -1},
        {"LC_MESSAGES before LANG", unset, opt("fr_FR"), opt("de_DE"), nullptr, k_french},
        {"LC_ALL first", opt("ru_RU.UTF-8"), opt("fr_FR"), opt("de_DE"), nullptr, k_russian},
        {"language without a table", unset, unset, opt("it_IT"), nullptr, -1},
        {"--lang wins", unset, unset, opt("fr_FR"), "--lang=de", k_german},
        {"unknown --lang falls through", unset, unset, opt("fr_FR"), "--lang=xx", k_french},
        {"--lang must match exactly", unset, unset, unset, "--lang=de_DE", -1},
        {"--lang of a language not offered", unset, unset, unset, "--lang=it", -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Made inside the loop so that the variables are restored before the next row sets its
        // own.
        env_scope env(r.lc_all, r.lc_messages, r.lang);
        std::vector<const char*> options;
        // A null entry must not get into argv, so a row without the option passes an empty list.
        if (r.lang_option) options.push_back(r.lang_option);
        cmdline_scope with(options);
        EXPECT_EQ(r.want, UTL_get_default_language());
    }
}

TEST_F(Translate, LanguageListNarrowsTheOfferAndSwitches)
{
    temp_dir dir;
    // The locale and the options feed the choice of default language, so both are emptied to leave
    // the list file as the only influence.
    env_scope env(std::nullopt, std::nullopt, std::nullopt);
    cmdline_scope no_options({});
    // Saved by hand and put back on the last line; the checks between are EXPECTs, so a failed one
    // does not skip that.
    const int old_language = system_info_writable.language;
    system_info_writable.language = k_german;

    // Each line tries one reading rule: indentation, a tab as separator and trailing words are
    // accepted, while another keyword, a comment and an unknown code are passed over. The last
    // line has no newline and must still count.
    write_file(dir / "several", "VERSION 10\n  LANG de\nLANG\tfr extra\nLANGUAGE es\n# LANG ru\nLANG xx\nLANG es");
    UTL_limit_lang(dir / "several");
    std::vector<int> offered;
    UTL_lang_get_languages(offered);
    // The offer follows the order of the file, so German (2) comes before French (1).
    EXPECT_EQ((std::vector<int>{k_german, k_french, 5}), offered);
    EXPECT_EQ(k_german, system_info->language); // several offered, no locale: no switch

    // Gives the switch to Italian a loaded table to drop, which the later lookup of "Yes"
    // confirms.
    UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
    write_file(dir / "italian", "LANG it\n");
    {
        log_capture log;
        // A single language leaves no choice, so the call itself changes the system language and
        // tries to load its table.
        UTL_limit_lang(dir / "italian");
        EXPECT_EQ(" ==== CHANGING LANGUAGE TO: Italiano. ====\nCould not find translation file: ; using English.\n",
                  log.text());
    }
    // The vector is replaced, not appended to: the three earlier entries are gone.
    UTL_lang_get_languages(offered);
    EXPECT_EQ((std::vector<int>{k_italian}), offered);
    EXPECT_EQ(k_italian, system_info->language);
    EXPECT_EQ(k_italian, UTL_get_default_language()); // the only one offered
    EXPECT_EQ("Yes", UTL_translate_string("Yes"));

    // a missing file offers nothing, so the built-in languages come back
    UTL_limit_lang(dir / "missing");
    UTL_lang_get_languages(offered);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 5}), offered);
    // Bringing back the built-in offer does not undo the switch, even though Italian is not in it.
    EXPECT_EQ(k_italian, system_info->language);
    system_info_writable.language = old_language;
}

TEST_F(Translate, SetupFollowsTheSystemLanguage)
{
    const int old_language = system_info_writable.language;
    UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
    // English and an index on either side of the table all end without a translation.
    for (int lang : {0, -1, 8}) {
        SCOPED_TRACE(lang);
        system_info_writable.language = lang;
        UTL_translate_setup_for_lang();
        EXPECT_EQ("Yes", UTL_translate_string("Yes"));
    }
    // Opened after the loop so that it holds only the output of the Italian setup.
    log_capture log;
    system_info_writable.language = k_italian;
    UTL_translate_setup_for_lang();
    EXPECT_EQ(" ==== CHANGING LANGUAGE TO: Italiano. ====\nCould not find translation file: ; using English.\n",
              log.text());
    system_info_writable.language = old_language;
}

// The recorder writes each missing text once, from any thread, in the
// table format.
TEST_F(Translate, MissingStringsAreRecordedOnce)
{
    temp_dir dir;
    // Misses are written to the app folder when no other is named, so it is pointed at a temporary
    // one.
    const std::string old_folder = app_info::instance()->app_folder;
    app_info::writable()->app_folder = dir.path();
    {
        // The option is needed only during the load, which turns the switch on; the switch then
        // stays on after the command line is emptied.
        cmdline_scope options({"--missing_strings"});
        UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
    }
    ASSERT_EQ(1, *UTL_translate_missing_switch());

    // Recorded here first, so the 200 repeats from the four threads must add no further line.
    EXPECT_EQ("Not in the table", UTL_translate_string("Not in the table"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) {
                UTL_translate_string("Not in the table");
                UTL_translate_string("Yes"); // a hit records nothing
            }
        });
    // All writers must have finished before the file is read.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ("Two\nlines", UTL_translate_string("Two\nlines"));
    EXPECT_EQ("Two\nlines", UTL_translate_string("Two\nlines"));
    // The line break is written as a backslash and an n, since an entry has to fit on one line.
    // The English stands on both sides, leaving the right one to be translated.
    EXPECT_EQ("STRING Not in the table====Not in the table\nSTRING Two\\nlines====Two\\nlines\n",
              read_file(dir / UTL_untranslated_file_name));

    // with the switch off nothing more is written
    *UTL_translate_missing_switch() = 0;
    UTL_translate_string("Another miss");
    EXPECT_EQ("STRING Not in the table====Not in the table\nSTRING Two\\nlines====Two\\nlines\n",
              read_file(dir / UTL_untranslated_file_name));

    // a new table forgets what was written, so texts are listed again
    *UTL_translate_missing_switch() = 1;
    // The command line no longer holds the option, yet recording goes on: a load without it leaves
    // the switch as it was. The file is extended, so the old lines remain.
    UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
    UTL_translate_string("Two\nlines");
    EXPECT_EQ("STRING Not in the table====Not in the table\nSTRING Two\\nlines====Two\\nlines\n"
              "STRING Two\\nlines====Two\\nlines\n",
              read_file(dir / UTL_untranslated_file_name));

    // the platform's own switch takes over
    int platform_switch = 0;
    // The address is kept, not the value, so the variable must live until another switch is set.
    UTL_translate_set_missing_switch(&platform_switch);
    EXPECT_EQ(&platform_switch, UTL_translate_missing_switch());
    UTL_translate_string("Silent miss");
    // Detaches the local variable before it goes out of scope.
    UTL_translate_set_missing_switch(nullptr);
    *UTL_translate_missing_switch() = 0;
    app_info::writable()->app_folder = old_folder;
    EXPECT_EQ(std::string::npos, read_file(dir / UTL_untranslated_file_name).find("Silent"));
}

// Start-up names the log's folder: misses go there, whatever the working
// folder, and the file starts afresh in a newly named folder.
TEST_F(Translate, MissingStringsGoToTheFolderNamed)
{
    temp_dir app, logs, later;
    halden_test::restore_on_exit<std::string> folder(app_info::writable()->app_folder);
    app_info::writable()->app_folder = app.path();
    {
        cmdline_scope options({"--missing_strings"});
        UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
    }
    // Named after the load but before the first miss, so nothing has been written to the app
    // folder yet.
    UTL_translate_set_missing_folder(logs.path());
    UTL_translate_string("Beside the log");
    EXPECT_EQ("STRING Beside the log====Beside the log\n", read_file(logs / UTL_untranslated_file_name));
    UTL_translate_set_missing_folder(later.path());
    // The same text is written again because a new folder also forgets what was recorded for the
    // old one.
    UTL_translate_string("Beside the log");
    EXPECT_EQ("STRING Beside the log====Beside the log\n", read_file(later / UTL_untranslated_file_name));
    // The named folder replaces the app folder rather than adding to it.
    EXPECT_FALSE(std::filesystem::exists(app / UTL_untranslated_file_name));
    // An empty name withdraws the folder, so later misses are not aimed at a temporary one.
    UTL_translate_set_missing_folder("");
    *UTL_translate_missing_switch() = 0;
}

// Readers on other threads see the old tables or the new ones, whole, while
// the main thread keeps replacing them.
TEST_F(Translate, LookupsRaceTableReplacement)
{
    std::atomic<bool> done{false};
    // Readers only count mismatches; the main thread checks the total once, after they have ended.
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!done.load()) {
                const std::string yes = UTL_translate_string("Yes");
                const std::string rate = UTL_translate_string("%1:rate% kilobyte/second");
                // Two lookups may fall on either side of a replacement, so each result is judged
                // alone and never against the other.
                if (yes != "Ja" && yes != "Yes") ++bad;
                if (rate != "%1:rate% Kilobyte/Sekunde" && rate != "%1:rate% kilobyte/second") ++bad;
                // A count of 3 exposes a mixed state: the Russian table read with the German rule
                // would give "файлов", which is not among the accepted answers.
                const std::string few = UTL_translate_plural(3, "one file", "many files");
                if (few != "файла" && few != "viele Dateien" && few != "many files") ++bad;
            }
        });
    // Each round replaces the table three times and passes through the empty state, which is why
    // English is a valid answer too.
    for (int i = 0; i < 300; ++i) {
        UTL_translate_load_path(k_german, "RESOURCE:tr_German.txt");
        UTL_translate_load_path(k_russian, "RESOURCE:tr_Russian.txt");
        UTL_translate_clear();
    }
    done = true;
    // Readers use the flag and the counter by reference, so they must end before those go out of
    // scope.
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(0, bad.load());
}
