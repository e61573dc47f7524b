/*
 * Follows an extension list from its text to the files it keeps: `allowed_extensions` splits the
 * text, `has_allowed_extension` matches a name against the entries, and `filter_by_extension`
 * applies that to a `ChangedLines`. `extension_list_problem` reads the raw text instead and
 * reports an entry that could match nothing. An empty entry is valid throughout and stands for
 * names without an extension.
 */
#include "discovery/extensions.hpp"

#include "frontend/option_table.hpp"

#include <gtest/gtest.h>

namespace gvf::discovery {
namespace {

// Joins the built-in table with commas, the form `allowed_extensions` reads, so the defaults go
// through the same parsing as the other lists.
std::string default_extensions()
{
    std::string joined;
    for (std::string_view extension : frontend::k_default_extensions) {
        if (!joined.empty()) {
            joined += ',';
        }
        joined += extension;
    }
    return joined;
}

// Blanks are trimmed before the period is dropped, so ` .tpp ` gives `tpp`, and `..x` loses one
// period only. Empty entries are kept: `,,` gives three and the empty text gives one.
TEST(AllowedExtensions, LowerCasedSplitAtEveryCommaTrimmedOfBlanksAndOneLeadingPeriod)
{
    using List = std::vector<std::string>;
    EXPECT_EQ(allowed_extensions("C,H"), (List{"c", "h"}));
    EXPECT_EQ(allowed_extensions("c, h"), (List{"c", "h"}));
    EXPECT_EQ(allowed_extensions(" .tpp ,\t.H\t,..x"), (List{"tpp", "h", ".x"}));
    EXPECT_EQ(allowed_extensions("c, ,."), (List{"c", "", ""}));
    EXPECT_EQ(allowed_extensions("c,"), (List{"c", ""}));
    EXPECT_EQ(allowed_extensions(",,"), (List{"", "", ""}));
    EXPECT_EQ(allowed_extensions(""), (List{""}));
    EXPECT_EQ(allowed_extensions("Pb.TXT"), (List{"pb.txt"}));
}

// A name matches when its last path component ends in a period and an entry, in any letter case.
// An empty entry matches a component with no period or with one at its end. Directories do not
// count: `dir.c/README` is no `c` file, and `lib.d/Makefile` does not match `d/makefile`.
TEST(HasAllowedExtension, TableOfNamesAndLists)
{
    const std::string defaults = default_extensions();
    struct Case {
        std::string name;
        std::string extensions;
        bool kept;
    };
    // An entry may itself hold a period: `tar.gz` keeps `x.tar.gz`, but not `x.gz`, nor `xtar.gz`,
    // which lacks the period in front. Blanks are trimmed from entries, never from names, so `b.
    // h` is not kept.
    const std::vector<Case> cases = {
        {"a.c", defaults, true},
        {"src/deep/x.cpp", defaults, true},
        {"A.CPP", defaults, true},
        {"b.C++", defaults, true},
        {"a.txt", defaults, false},
        {"a.cc.orig", defaults, false},
        {"a.pb.txt", defaults, true},
        {"dir/A.PB.TXT", defaults, true},
        {"apb.txt", defaults, false},
        {"Makefile", defaults, false},
        {"Makefile", "c,h,", true},
        {"Makefile", ",c", true},
        {"lib.d/Makefile", defaults, false},
        {"lib.d/Makefile", "c,", true},
        {"lib.d/Makefile", "d/makefile", false},
        {"dir.c/README", "c", false},
        {"lib.d/a.c", defaults, true},
        {"a.", "c", false},
        {"a.", "c,", true},
        {"a.c", "C,H", true},
        {"b.h", "C,H", true},
        {"b.hpp", "C,H", false},
        {"a.c", "c, h", true},
        {"b.h", "c, h", true},
        {"b. h", "c, h", false},
        {"x.tpp", "cpp, .tpp", true},
        {"x.TPP", " .Tpp ", true},
        {"a.cc", "c", false},
        {"a.c", "cc", false},
        {"a.c", "", false},
        {"x.tar.gz", "tar.gz", true},
        {"x.gz", "tar.gz", false},
        {"xtar.gz", "tar.gz", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " with \"" + (c.extensions == defaults ? "<defaults>" : c.extensions) + "\"");
        EXPECT_EQ(has_allowed_extension(c.name, allowed_extensions(c.extensions)), c.kept);
    }
}

// A slash or an inner blank makes an entry impossible. The message shows the entry after trimming
// but with its period, as in `.c/`, and stops at the first one: `x y` after `h cpp` goes
// unmentioned.
TEST(ExtensionListProblem, NamesTheFirstEntryNoExtensionCouldMatch)
{
    struct Case {
        std::string extensions;
        std::optional<std::string> problem;
    };
    const std::vector<Case> cases = {
        {"c,h", std::nullopt},
        {" c , .h ,", std::nullopt},
        {"", std::nullopt},
        {"pb.txt", std::nullopt},
        {"c,src/h", "'src/h' is not a file extension"},
        {"c, h cpp ,x y", "'h cpp' is not a file extension"},
        {".c/", "'.c/' is not a file extension"},
        {"c,\tt\tx", "'t\tx' is not a file extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        EXPECT_EQ(extension_list_problem(c.extensions), c.problem);
    }
}

TEST(FilterByExtension, RemovesInPlaceKeepingOrderAndRanges)
{
    ChangedLines changed;
    changed.add_range("z.c", {3, 1});
    changed.add_range("Makefile", {1, 1});
    changed.add_range("a.h", {5, 2});
    changed.add_range("notes.txt", {1, 4});
    changed.add_range("z.c", {9, 1});
    filter_by_extension(changed, allowed_extensions("c,h"));
    const std::vector<FileRangesCopy> expected = {{"z.c", {{3, 1}, {9, 1}}}, {"a.h", {{5, 2}}}};
    EXPECT_EQ(changed.copies(), expected);
    // Lookup has to follow the removal too: `a.h` moves from position 2 to 1 when `Makefile` goes.
    EXPECT_FALSE(changed.contains("Makefile"));
    EXPECT_TRUE(changed.contains("a.h"));
}

}  // namespace
}  // namespace gvf::discovery
