/*
 * Installs a pre-commit hook that hands over to the script shipped with the program, and sets
 * whether a refused commit also gets its formatting written. `install_hook` finds the script and
 * the hooks directory, then compares what is at the hook's path with the text from `hook_text`.
 * `is_written_hook` recognises text of that form, so a foreign hook stops the run before anything
 * is written, while one of the tool's own is updated or left as it is. The mode is set only once
 * the hook is in place.
 */
#include "frontend/install_hook.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/program_path.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::frontend {

namespace {

namespace fs = std::filesystem;

// Ends the `exec` line as a shell comment, and `is_written_hook` looks for it. With another
// wording, hooks already installed would count as foreign and be refused.
constexpr std::string_view k_hook_marker = " # written by git varn-format --install-hook";

// `text` as one word of the shell, inside single quotes.
std::string shell_quoted(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: `it's` becomes `'it'\''s'`.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// The shipped script beside the program's bin directory.
std::string shipped_script(const std::string& program)
{
    std::optional<std::string> found = commands::find_program(program);
    char resolved[PATH_MAX];
    // `realpath` follows links, so a program started through a link leads to its real place:
    // `/opt/g/bin/tool` gives `/opt/g/share/git-varn-format/pre-commit`.
    if (!found || realpath(found->c_str(), resolved) == nullptr) {
        commands::die("cannot find where " + program + " is installed");
    }
    std::string script = (fs::path(resolved).parent_path().parent_path() / "share/git-varn-format/pre-commit").string();
    if (access(script.c_str(), X_OK) != 0) {
        commands::die("no hook script at " + script,
                      "install git-varn-format (cmake --install, or its package), which ships it there");
    }
    return script;
}

// The content of the file at `path`; nothing when it cannot be opened, and "" when it is no
// regular file (a directory, a device), which no hook of the tool's is.
std::optional<std::string> read_text(const std::string& path)
{
    // `O_NONBLOCK` keeps the open from waiting for a writer when a FIFO is at the path; `fstat`
    // then finds that it is no regular file.
    commands::Fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status;
    if (!file.valid()) {
        return std::nullopt;
    }
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::string();
    }
    return commands::read_all(file.get());
}

// Writes `text` to `path` whole: a new executable file beside it, renamed over it.
void write_hook(const std::string& path, const std::string& text)
{
    std::string fresh = path + ".varn-format-new";
    // A file left behind by an interrupted run would make the open with `O_EXCL` fail.
    unlink(fresh.c_str());
    commands::Fd file(open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755));
    // `close` is checked as well, since a late write error may show only there. The rename comes
    // last, so the old hook stays in place until the new one is complete.
    if (!file.valid() || !commands::write_all(file.get(), text) || close(file.release()) != 0 ||
        rename(fresh.c_str(), path.c_str()) != 0) {
        // Kept before `unlink`, which may change `errno`.
        int error = errno;
        unlink(fresh.c_str());
        commands::die("cannot write " + path + ": " + std::strerror(error));
    }
}

// Whether `directory` lies in the working tree, outside the repository directory.
bool in_working_tree(const std::string& directory)
{
    std::vector<std::string_view> answers;
    std::string listed = commands::run(commands::git_command({"rev-parse", "--show-toplevel", "--git-common-dir"}));
    answers = commands::split_text(listed, '\n');
    std::error_code error;
    // Links are resolved in all three paths, so that they are compared by their real places.
    fs::path hooks = fs::weakly_canonical(directory, error);
    fs::path top = fs::weakly_canonical(std::string(answers.front()), error);
    fs::path common = fs::weakly_canonical(std::string(answers.back()), error);
    auto inside = [](const fs::path& path, const fs::path& root) {
        // Compares whole components, not characters: `/w/repo2` is not inside `/w/repo`.
        auto [end, unused] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
        return end == root.end();
    };
    // With the top at `/w` and the repository in `/w/.git`, `/w/hooks` counts, but the usual
    // `/w/.git/hooks` does not, although it is below the top as well.
    return inside(hooks, top) && !inside(hooks, common);
}

