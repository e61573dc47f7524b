/*
 * Follows configured settings from Git's listing to the options of a run. parse_git_config turns
 * the listing into a map, default_options reads the tool's keys from it and gathers bad values,
 * and parse_options lets the command line override them before a remaining bad value stops the
 * run. Most tests go through parse_options with string streams, so they see the same text and exit
 * status as a user would. expand_user_path, which resolves a leading tilde, is also tested alone.
 */
#include "frontend/config.hpp"

#include "commands/fatal.hpp"
#include "frontend/help.hpp"
#include "frontend/option_table.hpp"
#include "frontend/parse_options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

namespace gvf::frontend {
namespace {

// Comes after the error line when the bad setting is the number of jobs; a bad extension list has
// no hint.
const std::string k_jobs_hint = "hint: the number of jobs is a positive number: how many files to format at the same time\n";

using namespace std::string_literals;

TEST(ParseGitConfig, TableOfListings)
{
    struct Case {
        const char* name;
        std::string listing;
        ConfigMap expected;
    };
    // A NUL ends an entry, and the first newline in it separates key from value, so later newlines
    // belong to the value. A key without a newline means "true", while a key with a newline and
    // nothing after it means an empty value. The s suffix is needed because an ordinary literal
    // would be read only up to its first NUL.
    const std::vector<Case> cases = {
        {"empty listing", "", {}},
        {"key and value", "varnformat.style\nfile\0"s, {{"varnformat.style", "file"}}},
        {"bare key is true", "core.bare\0"s, {{"core.bare", "true"}}},
        {"empty value stays empty", "a.b\n\0"s, {{"a.b", ""}}},
        {"last listed value wins", "a.b\nuser\0c.d\nx\0a.b\nrepo\0"s, {{"a.b", "repo"}, {"c.d", "x"}}},
        {"bare key after a value replaces it", "a.b\nno\0a.b\0"s, {{"a.b", "true"}}},
        {"value keeps further newlines", "a.b\nline 1\nline 2\n\0"s, {{"a.b", "line 1\nline 2\n"}}},
        {"value keeps an equals sign", "alias.x\n!f() { a=b; }\0"s, {{"alias.x", "!f() { a=b; }"}}},
        {"empty pieces skipped", "\0\0a.b\nv\0\0\0"s, {{"a.b", "v"}}},
        {"last piece without NUL", "a.b\nv\0c.d\nw"s, {{"a.b", "v"}, {"c.d", "w"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_git_config(c.listing), c.expected);
    }
}

// The defaults as the parser sees them when no option word overrides them.
Options defaults_from(const ConfigMap& config)
{
    std::ostringstream out;
    std::ostringstream err;
    // No words are passed, so the result holds the built-in values with the configuration laid
    // over them. A bad setting would throw here instead of returning, so callers must pass
    // acceptable ones.
    Options options = parse_options({}, config, out, err);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "");
    return options;
}

// The default extensions as one comma-separated string, in the order the product joins them. The
// comparison is on the whole text, so order matters as well as content.
const char* const k_default_extension_text =
    "c,h,m,mm,cc,cp,cpp,c++,cxx,hh,hpp,hxx,inc,ccm,cppm,cxxm,c++m,cu,cuh,cl,proto,protodevel,java,js,mjs,cjs,"
    "ts,cs,json,ipynb,sv,svh,v,vh,td,txtpb,textpb,pb.txt,textproto,asciipb";

TEST(DefaultOptions, BuiltInWithoutConfiguration)
{
    // Keys that do not belong to the tool must leave the defaults alone.
    Options options = defaults_from({{"core.bare", "false"}, {"user.name", "x"}});
    EXPECT_EQ(options.binary, "varn-format");
    EXPECT_EQ(options.commit, "HEAD");
    EXPECT_EQ(options.extensions, k_default_extension_text);
    // No configured style is nullopt, which is different from a style set to the empty string.
    EXPECT_EQ(options.style, std::nullopt);
    EXPECT_FALSE(options.diff || options.diffstat || options.force || options.patch || options.staged ||
                 options.diff_from_common_commit);
    EXPECT_EQ(options.verbose, 0);
    EXPECT_EQ(options.quiet, 0);
    EXPECT_TRUE(options.args.empty());
    EXPECT_EQ(k_default_extensions.size(), 40U);
}

TEST(DefaultOptions, FromConfiguration)
{
    Options options = defaults_from({{"varnformat.binary", "/opt/fmt"},
                                     {"varnformat.commit", "main"},
                                     {"varnformat.extensions", "c,h"},
                                     {"varnformat.style", "file"}});
    EXPECT_EQ(options.binary, "/opt/fmt");
    EXPECT_EQ(options.commit, "main");
    EXPECT_EQ(options.extensions, "c,h");
    EXPECT_EQ(options.style, "file");
}

TEST(DefaultOptions, KeysAreLookedUpInLowerCaseOnly)
{
    // Git lists section and key in lower case; a mixed-case key cannot come from it.
    EXPECT_EQ(defaults_from({{"varnFormat.style", "file"}}).style, std::nullopt);
    // An empty setting counts as given, so the style holds "" and not nullopt.
    EXPECT_EQ(defaults_from({{"varnformat.style", ""}}).style, "");
}

TEST(DefaultOptions, OptionWordOverridesConfiguration)
{
    std::ostringstream out;
    std::ostringstream err;
    // Both ways of giving a value are used, after an equals sign and as the next word, and either
    // one beats the configuration.
    Options options = parse_options({"--style=house", "--binary", "fmt"},
                                    {{"varnformat.style", "file"}, {"varnformat.binary", "/opt/fmt"}}, out, err);
    EXPECT_EQ(options.style, "house");
    EXPECT_EQ(options.binary, "fmt");
}

TEST(DefaultOptions, JobsFromConfiguration)
{
    // Without a setting: every processor that is online.
    EXPECT_EQ(defaults_from({}).jobs, static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
    EXPECT_EQ(defaults_from({{"varnformat.jobs", "3"}}).jobs, 3);

    // The whole value must be a positive number. " 3" fails because of its leading space, and an
    // empty value is an error, not a missing setting.
    for (const char* bad : {"0", "-2", " 3", "many", ""}) {
        SCOPED_TRACE(bad);
        std::ostringstream out;
        std::ostringstream err;
        // Stays -1 when nothing is thrown, so a run that goes through cannot pass for one that
        // stopped.
        int status = -1;
        try {
            parse_options({}, {{"varnformat.jobs", bad}}, out, err);
        } catch (const commands::FatalStop& stop) {
            status = stop.status;
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(out.str(), "");
        // rfind with position 0 can match only at the start, so this checks how the text begins
        // and leaves the rest open.
        EXPECT_EQ(err.str().rfind("usage: " + std::string(k_usage) + "\nerror: ", 0), 0U)
            << err.str();
        // Messages spell the key in mixed case, as the help does, although it is looked up in
        // lower case.
        EXPECT_NE(err.str().find("varnFormat.jobs"), std::string::npos) << err.str();
    }
}

// A configured value is used only when the command line leaves its option alone, so only then
// can a bad one stop the run.
TEST(DefaultOptions, BadSettingStopsOnlyWhenTheCommandLineLeavesItsOption)
{
    struct Case {
        std::string name;
        ConfigMap config;
        std::vector<std::string> words;
        std::string error;  // the error line's text after the program name; empty: no error
    };
    const std::string bad_extensions = "bad value for the configuration key varnFormat.extensions: "
                                       "'src/x' is not a file extension";
    // With both settings bad, "-j2" settles the jobs, so only the extensions are reported. In "c,
    // src/x" the second piece is the one refused. Spaces, a leading period and capitals are
    // accepted, as "c, .h ,TPP" shows.
    const std::vector<Case> cases = {
        {"bad jobs", {{"varnformat.jobs", "many"}}, {}, "bad value for the configuration key varnFormat.jobs: 'many'"},
        {"bad jobs overridden", {{"varnformat.jobs", "many"}}, {"-j", "2"}, ""},
        {"bad jobs overridden by the long option", {{"varnformat.jobs", "0"}}, {"--jobs=3"}, ""},
        {"bad jobs, another option given", {{"varnformat.jobs", "many"}}, {"--extensions=c"},
         "bad value for the configuration key varnFormat.jobs: 'many'"},
        {"bad extensions", {{"varnformat.extensions", "c, src/x"}}, {}, bad_extensions},
        {"bad extensions overridden", {{"varnformat.extensions", "c, src/x"}}, {"--extensions=c"}, ""},
        {"both bad, one overridden", {{"varnformat.extensions", "c, src/x"}, {"varnformat.jobs", "x"}},
         {"-j2"}, bad_extensions},
        {"extensions as people type them", {{"varnformat.extensions", "c, .h ,TPP"}}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        std::ostringstream err;
        int status = -1;
        try {
            // The returned options are ignored, since what counts is whether the call stops and
            // what it wrote.
            parse_options(c.words, c.config, out, err);
        } catch (const commands::FatalStop& stop) {
            status = stop.status;
        }
        EXPECT_EQ(out.str(), "");
        if (c.error.empty()) {
            EXPECT_EQ(status, -1);
            EXPECT_EQ(err.str(), "");
        } else {
            EXPECT_EQ(status, 2);
            // The whole error text is compared below, so the hint must be there for jobs and
            // absent for extensions.
            std::string hint = c.error.find("varnFormat.jobs") != std::string::npos ? k_jobs_hint : "";
            EXPECT_EQ(err.str(), "usage: " + std::string(k_usage) + "\nerror: " + c.error + "\n" + hint);
        }
    }
}

TEST(DefaultOptions, ABinaryFromTheConfigurationIsMarkedAsSuch)
{
    // The flag tells where the binary's name came from. It is false for the built-in name and true
    // for a configured one, and a name on the command line clears it even when the configuration
    // has one too.
    EXPECT_FALSE(defaults_from({}).binary_configured);
    EXPECT_TRUE(defaults_from({{"varnformat.binary", "tools/fmt"}}).binary_configured);
    std::ostringstream out;
    std::ostringstream err;
    Options options = parse_options({"--binary=fmt"}, {{"varnformat.binary", "tools/fmt"}}, out, err);
    EXPECT_FALSE(options.binary_configured);
    EXPECT_EQ(options.binary, "fmt");
}

TEST(ExpandUserPath, TableOfPaths)
{
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> home;
        std::optional<std::string> expected;
    };
    // A tilde counts only as the first character. "~/" takes the given home, and a slash at its
    // end is not doubled, so "/home/me/" and "~/fmt" give /home/me/fmt. "~name" asks for that
    // user's home, so the given one does not help when the user is unknown. Paths without a
    // leading tilde need no home.
    const std::vector<Case> cases = {
        {"home and a path", "~/bin/fmt", "/home/me", "/home/me/bin/fmt"},
        {"home alone", "~", "/home/me", "/home/me"},
        {"home with a trailing slash", "~/fmt", "/home/me/", "/home/me/fmt"},
        {"home at the root", "~/fmt", "/", "/fmt"},
        {"no home", "~/bin/fmt", std::nullopt, std::nullopt},
        {"a tilde later on", "bin/~/fmt", "/home/me", "bin/~/fmt"},
        {"a relative path", "tools/fmt", std::nullopt, "tools/fmt"},
        {"an absolute path", "/opt/fmt", "/home/me", "/opt/fmt"},
        {"a user who does not exist", "~no-such-user-of-this-machine/fmt", "/home/me", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expand_user_path(c.path, c.home), c.expected);
    }
}

TEST(DefaultOptions, AConfiguredBinaryWithAnUnknownHomeIsABadSetting)
{
    std::vector<BadSetting> bad;
    // default_options reports the problem through `bad` and does not throw, which lets
    // parse_options drop it when the command line gives its own value.
    default_options({{"varnformat.binary", "~no-such-user-of-this-machine/fmt"}}, bad);
    ASSERT_EQ(bad.size(), 1U);
    EXPECT_EQ(bad[0].key, "varnFormat.binary");
    EXPECT_EQ(bad[0].problem, "cannot expand the home directory in \"~no-such-user-of-this-machine/fmt\"");
}

}  // namespace
}  // namespace gvf::frontend
