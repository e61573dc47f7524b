// A formatted file keeps what the user gave it besides its lines: permission bits, owner and
// group, hard links, ACL entries and extended attributes, and where Git does not trust file
// modes, its executable bit.

#include "commands/portability.hpp"
#include "support/child.hpp"
#include "support/required_program.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::testing {
namespace {

// The call is lstat, so a symbolic link would be described itself and not its target. A failing
// call is recorded under the file's name, yet the zeroed structure is still returned, and the
// caller's own comparisons then run on zeros.
struct stat status_of(const TempRepo& repo, const std::string& name)
{
    struct stat status {};
    EXPECT_EQ(lstat(repo.path(name).c_str(), &status), 0) << name;
    return status;
}

// The words run with the working copy as current directory and with the environment of a default
// ToolRun. Nothing is checked here, so the caller has to look at the status or the output itself.
ChildResult run_in(const TempRepo& repo, const std::vector<std::string>& words)
{
    ChildRequest request;
    request.words = words;
    request.directory = repo.path();
    request.environment = repo.environment(ToolRun{});
    return run_child(request);
}

// The blanks in the searched text are part of the match: the word counts only with a blank on both
// sides, so a longer name that merely contains it does not.
bool copies_extended_attributes()
{
    return commands::system_call_forms().find(" xattr ") != std::string_view::npos;
}

TEST(FileProperties, AWrittenFileKeepsWhatTheUserGaveIt)
{
    struct Case {
        std::string name;
        std::function<std::optional<std::string>()> skip;  // the reason, when the row cannot run here
        // Decides the mode a.c has when it is committed, 0755 or 0644, and so which kind of entry
        // Git records before the edit.
        bool executable_entry;
        std::function<void(TempRepo&)> prepare;  // on the working copy, after the edit is staged
        std::vector<std::string> args;
        std::function<void(TempRepo&)> check;
    };
    auto always = [] { return std::optional<std::string>(); };
    // The mask 07777 drops the file type from st_mode but keeps setuid, setgid and sticky, so a
    // lost setgid bit in 02755 fails the row as well.
    auto mode_is = [](mode_t expected) {
        return [expected](TempRepo& repo) { EXPECT_EQ(status_of(repo, "a.c").st_mode & 07777, expected); };
    };
    auto chmod_to = [](mode_t mode) {
        return [mode](TempRepo& repo) { ASSERT_EQ(chmod(repo.path("a.c").c_str(), mode), 0); };
    };
    // Builds a skip function that asks about the build first and about the installed program
    // second; an empty result lets the row run. Both strings are captured by copy, because the
    // function is called later, from the loop over the rows.
    auto needs_attribute_copies = [](const std::string& program, const std::string& package) {
        return [program, package]() -> std::optional<std::string> {
            if (!copies_extended_attributes()) {
                return "this build copies no extended attributes (" + std::string(commands::system_call_forms()) + ")";
            }
            return missing_program(program, package);
        };
    };
    const std::vector<Case> cases = {
        {"mode 600 stays private", always, false, chmod_to(0600), {}, mode_is(0600)},
        {"mode 444 stays read-only", always, false, chmod_to(0444), {}, mode_is(0444)},
        {"setgid and executable kept", always, true, chmod_to(02755), {}, mode_is(02755)},
        {"another owner and group kept",
         [] { return geteuid() == 0 ? std::nullopt : std::optional<std::string>("needs root to give a file away"); },
         false,
         [](TempRepo& repo) { ASSERT_EQ(chown(repo.path("a.c").c_str(), 65534, 65534), 0); },
         {},
         [](TempRepo& repo) {
             struct stat status = status_of(repo, "a.c");
             EXPECT_EQ(status.st_uid, 65534U);
             EXPECT_EQ(status.st_gid, 65534U);
             EXPECT_EQ(status.st_mode & 07777, 0644U);
         }},
        {"a second hard link kept with --force, the file written in place", always, false,
         [](TempRepo& repo) { ASSERT_EQ(link(repo.path("a.c").c_str(), repo.path("../a-link.c").c_str()), 0); },
         {"-f"},
         [](TempRepo& repo) {
             // Two facts together show a write in place: the inode still has both names, and the
             // name outside the working copy reads the formatted line. A new file renamed over a.c
             // would leave the other name with the two trailing blanks.
             struct stat status = status_of(repo, "a.c");
             EXPECT_EQ(status.st_nlink, 2U);
             EXPECT_EQ(repo.read("../a-link.c"), "int a;\n");
         }},
        {"an ACL entry kept", needs_attribute_copies("setfacl", "acl"), false,
         [](TempRepo& repo) { ASSERT_EQ(run_in(repo, {"setfacl", "-m", "u:65534:rw", "a.c"}).status, 0); },
         {},
         [](TempRepo& repo) {
             // With -n the ids are printed as numbers, so the search for 65534 holds on a system
             // that has a name for that user.
             ChildResult acl = run_in(repo, {"getfacl", "-cpn", "a.c"});
             EXPECT_NE(acl.out.find("user:65534:rw-"), std::string::npos) << acl.out << acl.err;
         }},
        {"an extended attribute kept", needs_attribute_copies("setfattr", "attr"), false,
         [](TempRepo& repo) {
             ASSERT_EQ(run_in(repo, {"setfattr", "-n", "user.note", "-v", "kept", "a.c"}).status, 0);
         },
         {},
         [](TempRepo& repo) {
             // Only the bare value is printed, with no name and no newline, which is why the whole
             // output can be compared with "kept".
             ChildResult attribute = run_in(repo, {"getfattr", "--only-values", "-n", "user.note", "a.c"});
             EXPECT_EQ(attribute.out, "kept") << attribute.err;
         }},
        {"core.fileMode=false keeps the executable bit", always, true,
         [](TempRepo& repo) {
             // The setting changes only after the commit and the staged edit, so the executable
             // entry is already recorded when Git stops looking at file modes.
             repo.git({"config", "core.fileMode", "false"});
             ASSERT_EQ(chmod(repo.path("a.c").c_str(), 0755), 0);
         },
         {},
         mode_is(0755)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // GTEST_SKIP would leave the whole test at this point and drop the remaining rows, so a
        // row that cannot run is reported by hand and passed over.
        if (std::optional<std::string> reason = row.skip()) {
            std::cout << "[ SKIPPED  ] " << row.name << ": " << *reason << "\n";
            continue;
        }
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        // The mode has to be set before the commit, since Git takes the entry's executable bit
        // from the file.
        ASSERT_EQ(chmod(repo.path("a.c").c_str(), row.executable_entry ? 0755 : 0644), 0);
        repo.commit_all();
        repo.write("a.c", "int a;  \n");
        repo.git({"add", "a.c"});
        row.prepare(repo);
        // Made after the last step that may change the index, so that the comparison at the end
        // covers the tool's run alone.
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        // Status 1 is the result of a run that changed formatting; 0 would mean that there was
        // nothing to do.
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(repo.read("a.c"), "int a;\n");
        row.check(repo);
        index.expect_untouched();
    }
}

// Renaming a new file over one of several hard links would split them: without --force the run
// refuses, naming the file, before anything is written.
TEST(FileProperties, AFileOfSeveralLinksIsRefusedUnlessForced)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.write("b.c", "int b;\n");
    repo.commit_all();
    repo.write("a.c", "int a;  \n");
    repo.write("b.c", "int b;  \n");
    repo.git({"add", "-A"});
    // The link is made after the edit, so both names share the edited content, and it lies beside
    // the working copy, where Git does not list it as an untracked file.
    ASSERT_EQ(link(repo.path("b.c").c_str(), repo.path("../b-link.c").c_str()), 0);
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({});

    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "error: cannot replace b.c: it has 2 hard links, which a new file would split\n"
              "hint: no file was changed; with --force such a file is written in place\n");
    // a.c has a single link and could have been formatted by itself. Its untouched blanks show
    // that the refusal over b.c came before the first write.
    EXPECT_EQ(repo.read("a.c"), "int a;  \n");
    EXPECT_EQ(repo.read("../b-link.c"), "int b;  \n");
    index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
