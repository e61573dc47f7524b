// The manual page: it renders without warnings, and what it says about options, configuration,
// the default extensions and the temporary index matches the program.

#include "frontend/option_table.hpp"
#include "support/child.hpp"
#include "support/project_version.hpp"
#include "support/required_program.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"
#include "trees/temporary_index.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace gvf::frontend {
namespace {

using gvf::testing::ChildRequest;
using gvf::testing::ChildResult;
using gvf::testing::TempRepo;

std::string page_source()
{
    return TempRepo::source_dir() + "/doc/git-varn-format.1";
}

ChildResult run_plain(std::vector<std::string> words, std::vector<std::string> extra_env = {})
{
    ChildRequest request;
    request.words = std::move(words);
    request.directory = TempRepo::source_dir();
    request.environment = {"PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C", "MANPAGER=cat", "PAGER=cat"};
    request.environment.insert(request.environment.end(), extra_env.begin(), extra_env.end());
    return run_child(request);
}

std::string collapse_spaces(const std::string& text)
{
    std::string collapsed;
    for (char c : text) {
        if (c == ' ' && (collapsed.empty() || collapsed.back() == ' ')) {
            continue;
        }
        collapsed += c;
    }
    while (!collapsed.empty() && collapsed.back() == ' ') {
        collapsed.pop_back();
    }
    return collapsed;
}

size_t indent_of(const std::string& line)
{
    size_t indent = line.find_first_not_of(' ');
    return indent == std::string::npos ? line.size() : indent;
}

// One tagged paragraph of a section: its tag and its text, spaces collapsed.
struct Entry {
    std::string tag;
    std::string text;
};

// The page as plain text, parsed into sections. It is rendered with an indent of one column
// and very long lines, so each paragraph is one line, every tag (even one of a single
// character) stands on a line of its own at column 1, and a tag's text starts at column 2.
class RenderedPage {
public:
    RenderedPage()
    {
        ChildResult result = run_plain({"groff", "-man", "-Tascii", "-P-cbou", "-rIN=1n", "-rLL=2000n", page_source()});
        EXPECT_EQ(result.status, 0) << result.err;
        std::string section;
        for (const std::string& line : testing::split_lines(result.out)) {
            if (line.empty()) {
                continue;
            }
            size_t indent = indent_of(line);
            if (indent == 0) {
                section = collapse_spaces(line);
                m_order.push_back(section);
                continue;
            }
            std::vector<Entry>& entries = m_sections[section];
            if (indent == 1 || entries.empty()) {
                entries.push_back(Entry{collapse_spaces(line.substr(indent)), ""});
            } else {
                Entry& last = entries.back();
                last.text = collapse_spaces(last.text + " " + line.substr(indent));
            }
        }
    }

    const std::vector<std::string>& headings() const { return m_order; }

    // A section's paragraphs; for an untagged paragraph the tag holds the text.
    const std::vector<Entry>& section(const std::string& name) const
    {
        static const std::vector<Entry> none;
        auto found = m_sections.find(name);
        return found == m_sections.end() ? none : found->second;
    }

    std::string section_text(const std::string& name) const
    {
        std::string text;
        for (const Entry& entry : section(name)) {
            text += entry.tag + " " + entry.text + "\n";
        }
        return text;
    }

private:
    std::vector<std::string> m_order;
    std::map<std::string, std::vector<Entry>> m_sections;
};

// "-f, --force" or "--binary BINARY" gives "--force -f" or "--binary": the option words of a
// tag, sorted, without their value placeholders.
std::string option_key(const std::string& tag)
{
    std::vector<std::string> names;
    std::istringstream in(tag);
    for (std::string word; in >> word;) {
        if (!word.empty() && word.back() == ',') {
            word.pop_back();
        }
        if (word.rfind("-", 0) == 0 || word.rfind("<", 0) == 0) {
            names.push_back(word);
        }
    }
    std::sort(names.begin(), names.end());
    std::string key;
    for (const std::string& name : names) {
        key += (key.empty() ? "" : " ") + name;
    }
    return key;
}

struct Help {
    std::string usage;
    std::map<std::string, std::string> options;  // option_key of the words -> help text
    std::set<std::string> config_keys;  // every varnFormat.* key named anywhere
};

// The tool's -h: the usage line, the option list (two-space indent, the words, two or more
// spaces, the help text, which may go on in lines of its own at the texts' column) and the
// configuration keys it names.
constexpr size_t k_help_text_column = 30;

Help tool_help()
{
    TempRepo repo;
    ChildResult result = repo.run_tool({"-h"});
    EXPECT_EQ(result.status, 0) << result.err;
    Help help;
    bool in_list = false;
    std::string last_key;
    for (const std::string& line : testing::split_lines(result.out)) {
        if (line.rfind("usage: ", 0) == 0) {
            help.usage = line.substr(7);
        } else if (line == "positional arguments:" || line == "options:") {
            in_list = true;
        } else if (line.empty()) {
            in_list = false;
        } else if (in_list && indent_of(line) >= k_help_text_column && !last_key.empty()) {
            // A text too long for one line goes on below, at the column of the texts.
            help.options[last_key] = collapse_spaces(help.options[last_key] + " " + line);
        } else if (in_list && line.rfind("  ", 0) == 0) {
            size_t gap = line.find("  ", 2);
            EXPECT_NE(gap, std::string::npos) << line;
            if (gap != std::string::npos) {
                last_key = option_key(line.substr(2, gap - 2));
                help.options[last_key] = collapse_spaces(line.substr(gap));
            }
        }
    }
    static const std::regex key("varnFormat\\.[A-Za-z]+");
    for (std::sregex_iterator it(result.out.begin(), result.out.end(), key), end; it != end; ++it) {
        help.config_keys.insert(it->str());
    }
    return help;
}

// Every test reads the page as groff renders it.
class ManualPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::optional<std::string> reason = gvf::testing::missing_program("groff", "groff-base")) {
            GTEST_SKIP() << *reason;
        }
    }
};

