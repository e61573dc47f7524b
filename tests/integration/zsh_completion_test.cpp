// The native zsh completion, contrib/completion/_git-varn-format: it loads under `zsh -f` and
// offers exactly the options that `git varn-format -h` lists.

#include "support/required_program.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace gvf::testing {
namespace {

// The option names of an `_arguments` spec ("(-f --force)-f[...]", "*-v[...]", "-j+[...]:...",
// "--jobs=[...]", "--install-hook=-[...]"), or "" for a spec of positional words.
std::string spec_option(std::string spec)
{
    if (!spec.empty() && spec.front() == '(') {
        spec.erase(0, spec.find(')') + 1);
    }
    if (!spec.empty() && spec.front() == '*') {
        spec.erase(0, 1);
    }
    if (spec.empty() || spec.front() != '-') {
        return "";
    }
    return spec.substr(0, spec.find_first_of("[=+:"));
}

// The option names that -h lists: the words before each help text, such as "-j N, --jobs N" or
// "--install-hook[=MODE]".
std::set<std::string> help_options(const std::string& help)
{
    std::set<std::string> names;
    bool in_options = false;
    for (const std::string& line : split_lines(help)) {
        if (line == "options:") {
            in_options = true;
            continue;
        }
        if (!in_options || line.rfind("  -", 0) != 0) {
            continue;
        }
        std::string words = line.substr(2, line.find("  ", 2) - 2);
        for (std::size_t start = 0; start < words.size();) {
            std::size_t end = words.find(", ", start);
            std::string word = words.substr(start, end == std::string::npos ? std::string::npos : end - start);
            names.insert(word.substr(0, word.find_first_of(" [")));
            start = end == std::string::npos ? words.size() : end + 2;
        }
    }
    return names;
}

TEST(ZshCompletion, LoadsAndOffersTheOptionsOfTheHelp)
{
    if (std::optional<std::string> reason = missing_program("zsh", "zsh")) {
        GTEST_SKIP() << *reason;
    }
    TempRepo repo;
    ChildResult help = repo.run_tool({"-h"});
    ASSERT_EQ(help.status, 0) << help.err;

    // `_arguments` stands in for zsh's own: it prints the specs it is given, one a line.
    ChildRequest request;
    request.words = {"zsh", "-f", "-c",
                     "_arguments () { print -rl -- \"$@\"; return 1 }\n"
                     "words=(varn-format '') CURRENT=2\n"
                     ". '" + TempRepo::source_dir() + "/contrib/completion/_git-varn-format'\n"};
    request.directory = repo.path();
    request.environment = repo.environment(ToolRun{});
    ChildResult loaded = run_child(request);
    ASSERT_EQ(loaded.status, 1) << loaded.err;
    EXPECT_EQ(loaded.err, "");

    std::set<std::string> offered;
    bool in_specs = false;
    for (const std::string& line : split_lines(loaded.out)) {
        if (line == ":") {
            in_specs = true;
        } else if (in_specs && !spec_option(line).empty()) {
            offered.insert(spec_option(line));
        }
    }
    EXPECT_EQ(offered, help_options(help.out));
    EXPECT_TRUE(offered.count("--install-hook") != 0 && offered.count("-j") != 0) << loaded.out;
}

}  // namespace
}  // namespace gvf::testing
