// Files that Git converts on checkout (line endings by attribute or core.autocrlf, a filter) are
// written as a checkout writes them, whole, all at once or merged, when the working copy is what
// a checkout writes; otherwise only the formatter's lines change, in the working copy's own form.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <fstream>
#include <gtest/gtest.h>

namespace gvf::testing {
namespace {

// a.c committed with `content` under the configuration lines `config` and the attributes.
void commit_converted_file(TempRepo& repo, const std::string& config, const std::string& attributes,
                           const std::string& content)
{
    std::ofstream(repo.path(".git/config"), std::ios::app) << config;
    if (!attributes.empty()) {
        repo.write(".gitattributes", attributes);
    }
    repo.write("a.c", content);
    repo.commit_all();
}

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
        // The working copy is not the filter's checkout (no line starts with X): only its formatted
        // line changes.
        {"a filter", "[filter \"mark\"]\n\tclean = sed s/^X//\n\tsmudge = sed s/^/X/\n", "*.c filter=mark\n", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        commit_converted_file(repo, row.config, row.attributes, "int a;\r\nint b;\r\nint c;\r\nint d;\r\n");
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
        EXPECT_EQ(repo.read("a.c"), expected);
        index.expect_untouched();
    }
}

// A working copy that is not what a checkout of its content writes (LF under core.autocrlf, a
// stale or missing `ident` expansion) keeps its form: only the formatted line changes, with the
// line end the working copy has there. One whose lines are not its content's is refused.
TEST(ConversionApply, AWorkingCopyThatIsNoCheckoutKeepsItsForm)
{
    struct Case {
        std::string name;
        std::string config;      // appended to .git/config
        std::string attributes;  // .gitattributes
        std::string working;     // the working copy, staged as it is
        int status;
        std::string result;      // the working copy afterwards
        std::string err;
        std::string unstaged = {};  // the working copy once staged, when it has unstaged edits
        std::vector<std::string> args = {};
    };
    const std::vector<Case> cases = {
        {"an LF working copy under core.autocrlf", "[core]\n\tautocrlf = true\n", "",
         "int a;\nint b;  \nint c;\n", 1, "int a;\nint b;\nint c;\n", ""},
        {"mixed line ends under core.autocrlf", "[core]\n\tautocrlf = true\n", "",
         "int a;\r\nint b;  \nint c;\r\n", 1, "int a;\r\nint b;\nint c;\r\n", ""},
        {"a stale ident expansion", "", "*.c ident\n", "/* $Id: 0123 $ */\nint b;  \r\nint c;\n", 1,
         "/* $Id: 0123 $ */\nint b;\r\nint c;\n", ""},
        {"a filter whose checkout this is not", "[filter \"mark\"]\n\tclean = sed s/^X//\n\tsmudge = sed s/^/X/\n",
         "*.c filter=mark\n", "Xint a;\nint b;  \nXint c;\n", 2, "Xint a;\nint b;  \nXint c;\n",
         "error: cannot carry the formatting into a.c: its working copy is neither what Git checks out nor its "
         "content line by line\nhint: no file was changed\n"},
        // Merged in the form Git stores: its lines are the working copy's but for their ends.
        {"an LF working copy with an unstaged edit, merged", "[core]\n\tautocrlf = true\n", "",
         "int a;\nint b;  \nint c;\n", 1, "int a;\nint b;\nint c;\nint d; // unstaged\n", "",
         "int a;\nint b;  \nint c;\nint d; // unstaged\n", {"--staged", "--merge"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        commit_converted_file(repo, row.config, row.attributes, "int a;\nint b;\nint c;\n");
        repo.write("a.c", row.working);
        repo.git({"add", "a.c"});
        if (!row.unstaged.empty()) {
            repo.write("a.c", row.unstaged);
        }
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_EQ(result.err, row.err);
        EXPECT_EQ(repo.read("a.c"), row.result);
        index.expect_untouched();
    }
}

}  // namespace
}  // namespace gvf::testing
