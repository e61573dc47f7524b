#include "outcome/merge_formatting.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/process.hpp"
#include "commands/output.hpp"
#include "commands/signals.hpp"
#include "commands/temporary_file.hpp"
#include "commands/text.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace gvf::outcome {

namespace {

std::string private_directory()
{
    const char* given = std::getenv("TMPDIR");
    std::string pattern = given != nullptr && *given != '\0' ? given : "/tmp";
    pattern += "/git-varn-format-merge-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        commands::die("cannot create a temporary directory in " + pattern + ": " + std::strerror(errno));
    }
    return pattern;
}

// Git's reason, without its "error: ", or that it finds a content binary.
[[noreturn]] void cannot_merge(std::string_view name, const commands::Command& command, std::string_view errors)
{
    std::string_view reason = commands::trim(errors);
    if (reason.find('\n') != std::string_view::npos) {
        reason = reason.substr(0, reason.find('\n'));
    }
    if (reason.rfind("error: ", 0) == 0) {
        reason.remove_prefix(7);
    }
    std::string prefix = "cannot merge the formatting into " + commands::display_name(name) + ": ";
    if (reason.find("binary") != std::string_view::npos) {
        commands::die(prefix + "it looks binary to git merge-file");
    }
    if (reason.empty()) {
        commands::die(prefix + commands::command_failed(command));
    }
    commands::die(prefix + std::string(reason));
}

// The end of the first line of the file at `path` ("\r\n", "\n", or none).
std::string first_line_end(const std::string& path)
{
    commands::Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return {};
    }
    std::string head;
    char buffer[4096];
    while (head.find('\n') == std::string::npos) {
        std::size_t got = commands::read_some(fd.get(), buffer, sizeof buffer);
        if (got == 0) {
            return {};
        }
        head.append(buffer, got);
    }
    std::size_t newline = head.find('\n');
    return newline > 0 && head[newline - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

FormattingMerger::FormattingMerger(CheckoutContent& content)
    : m_content(content), m_directory(private_directory()), m_base(m_directory + "/base"),
      m_formatted(m_directory + "/formatted")
{
    // The directory goes last: the handler removes the entries in the order they were added.
    commands::add_interrupt_cleanup(m_base);
    commands::add_interrupt_cleanup(m_formatted);
    commands::add_interrupt_cleanup(m_directory);
}

FormattingMerger::~FormattingMerger()
{
    unlink(m_base.c_str());
    unlink(m_formatted.c_str());
    rmdir(m_directory.c_str());
    commands::drop_interrupt_cleanup(m_base);
    commands::drop_interrupt_cleanup(m_formatted);
    commands::drop_interrupt_cleanup(m_directory);
}

void FormattingMerger::write_checkout_form(std::string_view blob, std::string_view name, bool converted,
                                           const std::string& path)
{
    commands::Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        commands::die("cannot write " + path + ": " + std::strerror(errno));
    }
    m_content.read(blob, name, converted, [&](std::string_view piece) {
        if (!commands::write_all(fd.get(), piece)) {
            commands::die("cannot write " + path);
        }
    });
}

bool FormattingMerger::merge(const ChangedFile& file, bool converted,
                             const std::function<void(std::string_view)>& write)
{
    write_checkout_form(file.old_blob, file.name, converted, m_base);
    if (converted && first_line_end(std::string(file.name)) != first_line_end(m_base)) {
        // The working copy's lines end otherwise than a checkout's (an LF working copy under
        // core.autocrlf, say): the formatting is merged in the form Git stores it, whose lines
        // the working copy's are but for their ends.
        converted = false;
        write_checkout_form(file.old_blob, file.name, converted, m_base);
    }
    write_checkout_form(file.new_blob, file.name, converted, m_formatted);
    // Without -q: Git says on standard error why it cannot merge at all (a conflict it does not
    // report there).
    commands::TemporaryFile errors;
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    spawn.err = commands::StreamSpec::descriptor(errors.duplicate());
    commands::Process merge(
        commands::git_command({"merge-file", "-p", commands::path_word(std::string(file.name)), m_base, m_formatted}),
        std::move(spawn));
    char buffer[65536];
    while (std::size_t got = commands::read_some(merge.output().get(), buffer, sizeof buffer)) {
        write(std::string_view(buffer, got));
    }
    merge.output().close();
    // The number of conflicts, or a failure of its own.
    int status = merge.wait();
    if (status < 0 || status > 127) {
        cannot_merge(file.name, merge.command(), commands::read_all(errors.rewound().get()));
    }
    return status == 0;
}

}  // namespace gvf::outcome
