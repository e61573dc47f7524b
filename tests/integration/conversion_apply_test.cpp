// Files that Git converts on checkout (line endings by attribute or core.autocrlf, a filter) are
// written as a checkout writes them, whole, all at once or merged.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace gvf::testing {
namespace {

TEST(ConversionApply, ConvertedFilesAreWrittenWhole)
{
    struct Case {
        std::string name;
        std::string config;      // appended to .git/config
        std::string attributes;  // .gitattributes
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"core.autocrlf", "[core]\n\tautocrlf = true\n", "", {}},
        {"eol attribute", "", "*.c text eol=crlf\n", {}},
        {"eol attribute, staged", "", "*.c text eol=crlf\n", {"--staged"}},
        {"eol attribute, staged, safecrlf set", "[core]\n\tsafecrlf = true\n", "*.c text eol=crlf\n", {"--staged"}},
        {"eol attribute, merged into an unstaged edit", "", "*.c text eol=crlf\n", {"--staged", "--merge"}},
        {"a filter", "[filter \"mark\"]\n\tclean = sed s/^X//\n\tsmudge = sed s/^/X/\n", "*.c filter=mark\n", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        std::ofstream(repo.path(".git/config"), std::ios::app) << row.config;
        if (!row.attributes.empty()) {
            repo.write(".gitattributes", row.attributes);
        }
        repo.write("a.c", "int a;\r\nint b;\r\nint c;\r\nint d;\r\n");
        repo.commit_all();
        repo.write("a.c", "int a;  \r\nint b;\r\nint c;\r\nint d;\r\n");
        repo.git({"add", "a.c"});
        bool merge = row.args.size() == 2 && row.args[1] == "--merge";
        if (merge) {
            repo.write("a.c", "int a;  \r\nint b;\r\nint c;\r\nint d; // not staged\r\n");
        }
        const std::string checked_out_before = repo.read("a.c");
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, 1) << result.err;
        // The tool's own blobs are never committed: no line-ending warning of Git's is shown.
        EXPECT_EQ(result.err, "");
        // What a checkout of the formatted content writes, with the unstaged edit when merged.
        std::string expected = checked_out_before;
        expected.replace(expected.find("int a;  "), 8, "int a;");
        if (row.name == "a filter") {
            EXPECT_EQ(repo.read("a.c"), "Xint a;\r\nXint b;\r\nXint c;\r\nXint d;\r\n");
        } else {
            EXPECT_EQ(repo.read("a.c"), expected);
        }
        index.expect_untouched();
    }
}

}  // namespace
}  // namespace gvf::testing