void set_hook_mode(const std::string& mode)
{
    if (mode == "fix") {
        commands::run(commands::git_command({"config", "varnFormat.hook", "fix"}));
        commands::write_line("Set varnFormat.hook=fix in this repository: a refused commit also gets its "
                             "formatting written into the working tree (nothing is staged).");
        return;
    }
    // `--local` keeps a setting in the user's global configuration out of this, and `capture` is
    // used because a key that is not set gives a failing status. A local value other than "fix" is
    // left as it is.
    commands::CapturedRun set = commands::capture(commands::git_command({"config", "--local", "--get", "varnFormat.hook"}));
    if (set.status == 0 && commands::trim(set.output.out) == "fix") {
        commands::run(commands::git_command({"config", "--local", "--unset", "varnFormat.hook"}));
        commands::write_line("Removed varnFormat.hook=fix from this repository: a refused commit only shows the "
                             "formatting.");
    }
}

}  // namespace

std::string hook_text(const std::string& script)
{
    return "#!/bin/sh\nexec " + shell_quoted(script) + " \"$@\"" + std::string(k_hook_marker) + "\n";
}

// The newline at the end leaves an empty third piece. The path of the script is not compared, so a
// hook that runs a script from an earlier place still counts as the tool's and can be updated.
bool is_written_hook(std::string_view text)
{
    std::vector<std::string_view> lines = commands::split_text(text, '\n');
    return lines.size() == 3 && lines[0] == "#!/bin/sh" && lines[1].starts_with("exec '") &&
           lines[1].ends_with(k_hook_marker) && lines[2].empty();
}

int install_hook(const std::string& mode, const std::string& program)
{
    commands::RunDirectory repository = commands::find_run_directory();
    if (!repository.has_working_tree) {
        commands::die("--install-hook needs a repository with a working tree: Git makes no commit without one");
    }
    std::string script = shipped_script(program);
    std::string directory = commands::run(commands::git_command({"rev-parse", "--git-path", "hooks"}));
    std::string path = directory + "/pre-commit";
    std::string text = hook_text(script);
    std::optional<std::string> existing = read_text(path);
    struct stat status;
    // `read_text` gives nothing both for an absent file and for one that cannot be opened; `lstat`
    // tells them apart. It does not follow links, so a dangling link counts as something there and
    // is refused below.
    if (!existing && lstat(path.c_str(), &status) == 0) {
        existing = "";  // something that cannot be read is no hook of ours either
    }
    if (existing && !is_written_hook(*existing)) {
        commands::die("there is a pre-commit hook already, which git varn-format did not write: " + path,
                      "to keep it, run " + script + " from it; to replace it, remove it and run again");
    }
    // An absent hook never equals `text`, so it takes the other branch, as does a hook of the
    // tool's that names another script.
    if (existing == text) {
        commands::write_line("The pre-commit hook " + path + " is installed already; it runs " + script + ".");
    } else {
        // The hooks directory may not exist yet; one that is already there is no error.
        std::error_code error;
        fs::create_directories(directory, error);
        if (error) {
            commands::die("cannot make the hooks directory " + directory + ": " + error.message());
        }
        write_hook(path, text);
        commands::write_line(std::string(existing ? "Updated" : "Installed") + " the pre-commit hook " + path +
                             ": before each commit it runs " + script + ".");
    }
    // Runs even when the hook was installed already, so repeating the command with another mode
    // changes just the mode.
    set_hook_mode(mode);
    if (in_working_tree(directory)) {
        commands::write_line("The hooks directory " + directory +
                             " is in the working tree: commit the hook to share it, or leave it untracked.");
    }
    // Quoted so that the command can be pasted into a shell even when the path has spaces.
    commands::write_line("To remove the hook: rm " + shell_quoted(path));
    return 0;
}

}  // namespace gvf::frontend