TEST_F(ManualPage, RendersWithoutWarnings)
{
    std::vector<std::vector<std::string>> commands = {
        {"groff", "-man", "-Tutf8", "-ww", "-z", page_source()},
        {"man", "--warnings=all", "-l", page_source()},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        if (command[0] == "man") {
            if (std::optional<std::string> reason = gvf::testing::missing_program("man", "man-db")) {
                GTEST_SKIP() << *reason;
            }
        }
        ChildResult result = run_plain(command, {"MANWIDTH=80"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
    }
}

// The footer names the version that --version prints (read from the source: no groff needed).
TEST(ManualPageSource, FooterNamesTheProjectVersion)
{
    const std::string source = gvf::testing::read_file(page_source());
    std::smatch match;
    ASSERT_TRUE(std::regex_search(source, match, std::regex(R"re(\n\.TH GIT-VARN-FORMAT 1 \S+ "([^"]*)")re")));
    EXPECT_EQ(match[1].str(), "git-varn-format " + gvf::testing::project_version());
}

TEST_F(ManualPage, HasTheSectionsOfAGitToolsPage)
{
    RenderedPage page;
    std::vector<std::string> wanted = {"NAME",          "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONFIGURATION",
                                       "EXIT STATUS",   "EXAMPLES", "FILES"};
    std::vector<std::string> found;
    for (const std::string& heading : page.headings()) {
        if (std::find(wanted.begin(), wanted.end(), heading) != wanted.end()) {
            found.push_back(heading);
        }
    }
    EXPECT_EQ(found, wanted);

    ASSERT_EQ(page.section("NAME").size(), 1U);
    EXPECT_EQ(page.section("NAME")[0].tag, "git-varn-format - run varn-format on the lines that a change touched");

    std::vector<std::string> statuses;
    for (const Entry& entry : page.section("EXIT STATUS")) {
        statuses.push_back(entry.tag);
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "2", "other"}));

    std::string examples = page.section_text("EXAMPLES");
    EXPECT_NE(examples.find("git varn-format -q --staged --diff"), std::string::npos) << examples;
    EXPECT_NE(examples.find("origin/main HEAD"), std::string::npos) << examples;
}

TEST_F(ManualPage, SynopsisIsTheUsageOfTheHelp)
{
    RenderedPage page;
    Help help = tool_help();
    ASSERT_EQ(page.section("SYNOPSIS").size(), 1U);
    EXPECT_EQ(page.section("SYNOPSIS")[0].tag, help.usage);
    EXPECT_EQ(help.usage, "git varn-format [OPTIONS] [<commit>] [<commit>|--staged] [--] [<file>...]");
}

// Each option of -h is in the page, with -h's help text as the first sentence of its
// description, and the page has no option that -h lacks.
TEST_F(ManualPage, OptionsMatchTheHelp)
{
    RenderedPage page;
    Help help = tool_help();
    std::map<std::string, std::string> page_options;
    for (const Entry& entry : page.section("OPTIONS")) {
        page_options[option_key(entry.tag)] = entry.text;
    }
    std::vector<std::string> help_keys;
    std::vector<std::string> page_keys;
    for (const auto& [key, text] : help.options) {
        help_keys.push_back(key);
    }
    for (const auto& [key, text] : page_options) {
        page_keys.push_back(key);
    }
    EXPECT_EQ(page_keys, help_keys);
    for (const auto& [key, text] : help.options) {
        SCOPED_TRACE(key);
        auto found = page_options.find(key);
        if (found != page_options.end()) {
            EXPECT_EQ(found->second.substr(0, text.size() + 1), text + ".") << found->second;
        }
    }
}

// The keys are those that -h names anywhere: in its description or in an option's help text.
TEST_F(ManualPage, ConfigurationKeysMatchTheHelp)
{
    RenderedPage page;
    Help help = tool_help();
    std::set<std::string> page_keys;
    for (const Entry& entry : page.section("CONFIGURATION")) {
        if (!entry.text.empty()) {
            page_keys.insert(entry.tag);
        }
    }
    EXPECT_EQ(page_keys, help.config_keys);
}

TEST_F(ManualPage, NamesTheProgramsDefaultExtensionsAndTemporaryIndex)
{
    RenderedPage page;
    std::string extensions = "else ";
    for (size_t i = 0; i < k_default_extensions.size(); ++i) {
        extensions += std::string(k_default_extensions[i]);
        extensions += i + 2 < k_default_extensions.size() ? ", " : i + 1 < k_default_extensions.size() ? " and " : ".";
    }
    std::string options = page.section_text("OPTIONS");
    EXPECT_NE(options.find(extensions), std::string::npos) << extensions;

    std::string files = page.section_text("FILES");
    EXPECT_EQ(files.rfind("$GIT_DIR/" + std::string(trees::k_temp_index_basename) + " ", 0), 0U) << files;
}

}  // namespace
}  // namespace gvf::frontend
