#include "discovery/untracked_files.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/process.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "discovery/extensions.hpp"
#include "discovery/line_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace gvf::discovery {

namespace {

constexpr std::uint32_t k_regular_mode = 0100644;
constexpr std::uint32_t k_executable_mode = 0100755;

// The words that can name a file exactly: something on disk that is no directory.
std::vector<std::string> words_naming_files(const std::vector<std::string>& words)
{
    std::vector<std::string> named;
    for (const std::string& word : words) {
        struct stat status;
        if (!word.empty() && lstat(word.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
            named.push_back(word);
        }
    }
    return named;
}

// `git ls-files --others --exclude-standard` over `pathspecs`.
commands::Command list_others_command(const std::vector<std::string>& pathspecs, bool literal, bool full_name)
{
    commands::Command command = commands::git_command({});
    if (literal) {
        command.emplace_back("--literal-pathspecs");
    }
    for (std::string_view word : {"ls-files", "-z", "--others", "--exclude-standard"}) {
        command.emplace_back(word);
    }
    if (full_name) {
        command.emplace_back("--full-name");
    }
    command.emplace_back("--");
    command.insert(command.end(), pathspecs.begin(), pathspecs.end());
    return command;
}

// A name of that listing, without its NUL; nothing for a directory holding a repository of its
// own, which is listed with a "/" at the end.
std::optional<std::string_view> listed_file(std::string_view record)
{
    if (!record.empty() && record.back() == '\0') {
        record.remove_suffix(1);
    }
    if (record.empty() || record.back() == '/') {
        return std::nullopt;
    }
    return record;
}

// The untracked files of that listing, read as they stream: relative to the top level with
// `full_name`, else to the current directory.
std::vector<std::string> list_others(const std::vector<std::string>& pathspecs, bool literal, bool full_name)
{
    commands::Command command = list_others_command(pathspecs, literal, full_name);
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process listing(command, std::move(spawn));
    std::vector<std::string> names;
    LineReader reader = LineReader::whole_records(listing.output().get(), '\0');
    while (std::optional<std::string_view> record = reader.next_line()) {
        if (std::optional<std::string_view> name = listed_file(*record)) {
            names.emplace_back(*name);
        }
    }
    listing.output().close();
    if (int status = listing.wait(); status != 0) {
        // Git has written its own message to standard error already.
        commands::write_error_line("error: " + commands::command_returned(command, status));
        commands::fatal_stop(2);
    }
    return names;
}

// The number of lines of the file `name`, read in pieces; 0 when it is gone. A file that cannot
// be read stops the run.
std::int64_t count_file_lines(const std::string& name)
{
    commands::Fd file(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.valid()) {
        if (errno == ENOENT) {
            return 0;
        }
        commands::die("cannot read " + commands::display_name(name) + ": " + std::strerror(errno));
    }
    std::int64_t ends = 0;
    char last = '\n';
    char buffer[65536];
    while (std::size_t got = commands::read_some(file.get(), buffer, sizeof buffer)) {
        ends += std::count(buffer, buffer + got, '\n');
        last = buffer[got - 1];
    }
    return ends + (last == '\n' ? 0 : 1);
}

}  // namespace

std::int64_t count_lines(std::string_view content)
{
    std::int64_t ends = std::count(content.begin(), content.end(), '\n');
    return ends + (content.empty() || content.back() == '\n' ? 0 : 1);
}

std::vector<std::string> find_untracked_files(const std::vector<std::string>& words, bool all)
{
    if (all) {
        // Without words, the whole working tree: a listing from a subdirectory covers only that.
        return list_others(words.empty() ? std::vector<std::string>{":/"} : words, false, true);
    }
    std::vector<std::string> named = words_naming_files(words);
    return named.empty() ? named : list_others(named, true, true);
}

std::vector<std::string> untracked_words(const std::vector<std::string>& words)
{
    std::vector<std::string> named = words_naming_files(words);
    if (named.empty()) {
        return named;
    }
    // Git lists each name relative to the current directory, lexically normal, however the word
    // reached it ("../sub/x.c" from sub is "x.c", an absolute word too). Where it cannot list them
    // (a repository without a working tree) no file is untracked.
    commands::CapturedRun listed = commands::capture(list_others_command(named, true, false));
    std::unordered_set<std::string> untracked;
    // A view of the output itself: the views of its records must not outlive what they point into.
    std::string_view listing = listed.status == 0 ? std::string_view(listed.output.out) : std::string_view();
    for (std::string_view record : commands::split_text(listing, '\0')) {
        if (std::optional<std::string_view> name = listed_file(record)) {
            untracked.emplace(*name);
        }
    }
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    std::vector<std::string> found;
    for (const std::string& word : named) {
        std::filesystem::path as_listed = (here / word).lexically_normal().lexically_relative(here);
        if (untracked.count(as_listed.string()) != 0) {
            found.push_back(word);
        }
    }
    return found;
}

void add_untracked_files(ChangedLines& changed_lines, const std::vector<std::string>& names,
                         const std::string& extensions)
{
    std::vector<std::string> allowed = allowed_extensions(extensions);
    for (const std::string& name : names) {
        struct stat status;
        if (changed_lines.contains(name) || lstat(name.c_str(), &status) != 0) {
            continue;
        }
        if (S_ISLNK(status.st_mode)) {
            changed_lines.add_range(name, Range{1, 1}, k_symlink_mode);
            continue;
        }
        if (!S_ISREG(status.st_mode)) {
            continue;
        }
        std::uint32_t mode = (status.st_mode & S_IXUSR) != 0 ? k_executable_mode : k_regular_mode;
        if (!has_allowed_extension(name, allowed)) {
            changed_lines.add_range(name, Range{1, 1}, mode);
            continue;
        }
        if (std::int64_t lines = count_file_lines(name); lines > 0) {
            changed_lines.add_range(name, Range{1, lines}, mode);
        }
    }
}

}  // namespace gvf::discovery
