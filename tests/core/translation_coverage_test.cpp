// The translation tables against the texts the code translates, through the
// tool translators use (tools/translation_check.cpp).
#include "UTL_translate.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

using halden_test::temp_dir;
using halden_test::write_file;

namespace {

// A status of -1 means that the command could not be started or did not exit normally, which keeps
// it apart from the tool's own exit codes.
struct tool_result {
    int status = -1;
    std::string out;
};

// The arguments go to a shell as they are, so callers pass paths through quoted(). A missing tool
// does not make popen fail: the shell starts and exits with 127.
tool_result run_check(const std::string& args)
{
    // Error output is folded into the same stream so that a failed check can show it.
    const std::string command = std::string(HALDEN_BINARY_DIR) + "/translation_check " + args + " 2>&1";
    tool_result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    // Closed only after the output is read to its end; a tool still writing could otherwise be cut
    // off by a broken pipe.
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code has to be extracted; a tool
    // ended by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Single quotes keep the shell from splitting a path at blanks or expanding it; the path itself
// must not contain one.
std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

} // namespace

// Every table the program carries loads without a complaint and translates
// every text the code passes to translation.
TEST(TranslationCoverage, EveryTableHoldsEveryText)
{
    const std::string resources = std::string(HALDEN_SOURCE_DIR) + "/resources/";
    int checked = 0;
    // Starts at 1 because English, at 0, is the source text and needs no table.
    for (int lang = 1; lang < UTL_lang_count; ++lang) {
        std::string table = UTL_lang_get_table(lang);
        if (table.empty()) continue;
        // The prefix is cut off to get a file on disk: "RESOURCE:German.txt" becomes "German.txt"
        // under resources. Each table name must therefore begin with it.
        const std::string file = resources + table.substr(std::string("RESOURCE:").size());
        SCOPED_TRACE(file);
        // An absent table is not a failure here; it only keeps the count below four.
        if (!std::filesystem::exists(file)) continue;
        const tool_result r = run_check(quoted(std::string(HALDEN_SOURCE_DIR) + "/src") + " " + quoted(file));
        EXPECT_EQ(0, r.status) << r.out;
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "resources/French.txt, German.txt, Russian.txt and Spanish.txt do not exist yet: "
                        "no table to check";
    // Skipping does not hide a mismatch: a failure recorded in the loop still fails the test.
    if (checked < 4)
        GTEST_SKIP() << "only " << checked << " of the four tables exist in resources/; those passed";
}

// The scan finds texts wherever the code hands them over, joined as the
// compiler joins them, and the check names what a table lacks.
TEST(TranslationCoverage, CheckFindsTextsAndNamesMissingOnes)
{
    temp_dir dir;
    std::filesystem::create_directories(dir / "src/sub");
    // Covers the shapes a call can take: literals joined across a line break, a second argument
    // after the text, both forms of a plural, and a count that itself contains a comma. A call
    // with a variable has no text to list, and a longer name that merely ends in the function's
    // name must not match.
    write_file(dir / "src/sub/a.cpp",
               "void f(int n) {\n"
               "    alert(UTL_translate_string(\"Alpha\"), UTL_translate_string(\"Two \"\n"
               "                                 \"parts\\n\", 0));\n"
               "    show(UTL_translate_plural(n, \"one file\", \"%1:count% files\"));\n"
               "    show(UTL_translate_plural(count(a, b), \"one disc\",\n"
               "                              \"many discs\"));\n"
               "    UTL_translate_string(variable);\n"
               "    MY_UTL_translate_string(\"Not this\");\n"
               "}\n"
               "const char* table[] = {UTL_TRANSLATABLE(\"Beta \\\"quoted\\\"\")};\n");
    write_file(dir / "src/b.h", "// UTL_translate_string(\"Gamma\") in a comment counts too\n");
    write_file(dir / "notes.txt", "UTL_translate_string(\"Not a source file\")\n");

    // Without a table argument the tool lists what it found.
    const tool_result listed = run_check("--source-only " + quoted(dir / "src"));
    EXPECT_EQ(0, listed.status);
    // Sorted by byte value, so the percent sign comes first and capitals come before small
    // letters. Escaped quotes are shown plain, but a line break is written as an escape again to
    // keep one text per line.
    EXPECT_EQ("STRING %1:count% files====%1:count% files\n"
              "STRING Alpha====Alpha\n"
              "STRING Beta \"quoted\"====Beta \"quoted\"\n"
              "STRING Gamma====Gamma\n"
              "STRING Two parts\\n====Two parts\\n\n"
              "STRING many discs====many discs\n"
              "STRING one disc====one disc\n"
              "STRING one file====one file\n",
              listed.out);

    // Entries stand in a different order from the listing, and "Alpha" is the same on both sides;
    // neither counts as a problem.
    write_file(dir / "German.txt", "A\n900\nTRANSLATION\n"
                                   "STRING Alpha====Alpha\n"
                                   "STRING Beta \"quoted\"====Beta \"zitiert\"\n"
                                   "STRING Gamma====Gamma\n"
                                   "STRING Two parts\\n====Zwei Teile\\n\n"
                                   "STRING one file====eine Datei\n"
                                   "STRING %1:count% files====%1:count% Dateien\n"
                                   "STRING one disc====eine Scheibe\n"
                                   "STRING many discs====viele Scheiben\n");
    const tool_result complete = run_check("--source-only " + quoted(dir / "src") + " " + quoted(dir / "German.txt"));
    EXPECT_EQ(0, complete.status) << complete.out;
    // Each plural call gives two texts, so two of them plus Alpha, Two parts, Beta and Gamma make
    // 8.
    EXPECT_EQ("German.txt: 8 texts checked, 0 problems\n", complete.out);

    write_file(dir / "German.txt", "A\n900\nTRANSLATION\n"
                                   "STRING Alpha====Alpha\n"
                                   "STRING one file====eine Datei\n"
                                   "STRING %1:count% files====Dateien\n");
    const tool_result partial = run_check("--source-only " + quoted(dir / "src") + " " + quoted(dir / "German.txt"));
    // Problems are reported through the exit status as well as the text, so scripts can rely on
    // either.
    EXPECT_EQ(1, partial.status);
    // Five texts have no entry and one entry lost its placeholder, which makes 6 problems. The
    // flawed entry is still kept, so its text is not reported as missing too.
    EXPECT_EQ("German.txt: ERROR: language file line '%1:count% files====Dateien'' has incorrect translated "
              "parameters.\n"
              "German.txt: missing: STRING Beta \"quoted\"====\n"
              "German.txt: missing: STRING Gamma====\n"
              "German.txt: missing: STRING Two parts\\n====\n"
              "German.txt: missing: STRING many discs====\n"
              "German.txt: missing: STRING one disc====\n"
              "German.txt: 8 texts checked, 6 problems\n",
              partial.out);
}

// The real code's texts are found, including the error texts and texts split
// over several literals.
TEST(TranslationCoverage, ListCoversTheCodesTexts)
{
    const tool_result r = run_check(quoted(std::string(HALDEN_SOURCE_DIR) + "/src"));
    // Stops here on failure, since searching the output of a failed run would tell nothing.
    ASSERT_EQ(0, r.status) << r.out;
    for (const char* text : {"Halden is totally out of memory.", "Scenery loading is now disabled.",
                             "No such file or directory",
                             "If you cannot restart Halden you may have to delete your preferences, in the "
                             "Output folder."}) {
        SCOPED_TRACE(text);
        // The search includes the keyword, both sides and the line end, so a text found only as
        // part of a longer one does not pass.
        EXPECT_NE(std::string::npos, r.out.find(std::string("STRING ") + text + "====" + text + "\n"));
    }
}
