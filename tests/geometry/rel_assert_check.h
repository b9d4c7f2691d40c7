// The release assertion's refusal as the geometry tests read it from the
// log: the standard first line, the condition, the calling function, the
// closing line and the source file's name.
#pragma once

#include <gtest/gtest.h>

#include "test_support.h"

#include "UTL_log.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace halden_test {

inline void expect_rel_assert(const std::string& log, const std::string& condition, const std::string& function,
                              const std::string& file)
{
    std::string missing;
    for (const std::string& line :
         {std::string("| rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!\n"),
          "| " + condition + "\n", "| " + function + "\n", std::string("| Please report this to Tessaly Research.\n"),
          "| (" + file + ":"})
        if (log.find(line) == std::string::npos) missing += "  " + line + (line.back() == '\n' ? "" : "\n");
    EXPECT_TRUE(missing.empty()) << "the log lacks\n" << missing << "the log:\n" << log;
}

// Runs call in a child that starts the log (the parent's test process never
// does): it must end with the release assertion's status 1 and its lines.
inline void expect_refused(const std::function<void()>& call, const std::string& condition,
                           const std::string& function, const std::string& file)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    log_file log;
    EXPECT_EXIT(
        {
            halden_log_start();
            call();
            std::_Exit(42);
        },
        testing::ExitedWithCode(1), "");
    expect_rel_assert(log.text(), condition, function, file);
}

} // namespace halden_test
