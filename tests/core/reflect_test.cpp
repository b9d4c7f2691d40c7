/*
 * Checks path lookup, text dumps and property access of the reflection code against small tables
 * built by hand. The tables for rect and bag point to the one for pt, so nested lookups and child
 * interfaces have something to follow. Lookup tests turn names into offsets, dump tests compare
 * what reaches standard output, and property tests read and write live structs through
 * UTL_pod_interface. Many expected numbers follow from the struct layouts, so a changed struct
 * needs its table and those numbers changed with it.
 */
#include "UTL_reflect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace {

struct pt {
    float x, y;
};
enum fill_t { fill_none = 0, fill_solid = 1, fill_hatch = 2 };
struct rect {
    pt lo, hi;
    int mode;
};

// The last four values are an integer range and then a float range; a later test reads this -10
// back as flt_min.
const fieldinfo_t pt_fields[] = {
    {"x", ctype_xflt, offsetof(pt, x), 4, 0, &xflt_info, 0, 0, -10.0f, 10.0f},
    {"y", ctype_xflt, offsetof(pt, y), 4, 0, &xflt_info, 0, 0, -10.0f, 10.0f},
};
const typeinfo_t pt_info = {"pt", sizeof(pt), 2, pt_fields, 0, nullptr};
// Value 2 has two names, and its readers differ: a dump prints the first, hatch, while enum_names
// ends up with the last, hatched.
const enuminfo_t fill_values[] = {{"none", 0}, {"solid", 1}, {"hatch", 2}, {"hatched", 2}};
const typeinfo_t fill_info = {"fill_t", 4, 0, nullptr, 4, fill_values};
const fieldinfo_t rect_fields[] = {
    {"lo", ctype_struct, offsetof(rect, lo), sizeof(pt), 0, &pt_info, 0, 0, 0, 0},
    {"hi", ctype_struct, offsetof(rect, hi), sizeof(pt), 0, &pt_info, 0, 0, 0, 0},
    {"mode", ctype_enum, offsetof(rect, mode), 4, 0, &fill_info, 0, 2, 0, 0},
};
const typeinfo_t rect_info = {"rect", sizeof(rect), 3, rect_fields, 0, nullptr};
// Without padding, 8 + 8 + 4 bytes put lo at 0, hi at 8 and mode at 16, which the expected offsets
// and dumps repeat literally.
static_assert(sizeof(rect) == 20);

// Arrays, strings, a pointer and a kind this module does not know.
struct bag {
    int counts[3];
    std::string label;
    pt* target;
    int odd;
};
// The size of counts covers the whole array, with its element count after it; single values carry
// a count of 0. The row for odd has no type to follow.
const fieldinfo_t bag_fields[] = {
    {"counts", ctype_xint, offsetof(bag, counts), sizeof(int) * 3, 3, &xint_info, -5, 5, 0, 0},
    {"label", ctype_string, offsetof(bag, label), sizeof(std::string), 0, &string_info, 0, 0, 0, 0},
    {"target", ctype_struct_ptr, offsetof(bag, target), sizeof(pt*), 0, &pt_info, 0, 0, 0, 0},
    {"odd", ctype_t(9), offsetof(bag, odd), 4, 0, nullptr, 0, 0, 0, 0},
};
const typeinfo_t bag_info = {"bag", sizeof(bag), 4, bag_fields, 0, nullptr};

} // namespace

