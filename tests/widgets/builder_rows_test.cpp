// Every ADD_ call of the screen builder has its rows: the catalogue (the
// class, values and art it makes) and the builder made without a controller
// (a null provider measured, drawn, pressed and typed into). A call added to
// gui_builder.h without them fails here, by name.
#include "test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

using halden_test::read_file;

namespace {

std::set<std::string> declared_add_calls()
{
    const std::string header = read_file(HALDEN_SOURCE_DIR "/src/widgets/windows/gui_builder.h");
    const std::regex declaration(R"(\*\s*(ADD_\w+)\s*\()");
    std::set<std::string> names;
    for (std::sregex_iterator i(header.begin(), header.end(), declaration), end; i != end; ++i)
        names.insert((*i)[1].str());
    return names;
}

} // namespace

TEST(BuilderRows, EveryAddCallHasACatalogueAndANoControllerRow)
{
    const std::set<std::string> names = declared_add_calls();
    ASSERT_GT(names.size(), 20u) << "the declarations were not found";
    for (const char* table : {"gui_builder_catalogue_test.cpp", "gui_builder_no_controller_test.cpp"}) {
        SCOPED_TRACE(table);
        const std::string text = read_file(std::string(HALDEN_SOURCE_DIR "/tests/widgets/") + table);
        for (const std::string& name : names) {
            // it places a widget made elsewhere: gui_builder_test.cpp covers it
            if (name == "ADD_custom_widget") continue;
            EXPECT_TRUE(std::regex_search(text, std::regex("\\." + name + "\\s*\\("))) << name << " has no row";
        }
    }
}