TEST(ReflectPath, LookupByPath)
{
    struct row {
        const char* path;
        int64_t offset;
        const char* field; // null: no field record
    };
    // Offsets add up over the steps: hi.y is 8 + 4 = 12. A step may be a shortened name, so mo
    // finds mode, and an empty step takes the first field, so .y goes through lo to 0 + 4. A step
    // longer than the name, as in modes, gives -1. An empty path or a closing dot gives an offset
    // but no field record.
    const row rows[] = {
        {"lo.x", 0, "x"},   {"hi.y", 12, "y"},  {"hi", 8, "hi"},       {"hi.", 8, nullptr},
        {"mode.x", -1, nullptr}, {"", 0, nullptr}, {"mo", 16, "mode"}, {".y", 4, "y"},
        {"h.", 8, nullptr}, {"nope", -1, nullptr}, {"hi.z", -1, nullptr}, {"hi.y.q", -1, nullptr},
        {"hi.yy", -1, nullptr}, {"modes", -1, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(r.offset, offset_from_path(&rect_info, r.path));
        const fieldinfo_t* f = fieldinfo_from_path(&rect_info, r.path);
        if (r.field) {
            ASSERT_NE(nullptr, f);
            EXPECT_STREQ(r.field, f->name);
        } else {
            EXPECT_EQ(nullptr, f);
        }
    }
    EXPECT_EQ(-1, offset_from_path(&xint_info, "x")); // no fields
    EXPECT_EQ(-1, offset_from_path(&bag_info, "target.x")); // pointers are not followed
}

TEST(ReflectPath, PrefixMatchesFirstFieldInTableOrder)
{
    const fieldinfo_t long_first[] = {
        {"position", ctype_xint, 0, 4, 0, nullptr, 0, 0, 0, 0},
        {"pos", ctype_xint, 4, 4, 0, nullptr, 0, 0, 0, 0},
    };
    const fieldinfo_t short_first[] = {long_first[1], long_first[0]};
    const typeinfo_t a = {"a", 8, 2, long_first, 0, nullptr};
    const typeinfo_t b = {"b", 8, 2, short_first, 0, nullptr};
    // An exact match gets no preference: pos also begins position, which stands first in this
    // table.
    EXPECT_STREQ("position", fieldinfo_from_path(&a, "pos")->name);
    EXPECT_STREQ("pos", fieldinfo_from_path(&b, "pos")->name);
}

TEST(ReflectPath, OffsetOfChild)
{
    EXPECT_EQ(0, offset_of_child(&rect_info, &pt_info));
    EXPECT_EQ(-1, offset_of_child(&pt_info, &rect_info));
    EXPECT_EQ(0, offset_of_child(&rect_info, &rect_info));
    EXPECT_EQ(-1, offset_of_child(&bag_info, &pt_info)); // only through a pointer
}

TEST(ReflectDump, TypeinfoLayout)
{
    testing::internal::CaptureStdout();
    dump_typeinfo(&rect_info);
    // Offsets inside a nested struct restart at 0: y of hi shows 4, although it sits at 12 in
    // rect.
    EXPECT_EQ("struct rect { // sizeof(rect) == 20\n"
              "  struct pt { // sizeof(pt) == 8\n"
              "    xflt x; // offset: 0\n"
              "    xflt y; // offset: 4\n"
              "  } lo // offset: 0\n"
              "  struct pt { // sizeof(pt) == 8\n"
              "    xflt x; // offset: 0\n"
              "    xflt y; // offset: 4\n"
              "  } hi // offset: 8\n"
              "  fill_t mode; // offset: 16, size = 4\n"
              "};\n",
              testing::internal::GetCapturedStdout());
}

TEST(ReflectDump, DataValues)
{
    rect r{{1.5f, 2}, {3, 4}, 7}; // 7 has no name
    testing::internal::CaptureStdout();
    dump_data(&rect_info, &r);
    EXPECT_EQ("struct rect { // sizeof(rect) == 20\n"
              "  struct pt { // sizeof(pt) == 8\n"
              "    xflt x = 1.500000; // offset: 0\n"
              "    xflt y = 2.000000; // offset: 4\n"
              "  } lo // offset: 0\n"
              "  struct pt { // sizeof(pt) == 8\n"
              "    xflt x = 3.000000; // offset: 0\n"
              "    xflt y = 4.000000; // offset: 4\n"
              "  } hi // offset: 8\n"
              "  fill_t mode =  // offset: 16\n"
              "};\n",
              testing::internal::GetCapturedStdout());

    pt target{5, 6};
    bag g{{1, 2, 3}, "hi", &target, 0};
    // One capture gathers four dumps, which are then searched for fragments. These stop before the
    // offsets of label and target, as those depend on the size of std::string.
    testing::internal::CaptureStdout();
    dump_data(&bag_info, &g);
    r.mode = 2;
    dump_data_indent(&rect_info, &r, 20); // indentation stops growing at 16
    g.target = nullptr;
    dump_data(&bag_info, &g); // a null pointer is not followed
    dump_typeinfo(&bag_info);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("  xint counts = 1; // offset: 0\n"));
    EXPECT_NE(std::string::npos, out.find("  string label = \"hi\"; // offset: "));
    EXPECT_NE(std::string::npos, out.find("    xflt y = 6.000000; // offset: 4\n  } * target // offset: "));
    EXPECT_NE(std::string::npos, out.find("                fill_t mode = hatch (2) // offset: 16\n"));
    EXPECT_NE(std::string::npos, out.find("  pt * target = NULL; // offset: "));
    EXPECT_NE(std::string::npos, out.find("  xint counts[3]; // offset: 0\n"));
    EXPECT_EQ(std::string::npos, out.find("odd"));
}

TEST(ReflectProperty, FltDigits)
{
    // From 5 to 5000 each factor of ten costs one decimal, 3 down to 0, while 1 and the fractions
    // get 4. Zero, negative and non-finite values give 0.
    const std::pair<float, int> rows[] = {{1, 4}, {5, 3}, {50, 2}, {500, 1}, {5000, 0}, {0.5f, 4},
                                          {0.25f, 4}, {0, 0}, {-3, 0}, {NAN, 0}, {INFINITY, 0}};
    for (auto [v, d] : rows) {
        SCOPED_TRACE(v);
        EXPECT_EQ(d, flt_digits_for(v));
        // The digits come from the current value and not from the field's range: 500 lies outside
        // -10 to 10 and still gives 1.
        pt p{v, 0};
        UTL_pod_interface pi(&pt_info, &p);
        UTL_property_info info;
        pi.get_nth_property(0, 0, info);
        EXPECT_EQ(2, info.prop_type);
        EXPECT_EQ(d, info.flt_digits);
    }
}

TEST(ReflectProperty, IndexesOutsideTheStructureGiveNothing)
{
    pt target{1, 2};
    bag g{{10, 20, 30}, "s", &target, 0};
    UTL_pod_interface pi(&bag_info, &g);
    EXPECT_EQ(4, pi.get_num_properties());
    EXPECT_EQ(3, pi.get_max_dim());
    EXPECT_EQ(3, pi.get_nth_property_dim(0));
    // The table stores a count of 0 for a single value, but it is reported as one element; 0 is
    // the answer for an index without a field.
    EXPECT_EQ(1, pi.get_nth_property_dim(1));
    EXPECT_EQ(0, pi.get_nth_property_dim(4));
    EXPECT_EQ(0, pi.get_nth_property_dim(-1));

    struct row {
        const char* name;
        int n, element;
        int prop_type;
    };
    const row rows[] = {
        {"array element 2", 0, 2, 1}, {"past the array", 0, 3, 0}, {"negative element", 0, -1, 0},
        {"single value, element 0", 1, 0, 4}, {"single value, element 1", 1, 1, 0},
        {"field past the end", 4, 0, 0}, {"negative field", -1, 0, 0}, {"unknown kind", 3, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        UTL_property_info info;
        info.name = "untouched";
        // The 99 makes a reset visible: a call that finds nothing must still set the type to 0,
        // though it leaves the name alone.
        info.prop_type = 99;
        pi.get_nth_property(r.n, r.element, info);
        EXPECT_EQ(r.prop_type, info.prop_type);
        UTL_property_info v;
        // The record carries both an int and a string, and the kind of the field decides which is
        // used. The -7 is stored although the table's minimum is -5, so writing does not apply the
        // range.
        v.int_val = -7;
        v.string_val = "new";
        pi.set_nth_property(r.n, r.element, v); // must not write outside g
    }
    EXPECT_EQ(10, g.counts[0]);
    EXPECT_EQ(20, g.counts[1]);
    EXPECT_EQ(-7, g.counts[2]);
    EXPECT_EQ("new", g.label);

    UTL_property_info info;
    info.name = "untouched";
    pi.get_nth_property(1, 1, info);
    EXPECT_EQ("untouched", info.name);
}

TEST(ReflectProperty, ValuesEnumsAndChildren)
{
    rect r{{1, 2}, {3, 4}, 2};
    UTL_pod_interface pi(&rect_info, &r);
    UTL_property_info info;
    pi.get_nth_property(2, 0, info);
    EXPECT_EQ(5, info.prop_type);
    EXPECT_EQ("mode", info.name);
    EXPECT_EQ(2, info.int_val);
    EXPECT_EQ((std::map<int, std::string>{{0, "none"}, {1, "solid"}, {2, "hatched"}}), info.enum_names);

    pi.get_nth_property(1, 0, info);
    ASSERT_EQ(6, info.prop_type);
    // pi keeps the child it made, so this pointer is borrowed and not deleted here.
    UTL_property_interface* hi = info.sub_props;
    UTL_property_info again;
    pi.get_nth_property(1, 0, again);
    EXPECT_EQ(hi, again.sub_props); // made once, kept

    UTL_property_info y;
    y.flt_val = 9.5f;
    hi->set_nth_property(1, 0, y);
    EXPECT_EQ(9.5f, r.hi.y);
    hi->get_nth_property(0, 0, y);
    EXPECT_EQ(3.0f, y.flt_val);
    EXPECT_EQ(-10.0f, y.flt_min);

    UTL_property_info mode;
    mode.int_val = 1;
    pi.set_nth_property(2, 0, mode);
    EXPECT_EQ(1, r.mode);

    // a child made on a null pointer describes no memory
    bag g{{0, 0, 0}, "", nullptr, 0};
    // Field 2 is the null pointer target. It still yields a child interface, which then reports
    // type 0 and has nowhere to put the write that ends the test.
    UTL_pod_interface bi(&bag_info, &g);
    bi.get_nth_property(2, 0, info);
    ASSERT_EQ(6, info.prop_type);
    UTL_property_info x;
    info.sub_props->get_nth_property(0, 0, x);
    EXPECT_EQ(0, x.prop_type);
    info.sub_props->set_nth_property(0, 0, x);
}

namespace {
// A derived interface that shows sub-structures as text.
struct custom : UTL_pod_interface {
    using UTL_pod_interface::UTL_pod_interface;
    // Returning true marks info as filled in, so the text takes the place of the child interface
    // that type 6 would bring.
    bool get_custom_property(ctype_t, const typeinfo_t* ti, char*, UTL_property_info& info) override
    {
        info.prop_type = 4;
        info.string_val = ti->name;
        return true;
    }
};
} // namespace

TEST(ReflectProperty, CustomPropertiesComeFirst)
{
    rect r{};
    custom c(&rect_info, &r);
    UTL_property_info info;
    c.get_nth_property(0, 0, info);
    EXPECT_EQ(4, info.prop_type);
    EXPECT_EQ("pt", info.string_val);
    // The smart pointer from clone lives until the end of this expression, so the result is
    // examined here and not stored.
    EXPECT_NE(nullptr, dynamic_cast<UTL_pod_interface*>(c.clone(&pt_info, nullptr).get()));
}
